// The personal-data detection phase.

#include "VeskCore/Batch.h"

#include "VeskCore/FileKinds.h"

#include <QPointer>

// Runs when the run list holds piiDetect: every item whose detection is queued, in groups of 10.
QCoro::Task<void> Batch::detectPersonalData()
{
    const Request request = [this](std::vector<QUuid> ids) { return detectPii(std::move(ids)); };
    const std::vector<Operation> ops{Operation::piiDetect};
    // The empty predicate adds no condition of its own, unlike the analysis phase, which splits
    // items by whether they hold text.
    co_await runInGroups(ops, FileKinds::maxFilesPerRequest, Predicate(), request);
}

QCoro::Task<void> Batch::detectPii(std::vector<QUuid> ids)
{
    QPointer<Batch> self(this);
    const std::shared_ptr<VeskService> service = m_service;
    std::vector<QUuid> sent;
    // The ids kept here fix the order in which results are matched after the wait, so sent must
    // not change once the uploads are built from it.
    for (const QUuid &id : ids) {
        if (item(id))
            sent.push_back(id);
    }
    std::vector<FileUpload> files = uploads(sent);
    VeskClient::PiiOptions options = piiOptions();

    const PiiResponse reply = co_await service->detectPii(std::move(files), std::move(options));
    if (!self)
        co_return;

    // The i-th result belongs to the i-th file sent; names are not compared.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The item may have been removed during the request; its result is then dropped.
        if (!item(sent[i]))
            continue;
        const PiiResult *result = i < reply.results.size() ? &reply.results[i] : nullptr;
        OpState state;
        if (result && result->success) {
            // A reported but empty face list gives a count of 0, while an unreported one gives no
            // count, so "none found" stays distinct from "not looked at".
            const std::optional<qint64> faces =
                result->faces ? std::optional<qint64>(qint64(result->faces->size())) : std::nullopt;
            state = OpState(OpState::Status::done, std::nullopt, OpResult::piiDetect(result->entities, faces));
        } else {
            // A missing result, or a failure with absent or empty error text, falls back to the
            // fixed message.
            const bool hasText = result && result->error && !result->error->isEmpty();
            state = OpState(OpState::Status::error, hasText ? *result->error : QStringLiteral("PII detection failed"));
        }
        setOpState(sent[i], Operation::piiDetect, std::move(state));
    }
}
