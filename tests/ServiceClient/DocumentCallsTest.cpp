/*
 * Checks the client's calls for documents, personal data, shares and graphs in both directions:
 * the exact target and body sent, and how replies are decoded or refused. A step queues a reply,
 * runs the call to its end, and then looks at the last recorded request or at the returned value.
 * The base fixture supplies the client, the server and a helper that hands back a call's error as
 * an optional. Replies are used in the order they were queued, so they must line up with the calls
 * that follow. Targets and JSON bodies are compared as text, which makes the order of parameters
 * and keys part of what is tested.
 */
#include "ClientFixture.h"

namespace {

class DocumentCallsTest : public ClientFixture {
protected:
    // Builds a fresh upload for each call, with the name a.txt that the multipart checks look for.
    std::vector<FileUpload> oneFile() { return {FileUpload::make(makeFile("a.txt", "text"))}; }

    // Gives an empty target when nothing was sent, so a missing request shows up as a failed
    // comparison and not as a read from an empty list.
    QByteArray lastTarget() const { return server.requests().empty() ? QByteArray() : server.requests().back().target; }
};

// The smallest reply these calls accept, for tests that only care about the request.
const QByteArray okResults = R"({"results":[]})";

TEST_F(DocumentCallsTest, ExtractionQueryOrder)
{
    // The two switches are written differently when off: chunks is sent as chunks=false, while
    // count_tokens is left out.
    VeskClient::ExtractOptions allOff;
    allOff.chunks = false;
    allOff.countTokens = false;
    allOff.window = 5;                               // not sent without enrich
    allOff.summaryLength = SummaryLength::long_;     // not sent without summarise
    // The window is not set here, so the window=2 expected below is the option's default, sent
    // because enrich is on.
    VeskClient::ExtractOptions enriched;
    enriched.enrich = true;
    enriched.summarise = true;
    enriched.summaryLength = SummaryLength::long_;

    const std::pair<VeskClient::ExtractOptions, QByteArray> cases[] = {
        {allOff, "for_ai=true&chunks=false"},
        {VeskClient::ExtractOptions(), "for_ai=true&chunks=true&count_tokens=true"},
        {enriched, "for_ai=true&chunks=true&enrich=true&window=2&summarise=true&summary_length=long&count_tokens=true"},
    };
    for (const auto &[options, query] : cases) {
        server.enqueue(ScriptedReply::json(200, okResults));
        Async::syncWait(client().extractDocuments(oneFile(), options));
        EXPECT_EQ(lastTarget(), "/api/v1/documents/extract?" + query);
        // Extraction puts its uploads under "files", whereas storeDocument uses "file".
        EXPECT_TRUE(server.requests().back().body.contains("name=\"files\"; filename=\"a.txt\""));
    }
}

TEST_F(DocumentCallsTest, PersonalDataQueryOrder)
{
    VeskClient::PiiOptions full;
    full.faces = true;
    full.imageStyle = ImageStyle::pixelate;
    full.audio = AudioMode::mute;
    full.words = {"Alice", "b c"};
    full.keepWords = {"Bob"};
    VeskClient::PiiOptions redactionOnly; // options detection never sends
    redactionOnly.keepWords = {"Bob"};
    redactionOnly.audio = AudioMode::mute;
    redactionOnly.imageStyle = ImageStyle::pixelate;
    // An empty word is not dropped; it goes out as include_words= with nothing after it.
    VeskClient::PiiOptions emptyWord;
    emptyWord.group = PiiGroup::governmentIds;
    emptyWord.words = {""};

    struct Case {
        bool redaction;
        VeskClient::PiiOptions options;
        QByteArray target;
    };
    // Each word gets its own parameter, and a space is written as %20. Redaction sends audio even
    // with default options, as bleep, but names an image style only when one was chosen. The same
    // redactionOnly options add nothing to a detection request, while in redaction they add
    // exclude_words and change audio to mute.
    const Case cases[] = {
        {false, {}, "/api/v1/pii/extract?category_group=common_pii"},
        {false, redactionOnly, "/api/v1/pii/extract?category_group=common_pii"},
        {false, emptyWord, "/api/v1/pii/extract?category_group=government_ids&include_words="},
        {true, {}, "/api/v1/pii/redact?category_group=common_pii&audio=bleep"},
        {true, redactionOnly, "/api/v1/pii/redact?category_group=common_pii&exclude_words=Bob&audio=mute"},
        {true, full,
         "/api/v1/pii/redact?category_group=common_pii&include_words=Alice&include_words=b%20c&faces=true"
         "&exclude_words=Bob&audio=mute&image_style=pixelate"},
    };
    for (const Case &c : cases) {
        server.enqueue(ScriptedReply::json(200, okResults));
        if (c.redaction)
            Async::syncWait(client().redact(oneFile(), c.options));
        else
            Async::syncWait(client().detectPii(oneFile(), c.options));
        EXPECT_EQ(lastTarget(), c.target);
    }
}

TEST_F(DocumentCallsTest, DecodesExtractionContent)
{
    using Content = DocumentResult::Content;
    // An array becomes chunks and a string becomes text; null and a missing key both mean no
    // content. An empty array is still content, namely an empty list of chunks.
    const std::pair<QByteArray, std::optional<Content>> cases[] = {
        {R"("content":["a","b"])", Content::makeChunks({"a", "b"})},
        {R"("content":"# Title")", Content::makeText("# Title")},
        {R"("content":[])", Content::makeChunks({})},
        {R"("content":null)", std::nullopt},
        {R"("other":1)", std::nullopt},
    };
    for (const auto &[field, content] : cases) {
        // The field is a raw piece of JSON placed after a trailing comma, so it must be one
        // complete key and value.
        server.enqueue(ScriptedReply::json(200, R"({"results":[{"filename":"a.txt","success":true,)" + field + "}]}"));
        const ExtractResponse response = Async::syncWait(client().extractDocuments(oneFile(), {}));
        ASSERT_EQ(response.results.size(), 1u);
        EXPECT_EQ(response.results[0].content, content) << field.toStdString();
    }
    // Plain text counts as a single chunk, so callers can treat both forms alike.
    EXPECT_EQ(Content::makeText("t").allChunks(), std::vector<QString>{"t"});
    EXPECT_TRUE(Content::makeChunks({}).allChunks().empty());

    // A number as content, a result without success, and a reply without results: any of these
    // refuses the whole reply, not just the one entry.
    for (const QByteArray bad : {R"({"results":[{"filename":"a","success":true,"content":3}]})",
                                 R"({"results":[{"filename":"a"}]})", R"({"result":[]})"}) {
        server.enqueue(ScriptedReply::json(200, bad));
        const auto error = failure(client().extractDocuments(oneFile(), {}));
        ASSERT_TRUE(error) << bad.toStdString();
        EXPECT_EQ(error->kind(), VeskError::Kind::badResponse);
        // Only the start of the message is checked; the detail in the brackets is left free to
        // vary.
        EXPECT_TRUE(error->description().startsWith("The vesk's answer didn't make sense (")) << bad.toStdString();
    }

    // A file that could not be processed is still a normal result with its own error text, so the
    // call must not throw.
    server.enqueue(ScriptedReply::json(200, R"({"results":[{"filename":"a","success":false,"error":"bad pdf",
        "file_size":12,"processing_time":0.5,"page_count":3,"sha256":"ab","summary":"s",
        "chunk_contexts":["first",null],"llm_error":"busy","tokens":7,"duration":1.5}]})"));
    const DocumentResult r = Async::syncWait(client().extractDocuments(oneFile(), {})).results.at(0);
    // The success flag is left alone, so the comparison also relies on its default being false.
    DocumentResult expected;
    expected.filename = "a";
    expected.error = "bad pdf";
    expected.fileSize = 12;
    expected.processingTime = 0.5;
    expected.pageCount = 3;
    expected.sha256 = "ab";
    expected.summary = "s";
    // A null context stays in the list as an empty entry, so the entries after it keep their
    // positions.
    expected.chunkContexts = std::vector<std::optional<QString>>{QString("first"), std::nullopt};
    expected.llmError = "busy";
    expected.tokens = 7;
    expected.duration = 1.5;
    EXPECT_EQ(r, expected);
    // Encoding writes the same keys back, so a result survives a round trip.
    EXPECT_EQ(Json::decode<DocumentResult>(Json::encode(r, Json::KeyStyle::snakeCase), Json::KeyStyle::snakeCase), r);
}

