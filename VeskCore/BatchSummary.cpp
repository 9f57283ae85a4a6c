// The combined-summary phase: one overview of the summaries the batch holds.

#include "VeskCore/Batch.h"

#include "Base/Error.h"

#include <QPointer>

QCoro::Task<void> Batch::makeCombinedSummary()
{
    QPointer<Batch> self(this);
    std::vector<std::pair<QString, QString>> summaries;
    for (const BatchItem &item : m_items) {
        const OpState *state = item.state(Operation::summarise);
        if (!state || !state->result)
            continue;
        if (const auto *summary = state->result->as<OpResult::Summarise>())
            summaries.emplace_back(item.file.filename, summary->summary);
    }
    if (summaries.size() < 2)
        co_return;

    setCombinedSummary(OpState(OpState::Status::running));
    const std::shared_ptr<VeskService> service = m_service;
    const SummaryLength length = m_summaryLength;
    std::optional<OpState> outcome;
    try {
        const QString text = co_await service->combineSummaries(std::move(summaries), length);
        outcome = OpState(OpState::Status::done, std::nullopt, OpResult::summarise(text));
    } catch (...) {
        outcome = OpState(OpState::Status::error, describeCurrentException());
    }
    if (!self)
        co_return;
    setCombinedSummary(std::move(outcome));
}
