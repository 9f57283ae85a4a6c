// Replies larger than their kind allows: refused on their announced length before the body is
// read, cut off at the limit when they come without one, and chat streams held to a limit per
// event and in total. Wide replies within bounds are still read whole.

#include "ClientFixture.h"

#include <QFileInfo>

#include <functional>

namespace {

constexpr qint64 tenGB = qint64(10) * 1000 * 1000 * 1000;

QString tooLarge(const char *size)
{
    return QStringLiteral("The vesk's answer didn't make sense (it was larger than %1)").arg(QLatin1String(size));
}

class ReplyLimits : public ClientFixture {};

TEST_F(ReplyLimits, AReplyOverItsLimitIsRefusedAndNeverReadWhole)
{
    using Call = std::function<std::optional<VeskError>(const VeskClient &)>;
    const Call jobs = [](const VeskClient &c) { return failure(c.jobs()); };
    const Call texts = [](const VeskClient &c) {
        return failure(c.extractTexts({{QStringLiteral("a.txt"), {QStringLiteral("chunk")}}}, false, SummaryLength::medium,
                                      false, 2));
    };
    const Call part = [](const VeskClient &c) { return failure(c.jobResultPart(QStringLiteral("j1"), 0)); };
    struct Case {
        const char *what;
        ScriptedReply reply;
        Call call;
        const char *limit;
    } cases[] = {
        // Headers that claim 10 GB and then nothing: only the refusal at the headers can end it.
        {"a record claiming 10 GB", ScriptedReply::endless(200, {}, tenGB), jobs, "8 MB"},
        {"extracted text claiming 10 GB", ScriptedReply::endless(200, {}, tenGB), texts, "64 MB"},
        {"a result part claiming 10 GB", ScriptedReply::endless(200, {}, tenGB, "application/octet-stream"), part, "256 MB"},
        {"an error body claiming 10 GB", ScriptedReply::endless(500, {}, tenGB), jobs, "8 MB"},
        // No length: bytes are counted as they come and the transfer stops at the limit.
        {"a record without end", ScriptedReply::endless(200, R"({"id":"j1","kind":"video-redact"},)"), jobs, "8 MB"},
        {"extracted text without end", ScriptedReply::endless(200, R"("chunk of text",)"), texts, "64 MB"},
        {"an error body without end", ScriptedReply::endless(503, "busy "), jobs, "8 MB"},
    };
    int closed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue(c.reply);
        const std::optional<VeskError> error = c.call(client());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), VeskError::Kind::badResponse);
        EXPECT_EQ(error->description(), tooLarge(c.limit));
        // The connection is closed from our side, not drained to its end.
        EXPECT_TRUE(server.waitForClosedConnections(++closed, 60000));
    }
}

TEST_F(ReplyLimits, AWideReplyWithinItsLimitIsReadWholeAndABadOneRefusedAsEver)
{
    // About 1 MB of chunks: decoded off the main thread and handed back as one reply.
    QByteArray body = R"({"results":[{"filename":"a.txt","success":true,"content":[)";
    const int chunks = 10'000;
    for (int i = 0; i < chunks; ++i)
        body += (i ? ",\"" : "\"") + QByteArray(96, 'x') + QByteArray::number(i % 10) + "\"";
    body += "]}]}";
    server.enqueue(ScriptedReply::json(200, body));
    const ExtractResponse response =
        Async::syncWait(client().extractTexts({{QStringLiteral("a.txt"), {QStringLiteral("c")}}}, false, SummaryLength::medium, false, 2));
    ASSERT_EQ(response.results.size(), 1u);
    ASSERT_TRUE(response.results[0].content);
    ASSERT_EQ(response.results[0].content->chunks.size(), std::size_t(chunks));
    EXPECT_EQ(response.results[0].content->chunks.back(), QString(96, 'x') + "9");

    // The same width with a missing key: the usual sentence, from the worker as from the main thread.
    body.replace(R"("success":true,)", "");
    server.enqueue(ScriptedReply::json(200, body));
    const std::optional<VeskError> error = failure(
        client().extractTexts({{QStringLiteral("a.txt"), {QStringLiteral("c")}}}, false, SummaryLength::medium, false, 2));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description().startsWith("The vesk's answer didn't make sense (")) << error->description().toStdString();
    EXPECT_NE(error->description(), tooLarge("64 MB"));

    // A wide error body gives the service's own words.
    server.enqueue(ScriptedReply::json(500, R"({"detail":"tired","pad":")" + QByteArray(1 << 20, 'p') + "\"}"));
    const std::optional<VeskError> failed = failure(client().jobs());
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, VeskError::http(500, QStringLiteral("tired")));
}