TEST_F(DocumentCallsTest, TextExtractionAndCombinedSummaryBodies)
{
    server.enqueue(ScriptedReply::json(200, okResults));
    // Unlike the query string of extractDocuments, the body writes summary_length even though
    // summarise is false.
    Async::syncWait(client().extractTexts({{"a.md", {"one", "two"}}}, false, SummaryLength::short_, true, 3));
    EXPECT_EQ(lastTarget(), "/api/v1/documents/text");
    EXPECT_EQ(server.requests().back().body,
              R"({"documents":[{"filename":"a.md","chunks":["one","two"]}],"summarise":false,)"
              R"("summary_length":"short","enrich":true,"window":3})");

    // An empty summary is a valid answer. Only a reply without the key, as in the last step,
    // counts as a bad response.
    server.enqueue(ScriptedReply::json(200, R"({"summary":""})"));
    EXPECT_EQ(Async::syncWait(client().combineSummaries({{"a.md", "A"}, {"b.md", "B"}}, SummaryLength::medium)), "");
    EXPECT_EQ(lastTarget(), "/api/v1/documents/summaries/combine");
    EXPECT_EQ(server.requests().back().body,
              R"({"items":[{"filename":"a.md","summary":"A"},{"filename":"b.md","summary":"B"}],"length":"medium"})");

    server.enqueue(ScriptedReply::json(200, "{}"));
    const auto error = failure(client().combineSummaries({}, SummaryLength::long_));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), VeskError::Kind::badResponse);
}

