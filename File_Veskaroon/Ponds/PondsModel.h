#pragma once

// The application's owner of every pond: the pond library and, per pond and only once needed, the
// pond's ingestor, folder watcher, open folder access, chat and batch. It decides how a pond's
// ingest is put together (from the pond's mode and masking), keeps each watched pond in step with
// its folders, copies dropped files into a pond, edits a pond's folders and its mapping pause,
// remembers who answers each pond's chat, writes the AI-tools sharing policy and deletes ponds.
//
// Lives on the main thread; every observable field notifies only when it really changes.

#include "Base/Settings.h"
#include "Platform/FolderWatcher.h"
#include "VeskCore/Batch.h"
#include "VeskGraph/PondAnswerer.h"
#include "VeskGraph/PondChat.h"
#include "VeskGraph/PondFiles.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondLibrary.h"

#include <QByteArray>
#include <QCoroTask>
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
#include <set>
#include <vector>

class DocumentParser;
class Embedder;
class SearchModel;
class QNetworkAccessManager;
class VeskService;

class PondsModel final : public QObject {
    Q_OBJECT
public:
    // Who writes a pond's answers.
    enum class Answerer {
        vesk,   // "vesk": the cloud service's chat
        device, // "mac": a local model on this computer, served by Ollama
        hosted, // "hosted": a model the user trained, hosted by the service
    };
    static QString rawValue(Answerer answerer);
    // Nothing for any other text.
    static std::optional<Answerer> answererFrom(const QString &raw);

    // A local model chosen for a pond's chat. JSON keys "ollamaName" and "trainedName".
    struct LocalModel {
        QString ollamaName;  // the model's name in Ollama
        QString trainedName; // the trained model's display name
        bool operator==(const LocalModel &) const = default;
        QByteArray encode() const;
        // Nothing unless both keys hold strings.
        static std::optional<LocalModel> decode(const QByteArray &bytes);
    };

    // A hosted model chosen for a pond's chat. JSON keys "modelId" and "name".
    struct HostedModel {
        QString modelId; // the service's id of the trained model
        QString name;    // its display name
        bool operator==(const HostedModel &) const = default;
        QByteArray encode() const;
        static std::optional<HostedModel> decode(const QByteArray &bytes);
    };

    using BatchFactory = std::function<std::unique_ptr<Batch>()>;

    // What the model is built on.
    struct Parts {
        QString folder;                     // the Ponds folder ("ponds.json", the databases, "mcp.json")
        std::shared_ptr<VeskService> service; // behind every cloud part built here
        std::shared_ptr<Settings> settings; // the user defaults
        QNetworkAccessManager *network = nullptr; // carries the requests to Ollama
        // How long folder changes are gathered before a pass starts.
        std::chrono::milliseconds watchLatency = FolderWatcher::defaultLatency;
        // Where the search model is fetched to on first use; empty: never fetched (a model folder
        // named in the settings still serves).
        QString modelsFolder;
        // How long after a busy opening the pond's database is tried again.
        std::chrono::milliseconds busyRetry{1000};
    };

    // Reads "ponds.json" and the sharing switch; starts nothing and writes nothing, except that a
    // pond list rebuilt from the databases is written with the sharing policy that follows it.
    explicit PondsModel(Parts parts, QObject *parent = nullptr);
    ~PondsModel() override;

    // ---- what the model holds ------------------------------------------------------------------
    PondLibrary *library() const { return m_library; }
    const std::shared_ptr<VeskService> &service() const { return m_service; }
    const std::shared_ptr<Settings> &settings() const { return m_settings; }
    // The on-device embedder shared by every ingestor; none when there is no English model.
    const std::shared_ptr<Embedder> &embedder() const { return m_embedder; }
    // The contextual search model behind the embedder: its fetch progress ("Getting the search
    // model… 42 %") and what went wrong, for the pond screens to show.
    SearchModel *searchModel() const { return m_searchModel; }
    // Loads or fetches the search model in the background; ponds refill their vectors when it
    // arrives. Does nothing while it runs or once the model serves.
    void prepareSearchModel();

    const std::map<QUuid, PondIngestor *> &ingestors() const { return m_ingestors; }
    // The pond's ingestor when one was assembled, else none; assembles nothing.
    PondIngestor *existingIngestor(const PondInfo &pond) const
    {
        const auto found = m_ingestors.find(pond.id);
        return found == m_ingestors.end() ? nullptr : found->second;
    }
    // The pond's store when it is open, else none; never opens it on the calling thread (a pond
    // whose opening was not tried yet starts opening in the background, see `openStore`).
    std::shared_ptr<PondStore> storeOrNone(const PondInfo &pond);

