// The share phase.

#include "VeskCore/Batch.h"

#include "Base/Error.h"
#include "ServiceClient/VeskError.h"

#include <QPointer>

#include <algorithm>

// Runs when the run list holds share. The redacted copy is shared (by the batch's `shareSource`)
// only when the same run redacts; otherwise the file itself. One item at a time, nothing retried.
QCoro::Task<void> Batch::shareQueued(std::vector<Operation> runList)
{
    QPointer<Batch> self(this);
    const std::shared_ptr<VeskService> service = m_service;
    const bool redacts = std::find(runList.begin(), runList.end(), Operation::piiRedact) != runList.end();
    const ShareSource source = redacts ? m_shareSource : ShareSource::original;
    const std::vector<QUuid> ids = pendingIDs({Operation::share});

    for (const QUuid &id : ids) {
        const BatchItem *found = item(id);
        if (!found)
            continue;

        std::optional<FileUpload> file;
        if (source == ShareSource::original) {
            file = found->file;
        } else if (const OpState *redacted = found->state(Operation::piiRedact); redacted && redacted->result) {
            if (const auto *copy = redacted->result->as<OpResult::Redacted>()) {
                try {
                    file = FileUpload::make(copy->file);
                } catch (...) {
                    file = std::nullopt; // the copy is gone
                }
            }
        }
        if (!file) {
            setOpState(id, Operation::share,
                       OpState(OpState::Status::skipped, QStringLiteral("Not shared because this file could not be redacted")));
            continue;
        }

        setOpState(id, Operation::share, OpState(OpState::Status::running));
        std::optional<OpState> outcome;
        try {
            const StoredDocument stored = co_await service->storeDocument(*file);
            if (!self)
                co_return;
            // The lifetime and limit are read as the link is made.
            const qint64 expiresIn = m_shareExpiry.rawValue();
            const std::optional<qint64> maxDownloads = m_shareMaxDownloads;
            const ShareLink link = co_await service->createShare(stored.id, expiresIn, maxDownloads);
            if (!self)
                co_return;
            if (!link.url)
                throw VeskError::badResponse(QStringLiteral("The link came back without an address"));
            const BatchItem *now = item(id);
            OpResult::Shared shared;
            shared.url = *link.url;
            shared.documentId = stored.id;
            shared.shareId = link.id;
            shared.expiresAt = link.expiresAt;
            shared.maxDownloads = link.maxDownloads;
            shared.source = source;
            shared.containsPii = source == ShareSource::original && now && now->containsPii();
            outcome = OpState(OpState::Status::done, std::nullopt, OpResult::share(std::move(shared)));
        } catch (...) {
            outcome = OpState(OpState::Status::error, describeCurrentException());
        }
        if (!self)
            co_return;
        setOpState(id, Operation::share, std::move(*outcome));
    }
}
