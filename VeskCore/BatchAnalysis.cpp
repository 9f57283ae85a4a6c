// The analysis phase: extract, chunk, summarise and chat.

#include "VeskCore/Batch.h"

#include "Base/Text.h"
#include "VeskCore/FileKinds.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace {

// Two chunks "a" and "b" give "a", a blank line, then "b"; an empty list gives an empty string.
QString joined(const std::vector<QString> &chunks)
{
    return QStringList(chunks.begin(), chunks.end()).join(QStringLiteral("\n\n"));
}

// A text from the service counts only when it says something.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

QString nothingExtracted() { return QStringLiteral("Nothing could be extracted"); }

} // namespace

// The operation's entry is created when the item has none and overwritten otherwise, so the caller
// decides whether a finished state may be replaced.
void Batch::setOpState(const QUuid &id, Operation op, OpState state)
{
    updateItem(id, [&](BatchItem &item) { item.ops[op] = std::move(state); });
}

// Runs when the run list holds extract, chunk, summarise or chat. Items that hold kept text get
// their results from it at once; the others send their files; kept text that still needs the
// language model (summaries, chunk contexts) goes as text.
QCoro::Task<void> Batch::analyse(std::vector<Operation> runList)
{
    // Becomes null when the batch is destroyed while the coroutine is suspended, so it must be
    // tested after each co_await before any member is touched.
    QPointer<Batch> self(this);
    std::vector<Operation> ops;
    for (Operation op : runList) {
        if (op.isAnalysis())
            ops.push_back(op);
    }
    // Contexts for chunks and summaries are the two outputs that need the language model; either
    // one switches the file requests to the group size for model requests.
    const bool enrich = contains(ops, Operation::chunk) && m_enrichChunks;
    const bool model = enrich || contains(ops, Operation::summarise);
    const int fileGroupSize = model ? FileKinds::maxFilesPerModelRequest : FileKinds::maxFilesPerRequest;
    std::vector<Operation> textOps;
    if (contains(ops, Operation::summarise))
        textOps.push_back(Operation::summarise);
    if (contains(ops, Operation::chunk))
        textOps.push_back(Operation::chunk);

    // Kept text: no request.
    for (qsizetype at = 0; at < qsizetype(m_items.size()); ++at) {
        const BatchItem &item = m_items[std::size_t(at)];
        if (!item.extracted)
            continue;
        // A copy, because applyAnalysis emits signals whose listeners may change the list; the
        // loop also goes by index and reads the size anew on each turn for that reason.
        const Extracted kept = *item.extracted;
        // With no reply to pass, this settles extract and chat, and chunk when no contexts are
        // wanted. Summaries, and chunks awaiting contexts, stay pending for the text requests
        // below.
        applyAnalysis(at, kept.chunks, kept.pageCount, kept.tokens, enrich, nullptr);
    }

    const Predicate withoutText = [](const BatchItem &item) { return !item.extracted; };
    const Request extract = [this, enrich, ops](std::vector<QUuid> ids) { return extractFiles(std::move(ids), enrich, ops); };
    co_await runInGroups(ops, fileGroupSize, withoutText, extract);
    if (!self)
        co_return;

    // Without model work, the kept text has already settled whatever it could, so there is nothing
    // to send as text.
    if (!model || textOps.empty())
        co_return;
    const Predicate withText = [](const BatchItem &item) { return item.extracted.has_value(); };
    const Request texts = [this, enrich, textOps](std::vector<QUuid> ids) {
        return extractCachedTexts(std::move(ids), enrich, textOps);
    };
    co_await runInGroups(textOps, FileKinds::maxFilesPerModelRequest, withText, texts);
}

// Sends one group of files and shares out the reply. The ids and operations are taken by value, so
// they live in the coroutine's frame while it waits.
QCoro::Task<void> Batch::extractFiles(std::vector<QUuid> ids, bool enrich, std::vector<Operation> ops)
{
    QPointer<Batch> self(this);
    // An own reference keeps the service alive through the request even if the batch goes away
    // meanwhile.
    const std::shared_ptr<VeskService> service = m_service;

    VeskClient::ExtractOptions options;
    options.chunks = true;
    options.enrich = enrich;
    options.window = m_enrichWindow;
    // The option covers the whole request: one item with a running summary turns it on for the
    // group, and applyAnalysis stores a summary only where one is pending.
    options.summarise = std::any_of(ids.begin(), ids.end(), [this](const QUuid &id) { return isSummarising(id); });
    options.summaryLength = m_summaryLength;
    options.countTokens = true;

    std::vector<QUuid> sent;
    // Items removed in the meantime are left out, and the order of the remaining ids is kept
    // because it is the only link between reply and item.
    for (const QUuid &id : ids) {
        if (item(id))
            sent.push_back(id);
    }
    std::vector<FileUpload> files = uploads(sent);

    const ExtractResponse reply = co_await service->extractDocuments(std::move(files), options);
    if (!self)
        co_return;

    // The i-th result belongs to the i-th file sent; names are not compared.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto at = index(sent[i]);
        if (!at)
            continue;
        // A reply shorter than the request gives null here: with three files and two results, the
        // third item takes the error branch.
        const DocumentResult *result = i < reply.results.size() ? &reply.results[i] : nullptr;
        if (result && result->success && result->content) {
            const std::vector<QString> chunks = result->content->allChunks();
            // Without a count from the service, tokens are estimated at one per three characters
            // of the joined text, rounded down: 3000 or 3001 characters both give 1000.
            const qint64 tokens = result->tokens ? *result->tokens : qint64(Text::characterCount(joined(chunks)) / 3);
            const Extracted kept{chunks, result->pageCount, tokens};
            // The text is stored before the results are applied, so that a later run can use it
            // without uploading the file again.
            updateItem(sent[i], [&](BatchItem &item) { item.extracted = kept; });
            // Found again: whoever heard of the change may have changed the list.
            if (const auto now = index(sent[i]))
                applyAnalysis(*now, chunks, result->pageCount, tokens, enrich, result);
        } else {
            const std::optional<QString> error = result ? nonEmpty(result->error) : std::nullopt;
            // Without text none of the run's analysis operations can have a result, so they all
            // fail with the same message.
            setStates({sent[i]}, ops, OpState(OpState::Status::error, error.value_or(nothingExtracted())));
        }
    }
}

