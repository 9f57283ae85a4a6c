/*
 * Runs the Ollama client against a scripted HTTP server and checks both the requests it sends and
 * what it makes of the replies: model names, upload progress, text pieces or failures. Replies are
 * queued before the call that uses them, in the order of its requests, so a call that makes three
 * requests needs three replies. Recorded requests pile up during a test and are read by index or
 * from the back. The helpers run coroutines to their end and turn a thrown failure or a stream
 * into plain values to compare.
 */
#include "VeskGraph/OllamaClient.h"

#include "ClientFixture.h"

namespace {

class OllamaClientTest : public ClientFixture {
protected:
    // An empty URL selects the scripted server; tests pass another one to reach an address where
    // nothing answers.
    OllamaClient ollama(QUrl base = {}) { return OllamaClient(base.isEmpty() ? server.url() : base, &manager); }

    template <typename T>
    OllamaClient::Failure failureOf(QCoro::Task<T> task)
    {
        // Only a Failure is caught here. Another exception type, such as a decode error, leaves
        // the helper and fails the test by itself.
        try {
            Async::syncWait(std::move(task));
        } catch (const OllamaClient::Failure &failure) {
            return failure;
        }
        // A task that ends normally is recorded as a test failure; the value returned after it
        // only lets the caller's comparison go on.
        ADD_FAILURE() << "no failure";
        return OllamaClient::Failure::refused("none");
    }

