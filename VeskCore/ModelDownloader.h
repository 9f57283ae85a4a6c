#pragma once

// Downloads one file of a trained model: part by part into a new ".download" working file (made
// without following a link), checked against the length and SHA-256 digest the service
// publishes, then put in place of the final name in one rename. Also writes the Ollama "Modelfile" beside a downloaded model.
//
// An immutable value without state; every download copies it into its own frame. The progress
// callback is called on the thread that started the download (the main thread in the
// application).

#include "Base/Error.h"
#include "ServiceClient/ModelRecords.h"
#include "VeskCore/JobTransfer.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stop_token>

class VeskService;

class ModelDownloader {
public:
    using Sleep = JobTransfer::Sleep;

    // The downloaded bytes did not match the checksum or the declared length.
    class Failure : public Error {
    public:
        enum class Kind { corrupt };
        static Failure corrupt() { return Failure(Kind::corrupt); }
        Kind kind() const { return m_kind; }
        QString description() const override;
        bool operator==(const Failure &other) const { return m_kind == other.m_kind; }

    private:
        explicit Failure(Kind kind) : m_kind(kind) {}
        Kind m_kind;
    };

    ModelDownloader(std::shared_ptr<VeskService> service, Sleep sleep, int retries);

    // The application's downloader: sleeps on the steady clock, three retries per part.
    static ModelDownloader standard(std::shared_ptr<VeskService> service);

    // Downloads the model's file of `kind` into `folder` (created when missing) and returns the
    // final file. `progress` gets the fraction of parts done after each part. A model without such
    // a file, or whose file name is unusable, fails with VeskError::badResponse before anything is
    // written. On any failure or cancellation the working file is removed and an earlier file
    // under the final name is left as it was.
    QCoro::Task<QUrl> download(TrainedModel model, TrainedModel::FileKind kind, QUrl folder,
                               std::function<void(double)> progress, std::stop_token token = {}) const;

    // Writes the "Modelfile" with which Ollama imports the GGUF file at `file`, beside it, and
    // returns it. Throws Files::FileError when it cannot be written, and refuses a file name that
    // would add a line to it.
    static QUrl writeModelfile(const QUrl &file);

    // The Modelfile's text for a model file of that name.
    static QByteArray modelfileText(const QString &modelFileName);

private:
    static QCoro::Task<QUrl> downloadIn(ModelDownloader self, TrainedModel model, TrainedModel::FileKind kind, QUrl folder,
                                        std::function<void(double)> progress, std::stop_token token);

    std::shared_ptr<VeskService> m_service;
    Sleep m_sleep;
    int m_retries;
};
