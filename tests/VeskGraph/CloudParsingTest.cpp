/*
 * Exercises CloudParser and CloudSummariser against a FakeVeskService, covering both the requests
 * they send and how they turn replies into pages, summaries or errors. Each fixture's answer()
 * installs a coroutine that records its arguments in the fixture and returns a canned reply. The
 * parse or summary then runs to completion through Async::syncWait, after which the test compares
 * the outcome and the recorded arguments. A handler has to be installed before the call it is to
 * serve, and installing another replaces it.
 */
#include "Base/Async.h"
#include "Base/Files.h"
#include "Base/RegularFile.h"
#include "ServiceClient/FileUpload.h"
#include "FakeVeskService.h"
#include "ServiceClient/VeskError.h"
#include "VeskGraph/CloudParser.h"
#include "VeskGraph/CloudSummariser.h"
#include "VeskGraph/LocalParser.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Success, content and error are set independently, so a test can build contradictory results,
// such as a success without content or a failure that still carries text.
DocumentResult result(bool success, std::optional<DocumentResult::Content> content, std::optional<QString> error = std::nullopt)
{
    DocumentResult r;
    r.filename = QStringLiteral("file");
    r.success = success;
    r.content = std::move(content);
    r.error = std::move(error);
    return r;
}

class CloudParsing : public ::testing::Test {
protected:
    // The name holds a space and two dots, so a title that lost more than the last extension would
    // show. The content is 14 bytes long, which the upload size is checked against.
    void SetUp() override { path = dir.filePath(QStringLiteral("Q3 report.final.pdf")); Files::writeAtomically(path, "%PDF-1.4 bytes"); }

