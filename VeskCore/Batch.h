#pragma once

// The files dropped on a window, the operations selected for them and their options, and the run
// that carries the operations out against the cloud service.
//
// A Batch lives on the main thread. Every setter notifies only when the value really changes
// (the finish hook, which holds a function, notifies on every set); in-place changes of the item
// list always notify. Beside the list signal `itemsChanged`, a change of one item is announced by
// `itemChanged(id)`, an append by `itemAdded(id)` and a removal by `itemRemoved(id)`, so a view
// can redraw one row.
//
// The run is one coroutine on the main thread. While it waits for the service the user may add,
// remove or clear items and change options; after every wait the run finds its items again by id
// and passes over those that have gone. A batch destroyed while its run waits is never touched by
// that run again, and its hook is not called.

#include "ServiceClient/ChatStream.h"
#include "VeskCore/BatchItem.h"
#include "VeskCore/Operation.h"
#include "VeskCore/VeskService.h"
#include "VeskCore/VideoJobRunner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Batch final : public QObject {
    Q_OBJECT
public:
    // The length in seconds of an audio or video file, none when it cannot be read.
    using Measure = std::function<QCoro::Task<std::optional<double>>(QUrl)>;
    // The wall clock; tests put their own in.
    using Clock = std::function<QDateTime()>;
    // Called at the end of every run with the items and the combined summary.
    using FinishHook = std::function<void(const std::vector<BatchItem> &items, const std::optional<OpState> &combinedSummary)>;
    // Sends one group of items (by id) to the service and writes the outcome into their states.
    using Request = std::function<QCoro::Task<void>(std::vector<QUuid> ids)>;
    using Predicate = std::function<bool(const BatchItem &)>;

    // The service's worker is woken at most once in this interval.
    static constexpr std::chrono::milliseconds wakeInterval{240'000};

    Batch(std::shared_ptr<VeskService> service, QUrl outputs, VideoJobRunner jobs, Measure measure, Clock clock = {},
          QObject *parent = nullptr);
    ~Batch() override;

    // ---- what the batch was made with -----------------------------------------------------------
    const std::shared_ptr<VeskService> &service() const { return m_service; }
    const QUrl &outputs() const { return m_outputs; }
    // The runner that takes queued videos through the service's job path.
    const VideoJobRunner &jobs() const { return m_jobs; }
    const Measure &measure() const { return m_measure; }

    // ---- items ------------------------------------------------------------------------------------
    const std::vector<BatchItem> &items() const { return m_items; }
    void setItems(std::vector<BatchItem> items);
    // Changes one item in place and notifies; false when no item has the id.
    bool updateItem(const QUuid &id, const std::function<void(BatchItem &)> &change);
    // Changes the list in place (for example removing several items at once) and notifies.
    void updateItems(const std::function<void(std::vector<BatchItem> &)> &change);
    // The item with the id, or null. Never keep the pointer across a wait.
    const BatchItem *item(const QUuid &id) const;
    // The position of the item with the id.
    std::optional<qsizetype> index(const QUuid &id) const;

    // ---- selection and options --------------------------------------------------------------------
    const OperationSet &selected() const { return m_selected; }
    void setSelected(OperationSet selected);
    PiiGroup piiGroup() const { return m_piiGroup; }
    void setPiiGroup(PiiGroup group);
    AudioMode audioMode() const { return m_audioMode; }
    void setAudioMode(AudioMode mode);
    bool faces() const { return m_faces; }
    void setFaces(bool faces);
    ImageStyle imageStyle() const { return m_imageStyle; }
    void setImageStyle(ImageStyle style);
    const std::vector<QString> &includeWords() const { return m_includeWords; }
    void setIncludeWords(std::vector<QString> words);
    const std::vector<QString> &keepWords() const { return m_keepWords; }
    void setKeepWords(std::vector<QString> words);
    ShareExpiry shareExpiry() const { return m_shareExpiry; }
    void setShareExpiry(ShareExpiry expiry);
    std::optional<qint64> shareMaxDownloads() const { return m_shareMaxDownloads; }
    void setShareMaxDownloads(std::optional<qint64> maxDownloads);
    ShareSource shareSource() const { return m_shareSource; }
    void setShareSource(ShareSource source);
    bool enrichChunks() const { return m_enrichChunks; }
    void setEnrichChunks(bool enrich);
    int enrichWindow() const { return m_enrichWindow; }
    void setEnrichWindow(int window);
    SummaryLength summaryLength() const { return m_summaryLength; }
    void setSummaryLength(SummaryLength length);
    bool combineSummaries() const { return m_combineSummaries; }
    void setCombineSummaries(bool combine);

    // ---- run state ----------------------------------------------------------------------------------
    const std::optional<OpState> &combinedSummary() const { return m_combinedSummary; }
    void setCombinedSummary(std::optional<OpState> state);
    bool running() const { return m_running; }
    void setRunning(bool running);
    const std::optional<QDateTime> &startedAt() const { return m_startedAt; }
    void setStartedAt(std::optional<QDateTime> at);
    const FinishHook &onFinished() const { return m_onFinished; }
    void setOnFinished(FinishHook hook);
    // When the batch last asked the service to wake its worker.
    const std::optional<QDateTime> &lastWake() const { return m_lastWake; }
    void setLastWake(std::optional<QDateTime> at);

    // ---- editing ------------------------------------------------------------------------------------
    // Appends one item per new file URL, in order, skipping URLs already present and files whose
    // attributes cannot be read; then wakes the service's worker unless that was done lately.
    void add(const QList<QUrl> &urls);
    // Removes the item with the id; notifies even when there is none.
    void remove(const QUuid &id);
    // Removes every item and forgets the combined summary.
    void clear();
    // Deselects a selected operation; selects another one, warming the service's language model
    // when the operation will use it.
    void toggle(Operation op);
    // Not running, items and a selection present, and some selected operation takes some file.
    bool canRun() const;
    bool anyItemAccepts(Operation op) const;
    // The items' kept text, for a chat about the dropped files.
    std::vector<ChatDocument> chatDocuments() const;

    // ---- the run --------------------------------------------------------------------------------------
    // Runs the selected operations on every item. `keepFinished` keeps done and skipped states
    // and the combined summary of earlier runs. Never throws; does nothing unless `canRun`.
    QCoro::Task<void> run(bool keepFinished);

    // The frame the phases share. `runInGroups` makes one pass over the pending items, re-queues
    // the items of that pass that timed out and makes a second pass for them.
    QCoro::Task<void> runInGroups(std::vector<Operation> ops, int size, Predicate where, Request request);
    // One pass: the pending items in groups, one request at a time. Gives the ids it sent.
    QCoro::Task<std::vector<QUuid>> runPass(std::vector<Operation> ops, int size, Predicate where, Request request);
    // Ids, in item order, of the items that satisfy `where` (no predicate: all) and have one of
    // `ops` queued.
    std::vector<QUuid> pendingIDs(const std::vector<Operation> &ops, const Predicate &where = {}) const;
    // Splits ids, in order, into groups of at most `size` whose files add up to at most 200 MiB;
    // the first id of a group is always taken, and an id without an item weighs nothing.
    std::vector<std::vector<QUuid>> requestGroups(const std::vector<QUuid> &ids, int size) const;
    // Gives every state of `ops` that the items of `ids` have, and that is neither done nor
    // skipped, the value `state`. Ids without an item and operations without a state are passed over.
    void setStates(const std::vector<QUuid> &ids, const std::vector<Operation> &ops, const OpState &state);
    // The files of the items of `ids`, in that order; ids without an item are left out.
    std::vector<FileUpload> uploads(const std::vector<QUuid> &ids) const;
    // The personal-data options for the service, from the batch's settings.
    VeskClient::PiiOptions piiOptions() const;
    // Writes one redacted copy into `outputs` (created when missing) under a free name, never
    // replacing a file, and gives its URL; `name` is reduced to its last path component. Throws
    // Files::FileError.
    QUrl saveRedactedCopy(const QByteArray &data, const QString &name) const;
    // Ends a run: nothing is left queued or running, the batch stops running and the hook is told.
    void finish();

    // ---- item checks ----------------------------------------------------------------------------------
    // Whether one of `ops` failed on the item because the service did not answer in time.
    static bool hasTimedOut(const BatchItem &item, const std::vector<Operation> &ops);
    // Ids, in item order, of the video items with one of `ops` queued.
    std::vector<QUuid> queuedVideoItems(const std::vector<Operation> &ops) const;

    // ---- texts ----------------------------------------------------------------------------------------
    static QString unacceptedMessage();        // an operation that does not take this file kind
    static QString tooBigMessage(qint64 limit); // a file over the operation's limit
    static QString emptyMessage();              // a file of no bytes, skipped by every operation
    static QString retryNotice();               // a timed-out item waiting for its second attempt
    static QString notReachedMessage();         // an operation the run did not get to

signals:
    void itemsChanged();
    void itemChanged(const QUuid &id);
    void itemAdded(const QUuid &id);
    void itemRemoved(const QUuid &id);
    void selectedChanged();
    void piiGroupChanged();
    void audioModeChanged();
    void facesChanged();
    void imageStyleChanged();
    void includeWordsChanged();
    void keepWordsChanged();
    void shareExpiryChanged();
    void shareMaxDownloadsChanged();
    void shareSourceChanged();
    void enrichChunksChanged();
    void enrichWindowChanged();
    void summaryLengthChanged();
    void combineSummariesChanged();
    void combinedSummaryChanged();
    void runningChanged();
    void startedAtChanged();
    void onFinishedChanged();
    void lastWakeChanged();

private:
    // The phases, in the order the run takes them; each one has its own source file.
    // Analysis: extract, chunk, summarise and chat (BatchAnalysis.cpp).
    QCoro::Task<void> analyse(std::vector<Operation> runList);
    // One overview of the items' summaries (BatchSummary.cpp).
    QCoro::Task<void> makeCombinedSummary();
    // Personal-data detection (BatchDetection.cpp).
    QCoro::Task<void> detectPersonalData();
    // Redaction of files and videos (BatchRedaction.cpp).
    QCoro::Task<void> redactQueued();
    // Share links (BatchShare.cpp).
    QCoro::Task<void> shareQueued(std::vector<Operation> runList);

    // The analysis requests: files without kept text, and kept text that still needs the model.
    QCoro::Task<void> extractFiles(std::vector<QUuid> ids, bool enrich, std::vector<Operation> ops);
    QCoro::Task<void> extractCachedTexts(std::vector<QUuid> ids, bool enrich, std::vector<Operation> textOps);
    // Writes the pending analysis states of the item at `at` from its text and the service's result.
    void applyAnalysis(qsizetype at, const std::vector<QString> &chunks, std::optional<qint64> pageCount, qint64 tokens,
                       bool enrich, const DocumentResult *result);
    bool isPending(Operation op, qsizetype at) const;
    bool isSummarising(const QUuid &id) const;
    // The detection request of one group.
    QCoro::Task<void> detectPii(std::vector<QUuid> ids);
    // The redaction request of one group of files that are not videos.
    QCoro::Task<void> redactFiles(std::vector<QUuid> ids);
    // Takes one video through the service's job path.
    QCoro::Task<void> redactVideo(QUuid id);
    void setRedactState(OpState state, const QUuid &id);
    void showRedactProgress(const QString &message, const QUuid &id);
    void setOpState(const QUuid &id, Operation op, OpState state);

    // Gives every item present a fresh state for each operation of the run.
    void setUpStates(const std::vector<Operation> &runList, bool keepFinished);
    // A state still queued or running at the end of a run becomes an error.
    void settleLeftovers();
    void wakeWorkerIfIdle();
    static QCoro::Task<void> sendWake(std::shared_ptr<VeskService> service);
    static QCoro::Task<void> sendWarm(std::shared_ptr<VeskService> service);
    static bool contains(const std::vector<Operation> &ops, Operation op)
    {
        return std::find(ops.begin(), ops.end(), op) != ops.end();
    }

    template <typename T>
    void assign(T &member, T value, void (Batch::*changed)())
    {
        if (member == value)
            return;
        member = std::move(value);
        emit(this->*changed)();
    }

    const std::shared_ptr<VeskService> m_service;
    const QUrl m_outputs;
    const VideoJobRunner m_jobs;
    const Measure m_measure;
    const Clock m_clock;

    std::vector<BatchItem> m_items;
    OperationSet m_selected{Operation::extract};
    PiiGroup m_piiGroup = PiiGroup::commonPii;
    AudioMode m_audioMode = AudioMode::bleep;
    bool m_faces = false;
    ImageStyle m_imageStyle = ImageStyle::solid;
    std::vector<QString> m_includeWords;
    std::vector<QString> m_keepWords;
    ShareExpiry m_shareExpiry = ShareExpiry::day;
    std::optional<qint64> m_shareMaxDownloads;
    ShareSource m_shareSource = ShareSource::redacted;
    bool m_enrichChunks = false;
    int m_enrichWindow = 2;
    SummaryLength m_summaryLength = SummaryLength::medium;
    bool m_combineSummaries = true;
    std::optional<OpState> m_combinedSummary;
    bool m_running = false;
    std::optional<QDateTime> m_startedAt;
    FinishHook m_onFinished;
    std::optional<QDateTime> m_lastWake;

    // A run's working values: the states that the retry of timed-out work replaced, so that work
    // the second attempt did not reach ends with its first failure again.
    std::map<std::pair<QUuid, Operation>, OpState> m_requeued;
};
