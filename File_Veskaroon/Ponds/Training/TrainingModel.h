#pragma once

// The one coordinator of model training: teaches a small model the text of one pond through the
// service and follows the job to its end (also after a new start of the application), lists the
// fine-tune jobs another computer started, keeps the account's trained models, downloads their
// files and adds a downloaded model to a local Ollama.
//
// Lives on the main thread; every observed field notifies only when it really changes, and a
// change of one entry of a map always notifies. All running work sits in one map from a text key
// to a task: the pond's upper-case id for a run, "<model id>:<file kind>" for a download and
// "ollama:<model id>" for an import. A present key means the work runs; a second start under it
// does nothing; the task removes its key when it ends; stop and cancel remove it at once.
//
// What outlives the process is the user defaults alone: "training.job.<POND>" (the job in
// flight), "training.models.<POND>" (the ids of the models trained on a pond) and "training.files"
// (finished downloads).

#include "Base/Settings.h"
#include "ServiceClient/JobRecords.h"
#include "ServiceClient/ModelRecords.h"
#include "VeskCore/FinetuneRunner.h"
#include "VeskCore/ModelDownloader.h"
#include "VeskGraph/OllamaClient.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/TrainingSet.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

class PondLibrary;
class PondStore;
class VeskService;

class TrainingModel final : public QObject {
    Q_OBJECT
public:
    // One pond's run as its card shows it.
    struct Run {
        std::optional<QString> jobId; // the service's job, once it exists
        QString stage;                // one line saying where the run is
        double progress = 0;          // the job's progress while running; 1 once a model came out
        std::optional<QString> error; // why the run stopped
        std::optional<QString> modelId; // the model the job produced
        bool operator==(const Run &) const = default;
    };

    // One model-file download or one import into Ollama.
    struct Download {
        double progress = 0;          // 1 means finished
        std::optional<QUrl> file;     // the local file once finished
        std::optional<QString> error; // why it failed
        bool operator==(const Download &) const = default;
    };

    // Whether a local Ollama is running, installed but not answering, or missing.
    struct OllamaState {
        enum class Kind { closed, running, missing };
        Kind kind = Kind::missing;
        QUrl app; // closed only: where Ollama is installed
        static OllamaState closed(QUrl app) { return {Kind::closed, std::move(app)}; }
        static OllamaState running() { return {Kind::running, {}}; }
        static OllamaState missing() { return {Kind::missing, {}}; }
        bool operator==(const OllamaState &) const = default;
    };

    // The choices of a run, as the train sheet makes them.
    struct TrainOptions {
        bool mask = false;        // mask personal data before the text leaves this computer
        bool names = false;       // mask people's names too
        bool recordings = false;  // include the pond's recordings
        bool notify = false;      // the service e-mails the user when the model is ready
        bool keepDataset = false; // the service keeps the generated questions for download
        bool operator==(const TrainOptions &) const = default;
    };

    // What the coordinator is built on.
    struct Parts {
        std::shared_ptr<VeskService> service;
        std::shared_ptr<Settings> settings; // the user defaults
        PondLibrary *library = nullptr;     // the pond list and the ponds' stores
        QString scratch;                    // receives exported training sets ("Training" in the private temp folder)
        std::shared_ptr<const OllamaClient> ollama; // the local Ollama server
        // How runs, downloads and the Ollama checks wait; default: the steady clock.
        FinetuneRunner::Sleep sleep;
        std::chrono::milliseconds pollInterval{15000};
        int retries = 3;
        // Where Ollama is installed; default: the "ollama" program on the PATH.
        std::function<std::optional<QUrl>()> findOllama;
        // Starts Ollama in the background; default: "ollama serve", detached. False when it failed.
        std::function<bool(const QUrl &)> launchOllama;
        // Opens a web page; default: the desktop's URL handler.
        std::function<void(const QUrl &)> openURL;
        // Shows a downloaded file; default: opens its folder in the file manager.
        std::function<void(const QUrl &)> reveal;
        // The Ollama project's download page.
        QUrl ollamaDownloadPage = QUrl(QStringLiteral("https://ollama.com/download"));
    };

    // Builds empty state and restores the finished downloads from "training.files". Starts nothing.
    explicit TrainingModel(Parts parts, QObject *parent = nullptr);
    ~TrainingModel() override;

