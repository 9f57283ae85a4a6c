// The run of a batch and the frame its phases share.

#include "VeskCore/Batch.h"

#include "Base/Error.h"
#include "Base/RegularFile.h"
#include "VeskCore/FileKinds.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// The error of every operation on a FIFO, a device or a folder given as a file.
QString notRegularMessage()
{
    return QStringLiteral("This is not a regular file: the vesk reads only files");
}

} // namespace

QCoro::Task<void> Batch::run(bool keepFinished)
{
    if (!canRun())
        co_return;
    QPointer<Batch> self(this);
    // The run holds the service, so a call under way outlives the batch should it go.
    const std::shared_ptr<VeskService> service = m_service;

    std::vector<Operation> runList;
    for (Operation op : Operation::allCases()) {
        if (m_selected.contains(op))
            runList.push_back(op);
    }
    m_requeued.clear();
    setUpStates(runList, keepFinished);
    setRunning(true);
    setStartedAt(m_clock());
    if (!keepFinished)
        setCombinedSummary(std::nullopt);

    const bool analysis = contains(runList, Operation::extract) || contains(runList, Operation::chunk)
        || contains(runList, Operation::summarise) || contains(runList, Operation::chat);
    if (analysis) {
        co_await analyse(runList);
        if (!self)
            co_return;
    }
    if (contains(runList, Operation::summarise) && m_combineSummaries
        && (!m_combinedSummary || m_combinedSummary->status != OpState::Status::done)) {
        co_await makeCombinedSummary();
        if (!self)
            co_return;
    }
    if (contains(runList, Operation::piiDetect)) {
        co_await detectPersonalData();
        if (!self)
            co_return;
    }
    if (contains(runList, Operation::piiRedact)) {
        co_await redactQueued();
        if (!self)
            co_return;
    }
    if (contains(runList, Operation::share)) {
        co_await shareQueued(runList);
        if (!self)
            co_return;
    }
    finish();
}

void Batch::setUpStates(const std::vector<Operation> &runList, bool keepFinished)
{
    std::vector<QUuid> changed;
    for (BatchItem &item : m_items) {
        std::map<Operation, OpState> table;
        // A FIFO, a device or a folder given as a file is never opened: reading it could wait
        // for ever. (Stat does not block.)
        const bool special = Files::isOtherThanRegularFile(item.file.url.toLocalFile());
        for (Operation op : runList) {
            const OpState *old = item.state(op);
            if (keepFinished && old && old->isFinished()) {
                table[op] = *old;
            } else if (special) {
                table[op] = OpState(OpState::Status::error, notRegularMessage());
            } else if (!op.accepts(item.file.url)) {
                table[op] = OpState(OpState::Status::skipped, unacceptedMessage());
            } else if (item.file.size == 0) {
                // Nothing to read, redact or share: the service would only answer with an empty
                // result, or a link to nothing.
                table[op] = OpState(OpState::Status::skipped, emptyMessage());
            } else if (const qint64 limit = item.byteLimit(op); item.file.size > limit) {
                table[op] = OpState(OpState::Status::error, tooBigMessage(limit));
            } else {
                table[op] = OpState(OpState::Status::queued);
            }
        }
        // States of operations outside this run go, also when finished work is kept.
        item.ops = std::move(table);
        changed.push_back(item.id);
    }
    for (const QUuid &id : changed)
        emit itemChanged(id);
    emit itemsChanged();
}

void Batch::settleLeftovers()
{
    std::vector<QUuid> changed;
    for (BatchItem &item : m_items) {
        bool touched = false;
        for (auto &[op, state] : item.ops) {
            if (state.status != OpState::Status::queued && state.status != OpState::Status::running)
                continue;
            const auto before = m_requeued.find({item.id, op});
            state = before != m_requeued.end() ? before->second : OpState(OpState::Status::error, notReachedMessage());
            touched = true;
        }
        if (touched)
            changed.push_back(item.id);
    }
    m_requeued.clear();
    for (const QUuid &id : changed)
        emit itemChanged(id);
    if (!changed.empty())
        emit itemsChanged();
}