// Redaction replies are read as they arrive: each copy is decoded into a working file in the
// folder the caller names, so the reply is never held whole.
class RedactionReplies : public ClientFixture {
protected:
    QString copies() const { return dir.filePath(QStringLiteral("Outputs")); }
    std::vector<FileUpload> oneFile() { return {FileUpload::make(makeFile("a.txt", "text"))}; }
    QStringList filesInCopies() const
    {
        return QDir(copies()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
};

TEST_F(RedactionReplies, OnlyCleanBase64BecomesACopyWrittenAsideAndTheRestOfTheRecordIsKept)
{
    const struct {
        const char *what;
        QByteArray content; // as on the wire
        std::optional<QByteArray> copy;
    } cases[] = {
        {"clean", R"("aGVsbG8=")", QByteArray("hello")},
        {"an escaped slash", R"("P\/8=")", QByteArray("?\xff")},
        {"escaped padding", R"("aGVsbG8\u003d")", QByteArray("hello")},
        {"empty", R"("")", QByteArray()},
        {"an escaped line break", R"("aGVs\nbG8=")", std::nullopt},
        {"a space", R"("aGVs bG8=")", std::nullopt},
        {"no padding", R"("aGVsbG8")", std::nullopt},
        {"padding inside", R"("aG==bG8=")", std::nullopt},
        {"three paddings", R"("aGVsb===")", std::nullopt},
        {"beyond ASCII", "\"aGVs\xc3\xa9" "bG8=\"", std::nullopt},
        {"null", "null", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The content before the other keys, white space around it, and a second result that
        // did not succeed: its copy is not kept.
        server.enqueue(ScriptedReply::json(200, "{ \"results\" : [ {\n \"redacted_content\" : " + c.content
                                                    + " ,\"filename\":\"a.txt\", \"success\": true, \"redactions_count\": 2,"
                                                      "\"transcript_vtt\":\"WEBVTT\\n\\u00e9 \\\"x\\\"\"},"
                                                      "{\"filename\":\"b.txt\",\"success\":false,\"redactions_count\":0,"
                                                      "\"redacted_content\":\"aGVsbG8=\",\"error\":\"Locked\"} ]\t}\r\n"));
        const RedactionResponse response = Async::syncWait(client().redact(oneFile(), {}, copies()));
        ASSERT_EQ(response.results.size(), 2u);
        const RedactionResult &first = response.results[0];
        EXPECT_EQ(first.filename, "a.txt");
        EXPECT_TRUE(first.success);
        EXPECT_EQ(first.redactionsCount, 2);
        EXPECT_EQ(first.transcriptVtt, QString::fromUtf8("WEBVTT\n\u00e9 \"x\""));
        EXPECT_EQ(first.redactedContent, std::nullopt);
        EXPECT_EQ(response.results[1].error, "Locked");
        EXPECT_FALSE(response.results[1].redactedCopy);
        if (!c.copy) {
            EXPECT_FALSE(first.redactedCopy);
            EXPECT_EQ(filesInCopies(), QStringList());
            continue;
        }
        ASSERT_TRUE(first.redactedCopy);
        EXPECT_EQ(first.redactedCopy->writeError(), QString());
        EXPECT_EQ(QFileInfo(first.redactedCopy->path()).absolutePath(), QDir(copies()).absolutePath());
        EXPECT_EQ(contents(first.redactedCopy->path()), *c.copy);
        EXPECT_EQ(filesInCopies(), QStringList{QFileInfo(first.redactedCopy->path()).fileName()});
    }
    // Nobody took the copies: their working files went with the replies.
    EXPECT_EQ(filesInCopies(), QStringList());

    // Without a folder the content stays as text, as it came.
    server.enqueue(ScriptedReply::json(200, R"({"results":[{"filename":"a.txt","success":true,"redacted_content":"aGVsbG8=","redactions_count":1}]})"));
    const RedactionResponse inMemory = Async::syncWait(client().redact(oneFile(), {}));
    ASSERT_EQ(inMemory.results.size(), 1u);
    EXPECT_EQ(inMemory.results[0].redactedContent, "aGVsbG8=");
    EXPECT_FALSE(inMemory.results[0].redactedCopy);
}

TEST_F(RedactionReplies, AReplyCutOffRefusedOrGarbledLeavesNoFileBehind)
{
    const QByteArray head = R"({"results":[{"filename":"a.txt","success":true,"redactions_count":1,"redacted_content":")";
    ScriptedReply endlessCopy = ScriptedReply::endless(200, "QUFB");
    endlessCopy.head = head;
    ScriptedReply endlessRecords = ScriptedReply::endless(200, R"({"filename":"a.txt","success":true,"redactions_count":1},)");
    endlessRecords.head = R"({"results":[)";
    const struct {
        const char *what;
        ScriptedReply reply;
        QString error;
    } cases[] = {
        // A copy without end is cut at the reply's limit; records without end at the limit of text.
        {"a copy without end", endlessCopy, tooLarge("384 MB")},
        {"records without end", endlessRecords, tooLarge("64 MB")},
        {"a connection lost in a copy", ScriptedReply::closedMidBody(200, head + "QUFBQUFB", 1 << 20),
         VeskError::offline().description()},
        {"a raw line break in a copy", ScriptedReply::json(200, head + "QUFB\nQUFB\"}]}"), QString()},
        {"a copy and then garbage", ScriptedReply::json(200, head + "QUFB\"}]} and more"), QString()},
        {"a result without its count", ScriptedReply::json(200, R"({"results":[{"filename":"a.txt","success":true,"redacted_content":"QUFB"}]})"),
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue(c.reply);
        const std::optional<VeskError> error = failure(client().redact(oneFile(), {}, copies()));
        ASSERT_TRUE(error);
        if (c.error.isEmpty())
            EXPECT_TRUE(error->description().startsWith("The vesk's answer didn't make sense (")) << error->description().toStdString();
        else
            EXPECT_EQ(error->description(), c.error);
        EXPECT_EQ(filesInCopies(), QStringList());
    }
}

// Counts the events of a chat answer and gives the error that ended it.
QCoro::Task<std::pair<qint64, std::optional<QString>>> countEvents(Async::Receiver<ChatEvent> events)
{
    qint64 count = 0;
    try {
        while (co_await events.next())
            ++count;
    } catch (const Error &error) {
        co_return std::make_pair(count, std::optional<QString>(error.description()));
    }
    co_return std::make_pair(count, std::optional<QString>());
}

TEST_F(ReplyLimits, AnEndlessChatStreamStopsAtItsLimitWithAnError)
{
    // Well-formed events, each within its limit: the stream's own limit ends them.
    server.enqueue(ScriptedReply::endless(200, "data: {\"delta\":\"" + QByteArray(200, 'w') + "\"}\n\n", 0,
                                          "text/event-stream"));
    auto events = client().chat({{"a.txt", "Alpha"}}, {{ChatMessage::Role::user, "Hi?"}});
    const auto [count, error] = Async::syncWait(countEvents(std::move(events)));
    EXPECT_EQ(error.value_or(QString()).toStdString(), tooLarge("32 MB").toStdString()) << count << " events before";
}

TEST(ChatEventLimit, ALineOrAnEventThatNeverEndsIsRefusedAtItsLimit)
{
    const QByteArray pieces[] = {
        QByteArray(4096, 'd'),                     // a line that never ends
        "data: " + QByteArray(1000, 'd') + "\n",  // an event that never ends
    };
    for (const QByteArray &piece : pieces) {
        SCOPED_TRACE(piece.left(10).toStdString());
        ChatStreamReader reader;
        qint64 fed = 0;
        const ChatStreamReader::Deliver deliver = [](ChatEvent) { ADD_FAILURE() << "an event"; };
        try {
            while (fed < 8 * ReplyLimit::MiB) {
                reader.feed(piece, deliver);
                fed += piece.size();
            }
            ADD_FAILURE() << "never refused";
        } catch (const VeskError &error) {
            EXPECT_EQ(error.description(), tooLarge("1 MB"));
            EXPECT_LT(fed, 2 * ReplyLimit::chatEvent) << "refused near the limit, not at the end";
        }
    }
    // An event just within the limit is still read.
    ChatStreamReader reader;
    std::vector<ChatEvent> events;
    reader.feed("data: {\"delta\":\"" + QByteArray(ReplyLimit::chatEvent - 64, 'w') + "\"}\n\n",
                [&events](ChatEvent event) { events.push_back(std::move(event)); });
    EXPECT_EQ(events.size(), 1u);
}

} // namespace