    // ---- observed state ------------------------------------------------------------------------
    const std::map<QUuid, Run> &runs() const { return m_runs; }
    const std::vector<TrainedModel> &models() const { return m_models; }
    void setModels(std::vector<TrainedModel> models);
    const std::map<QString, Download> &downloads() const { return m_downloads; }
    void setDownloads(std::map<QString, Download> downloads);
    const std::optional<QString> &modelsError() const { return m_modelsError; }
    void setModelsError(std::optional<QString> error);
    const std::optional<std::vector<QString>> &ollamaModels() const { return m_ollamaModels; }
    void setOllamaModels(std::optional<std::vector<QString>> names);
    const std::map<QString, Download> &ollamaImports() const { return m_ollamaImports; }
    const std::vector<VideoJob> &elsewhere() const { return m_elsewhere; }

    // Called when a run ends with a model or with a failure the service reported: title and body.
    std::function<void(const QString &, const QString &)> onFinished;

    // Whether work runs under the key.
    bool isRunning(const QString &key) const { return m_tasks.count(key) > 0; }
    const OllamaClient &ollama() const { return *m_ollama; }
    const QString &scratch() const { return m_scratch; }

    // ---- keys ----------------------------------------------------------------------------------
    static QString taskKey(const QUuid &pondId);                 // the pond's id, upper-case
    static QString jobKey(const QUuid &pondId);                  // "training.job.<POND>"
    static QString modelListKey(const QUuid &pondId);            // "training.models.<POND>"
    static inline const QString filesKey = QStringLiteral("training.files");

    // ---- runs ----------------------------------------------------------------------------------
    // The train sheet's start: nothing when a task runs under the pond's key; else the run shows
    // "Getting your pond's text ready…" and its task starts by opening the pond's store off the
    // main thread (while another program holds it the stage says so and it is tried again; a
    // store that cannot be opened leaves the run "Not started" with why). A name that is empty
    // after trimming becomes the pond's name. Returns whether a run started.
    static inline const QString preparingText = QStringLiteral("Getting your pond's text ready…");
    bool startRun(const PondInfo &pond, const QString &name, TrainOptions options);
    // The body of a run's task: export, upload, start, then follow.
    QCoro::Task<void> train(PondInfo pond, std::shared_ptr<PondStore> store, QString name, QString scratch,
                            TrainOptions options, std::stop_token token = {});
    // Follows the job until it ends and records what came of it.
    QCoro::Task<void> follow(PondInfo pond, QString jobId, std::stop_token token = {});
    // Follows again every job stored under a pond's job key that is not followed yet.
    void resumeTrainingRuns();
    // Stops the run's task, cancels its job on the service (failures ignored), forgets both.
    QCoro::Task<void> stop(PondInfo pond);
    // Removes an ended run (with an error or a model), or one whose task is gone.
    void dismissRun(const PondInfo &pond);
    // Lists the account's active fine-tune jobs that no run here follows.
    QCoro::Task<void> refreshElsewhere();
    QCoro::Task<void> stopElsewhere(VideoJob job);
    // The pond's training material, its store opened off the main thread; none when the store
    // does not open or the count fails.
    QCoro::Task<std::optional<TrainingSet::Summary>> summary(PondInfo pond, bool includeRecordings);
    // The service's estimate for that much text.
    QCoro::Task<FinetuneEstimate> estimate(qint64 chunks, qint64 characters);
    // Loads the model list: success clears the error, failure stores its description.
    QCoro::Task<void> loadModels();