QCoro::Task<void> Batch::extractCachedTexts(std::vector<QUuid> ids, bool enrich, std::vector<Operation> textOps)
{
    QPointer<Batch> self(this);
    const std::shared_ptr<VeskService> service = m_service;

    std::vector<QUuid> sent;
    std::vector<std::pair<QString, std::vector<QString>>> documents;
    for (const QUuid &id : ids) {
        const BatchItem *found = item(id);
        if (!found)
            continue;
        sent.push_back(id);
        // An item without text still adds an entry, with no chunks, so that documents and sent
        // stay aligned by position.
        documents.emplace_back(found->file.filename, found->extracted ? found->extracted->chunks : std::vector<QString>{});
    }
    const bool summarise = std::any_of(ids.begin(), ids.end(), [this](const QUuid &id) { return isSummarising(id); });
    const SummaryLength length = m_summaryLength;
    const int window = m_enrichWindow;

    const ExtractResponse reply = co_await service->extractTexts(std::move(documents), summarise, length, enrich, window);
    if (!self)
        co_return;

    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto at = index(sent[i]);
        if (!at)
            continue;
        const BatchItem &found = m_items[std::size_t(*at)];
        // Looked up afresh after the wait, since the kept text may be gone by then.
        if (!found.extracted)
            continue;
        if (i >= reply.results.size()) {
            setStates({sent[i]}, textOps, OpState(OpState::Status::error, nothingExtracted()));
            continue;
        }
        // The item's own text stands; the reply brings only the model's work.
        const Extracted kept = *found.extracted;
        applyAnalysis(*at, kept.chunks, kept.pageCount, kept.tokens, enrich, &reply.results[i]);
    }
}

// Fills in the results of operations still pending on one item and leaves finished ones alone. A
// null result means that only kept text is at hand.
void Batch::applyAnalysis(qsizetype at, const std::vector<QString> &chunks, std::optional<qint64> pageCount, qint64 tokens,
                          bool enrich, const DocumentResult *result)
{
    if (at < 0 || at >= qsizetype(m_items.size()))
        return;
    BatchItem &item = m_items[std::size_t(at)];
    const auto pending = [&](Operation op) { return isPending(op, at); };
    bool touched = false;
    const QString text = joined(chunks);

    if (pending(Operation::extract)) {
        item.ops[Operation::extract] = OpState(OpState::Status::done, std::nullopt, OpResult::extract(text, pageCount));
        touched = true;
    }
    if (pending(Operation::chat)) {
        item.ops[Operation::chat] = OpState(OpState::Status::done, std::nullopt, OpResult::chat(text, tokens));
        touched = true;
    }
    // With enrichment the contexts are still to come when there is no reply yet.
    if (pending(Operation::chunk) && !(enrich && !result)) {
        const auto contexts = result ? result->chunkContexts : std::nullopt;
        // Missing contexts do not fail the operation: the chunks are valid without them, so it
        // ends as done and carries the model's error, if any, as its message.
        const std::optional<QString> message = enrich && !contexts && result ? nonEmpty(result->llmError) : std::nullopt;
        item.ops[Operation::chunk] = OpState(OpState::Status::done, message, OpResult::chunk(chunks, contexts));
        touched = true;
    }
    // A summary comes only from a reply, so without one the operation stays pending; a reply
    // lacking a summary makes it an error.
    if (pending(Operation::summarise) && result) {
        if (result->summary) {
            item.ops[Operation::summarise] = OpState(OpState::Status::done, std::nullopt, OpResult::summarise(*result->summary));
        } else {
            const QString message = nonEmpty(result->llmError).value_or(QStringLiteral("The summary failed"));
            item.ops[Operation::summarise] = OpState(OpState::Status::error, message);
        }
        touched = true;
    }
    if (touched) {
        // The id is copied before the first signal, because a listener that changes the list could
        // leave the item reference dangling. Both signals wait until all states are set.
        const QUuid id = item.id;
        emit itemChanged(id);
        emit itemsChanged();
    }
}

// Queued and running both count, so kept text can settle an item before any request starts. An
// operation absent from the last run is not pending.
bool Batch::isPending(Operation op, qsizetype at) const
{
    if (at < 0 || at >= qsizetype(m_items.size()))
        return false;
    const OpState *state = m_items[std::size_t(at)].state(op);
    return state && (state->status == OpState::Status::queued || state->status == OpState::Status::running);
}

// Only running counts here, unlike isPending: a summary that is still queued does not make a
// request ask for one.
bool Batch::isSummarising(const QUuid &id) const
{
    const BatchItem *found = item(id);
    const OpState *state = found ? found->state(Operation::summarise) : nullptr;
    return state && state->status == OpState::Status::running;
}