TEST_F(DocumentCallsTest, DecodesPersonalDataAndRedactions)
{
    // The null start_time and the optional keys that are absent must both decode to empty values.
    // The whole number given for y0 must be accepted as a coordinate.
    server.enqueue(ScriptedReply::json(200, R"({"results":[{"filename":"p.png","success":true,
        "entities":[{"text":"Ann","category":"Person","confidence_score":0.9,"offset":2,"length":3,"start_time":null}],
        "faces":[{"confidence":0.8,"box":{"page":1,"x0":1.5,"y0":2,"x1":30,"y1":40.25}}]}]})"));
    const PiiResponse pii = Async::syncWait(client().detectPii(oneFile(), {}));
    ASSERT_EQ(pii.results.size(), 1u);
    EXPECT_EQ(pii.results[0].entities, (std::vector<PiiEntity>{{"Ann", "Person", std::nullopt, 0.9, 2, 3, {}, {}}}));
    ASSERT_TRUE(pii.results[0].faces);
    EXPECT_EQ(pii.results[0].faces->at(0), (DetectedFace{0.8, {1, 1.5, 2, 30, 40.25}}));

    server.enqueue(ScriptedReply::json(200, R"({"results":[{"filename":"a.txt","success":true,
        "redacted_content":"eA==","original_format":"txt","redactions_count":2,"transcript_vtt":"WEBVTT"}]})"));
    const RedactionResponse redaction = Async::syncWait(client().redact(oneFile(), {}));
    EXPECT_EQ(redaction.results.at(0).redactionsCount, 2);
    // The redacted content is handed on as the encoded text from the reply, not as decoded bytes.
    EXPECT_EQ(redaction.results.at(0).redactedContent, "eA==");
    EXPECT_EQ(redaction.results.at(0).transcriptVtt, "WEBVTT");

    // Entities are required even if there is nothing else to report, and one face without a box
    // makes the whole reply unusable.
    for (const QByteArray bad : {R"({"results":[{"filename":"a","success":true}]})",
                                 R"({"results":[{"filename":"a","success":true,"entities":[],"faces":[{"confidence":1}]}]})"}) {
        server.enqueue(ScriptedReply::json(200, bad));
        const auto error = failure(client().detectPii(oneFile(), {}));
        ASSERT_TRUE(error) << bad.toStdString();
        EXPECT_EQ(error->kind(), VeskError::Kind::badResponse);
    }
    server.enqueue(ScriptedReply::json(200, R"({"results":[{"filename":"a","success":false}]})"));
    EXPECT_TRUE(failure(client().redact(oneFile(), {}))); // no redactions_count

    // The text call has its entities at the top level, with no results list around them, and
    // returns them directly.
    server.enqueue(ScriptedReply::json(200, R"({"entities":[]})"));
    EXPECT_TRUE(Async::syncWait(client().detectPiiInText("Call Ann", PiiGroup::financial)).empty());
    const RecordedRequest &request = server.requests().back();
    EXPECT_EQ(request.target, "/api/v1/pii/extract/text?category_group=financial");
    EXPECT_EQ(request.header("content-type"), "application/json");
    // The text travels in the body, while the category group goes into the query.
    EXPECT_EQ(request.body, R"({"text":"Call Ann"})");
    server.enqueue(ScriptedReply::json(200, "{}"));
    // A missing list is an error, so it cannot be mistaken for a text without personal data.
    EXPECT_TRUE(failure(client().detectPiiInText("x", PiiGroup::commonPii)));
}