    // ---- trained models and downloads ----------------------------------------------------------
    QStringList trainedModelIDs(const PondInfo &pond) const;
    // The models trained on the pond, and all others, each in the list's order.
    std::pair<std::vector<TrainedModel>, std::vector<TrainedModel>> models(const PondInfo &pond) const;
    // (id, name) of the models hosted at `now`, the pond's own first.
    std::vector<std::pair<QString, QString>> hostedModels(const PondInfo &pond,
                                                          const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    static bool isHosted(const TrainedModel &model, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Deletes the model on the service (its failure is thrown), then here and in every pond's list.
    QCoro::Task<void> deleteModel(TrainedModel model);
    static QString downloadKey(const TrainedModel &model, TrainedModel::FileKind kind);
    // The folder a model's files land in: `folder` and the model's name as one safe folder name.
    static QString downloadFolder(const QUrl &folder, const TrainedModel &model);
    void download(const TrainedModel &model, TrainedModel::FileKind kind, const QUrl &folder);
    void cancelDownload(const TrainedModel &model, TrainedModel::FileKind kind);
    void rememberDownloadedFile(const QUrl &file, const QString &key);

    // ---- Ollama --------------------------------------------------------------------------------
    OllamaState ollamaState() const;
    std::optional<QUrl> ollamaAppURL() const;
    // Starts Ollama (or opens its download page) and waits up to 20 checks for it to answer.
    QCoro::Task<void> openOllama();
    // Asks the server for its models: the names on success, none on any failure.
    QCoro::Task<void> checkOllama();
    static QString ollamaModelName(const TrainedModel &model);
    bool isInOllama(const TrainedModel &model) const;
    // Imports the downloaded GGUF file into Ollama; returns at once.
    void addToOllama(const TrainedModel &model, const QUrl &file);
    // (Ollama name, model name) of the pond's models present in Ollama, the pond's own first.
    std::vector<std::pair<QString, QString>> localModels(const PondInfo &pond) const;

signals:
    void runsChanged();
    void modelsChanged();
    void downloadsChanged();
    void modelsErrorChanged();
    void ollamaModelsChanged();
    void ollamaImportsChanged();
    void elsewhereChanged();
    void tasksChanged();

private:
    struct TaskEntry {
        quint64 generation = 0;
        std::stop_source stop;
    };
    // Registers a task under `key` and returns its generation and token.
    std::pair<quint64, std::stop_token> beginTask(const QString &key);
    // Whether the task of `generation` is still the one under `key`.
    bool isCurrent(const QString &key, quint64 generation) const;
    void endTask(const QString &key, quint64 generation);
    void cancelTask(const QString &key);

    // Changes the pond's run when it has one.
    void updateRun(const QUuid &pondId, const std::function<void(Run &)> &change);
    void setRun(const QUuid &pondId, Run run);
    void removeRun(const QUuid &pondId);
    void setDownload(const QString &key, std::optional<Download> download);
    void setImport(const QString &modelId, std::optional<Download> import);
    void setElsewhere(std::vector<VideoJob> jobs);
    std::map<QString, QString> downloadedFiles() const;

    static QCoro::Task<void> runTask(QPointer<TrainingModel> self, QString key, quint64 generation, PondInfo pond,
                                     QString name, QString scratch, TrainOptions options, std::stop_token token);
    // The pond's store, opened off the main thread; throws Async::Cancelled when stopped, and the
    // opening's failures other than a busy database.
    static QCoro::Task<std::shared_ptr<PondStore>> storeIn(QPointer<TrainingModel> self, PondInfo pond,
                                                           std::stop_token token);
    static QCoro::Task<void> followTask(QPointer<TrainingModel> self, QString key, quint64 generation, PondInfo pond,
                                        QString jobId, std::stop_token token);
    static QCoro::Task<void> trainIn(QPointer<TrainingModel> self, PondInfo pond, std::shared_ptr<PondStore> store,
                                     QString name, QString scratch, TrainOptions options, std::stop_token token);
    static QCoro::Task<void> followIn(QPointer<TrainingModel> self, PondInfo pond, QString jobId, std::stop_token token);
    static QCoro::Task<void> applyJobProgress(QPointer<TrainingModel> self, QUuid pondId, VideoJob job);
    static QCoro::Task<void> loadModelsIn(QPointer<TrainingModel> self);
    static QCoro::Task<void> downloadTask(QPointer<TrainingModel> self, QString key, quint64 generation,
                                          TrainedModel model, TrainedModel::FileKind kind, QUrl folder,
                                          std::stop_token token);
    static QCoro::Task<void> importTask(QPointer<TrainingModel> self, QString key, quint64 generation,
                                        TrainedModel model, QUrl file, QString sha256, std::stop_token token);

    // Given.
    const std::shared_ptr<VeskService> m_service;
    const std::shared_ptr<Settings> m_settings;
    const QPointer<PondLibrary> m_library;
    const QString m_scratch;
    const std::shared_ptr<const OllamaClient> m_ollama;
    const FinetuneRunner::Sleep m_sleep;
    const FinetuneRunner m_runner;
    const ModelDownloader m_downloader;
    const std::function<std::optional<QUrl>()> m_findOllama;
    const std::function<bool(const QUrl &)> m_launchOllama;
    const std::function<void(const QUrl &)> m_openURL;
    const std::function<void(const QUrl &)> m_reveal;
    const QUrl m_ollamaDownloadPage;

    // Observed.
    std::map<QUuid, Run> m_runs;
    std::vector<TrainedModel> m_models;
    std::map<QString, Download> m_downloads;
    std::optional<QString> m_modelsError;
    std::optional<std::vector<QString>> m_ollamaModels;
    std::map<QString, Download> m_ollamaImports;
    std::vector<VideoJob> m_elsewhere;

    std::map<QString, TaskEntry> m_tasks;
    quint64 m_nextGeneration = 0;
    bool m_closing = false;
};