void Batch::finish()
{
    settleLeftovers();
    setRunning(false);
    setStartedAt(std::nullopt);
    if (m_onFinished) {
        // Copies: the hook may change the batch.
        const FinishHook hook = m_onFinished;
        const std::vector<BatchItem> items = m_items;
        const std::optional<OpState> summary = m_combinedSummary;
        hook(items, summary);
    }
}

// ---- the frame ----------------------------------------------------------------------------------------

QCoro::Task<void> Batch::runInGroups(std::vector<Operation> ops, int size, Predicate where, Request request)
{
    QPointer<Batch> self(this);
    const std::vector<QUuid> handled = co_await runPass(ops, size, where, request);
    if (!self)
        co_return;

    // Only work of this pass is tried again: an item the pass did not send may not match its
    // predicate, and a second pass would leave it waiting.
    const QSet<QUuid> sent(handled.begin(), handled.end());
    std::vector<QUuid> timedOut;
    for (const BatchItem &item : m_items) {
        if (!sent.contains(item.id) || !hasTimedOut(item, ops))
            continue;
        timedOut.push_back(item.id);
        for (Operation op : ops) {
            const OpState *state = item.state(op);
            if (state && state->status == OpState::Status::error)
                m_requeued[{item.id, op}] = *state;
        }
    }
    if (timedOut.empty())
        co_return;
    setStates(timedOut, ops, OpState(OpState::Status::queued, retryNotice()));
    co_await runPass(ops, size, where, request);
}

QCoro::Task<std::vector<QUuid>> Batch::runPass(std::vector<Operation> ops, int size, Predicate where, Request request)
{
    QPointer<Batch> self(this);
    const std::vector<QUuid> ids = pendingIDs(ops, where);
    const std::vector<std::vector<QUuid>> groups = requestGroups(ids, size);
    for (const std::vector<QUuid> &group : groups) {
        setStates(group, ops, OpState(OpState::Status::running));
        std::optional<QString> failure;
        try {
            co_await request(group);
        } catch (...) {
            failure = describeCurrentException();
        }
        if (!self)
            co_return ids;
        if (failure)
            setStates(group, ops, OpState(OpState::Status::error, *failure));
    }
    co_return ids;
}

std::vector<QUuid> Batch::pendingIDs(const std::vector<Operation> &ops, const Predicate &where) const
{
    std::vector<QUuid> ids;
    for (const BatchItem &item : m_items) {
        if (where && !where(item))
            continue;
        const bool queued = std::any_of(ops.begin(), ops.end(), [&](Operation op) {
            const OpState *state = item.state(op);
            return state && state->status == OpState::Status::queued;
        });
        if (queued)
            ids.push_back(item.id);
    }
    return ids;
}

std::vector<std::vector<QUuid>> Batch::requestGroups(const std::vector<QUuid> &ids, int size) const
{
    return FileKinds::requestGroups(ids, std::size_t(std::max(size, 1)), FileKinds::maxRequestBytes, [this](const QUuid &id) {
        const BatchItem *found = item(id);
        return found ? found->file.size : qint64(0);
    });
}

void Batch::setStates(const std::vector<QUuid> &ids, const std::vector<Operation> &ops, const OpState &state)
{
    std::vector<QUuid> changed;
    for (const QUuid &id : ids) {
        const auto at = index(id);
        if (!at)
            continue;
        BatchItem &target = m_items[std::size_t(*at)];
        bool touched = false;
        for (Operation op : ops) {
            const auto found = target.ops.find(op);
            if (found == target.ops.end() || found->second.isFinished())
                continue;
            found->second = state;
            touched = true;
        }
        if (touched)
            changed.push_back(id);
    }
    for (const QUuid &id : changed)
        emit itemChanged(id);
    if (!changed.empty())
        emit itemsChanged();
}

std::vector<FileUpload> Batch::uploads(const std::vector<QUuid> &ids) const
{
    std::vector<FileUpload> files;
    for (const QUuid &id : ids) {
        if (const BatchItem *found = item(id))
            files.push_back(found->file);
    }
    return files;
}

VeskClient::PiiOptions Batch::piiOptions() const
{
    VeskClient::PiiOptions options;
    options.group = m_piiGroup;
    options.words = m_includeWords;
    options.keepWords = m_keepWords;
    options.faces = m_faces;
    options.audio = m_audioMode;
    options.imageStyle = m_imageStyle;
    return options;
}
