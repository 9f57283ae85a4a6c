/*
 * Sends a document's title and text to the service as a single entry and returns the summary from
 * the first result, or throws when there is none.
 */
#include "VeskGraph/CloudSummariser.h"

#include "VeskCore/VeskService.h"
#include "VeskGraph/DocumentParser.h"

CloudSummariser::CloudSummariser(std::shared_ptr<VeskService> service) : m_service(std::move(service)) {}

QCoro::Task<QString> CloudSummariser::summarise(const QString &title, const QString &text) const
{
    // Held in the coroutine's frame, so the service outlives the wait even if this summariser does
    // not.
    const std::shared_ptr<VeskService> service = m_service;
    std::vector<std::pair<QString, std::vector<QString>>> documents;
    // Copies both strings before the wait.
    documents.emplace_back(title, std::vector<QString>{text});
    const ExtractResponse response =
        co_await service->extractTexts(std::move(documents), true, SummaryLength::short_, false, 2);
    if (response.results.empty())
        throw ParseError::unreadable(QStringLiteral("no summary"));
    const DocumentResult &result = response.results.front();
    if (result.summary)
        co_return *result.summary;
    throw ParseError::unreadable(result.llmError.value_or(QStringLiteral("no summary")));
}