    // The service answers every extraction with `reply` and keeps what it was asked.
    void answer(ExtractResponse reply)
    {
        // The reply is captured by value because the handler outlives this call. The coroutine
        // reads its captures from the stored closure, so the handler must not be replaced while a
        // call is still running; syncWait ensures that here.
        service->on_extractDocuments = [this, reply](std::vector<FileUpload> files, VeskClient::ExtractOptions options,
                                                      std::stop_token) -> QCoro::Task<ExtractResponse> {
            sentFiles = files;
            sentOptions = options;
            co_return reply;
        };
    }
    // The path is read at the time of the call, so a test can point it at another file first.
    ParsedDocument parse() { return Async::syncWait(CloudParser(service).parse(QUrl::fromLocalFile(path))); }
    // Catches ParseError alone; another exception type escapes and fails the test. An unexpected
    // success yields an empty optional, so callers check the result before dereferencing it.
    std::optional<ParseError> parseError()
    {
        try {
            parse();
            // FAIL() returns without a value and would not compile in a function that returns one.
            ADD_FAILURE() << "parsing succeeded";
        } catch (const ParseError &error) {
            return error;
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::vector<FileUpload> sentFiles;
    VeskClient::ExtractOptions sentOptions;
};

TEST_F(CloudParsing, SendsOneFileAndReadsItsPages)
{
    // Chunks become pages one for one: the empty middle chunk stays as a blank page, so the third
    // keeps its position, and the trailing space of the first is kept.
    answer({{result(true, DocumentResult::Content::makeChunks({QStringLiteral("page one "), QStringLiteral(""), QStringLiteral("three")}))}});
    EXPECT_EQ(parse(), (ParsedDocument{QStringLiteral("Q3 report.final"), {QStringLiteral("page one "), QString(), QStringLiteral("three")}}));
    ASSERT_EQ(sentFiles.size(), 1u);
    EXPECT_EQ(sentFiles[0].filename, QStringLiteral("Q3 report.final.pdf"));
    EXPECT_EQ(sentFiles[0].mimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(sentFiles[0].size, 14);
    // The options are compared as a whole, so a changed default in the parser shows up here even
    // for a field the other checks ignore.
    VeskClient::ExtractOptions expected;
    expected.chunks = false;
    expected.enrich = false;
    expected.window = 2;
    expected.summarise = false;
    expected.summaryLength = SummaryLength::medium;
    expected.countTokens = false;
    EXPECT_EQ(sentOptions, expected);

    // Content given as one text rather than chunks becomes a single page, final newline included.
    answer({{result(true, DocumentResult::Content::makeText(QStringLiteral("# Whole text\n")))}});
    EXPECT_EQ(parse().pages, QStringList{QStringLiteral("# Whole text\n")});
}

TEST_F(CloudParsing, AnOpenedFileIsUploadedFromWhatWasOpenedNotFromItsPath)
{
    // The file is opened before its name is redirected below, so the handle and the path lead to
    // different contents by the time of the upload.
    auto opened = std::make_shared<const Files::RegularFile>(Files::RegularFile::open(path));
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    Files::writeAtomically(secret, "private words");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(secret, path));

    QByteArray body;
    // Writes the multipart body inside the handler, because the recorded FileUpload alone would
    // not show which bytes end up in the request. The body is captured by reference, which holds
    // since syncWait finishes before it goes out of scope.
    service->on_extractDocuments = [&body](std::vector<FileUpload> files, VeskClient::ExtractOptions,
                                           std::stop_token) -> QCoro::Task<ExtractResponse> {
        const MultipartBody written = MultipartBody::write(QStringLiteral("files"), files);
        body = Files::readAll(written.file);
        // The body was read into memory just before, as the temporary file is gone after this.
        written.removeTemporaryFile();
        co_return ExtractResponse{{result(true, DocumentResult::Content::makeText(QStringLiteral("Read.")))}};
    };
    const ParsedDocument parsed = Async::syncWait(CloudParser(service).parseFile(opened, QUrl::fromLocalFile(path)));
    EXPECT_EQ(parsed.title, QStringLiteral("Q3 report.final"));
    EXPECT_TRUE(body.contains("%PDF-1.4 bytes")) << body.toStdString();
    EXPECT_FALSE(body.contains("private words"));
    // The part is still labelled with the document's own name and type, not with those of the
    // link's target, secret.txt.
    EXPECT_TRUE(body.contains("filename=\"Q3 report.final.pdf\"\r\nContent-Type: application/pdf"));
}

TEST_F(CloudParsing, RepliesWithoutUsableText)
{
    // The error is compared both as a value and as the sentence a user would read, since two
    // errors could differ in kind yet share wording.
    struct Case {
        ExtractResponse reply;
        ParseError error;
        QString sentence;
    };
    // The reason is chosen in steps: no result at all gives "no answer", a result's own error text
    // comes next, and "extraction failed" fills in when there is none. Chunks holding nothing but
    // whitespace count as no text rather than as a failed read.
    const Case cases[] = {
        {{}, ParseError::unreadable(QStringLiteral("no answer")), QStringLiteral("Couldn't read it: no answer")},
        {{{result(false, std::nullopt, QStringLiteral("Unsupported file"))}}, ParseError::unreadable(QStringLiteral("Unsupported file")),
         QStringLiteral("Couldn't read it: Unsupported file")},
        {{{result(false, std::nullopt)}}, ParseError::unreadable(QStringLiteral("extraction failed")),
         QStringLiteral("Couldn't read it: extraction failed")},
        // Successful, yet without content.
        {{{result(true, std::nullopt, QStringLiteral("empty body"))}}, ParseError::unreadable(QStringLiteral("empty body")),
         QStringLiteral("Couldn't read it: empty body")},
        {{{result(true, std::nullopt)}}, ParseError::unreadable(QStringLiteral("extraction failed")),
         QStringLiteral("Couldn't read it: extraction failed")},
        // Unsuccessful, even with content.
        {{{result(false, DocumentResult::Content::makeText(QStringLiteral("text")))}},
         ParseError::unreadable(QStringLiteral("extraction failed")), QStringLiteral("Couldn't read it: extraction failed")},
        {{{result(true, DocumentResult::Content::makeChunks({QStringLiteral(" \n"), QStringLiteral("\t")}))}}, ParseError::empty(),
         QStringLiteral("No text found")},
    };
    for (const Case &c : cases) {
        answer(c.reply);
        const std::optional<ParseError> error = parseError();
        ASSERT_TRUE(error) << c.sentence.toStdString();
        EXPECT_EQ(*error, c.error);
        EXPECT_EQ(error->description(), c.sentence);
    }
}

TEST_F(CloudParsing, FailuresOfTheUploadAndTheServicePassThrough)
{
    service->on_extractDocuments = [](std::vector<FileUpload>, VeskClient::ExtractOptions, std::stop_token) -> QCoro::Task<ExtractResponse> {
        throw VeskError::http(413, QStringLiteral("Too large"));
        // Unreachable, yet the keyword makes the lambda a coroutine, so the exception is held in
        // the task and rethrown where it is awaited.
        co_return ExtractResponse{};
    };
    try {
        parse();
        FAIL() << "expected the service's failure";
    } catch (const VeskError &error) {
        // The service's error keeps its own type and wording instead of being wrapped in a
        // ParseError.
        EXPECT_EQ(error.description(), QStringLiteral("Too large"));
    }
    // A file that cannot be described for upload never reaches the service.
    service->calls.clear();
    path = dir.filePath(QStringLiteral("missing.pdf"));
    EXPECT_THROW(parse(), Files::FileError);
    EXPECT_TRUE(service->calls.isEmpty());
}

TEST_F(CloudParsing, CombinedWithTheLocalParserAsFallback)
{
    const auto cloud = std::make_shared<CloudParser>(service);
    const CombinedParser combined(cloud, std::make_shared<LocalParser>());
    // No files exist under these paths; canRead is given names alone.
    const auto url = [](const char *name) { return QUrl::fromLocalFile(QStringLiteral("/p/") + QString::fromUtf8(name)); };
    EXPECT_TRUE(cloud->canRead(url("talk.MP3")));
    EXPECT_TRUE(cloud->canRead(url("deck.pptx")));
    EXPECT_FALSE(cloud->canRead(url("memo.rtf")));
    EXPECT_TRUE(combined.canRead(url("memo.rtf")));   // the local parser reads it
    EXPECT_TRUE(combined.canRead(url("talk.mp3")));   // the cloud parser takes it
    EXPECT_FALSE(combined.canRead(url("archive.gz")));

    // Parsing asks the cloud only, even for a file only the local parser reads.
    const QString rtf = dir.filePath(QStringLiteral("memo.rtf"));
    // The local text differs from the cloud's reply, so the resulting page shows which parser
    // answered.
    Files::writeAtomically(rtf, "{\\rtf1 local text}");
    answer({{result(true, DocumentResult::Content::makeText(QStringLiteral("cloud text")))}});
    const ParsedDocument document = Async::syncWait(combined.parse(QUrl::fromLocalFile(rtf)));
    EXPECT_EQ(document, (ParsedDocument{QStringLiteral("memo"), {QStringLiteral("cloud text")}}));
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("extractDocuments")});
}

