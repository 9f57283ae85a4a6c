/*
 * Holds the dropped files, the selected operations with their options, and the state of a run, and
 * reports changes through signals. Items are found by id with a search through the list, because
 * positions shift as files come and go. Values are stored before their signal goes out, so a slot
 * reads the new state. Adding files and selecting an operation that needs the model also send
 * hints to the service, which run detached and whose failures are dropped.
 */
#include "VeskCore/Batch.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "VeskCore/FileKinds.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

// An empty clock is replaced by the current UTC time, so m_clock can be called without a check.
Batch::Batch(std::shared_ptr<VeskService> service, QUrl outputs, VideoJobRunner jobs, Measure measure, Clock clock,
             QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_outputs(std::move(outputs)),
      m_jobs(std::move(jobs)),
      m_measure(std::move(measure)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

Batch::~Batch() = default;

// ---- texts ------------------------------------------------------------------------------------------

QString Batch::unacceptedMessage() { return QStringLiteral("The vesk can't chew this file type"); }

QString Batch::tooBigMessage(qint64 limit)
{
    return QStringLiteral("Too big for the vesk (") + FileKinds::byteCountText(limit) + QStringLiteral(" max)");
}

QString Batch::emptyMessage() { return QStringLiteral("The file is empty."); }

QString Batch::retryNotice() { return QStringLiteral("Retrying: the GPU was waking up"); }

QString Batch::notReachedMessage() { return QStringLiteral("The vesk didn't get to this file"); }

// ---- items ------------------------------------------------------------------------------------------

void Batch::setItems(std::vector<BatchItem> items)
{
    // Replacing the list sends itemsChanged alone, without a signal for single items, so a view
    // that follows rows by id has to read the whole list again.
    if (m_items == items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

bool Batch::updateItem(const QUuid &id, const std::function<void(BatchItem &)> &change)
{
    const auto at = index(id);
    if (!at)
        return false;
    // The callback gets a reference into m_items and must not add or remove items, which could
    // leave that reference dangling.
    change(m_items[std::size_t(*at)]);
    emit itemChanged(id);
    emit itemsChanged();
    return true;
}

void Batch::updateItems(const std::function<void(std::vector<BatchItem> &)> &change)
{
    change(m_items);
    emit itemsChanged();
}

const BatchItem *Batch::item(const QUuid &id) const
{
    const auto at = index(id);
    return at ? &m_items[std::size_t(*at)] : nullptr;
}

// The position holds only until the list next changes; look it up again after a wait or after
// emitting a signal.
std::optional<qsizetype> Batch::index(const QUuid &id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return qsizetype(i);
    }
    return std::nullopt;
}

// ---- selection and options ------------------------------------------------------------------------

void Batch::setSelected(OperationSet selected) { assign(m_selected, std::move(selected), &Batch::selectedChanged); }
// The setters here go through assign, which compares, stores and then emits. A slot that sets the
// same value again therefore ends there instead of looping.
void Batch::setPiiGroup(PiiGroup group) { assign(m_piiGroup, group, &Batch::piiGroupChanged); }
void Batch::setAudioMode(AudioMode mode) { assign(m_audioMode, mode, &Batch::audioModeChanged); }
void Batch::setFaces(bool faces) { assign(m_faces, faces, &Batch::facesChanged); }
void Batch::setImageStyle(ImageStyle style) { assign(m_imageStyle, style, &Batch::imageStyleChanged); }
void Batch::setIncludeWords(std::vector<QString> words) { assign(m_includeWords, std::move(words), &Batch::includeWordsChanged); }
void Batch::setKeepWords(std::vector<QString> words) { assign(m_keepWords, std::move(words), &Batch::keepWordsChanged); }
void Batch::setShareExpiry(ShareExpiry expiry) { assign(m_shareExpiry, expiry, &Batch::shareExpiryChanged); }
void Batch::setShareMaxDownloads(std::optional<qint64> maxDownloads)
{
    assign(m_shareMaxDownloads, maxDownloads, &Batch::shareMaxDownloadsChanged);
}
void Batch::setShareSource(ShareSource source) { assign(m_shareSource, source, &Batch::shareSourceChanged); }
void Batch::setEnrichChunks(bool enrich) { assign(m_enrichChunks, enrich, &Batch::enrichChunksChanged); }
void Batch::setEnrichWindow(int window) { assign(m_enrichWindow, window, &Batch::enrichWindowChanged); }
void Batch::setSummaryLength(SummaryLength length) { assign(m_summaryLength, length, &Batch::summaryLengthChanged); }
void Batch::setCombineSummaries(bool combine) { assign(m_combineSummaries, combine, &Batch::combineSummariesChanged); }

// ---- run state --------------------------------------------------------------------------------------

void Batch::setCombinedSummary(std::optional<OpState> state)
{
    assign(m_combinedSummary, std::move(state), &Batch::combinedSummaryChanged);
}
void Batch::setRunning(bool running) { assign(m_running, running, &Batch::runningChanged); }
void Batch::setStartedAt(std::optional<QDateTime> at) { assign(m_startedAt, std::move(at), &Batch::startedAtChanged); }
void Batch::setLastWake(std::optional<QDateTime> at) { assign(m_lastWake, std::move(at), &Batch::lastWakeChanged); }

void Batch::setOnFinished(FinishHook hook)
{
    // A function cannot be compared: every set notifies.
    m_onFinished = std::move(hook);
    emit onFinishedChanged();
}

// ---- editing ----------------------------------------------------------------------------------------

void Batch::add(const QList<QUrl> &urls)
{
    QSet<QUrl> present;
    for (const BatchItem &item : m_items)
        present.insert(item.file.url);
    for (const QUrl &url : urls) {
        if (present.contains(url))
            continue;
        // The optional lets the upload be made inside the try block and still be used after it.
        std::optional<FileUpload> upload;
        try {
            upload = FileUpload::make(url);
        } catch (const std::exception &) {
            continue; // a file whose attributes cannot be read is left out without a word
        }
        m_items.emplace_back(std::move(*upload));
        // The id is copied because a slot may change m_items, and a reference into the vector
        // could then dangle before the second use.
        const QUuid id = m_items.back().id;
        emit itemAdded(id);
        emit itemsChanged();
    }
    // Reached even when no file was appended; only the time since the last wake decides whether a
    // request goes out.
    wakeWorkerIfIdle();
}

void Batch::remove(const QUuid &id)
{
    const auto gone = std::erase_if(m_items, [&](const BatchItem &item) { return item.id == id; });
    if (gone > 0)
        emit itemRemoved(id);
    emit itemsChanged();
}

void Batch::clear()
{
    // The ids are collected first, since they vanish with the items. By the time itemRemoved goes
    // out the list is already empty, so a slot can't look up the removed item.
    std::vector<QUuid> ids;
    for (const BatchItem &item : m_items)
        ids.push_back(item.id);
    m_items.clear();
    for (const QUuid &id : ids)
        emit itemRemoved(id);
    emit itemsChanged();
    setCombinedSummary(std::nullopt);
}

void Batch::toggle(Operation op)
{
    if (m_selected.contains(op)) {
        m_selected.erase(op);
        emit selectedChanged();
        return;
    }
    m_selected.insert(op);
    emit selectedChanged();
    // Chunking needs the model only with enrichment on. Deselecting has returned above, so it
    // sends no hint.
    if (op.usesModel() || (op == Operation::chunk && m_enrichChunks))
        Async::detach(sendWarm(m_service));
}

bool Batch::canRun() const
{
    if (m_running || m_items.empty() || m_selected.empty())
        return false;
    // One selected operation that takes one item is enough; other selected operations may fit none
    // of the files.
    for (Operation op : m_selected) {
        if (anyItemAccepts(op))
            return true;
    }
    return false;
}

bool Batch::anyItemAccepts(Operation op) const
{
    // Only the URL is handed to the check, so this answer doesn't take the size stored with the
    // item into account.
    return std::any_of(m_items.begin(), m_items.end(), [op](const BatchItem &item) { return op.accepts(item.file.url); });
}

std::vector<ChatDocument> Batch::chatDocuments() const
{
    std::vector<ChatDocument> documents;
    for (const BatchItem &item : m_items) {
        // Items without extracted text are left out, so the result can be shorter than the item
        // list and its positions don't match. Chunks "a" and "b" become one text with a blank line
        // between them.
        if (!item.extracted)
            continue;
        QStringList chunks(item.extracted->chunks.begin(), item.extracted->chunks.end());
        documents.push_back(ChatDocument{item.file.filename, chunks.join(QStringLiteral("\n\n"))});
    }
    return documents;
}

void Batch::wakeWorkerIfIdle()
{
    const QDateTime now = m_clock();
    // After a wake at 12:00:00, a call at 12:03:59 returns here, while one at 12:04:00 has reached
    // the 240000 ms and sends again.
    if (m_lastWake && m_lastWake->msecsTo(now) < wakeInterval.count())
        return;
    // Recorded before the request starts, so the interval counts from the attempt: further adds
    // during the request send no second one, and a failed wake isn't repeated until the interval
    // is over.
    setLastWake(now);
    Async::detach(sendWake(m_service));
}

// The hints hold the service themselves, so they may outlive the batch; their outcome is nobody's.
QCoro::Task<void> Batch::sendWake(std::shared_ptr<VeskService> service)
{
    try {
        co_await service->wakeWorker();
    } catch (...) {
    }
}

QCoro::Task<void> Batch::sendWarm(std::shared_ptr<VeskService> service)
{
    try {
        co_await service->warmModel();
    } catch (...) {
    }
}

// ---- item checks ----------------------------------------------------------------------------------

bool Batch::hasTimedOut(const BatchItem &item, const std::vector<Operation> &ops)
{
    // Timeouts are recognised by wording, anywhere in the message and in any letter case. The 504
    // text of statusMessage matches through "took too long", whereas the 502 text doesn't match.
    // Changing such a sentence without this pattern would stop its failures from counting as
    // timeouts.
    static const QRegularExpression timeout(QStringLiteral("didn't answer in time|taking too long|took too long"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (Operation op : ops) {
        const OpState *state = item.state(op);
        // Only a state that ended in error and carries a message can count; a missing state is
        // passed over, and the first match among the operations decides.
        if (state && state->status == OpState::Status::error && state->message && timeout.match(*state->message).hasMatch())
            return true;
    }
    return false;
}

std::vector<QUuid> Batch::queuedVideoItems(const std::vector<Operation> &ops) const
{
    // The queued check and the item order come from pendingIDs; the predicate merely narrows the
    // result to videos.
    return pendingIDs(ops, [](const BatchItem &item) { return FileKinds::isVideo(item.file.url); });
}