    struct Answer {
        QStringList pieces;
        std::optional<QString> error;
    };
    // Reads until the stream yields no further piece. An error ends the loop but keeps the pieces
    // that came before it, so a test can check both.
    Answer collect(Async::Receiver<QString> receiver)
    {
        Answer answer;
        // The receiver and the output pointer are parameters, not captures, because a coroutine
        // keeps its parameters in its own frame. The pointer to the local answer stays valid since
        // syncWait returns only after the body has finished.
        auto body = [](Async::Receiver<QString> r, Answer *out) -> QCoro::Task<void> {
            try {
                while (auto piece = co_await r.next())
                    out->pieces << *piece;
            } catch (const Error &e) {
                out->error = e.description();
            }
        };
        Async::syncWait(body(std::move(receiver), &answer));
        return answer;
    }
    Answer chat(std::vector<QByteArray> lines, int status = 200)
    {
        server.enqueue(ScriptedReply::chunked(status, std::move(lines), 5, "application/x-ndjson"));
        return collect(ollama().chat("m", std::nullopt, {{ChatMessage::Role::user, "hi"}}, 4096));
    }
};

TEST_F(OllamaClientTest, ModelList)
{
    server.enqueue(ScriptedReply::json(200, R"({"models":[{"name":"a:latest","size":1},{"name":"b"}]})"));
    server.enqueue(ScriptedReply::json(200, R"({"models":[]})"));
    EXPECT_EQ(Async::syncWait(ollama().models()), (std::vector<QString>{"a:latest", "b"}));
    EXPECT_TRUE(Async::syncWait(ollama().models()).empty());
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/api/tags");

    // A successful reply without the models list is a decode error, not a Failure, hence
    // EXPECT_THROW in place of failureOf.
    server.enqueue(ScriptedReply::json(200, R"({"other":1})"));
    EXPECT_THROW(Async::syncWait(ollama().models()), Json::DecodeError);
    server.enqueue(ScriptedReply::json(404, R"({"error":"no such thing"})"));
    EXPECT_EQ(failureOf(ollama().models()).description(), "Ollama said: no such thing");
    // With no error text in the body, the status code becomes the message.
    server.enqueue(ScriptedReply::text(503, ""));
    EXPECT_EQ(failureOf(ollama().models()), OllamaClient::Failure::refused("HTTP 503"));
    EXPECT_EQ(failureOf(ollama(unreachableURL()).models()), OllamaClient::Failure::notRunning());
}

TEST_F(OllamaClientTest, CreateModelSkipsTheUploadOfAKnownBlob)
{
    const QString file = makeFile("model.gguf", "GGUF").toLocalFile();
    // Answers the HEAD request: 200 means the server already has the blob, so the next request is
    // the create call and progress goes straight to 1.0.
    server.enqueue(ScriptedReply::text(200, ""));
    server.enqueue(ScriptedReply::json(200, "{}"));
    std::vector<double> progress;
    Async::syncWait(ollama().createModel(file, "ABCDEF", "mine", [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(progress, std::vector<double>{1.0});
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].method, "HEAD");
    // The digest is passed in upper case and sent in lower case.
    EXPECT_EQ(server.requests()[0].target, "/api/blobs/sha256:abcdef");
    EXPECT_EQ(server.requests()[1].target, "/api/create");
    EXPECT_EQ(*Json::parse(server.requests()[1].body),
              Json::Value({{"model", "mine"}, {"files", {{"model.gguf", "sha256:abcdef"}}}, {"stream", false}}));
}

TEST_F(OllamaClientTest, CreateModelUploadsAMissingBlob)
{
    const QByteArray bytes(300000, 'g');
    const QString file = makeFile("m.gguf", bytes).toLocalFile();
    // Replies for the blob check, the upload and the create call, in that order. The 404 is what
    // triggers the upload.
    server.enqueue(ScriptedReply::text(404, ""));
    server.enqueue(ScriptedReply::text(201, ""));
    server.enqueue(ScriptedReply::json(200, "{}"));
    std::vector<double> progress;
    Async::syncWait(ollama().createModel(file, "Ab12", "mine", [&](double p) { progress.push_back(p); }));
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[1].method, "POST");
    EXPECT_EQ(server.requests()[1].target, "/api/blobs/sha256:ab12");
    EXPECT_EQ(server.requests()[1].body, bytes);
    // The number of progress reports is left open; they must not go backwards and must end at
    // exactly 1.0.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(server.requests()[2].target, "/api/create");
    EXPECT_EQ(*Json::parse(server.requests()[2].body),
              Json::Value({{"model", "mine"}, {"files", {{"m.gguf", "sha256:ab12"}}}, {"stream", false}}));

    EXPECT_EQ(failureOf(ollama(unreachableURL()).createModel(file, "ab12", "mine", [](double) {})),
              OllamaClient::Failure::notRunning());

    // Only 200 creates a model.
    server.enqueue(ScriptedReply::text(200, ""));
    // The blob check before it got 200, so this 201 reaches the create call, which refuses the
    // status that the upload above accepted.
    server.enqueue(ScriptedReply::json(201, "{}"));
    EXPECT_EQ(failureOf(ollama().createModel(file, "ab12", "mine", [](double) {})), OllamaClient::Failure::refused("HTTP 201"));
}

TEST_F(OllamaClientTest, ChatStreamsVisibleText)
{
    // Text is hidden from the opening marker in the first piece until the closing one in the
    // third, which leaves "Hello". The line that is not JSON and the blank one are skipped,
    // "A<think>x</think>B" becomes "AB", and nothing after the done line is delivered.
    const auto thinking = chat({R"({"message":{"content":"<think>plan"}})" "\n",
                                R"({"message":{"content":"more plan"}})" "\n",
                                R"({"message":{"content":"</think>Hello"}})" "\n",
                                "not json\n\n",
                                R"({"message":{"content":"A<think>x</think>B"}})" "\n",
                                R"({"done":true})" "\n",
                                R"({"message":{"content":"after done"}})" "\n"});
    EXPECT_EQ(thinking.pieces, QStringList({"Hello", "AB"}));
    EXPECT_FALSE(thinking.error);
    const RecordedRequest &sent = server.requests().back();
    EXPECT_EQ(sent.target, "/api/chat");
    EXPECT_EQ(*Json::parse(sent.body), Json::Value({{"model", "m"},
                                                    {"messages", {{{"role", "user"}, {"content", "hi"}}}},
                                                    {"stream", true},
                                                    {"options", {{"num_ctx", 4096}, {"temperature", 0.3}}}}));

    // An error can also arrive inside a stream that began with status 200; the text before it has
    // been delivered by then.
    const auto refused = chat({R"({"message":{"content":"part"}})" "\n", R"({"error":"model gone"})" "\n"});
    EXPECT_EQ(refused.pieces, QStringList({"part"}));
    EXPECT_EQ(refused.error, QString("Ollama said: model gone"));

    // The body holds no error field, so the message falls back to the status.
    const auto notFound = chat({R"({"message":{"content":"x"}})" "\n"}, 404);
    EXPECT_EQ(notFound.error, QString("Ollama said: HTTP 404"));

    const auto split = chat({R"({"message":{"content":"a<thi"}})" "\n", R"({"message":{"content":"nk>b"}})" "\n"});
    EXPECT_EQ(split.pieces, QStringList({"a<thi", "nk>b"})) << "a marker split across pieces is not one";

    // The refused connection surfaces while reading the stream: chat() itself is called outside
    // collect's try block.
    EXPECT_EQ(collect(ollama(unreachableURL()).chat("m", QString("sys"), {}, 1)).error,
              OllamaClient::Failure::notRunning().description());
}

TEST_F(OllamaClientTest, DroppingTheAnswerAbortsTheRequest)
{
    // Far more lines than the test reads, so the answer is still under way when the receiver goes.
    std::vector<QByteArray> lines(200, QByteArray(R"({"message":{"content":"w"}})" "\n"));
    server.enqueue(ScriptedReply::chunked(200, lines, 20, "application/x-ndjson"));
    {
        // The inner scope destroys the receiver after one piece, and that destruction is what must
        // close the connection.
        auto receiver = ollama().chat("m", std::nullopt, {}, 1);
        // Taken by reference, so that the receiver outlives this single read.
        auto first = [](Async::Receiver<QString> &r) -> QCoro::Task<std::optional<QString>> { co_return co_await r.next(); };
        EXPECT_EQ(Async::syncWait(first(receiver)), std::optional<QString>("w"));
    }
    EXPECT_TRUE(server.waitForClosedConnections(1, 3000));
}

} // namespace
