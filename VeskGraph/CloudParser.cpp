/*
 * Gets a document's page texts by uploading its file to the service. `parse` starts from a URL and
 * `parseFile` from a file already opened; each builds an upload and awaits the shared `extract`,
 * which sends it alone and turns the first result into a document or throws.
 */
#include "VeskGraph/CloudParser.h"

#include "VeskCore/FileKinds.h"
#include "VeskCore/VeskService.h"

CloudParser::CloudParser(std::shared_ptr<VeskService> service) : m_service(std::move(service)) {}

bool CloudParser::canRead(const QUrl &url) const
{
    return FileKinds::isAnalysable(url);
}

qint64 CloudParser::maxFileSize(const QUrl &url) const
{
    return FileKinds::maxBytes(url, false);
}

QCoro::Task<ParsedDocument> CloudParser::parse(const QUrl &file) const
{
    // The service and the URL stay alive across the wait even if this parser or the caller's
    // value go away.
    const std::shared_ptr<VeskService> service = m_service;
    FileUpload upload = FileUpload::make(file);
    ParsedDocument document = co_await extract(service, std::move(upload));
    co_return document;
}

QCoro::Task<ParsedDocument> CloudParser::parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const
{
    const std::shared_ptr<VeskService> service = m_service;
    FileUpload upload = FileUpload::fromOpened(std::move(file), url);
    ParsedDocument document = co_await extract(service, std::move(upload));
    co_return document;
}

// Static and taking its arguments by value, so the coroutine holds what it needs in its own frame
// and never touches the parser.
QCoro::Task<ParsedDocument> CloudParser::extract(std::shared_ptr<VeskService> service, FileUpload upload)
{
    // Copied before the upload is moved away, because the title is made from it after the reply.
    const QUrl url = upload.url;
    std::vector<FileUpload> files;
    files.push_back(std::move(upload));
    VeskClient::ExtractOptions options;
    options.chunks = false;
    options.enrich = false;
    options.window = 2;
    options.summarise = false;
    options.summaryLength = SummaryLength::medium;
    options.countTokens = false;
    const ExtractResponse response = co_await service->extractDocuments(std::move(files), options);
    // Checked first, as `front()` on an empty vector is undefined.
    if (response.results.empty())
        throw ParseError::unreadable(QStringLiteral("no answer"));
    const DocumentResult &result = response.results.front();
    // A result marked successful but without content also ends in the throw below, with the
    // service's error text or "extraction failed".
    if (result.success && result.content) {
        ParsedDocument document;
        document.title = DocumentParsing::title(url);
        for (const QString &page : result.content->allChunks())
            document.pages.append(page);
        DocumentParsing::requireText(document.pages);
        co_return document;
    }
    throw ParseError::unreadable(result.error.value_or(QStringLiteral("extraction failed")));
}