TEST_F(DocumentCallsTest, OptionRawValues)
{
    EXPECT_EQ(VeskClient::PiiOptions().group, PiiGroup::commonPii);
    std::vector<std::pair<QString, QString>> groups;
    // Goes through allCases, so a new, removed or reordered group fails here until the list below
    // is changed to match.
    for (PiiGroup g : allCases<PiiGroup>())
        groups.emplace_back(rawValue(g), title(g));
    EXPECT_EQ(groups, (std::vector<std::pair<QString, QString>>{{"common_pii", "Common PII"},
                                                                 {"personal_identifiers", "Personal identifiers"},
                                                                 {"financial", "Financial"},
                                                                 {"government_ids", "Government IDs"},
                                                                 {"online_identifiers", "Online identifiers"}}));
    EXPECT_EQ(rawValue(SummaryLength::short_), "short");
    EXPECT_EQ(fromRawValue<SummaryLength>("long"), SummaryLength::long_);
    EXPECT_EQ(fromRawValue<SummaryLength>("huge"), std::nullopt);
    // An unknown value throws while decoding, whereas fromRawValue returns none for the same text.
    EXPECT_THROW(Json::decode<SummaryLength>(R"("huge")", Json::KeyStyle::snakeCase), Json::DecodeError);
}

// The slash in the document id tests path escaping, and the half second in expires_at tests that
// fractions are accepted. There is no token key, so the decoded link must have none.
const QByteArray linkJson = R"({"id":"s1","document_id":"d/1","created_at":"2024-03-05T10:20:30Z",
    "expires_at":"2024-03-05T11:20:30.5Z","download_count":0,"url":"https://x.example/s/abc","max_downloads":3})";