    // Where a pond's database stands for the screens: not asked for yet, being opened, open, or
    // why it stays closed: another program holds its write lock (`busy`, tried again by itself),
    // it is damaged, a newer version of File Veskaroon made it, or another failure. A problem
    // stays told while the opening is tried again, until an opening ends otherwise.
    enum class StoreState { closed, opening, open, busy, damaged, newer, failed };
    StoreState storeState(const QUuid &id) const;
    static bool closedByProblem(StoreState state) { return state >= StoreState::busy; }
    // The screens' words for a problem: a short title and the sentence under it (the failure's
    // own description for `failed`); empty for the other states.
    QString storeProblemTitle(const QUuid &id) const;
    QString storeProblemText(const QUuid &id) const;
    static QString problemTitle(StoreState state);
    // The sentence under the title for a busy, damaged or newer database.
    static QString problemText(StoreState state);
    static inline const QString busyText =
        QStringLiteral("Another program is using this pond's database. The vesk tries again in a moment.");
    // Opens the pond's database off the main thread (sharing an opening under way) unless it is
    // open or opening. A busy database is tried again every `busyRetry` for as long as the pond
    // stays listed, so that the screens follow when it frees; the other problems wait for the
    // next call. Never blocks and never throws.
    void openStore(const PondInfo &pond);
    // The pond's ingestor and chat when its database is open (assembled on first use), else none
    // (and the opening is started when none was tried yet). Never open a database on the calling
    // thread.
    PondIngestor *openIngestor(const PondInfo &pond);
    PondChat *openChat(const PondInfo &pond);
    const std::map<QUuid, FolderWatcher *> &watchers() const { return m_watchers; }
    // The folders of a watched pond whose access was opened here and is closed again on stop.
    const std::map<QUuid, std::vector<QUrl>> &accessing() const { return m_accessing; }
    const std::map<QUuid, PondChat *> &chats() const { return m_chats; }
    const std::map<QUuid, Batch *> &batches() const { return m_batches; }

    // Whether the ponds are shared with AI tools ("shareWithAITools"). Every assignment stores the
    // value and rewrites "mcp.json"; observers hear only of a change.
    bool shareWithAITools() const { return m_shareWithAITools; }
    void setShareWithAITools(bool share);

    // Makes each pond's batch; the application sets it right after building this model.
    const BatchFactory &makeBatch() const { return m_makeBatch; }
    void setMakeBatch(BatchFactory factory);

    // The locked ponds the user has opened during this run.
    const std::set<QUuid> &unlocked() const { return m_unlocked; }
    void setUnlocked(std::set<QUuid> unlocked);

    // ---- watching and ingesting ----------------------------------------------------------------
    // Watches every pond of the library, in order (once signed in).
    void syncWatchers();
    // Stops watching every pond of the library (at sign-out).
    void stopAllWatchers();
    // (Re)starts watching one pond and starts an ingest pass at once. Does nothing for a pond the
    // library does not list.
    void startWatching(const PondInfo &pond);
    // Stops the pond's watcher and closes its folder access; ingestor, chat and batch stay.
    void stopWatching(const PondInfo &pond);

    // The pond's ingestor, assembled on first use once its database is open; else none, and a
    // database not open yet starts opening in the background (as `storeOrNone`). Never opens a
    // database on the calling thread.
    PondIngestor *ingestor(const PondInfo &pond);
    // As `ingestor`, but a database not open yet is opened off the main thread (sharing an
    // opening under way); none when it cannot be opened or the pond is no longer listed. Never
    // throws.
    QCoro::Task<PondIngestor *> ingestorInBackground(PondInfo pond);
    // One ingest pass over the pond's folders (as the library has them now). Does nothing for a
    // pond the library does not list or whose database cannot be opened; never throws.
    QCoro::Task<void> ingest(PondInfo pond);
    // The library's record of the pond, else the given value.
    PondInfo currentPond(const PondInfo &pond) const;
    // Pauses or resumes graph mapping; resuming starts a pass that maps what is pending.
    void setMappingPaused(bool paused, const PondInfo &pond);

    // ---- files, folders, batches ---------------------------------------------------------------
    static inline const QString noFolderMessage = QStringLiteral("The pond has no folder to copy the files into.");
    // Copies the files into `folder`, else into the pond's first folder, then starts an ingest
    // pass. Throws Files::FileError (`noFolderMessage`) without any folder, and the copy's failure.
    PondFiles::Added addFiles(const std::vector<QUrl> &files, const PondInfo &pond, std::optional<QUrl> folder = std::nullopt);
    // Adds a source folder and watches the pond again. A folder the pond already has changes
    // nothing; a folder that cannot be remembered throws Bookmarks::BookmarkError and changes nothing.
    void addFolder(const QUrl &folder, const PondInfo &pond);
    // Removes a source folder and watches the pond again; the pond's last folder is never removed.
    // The files in the folder stay on disk; the pass that follows forgets their documents.
    void removeFolder(const QUrl &folder, const PondInfo &pond);
    // The pond's own batch (only the summary selected), made on first use; none without a factory.
    Batch *batch(const PondInfo &pond);

