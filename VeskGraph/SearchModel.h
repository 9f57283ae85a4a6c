#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <stop_token>
#include <vector>

class DeviceEmbedder;
class QNetworkAccessManager;
class SentenceEncoder;
class Settings;

// The contextual language model behind search by meaning: found in a folder the user named, or
// fetched on first use into the application's data folder with every file checked against its
// pinned SHA-256, then handed to the device embedder. Until then (offline, refused, a bad file)
// the WordNet model keeps serving. Lives on the main thread.
class SearchModel : public QObject {
    Q_OBJECT
public:
    struct File {
        QString name;
        QByteArray sha256; // lower-case hex
        qint64 size = 0;   // its exact length: a fetch that sends more is refused (0: unknown)
    };
    // A model at a fixed revision: where its files are and what they must hash to.
    struct Source {
        QString name;
        QString revision;
        QUrl base; // the files are `base` + "/" + name
        std::vector<File> files;
        int maxTokens = 0; // the length the model was tuned for; 0: its own files say
    };
    // all-MiniLM-L6-v2 (Apache-2.0) at a fixed revision of its public repository.
    static const Source &pinned();

    // The setting and the environment variable that name a model folder already on disk.
    static inline const QString folderKey = QStringLiteral("searchModelFolder");
    static constexpr const char *folderVariable = "VESK_SEARCH_MODEL";
    // The folder the environment variable names, else the setting; empty when neither does.
    static QString configuredFolder(const Settings *settings);
    // Where `source`'s files go inside `modelsFolder`: its name and revision.
    static QString fetchFolder(const QString &modelsFolder, const Source &source = pinned());

    struct Loaded {
        std::shared_ptr<const SentenceEncoder> encoder;
        QString identifier; // "device-contextual-" + name + "-" + revision
    };
    // Loads and checks a folder (any thread). A named folder's revision is a digest of its files,
    // unless they are the pinned model's. Throws SentenceEncoder::Failure.
    static Loaded load(const QString &folder, const Source &source = pinned(), bool checked = false);
    // Hands the model already on disk (the configured folder, else a complete fetch) to
    // `embedder`; never fetches. Gives the sentence of what went wrong, empty when all is well
    // or there is simply no model yet.
    static QString useFromDisk(DeviceEmbedder &embedder, const Settings *settings, const QString &modelsFolder);

    // `modelsFolder` empty: nothing is fetched, only a configured folder is used.
    SearchModel(std::shared_ptr<DeviceEmbedder> embedder, std::shared_ptr<Settings> settings, QString modelsFolder,
                QNetworkAccessManager *network, QObject *parent = nullptr);
    ~SearchModel() override;

    // Where fetches come from (tests point it at a local server).
    void setSource(Source source) { m_source = std::move(source); }

    // Makes the model serve: loads it from disk, else fetches what is missing (resuming a file
    // cut short) and loads it. Never throws; a failure ends in `error()`. A second call while one
    // runs, or after the model is there, does nothing.
    QCoro::Task<void> prepare(std::stop_token token = {});

    bool isReady() const { return !m_identifier.isEmpty(); }
    QString identifier() const { return m_identifier; }
    // "Getting the search model… 42 %" while fetching, else empty.
    QString status() const { return m_status; }
    // Whole per cent of the fetch, -1 when none runs.
    int percent() const { return m_percent; }
    QString error() const { return m_error; }
    // The host the model's files are fetched from; empty when they are not fetched (a folder named
    // in the settings or the environment serves, or there is nowhere to fetch to).
    QString host() const;

signals:
    void statusChanged();
    void errorChanged();
    // The new model serves under `identifier`: ponds refill their vectors.
    void arrived(const QString &identifier);

private:
    QCoro::Task<void> fetch(std::stop_token token);
    QCoro::Task<void> fetchFile(const QString &folder, const File &file, std::stop_token token);
    void setProgress(qint64 done);
    void setStatus(QString status, int percent);
    void setError(QString error);
    void use(Loaded loaded);

    std::shared_ptr<DeviceEmbedder> m_embedder;
    std::shared_ptr<Settings> m_settings;
    QString m_modelsFolder;
    QNetworkAccessManager *m_network;
    Source m_source;
    bool m_preparing = false;
    qint64 m_doneBytes = 0;
    QString m_identifier;
    QString m_status;
    int m_percent = -1;
    QString m_error;
};