TEST_F(DocumentCallsTest, StoredDocumentsAndShares)
{
    server.enqueue(ScriptedReply::json(200, R"({"id":"d/1","filename":"a.txt","content_type":"text/plain",
        "size_bytes":4,"sha256":"ff","created_at":"2024-03-05T10:20:30Z"})"));
    const StoredDocument stored = Async::syncWait(client().storeDocument(oneFile().at(0)));
    EXPECT_EQ(stored.id, "d/1");
    EXPECT_EQ(stored.sizeBytes, 4);
    // The trailing Z has to be read as UTC; taking it as local time would shift the value on most
    // machines.
    EXPECT_EQ(stored.createdAt, QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(lastTarget(), "/api/v1/documents");
    EXPECT_TRUE(server.requests().back().body.contains("name=\"file\"; filename=\"a.txt\""));

    // Queued twice because createShare is called twice below.
    server.enqueue(ScriptedReply::json(200, linkJson));
    server.enqueue(ScriptedReply::json(200, linkJson));
    const ShareLink link = Async::syncWait(client().createShare("d/1", 900, std::nullopt));
    // The slash in the id must become %2F. Left as it is, it would split the id into two path
    // segments and address something else.
    EXPECT_EQ(lastTarget(), "/api/v1/documents/d%2F1/shares");
    // No limit is sent as an explicit null, and a limit of 0 is sent as 0, so the server can tell
    // them apart. The limit of 3 in the decoded link comes from the reply, not from the request.
    EXPECT_EQ(server.requests().back().body, R"({"expires_in":900,"max_downloads":null})");
    EXPECT_EQ(link.maxDownloads, 3);
    EXPECT_EQ(link.url, QUrl("https://x.example/s/abc"));
    EXPECT_EQ(link.token, std::nullopt);
    Async::syncWait(client().createShare("d", 60, 0));
    EXPECT_EQ(server.requests().back().body, R"({"expires_in":60,"max_downloads":0})");

    // The three replies serve the three listShares calls in turn. The list is a bare array, so the
    // object with a shares key must be refused.
    server.enqueue(ScriptedReply::json(200, "[" + linkJson + "]"));
    server.enqueue(ScriptedReply::json(200, "[]"));
    server.enqueue(ScriptedReply::json(200, R"({"shares":[]})"));
    EXPECT_EQ(Async::syncWait(client().listShares("d/1")), std::vector<ShareLink>{link});
    EXPECT_EQ(server.requests().back().method, "GET");
    EXPECT_TRUE(Async::syncWait(client().listShares("d")).empty());
    const auto listError = failure(client().listShares("d"));
    ASSERT_TRUE(listError);
    EXPECT_EQ(listError->kind(), VeskError::Kind::badResponse);

    // A 204 with an empty body is a success, so revoking must not try to decode anything.
    server.enqueue(ScriptedReply::text(204, ""));
    server.enqueue(ScriptedReply::json(404, "{}"));
    Async::syncWait(client().revokeShare("d/1", "s 1"));
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_EQ(lastTarget(), "/api/v1/documents/d%2F1/shares/s%201");
    // The reply has no detail, so the text comes from the client's own wording for a 404.
    EXPECT_EQ(failure(client().revokeShare("d", "s")), VeskError::http(404, "That part of the pond does not exist"));

    // Optional keys read as none when absent or null; a required one may not be missing.
    const std::pair<QByteArray, bool> links[] = {
        {R"({"id":"s","document_id":"d","created_at":"2024-03-05T10:20:30Z","expires_at":"2024-03-05T10:20:30Z","download_count":1,"url":null})", true},
        {R"({"id":"s","document_id":"d","created_at":"2024-03-05T10:20:30Z","expires_at":"2024-03-05T10:20:30Z"})", false},
        {R"({"id":"s","document_id":"d","created_at":"2024-03-05T10:20:30Z","expires_at":"2024-03-05T10:20:30Z","download_count":1,"url":"http://a b"})", false},
    };
    for (const auto &[body, ok] : links) {
        server.enqueue(ScriptedReply::json(200, body));
        // An optional link may be null or absent, but one that is present and does not parse still
        // makes the call fail.
        const auto error = failure(client().createShare("d", 1, std::nullopt));
        EXPECT_EQ(error.has_value(), !ok) << body.toStdString();
    }

    server.enqueue(ScriptedReply::json(401, R"({"detail":"who"})"));
    // The detail in the reply does not show up in the error: a 401 becomes the plain unauthorized
    // value.
    EXPECT_EQ(failure(client().storeDocument(oneFile().at(0))), VeskError::unauthorized());
}

TEST_F(DocumentCallsTest, GraphChunksAreCutByCharacter)
{
    // Each repeat is a letter plus a combining accent, two QChars but one visible character. The
    // string is 16000 units long and still counts as 8000 characters, so it must pass uncut.
    const QString accented = QString("e\u0301").repeated(8000);
    // The limit is 8000 characters. A carriage return with its line feed counts as one, so 7999
    // letters plus that pair just fit, and a further "b" is cut off. Counting units would split
    // the pair or halve the accented text.
    const std::pair<QString, QString> cases[] = {
        {QString(8000, 'a'), QString(8000, 'a')},
        {QString(8001, 'a'), QString(8000, 'a')},
        {accented, accented},
        {accented + "x", accented},
        {QString(7999, 'a') + "\r\n", QString(7999, 'a') + "\r\n"},
        {QString(7999, 'a') + "\r\nb", QString(7999, 'a') + "\r\n"},
        {"", ""},
    };
    for (const auto &[chunk, sent] : cases)
        EXPECT_EQ(VeskClient::graphChunk(chunk), sent) << chunk.size();

    // The relation has a type that was not offered and a chunk number beyond the two that are
    // sent. Both come back unchanged, so callers must check them before using them.
    server.enqueue(ScriptedReply::json(200, R"({"entities":[{"name":"Ann","type":"Person","chunk":1}],
        "relations":[{"source":"Ann","type":"unoffered","target":"Bo","chunk":9}]})"));
    const GraphExtraction graph = Async::syncWait(
        client().extractGraph({"short", QString(8001, 'z')}, {{"Person", "a human"}}, {{"knows", "acquainted"}}));
    EXPECT_EQ(graph.entities, (std::vector<GraphExtraction::Entity>{{"Ann", "Person", 1}}));
    EXPECT_EQ(graph.relations, (std::vector<GraphExtraction::Relation>{{"Ann", "unoffered", "Bo", 9}}));
    EXPECT_EQ(lastTarget(), "/api/v1/graph/extract");
    // The second chunk went in with 8001 letters and is expected here with 8000, which shows that
    // extractGraph cuts the chunks itself.
    EXPECT_EQ(server.requests().back().body,
              R"({"chunks":["short",")" + QByteArray(8000, 'z')
                  + R"("],"entity_types":[{"name":"Person","description":"a human"}],)"
                    R"("relation_types":[{"name":"knows","description":"acquainted"}]})");

    server.enqueue(ScriptedReply::json(200, R"({"entities":[],"relations":[]})"));
    server.enqueue(ScriptedReply::json(200, R"({"entities":[]})"));
    EXPECT_EQ(Async::syncWait(client().extractGraph({}, {}, {})), GraphExtraction());
    // Empty lists are written as empty arrays, not left out.
    EXPECT_EQ(server.requests().back().body, R"({"chunks":[],"entity_types":[],"relation_types":[]})");
    // A reply with entities but no relations is refused, even though both may be empty.
    const auto error = failure(client().extractGraph({}, {}, {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), VeskError::Kind::badResponse);
}