class CloudSummaries : public ::testing::Test {
protected:
    void answer(ExtractResponse reply)
    {
        service->on_extractTexts = [this, reply](std::vector<std::pair<QString, std::vector<QString>>> documents, bool summarise,
                                                 SummaryLength length, bool enrich, int window,
                                                 std::stop_token) -> QCoro::Task<ExtractResponse> {
            sent = documents;
            sentSummarise = summarise;
            sentLength = length;
            sentEnrich = enrich;
            sentWindow = window;
            co_return reply;
        };
    }
    // Leaves the text optional, because an absent summary and an empty one must lead to different
    // outcomes.
    static DocumentResult summary(std::optional<QString> text, std::optional<QString> llmError = std::nullopt)
    {
        DocumentResult r;
        r.success = true;
        r.summary = std::move(text);
        r.llmError = std::move(llmError);
        return r;
    }
    QString summarise() { return Async::syncWait(CloudSummariser(service).summarise(QStringLiteral("Minutes"), QStringLiteral("The whole text."))); }

    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::vector<std::pair<QString, std::vector<QString>>> sent;
    // These starting values are the opposite of what the test expects or differ from it, so a
    // request that was never recorded cannot pass.
    bool sentSummarise = false;
    SummaryLength sentLength = SummaryLength::long_;
    bool sentEnrich = true;
    int sentWindow = 0;
};

TEST_F(CloudSummaries, TheFirstResultsSummaryEvenWhenEmpty)
{
    // Two summaries come back for one document; the second must be ignored.
    answer({{summary(QStringLiteral("First summary.")), summary(QStringLiteral("Second summary."))}});
    EXPECT_EQ(summarise(), QStringLiteral("First summary."));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, QStringLiteral("Minutes"));
    EXPECT_EQ(sent[0].second, std::vector<QString>{QStringLiteral("The whole text.")});
    EXPECT_TRUE(sentSummarise);
    EXPECT_EQ(sentLength, SummaryLength::short_);
    EXPECT_FALSE(sentEnrich);
    EXPECT_EQ(sentWindow, 2);

    // Only an absent summary is a failure.
    answer({{summary(QString())}});
    // The optional holds a null QString, which is a present value, so it is returned as the
    // summary.
    EXPECT_EQ(summarise(), QString());
}

TEST_F(CloudSummaries, MissingSummariesAreUnreadable)
{
    // The model's own error text is preferred as the reason; "no summary" stands in when there is
    // none, including for a reply without results.
    const std::pair<ExtractResponse, QString> cases[] = {
        {{}, QStringLiteral("no summary")},
        {{{summary(std::nullopt)}}, QStringLiteral("no summary")},
        {{{summary(std::nullopt, QStringLiteral("model overloaded"))}}, QStringLiteral("model overloaded")},
    };
    for (const auto &[reply, reason] : cases) {
        answer(reply);
        try {
            summarise();
            ADD_FAILURE() << "expected a failure for " << reason.toStdString();
        } catch (const ParseError &error) {
            EXPECT_EQ(error, ParseError::unreadable(reason));
            EXPECT_EQ(error.description(), QStringLiteral("Couldn't read it: ") + reason);
        }
    }
    service->on_extractTexts = [](std::vector<std::pair<QString, std::vector<QString>>>, bool, SummaryLength, bool, int,
                                  std::stop_token) -> QCoro::Task<ExtractResponse> {
        throw VeskError::offline();
        // Not reached; it turns the lambda into a coroutine, as in the parsing test above.
        co_return ExtractResponse{};
    };
    EXPECT_THROW(summarise(), VeskError);
}

} // namespace
