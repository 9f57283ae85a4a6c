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

    static FinetuneEstimate fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

        static File fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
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

        static Tally fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
        bool operator==(const Tally &) const = default;
    };

    // The marks: two nested tallies, or a single flat one when the service sends no nested ones.
    struct Scorecard {
        std::optional<Tally> withPassages;
        std::optional<Tally> fromMemory;
        Tally flat; // examples, judged, tunedWins, … at the top level of the scorecard

        static Scorecard fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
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

    static TrainedModel fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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