TEST_F(DocumentCallsTest, WakeAndWarmNeverFail)
{
    // No key: nothing is sent.
    Async::syncWait(client(std::nullopt).wakeWorker());
    Async::syncWait(client(std::nullopt).warmModel());
    EXPECT_EQ(server.connectionCount(), 0);

    // The 503 goes to wakeWorker and must vanish inside the call: an exception coming out of
    // syncWait would fail the test.
    server.enqueue(ScriptedReply::json(503, "{}"));
    server.enqueue(ScriptedReply::json(200, "{}"));
    Async::syncWait(client().wakeWorker());
    Async::syncWait(client().warmModel());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].target, "/api/v1/worker/wake");
    EXPECT_EQ(server.requests()[1].target, "/api/v1/llm/warm");
    // There is no body, so no content type may be announced either.
    EXPECT_FALSE(server.requests()[0].hasHeader("content-type"));
    EXPECT_TRUE(server.requests()[0].body.isEmpty());

    // A failed connection has to be swallowed just like a bad status.
    const QUrl nowhere = unreachableURL();
    Async::syncWait(client(nowhere).wakeWorker());
    Async::syncWait(client(nowhere).warmModel());

    std::stop_source stopped;
    // The stop is requested before the call starts, and even then it must return normally instead
    // of throwing a cancellation.
    stopped.request_stop();
    Async::syncWait(client().warmModel(stopped.get_token()));
}

} // namespace
