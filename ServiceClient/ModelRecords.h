#pragma once

// The fine-tune estimate and the service's records of trained models.

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <optional>

// The service's estimate for training on an amount of text.
struct FinetuneEstimate {
    qint64 tokens = 0;
    qint64 examples = 0;
    qint64 minutes = 0;
    bool canTrain = false;
    std::optional<QString> reason;

    static constexpr auto jsonFields = std::tuple{
        Json::field("tokens", &FinetuneEstimate::tokens),
        Json::field("examples", &FinetuneEstimate::examples),
        Json::field("minutes", &FinetuneEstimate::minutes),
        Json::field("canTrain", &FinetuneEstimate::canTrain),
        Json::field("reason", &FinetuneEstimate::reason),
    };

    bool operator==(const FinetuneEstimate &) const = default;
};

struct TrainedModel {
    // The files a trained model can have, in the order the model page lists them.
    // Coded as its raw value; allCases<FileKind>() gives them in this order.
    enum class FileKind { gguf, adapter, questions, trainingSet, testResults };

    // One downloadable file, served in numbered parts.
    struct File {
        QString filename;
        qint64 bytes = 0;
        qint64 parts = 0;
        qint64 partBytes = 0;
        QString sha256; // hexadecimal digest of the whole file

        static constexpr auto jsonFields = std::tuple{
            Json::field("filename", &File::filename),
            Json::field("bytes", &File::bytes),
            Json::field("parts", &File::parts),
            Json::field("partBytes", &File::partBytes),
            Json::field("sha256", &File::sha256),
        };
        // The listed fields, then the part count and size checked before anyone allocates by them.
        static File fromJson(const Json::Reader &r);
        bool operator==(const File &) const = default;
    };

    // One set of marks on the test questions.
    struct Tally {
        std::optional<qint64> examples;
        std::optional<qint64> judged;
        std::optional<qint64> tunedWins;
        std::optional<qint64> baseWins;
        std::optional<qint64> ties;
        std::optional<double> tunedScore; // out of 5
        std::optional<double> baseScore;

        static constexpr auto jsonFields = std::tuple{
            Json::field("examples", &Tally::examples),
            Json::field("judged", &Tally::judged),
            Json::field("tunedWins", &Tally::tunedWins),
            Json::field("baseWins", &Tally::baseWins),
            Json::field("ties", &Tally::ties),
            Json::field("tunedScore", &Tally::tunedScore),
            Json::field("baseScore", &Tally::baseScore),
        };

        bool operator==(const Tally &) const = default;
    };

    // The marks: two nested tallies, or a single flat one when the service sends no nested ones.
    struct Scorecard {
        std::optional<Tally> withPassages;
        std::optional<Tally> fromMemory;
        Tally flat; // examples, judged, tunedWins, … at the top level of the scorecard

        static constexpr auto jsonFields = std::tuple{
            Json::field("withPassages", &Scorecard::withPassages),
            Json::field("fromMemory", &Scorecard::fromMemory),
            Json::flattened(&Scorecard::flat),
        };

        bool operator==(const Scorecard &) const = default;
    };

    QString id;
    QString name;
    QString baseModel;
    QDateTime createdAt;
    QDateTime expiresAt;
    // Keyed by the raw value of the file kind; keys are kept exactly as they arrive.
    std::map<QString, File> files;
    Scorecard scorecard;
    // Figures of the training run, carried as they arrive (a figure may be null).
    std::optional<std::map<QString, std::optional<double>>> training;
    std::optional<QDateTime> hostedUntil;
    std::optional<bool> hostable;

    // The file of that kind, if the service produced one.
    std::optional<File> file(FileKind kind) const;

    static constexpr auto jsonFields = std::tuple{
        Json::field("id", &TrainedModel::id),
        Json::field("name", &TrainedModel::name),
        Json::field("baseModel", &TrainedModel::baseModel),
        Json::field("createdAt", &TrainedModel::createdAt),
        Json::field("expiresAt", &TrainedModel::expiresAt),
        Json::field("files", &TrainedModel::files),
        Json::field("scorecard", &TrainedModel::scorecard),
        Json::field("training", &TrainedModel::training),
        Json::field("hostedUntil", &TrainedModel::hostedUntil),
        Json::field("hostable", &TrainedModel::hostable),
    };

    bool operator==(const TrainedModel &) const = default;
};

template <>
struct RawValues<TrainedModel::FileKind> {
    static constexpr std::array<std::pair<TrainedModel::FileKind, std::string_view>, 5> table{{
        {TrainedModel::FileKind::gguf, "gguf"},
        {TrainedModel::FileKind::adapter, "adapter"},
        {TrainedModel::FileKind::questions, "questions"},
        {TrainedModel::FileKind::trainingSet, "training-set"},
        {TrainedModel::FileKind::testResults, "test-results"},
    }};
};

// The model's own files (gguf, adapter), as opposed to what it was made from and tested with.
bool isModelFile(TrainedModel::FileKind kind);