    // ---- chat and who answers it ---------------------------------------------------------------
    // The current choice: a stored local model, else a stored hosted model, else the service for a
    // cloud pond or for a local pond whose owner agreed, else nobody.
    std::optional<Answerer> answerer(const PondInfo &pond) const;
    std::optional<LocalModel> localModel(const PondInfo &pond) const;
    std::optional<HostedModel> hostedModel(const PondInfo &pond) const;
    // The answerer object of the current choice.
    std::shared_ptr<PondAnswerer> makeAnswerer(const PondInfo &pond) const;
    // The pond's chat, made on first use; none while its ingestor cannot be had (see `ingestor`).
    PondChat *chat(const PondInfo &pond);
    // "Chats/<UUID>.json" in the folder that holds the Ponds folder.
    QString chatArchivePath(const PondInfo &pond) const;
    // Answers through the service: forgets both stored models; a local pond also records consent.
    void useVeskAnswers(const PondInfo &pond);
    void setCloudAnswers(bool allowed, const PondInfo &pond);
    // Stores (or with none forgets) the local model; storing one forgets the hosted model.
    void setLocalModel(const std::optional<LocalModel> &model, const PondInfo &pond);
    // Stores (or with none forgets) the hosted model; storing one forgets the local model.
    void setHostedModel(const std::optional<HostedModel> &model, const PondInfo &pond);

    // The settings keys of a pond's chat choice.
    static QString answersKey(const QUuid &id);
    static QString localModelKey(const QUuid &id);
    static QString hostedModelKey(const QUuid &id);
    static inline const QString shareKey = QStringLiteral("shareWithAITools");

    // ---- sharing and deletion ------------------------------------------------------------------
    // Rewrites "mcp.json" from the switch and the pond list (locked ponds never listed). Failures
    // are ignored.
    void publishAIToolsPolicy();
    // What could not be saved, one sentence each: the AI-tools policy ("The vesk couldn't save
    // which ponds AI tools may read. …"), then each chat's archive; empty when every save landed.
    QStringList saveErrors() const;
    // Stops watching the pond, drops its ingestor (a pass under way ends early) and chat, deletes
    // the chat archive and the pond's database files, and publishes the policy without it. The
    // files in its folders, its batch, its place in `unlocked` and its settings stay. When the
    // pond list cannot be saved without it, nothing is done and it gives false.
    bool deletePond(const PondInfo &pond);

signals:
    void ingestorsChanged();
    void watchersChanged();
    void accessingChanged();
    void shareWithAIToolsChanged();
    void chatsChanged();
    void batchesChanged();
    void makeBatchChanged();
    void unlockedChanged();
    void saveErrorsChanged();
    // `storeState` of the pond may have changed; a null id: of any pond.
    void storeStateChanged(const QUuid &id);

private:
    static QCoro::Task<void> ingestIn(QPointer<PondsModel> self, PondInfo pond);
    static QCoro::Task<PondIngestor *> ingestorIn(QPointer<PondsModel> self, PondInfo pond);
    // Opens the pond's database in the background and notes how it ended; true when it is open.
    static QCoro::Task<bool> openIn(QPointer<PondsModel> self, PondInfo pond);
    struct StoreProblem {
        StoreState state = StoreState::failed;
        QString text;
    };
    void noteOpening(const QUuid &id, std::optional<StoreProblem> problem);
    void ingestDetached(const PondInfo &pond);
    bool lists(const QUuid &id) const;
    void refreshChat(const PondInfo &pond);

    PondLibrary *m_library;
    const std::shared_ptr<VeskService> m_service;
    const std::shared_ptr<Settings> m_settings;
    QNetworkAccessManager *const m_network;
    const std::chrono::milliseconds m_watchLatency;
    const std::shared_ptr<Embedder> m_embedder;
    SearchModel *m_searchModel = nullptr;
    const std::shared_ptr<const DocumentParser> m_localParser;

    std::map<QUuid, PondIngestor *> m_ingestors;
    std::map<QUuid, FolderWatcher *> m_watchers;
    std::map<QUuid, std::vector<QUrl>> m_accessing;
    bool m_shareWithAITools = false;
    QString m_policyError; // why the last policy write failed
    std::map<QUuid, PondChat *> m_chats;
    std::map<QUuid, Batch *> m_batches;
    BatchFactory m_makeBatch;
    std::set<QUuid> m_unlocked;
    const std::chrono::milliseconds m_busyRetry;
    std::set<QUuid> m_opening;                  // openings started here and not yet noted
    std::map<QUuid, StoreProblem> m_problems;   // why a pond's database stays closed
    std::set<QUuid> m_retrying;                 // a busy database's next try is set
};
