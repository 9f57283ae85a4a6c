/*
 * Checks how three answerers turn a question, its context and the earlier conversation into a
 * request, and how the reply stream becomes text. The cloud and hosted answerers talk to a fake
 * service whose handler records the request and keeps the sending end of the stream, so a test
 * calls answer() first, then feeds or ends streams.back(), then drains the text with collect().
 * The Ollama answerer talks to a fake HTTP server instead: the reply is queued before the question
 * is asked, and the JSON body the server received is read back afterwards.
 */
#include "VeskGraph/PondAnswerer.h"

#include "ClientFixture.h"
#include "FakeVeskService.h"
#include "ServiceClient/VeskError.h"

#include <QTest>

namespace {

using Role = ChatMessage::Role;

// The arguments of one on_chat call. The handler fills it by position, so the members must stay in
// the order in which SetUp lists them.
struct ChatRequest {
    std::vector<ChatDocument> documents;
    std::vector<ChatMessage> messages;
    std::optional<QString> summary;
    std::optional<QString> token;
    std::optional<QString> model;
};

// What a text stream gave until it ended. Pieces and failure can both be set: text that arrived
// before a failure is kept.
struct AnswerOutcome {
    QStringList pieces;
    std::exception_ptr failure;
    std::optional<QString> error() const
    {
        if (!failure)
            return std::nullopt;
        // An exception_ptr can be looked into only by rethrowing it. An exception that is no Error
        // gives "?", so a comparison with the expected description fails instead of the exception
        // leaving the test.
        try {
            std::rethrow_exception(failure);
        } catch (const Error &e) {
            return e.description();
        } catch (...) {
            return QStringLiteral("?");
        }
    }
};

// Takes the receiver by value so that the coroutine frame owns it while it is suspended. An empty
// optional is the normal end; an exception from next() is the failing end and becomes part of the
// outcome.
QCoro::Task<AnswerOutcome> collect(Async::Receiver<QString> receiver)
{
    AnswerOutcome answer;
    try {
        while (true) {
            std::optional<QString> piece = co_await receiver.next();
            if (!piece)
                break;
            answer.pieces << *piece;
        }
    } catch (...) {
        answer.failure = std::current_exception();
    }
    co_return answer;
}

// Messages m1 to m<count>, odd ones from the user and even ones from the assistant: a count of 3
// gives user, assistant, user. The tests tell from the numbers which messages a history limit
// kept.
std::vector<ChatMessage> conversation(int count)
{
    std::vector<ChatMessage> messages;
    for (int i = 1; i <= count; ++i)
        messages.push_back({i % 2 ? Role::user : Role::assistant, QStringLiteral("m%1").arg(i)});
    return messages;
}

// The service answers with streams the test feeds; each request is recorded.
class ServiceAnswererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service->on_chat = [this](std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                  std::optional<QString> summary, std::optional<QString> token, std::optional<QString> model) {
            requests.push_back({std::move(documents), std::move(messages), std::move(summary), std::move(token), std::move(model)});
            auto [sender, receiver] = Async::makeChannel<ChatEvent>();
            // The copy kept here lets the test feed the stream after the handler has returned.
            // Requests and streams grow together, so the last of one belongs to the last of the
            // other.
            streams.push_back(sender);
            // A name from a structured binding is not moved implicitly on return, so the move is
            // written out.
            return std::move(receiver);
        };
    }

    // Asks, ends the event stream at once and gives the request.
    ChatRequest send(Async::Receiver<QString> answer)
    {
        // The answer was made while the argument was evaluated, so its request has already reached
        // the handler and the last stream is its own. Finishing it first lets the drain below come
        // to an end.
        streams.back().finish();
        Async::syncWait(collect(std::move(answer)));
        return requests.back();
    }

    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::vector<ChatRequest> requests;
    std::vector<Async::Sender<ChatEvent>> streams;
};

TEST_F(ServiceAnswererTest, CloudSendsTheContextAsSourcesWithSixHistoryMessages)
{
    const CloudAnswerer cloud(service);
    EXPECT_EQ(cloud.contextBudget(), 60000);
    EXPECT_FALSE(cloud.status());
    const std::vector<PondPassage> passages{{1, "Doc", "ignored"}};

    // Ten messages are cut to the last six, m5 to m10; three are below the limit and go whole.
    for (const auto &[count, expected] : std::vector<std::pair<int, std::vector<ChatMessage>>>{
             {10, lastMessages(conversation(10), 6)}, {3, conversation(3)}}) {
        SCOPED_TRACE(count);
        const ChatRequest request = send(cloud.answer("What now?", passages, {"fact"}, "the context", conversation(count)));
        std::vector<ChatMessage> messages = expected;
        // The question follows the history as a user message with the instruction in front, which
        // makes 7 messages in the first case and 4 in the second.
        messages.push_back({Role::user, CloudAnswerer::instruction + "What now?"});
        EXPECT_EQ(request.messages, messages);
        // The one document is the ready-made context. The passage text "ignored" and the fact must
        // not show up in it.
        EXPECT_EQ(request.documents, (std::vector<ChatDocument>{{"Sources", "the context"}}));
        EXPECT_FALSE(request.summary || request.token || request.model);
    }
    // The expected messages above were cut with lastMessages itself, so its result is pinned here
    // by a literal: ten less six leaves m5 as the first.
    EXPECT_EQ(lastMessages(conversation(10), 6).front().content, "m5");
    EXPECT_TRUE(CloudAnswerer::instruction.startsWith("You answer questions about the user's own documents"));
    EXPECT_TRUE(CloudAnswerer::instruction.endsWith("Be concise.\n\nQuestion: "));
}

TEST_F(ServiceAnswererTest, HostedSendsPassagesInNumberOrderThenTheFacts)
{
    const HostedAnswerer hosted(service, "model-7", "Dadaz");
    EXPECT_EQ(hosted.contextBudget(), 36000);
    EXPECT_EQ(hosted.status(), QString("Waking Dadaz… If it hasn't been used for a while, this takes a minute or two."));

    std::vector<PondPassage> passages;
    // Shuffled on purpose: the request must list the passages by their number, not in the order
    // given, since the model cites them as [1], [2] and so on.
    for (int n : {3, 1, 2, 7, 5, 4, 6})
        passages.push_back({n, QStringLiteral("T%1, page %1").arg(n), QStringLiteral("text %1").arg(n)});
    std::vector<ChatDocument> expected;
    for (int n = 1; n <= 7; ++n)
        expected.push_back({QStringLiteral("T%1, page %1").arg(n), QStringLiteral("text %1").arg(n)});

    ChatRequest request = send(hosted.answer("Q", passages, {}, "context", conversation(10)));
    EXPECT_EQ(request.documents, expected);
    // Four messages of history, m7 to m10, and the question. The limit is lower than the cloud
    // answerer's six.
    EXPECT_EQ(request.messages.size(), 5u);
    EXPECT_EQ(request.messages[0].content, "m7");
    EXPECT_EQ(request.messages.back(), (ChatMessage{Role::user, "Q\n\nCite the passages you use like [1] or [2][3]."}));
    EXPECT_EQ(request.model, QString("model-7"));
    EXPECT_FALSE(request.summary || request.token);

    request = send(hosted.answer("Q", passages, {"Eve, a person", "Xco, a place"}, "context", {}));
    // The facts share one document, a line each, placed after the seven passages so that the
    // passages keep their positions.
    expected.push_back({"What the pond's graph knows", "- Eve, a person\n- Xco, a place"});
    EXPECT_EQ(request.documents, expected);
    EXPECT_EQ(request.messages.size(), 1u);

    // With neither passages nor facts the context text is sent as a single document. The three
    // messages are within the limit of four, so all go, followed by the question.
    request = send(hosted.answer("Q", {}, {}, "the context", conversation(3)));
    EXPECT_EQ(request.documents, (std::vector<ChatDocument>{{"Sources", "the context"}}));
    EXPECT_EQ(request.messages.size(), 4u);
    // The short form, without passages and facts, must end in the same request document.
    request = send(hosted.answer("Q", "the context", {}));
    EXPECT_EQ(request.documents, (std::vector<ChatDocument>{{"Sources", "the context"}}));
}

TEST_F(ServiceAnswererTest, EventsBecomeText)
{
    const CloudAnswerer cloud(service);
    struct Case {
        const char *name;
        std::vector<ChatEvent> events;
        std::exception_ptr end; // how the event stream ends
        QStringList pieces;
        std::optional<QString> error;
    };
    // The first case puts a context event and more text after "done", and that text must still
    // arrive. The second puts text after an error event, and that text must not.
    const std::vector<Case> cases = {
        {"done does not end the text",
         {ChatEvent::delta("a"), ChatEvent::delta("b"), ChatEvent::done(), ChatEvent::context("s", 2, "t"), ChatEvent::delta("c")},
         nullptr,
         {"a", "b", "c"},
         std::nullopt},
        {"an error event fails the text",
         {ChatEvent::delta("a"), ChatEvent::error("Service overloaded"), ChatEvent::delta("never")},
         nullptr,
         {"a"},
         QString("Service overloaded")},
        {"a failing stream passes its failure on",
         {ChatEvent::delta("a")},
         std::make_exception_ptr(VeskError::offline()),
         {"a"},
         VeskError::offline().description()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = cloud.answer("Q", "ctx", {});
        // The events are sent before anyone reads, so the channel has to hold them until collect()
        // drains it.
        for (const ChatEvent &event : c.events)
            streams.back().send(event);
        if (c.end)
            streams.back().fail(c.end);
        else
            streams.back().finish();
        const AnswerOutcome got = Async::syncWait(collect(std::move(answer)));
        EXPECT_EQ(got.pieces, c.pieces);
        EXPECT_EQ(got.error(), c.error);
    }

    // The error event is an HTTP failure with status 500.
    auto answer = cloud.answer("Q", "ctx", {});
    streams.back().send(ChatEvent::error("Nope"));
    const AnswerOutcome got = Async::syncWait(collect(std::move(answer)));
    // The table compares descriptions alone. Rethrowing here checks the type of the failure and
    // its status as well; an exception of another type leaves the test and fails it.
    try {
        std::rethrow_exception(got.failure);
    } catch (const VeskError &error) {
        EXPECT_EQ(error, VeskError::http(500, "Nope"));
    }
}

TEST_F(ServiceAnswererTest, DroppingTheTextDropsTheServiceStream)
{
    const HostedAnswerer hosted(service, "m", "n");
    {
        auto answer = hosted.answer("Q", "ctx", {});
        streams.back().send(ChatEvent::delta("first"));
        // Takes the receiver by reference, unlike collect(), so that reading one piece leaves it
        // alive until the enclosing scope ends. That scope's end is the drop under test.
        auto first = [](Async::Receiver<QString> &r) -> QCoro::Task<std::optional<QString>> { co_return co_await r.next(); };
        EXPECT_EQ(Async::syncWait(first(answer)), std::optional<QString>("first"));
    }
    // Polled for up to ten seconds with the event loop running, so a stop that reaches the service
    // stream a little later still counts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return streams.back().isStopped(); }, 10000));
}

// ---- Ollama against a fake server --------------------------------------------------------------

class OllamaAnswererTest : public ClientFixture {
protected:
    OllamaAnswerer answerer(QString trainedName = "Ann's notes")
    {
        return OllamaAnswerer(OllamaClient(server.url(), &manager), "ann-model", std::move(trainedName));
    }

    AnswerOutcome ask(const OllamaAnswerer &a, QString question, QString context, std::vector<ChatMessage> history,
               std::vector<QByteArray> lines = {R"({"message":{"content":"ok"},"done":true})" "\n"})
    {
        // Queued before the question is asked, so the reply is there when the request comes. Each
        // entry of `lines` goes out as a chunk of its own, which lets a test split a reply at a
        // chosen place.
        server.enqueue(ScriptedReply::chunked(200, std::move(lines), 1, "application/x-ndjson"));
        return Async::syncWait(collect(a.answer(std::move(question), {{1, "ignored", "ignored"}}, {"ignored"}, std::move(context),
                                                std::move(history))));
    }

    // Valid only after ask(), as it takes the last request the server has recorded.
    Json::Value lastBody() const { return *Json::parse(server.requests().back().body); }
};

TEST_F(OllamaAnswererTest, RequestHoldsSystemPromptWindowAndQuestion)
{
    const OllamaAnswerer ollama = answerer();
    EXPECT_EQ(ollama.contextBudget(), 16000);
    EXPECT_FALSE(ollama.status());

    EXPECT_EQ(ask(ollama, "Why?", "[1] Doc\ntext\n\n", {}).pieces, QStringList{"ok"});
    Json::Value body = lastBody();
    EXPECT_EQ(body["model"], "ann-model");
    EXPECT_EQ(body["options"], Json::Value({{"num_ctx", 8192}, {"temperature", 0.3}}));
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(QString::fromStdString(body["messages"][0]["content"].get<std::string>()), OllamaAnswerer::systemPrompt("Ann's notes"));
    EXPECT_TRUE(OllamaAnswerer::systemPrompt("Ann's notes").startsWith("You are an assistant who knows the documents of Ann's notes. Answer"));
    // The context ends in a blank line of its own and the template adds another before
    // "Question:", hence four line breaks in a row. The context is not trimmed.
    EXPECT_EQ(body["messages"][1], Json::Value({{"role", "user"},
                                                {"content", "Passages:\n\n[1] Doc\ntext\n\n\n\nQuestion: Why?\n\nCite the passages "
                                                            "you use like [1] or [2][3]."}}));

    // An empty name is put into the prompt as it is, giving "documents of . Answer", and an empty
    // context still leaves the "Passages:" heading.
    ask(answerer(""), "Q", "", conversation(6));
    body = lastBody();
    ASSERT_EQ(body["messages"].size(), 6u);
    EXPECT_TRUE(body["messages"][0]["content"].get<std::string>().starts_with(
        "You are an assistant who knows the documents of . Answer the question fully and clearly"));
    // Of six messages the last four are kept, after the system prompt: m3 from the user is at
    // index 1 and m6 from the assistant at index 4. The question comes last, at index 5.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(body["messages"][i + 1]["content"], QStringLiteral("m%1").arg(i + 3).toStdString());
        EXPECT_EQ(body["messages"][i + 1]["role"], std::string(i % 2 ? "assistant" : "user"));
    }
    EXPECT_EQ(body["messages"][5]["content"], "Passages:\n\n\n\nQuestion: Q\n\nCite the passages you use like [1] or [2][3].");
}

TEST_F(OllamaAnswererTest, AnswerShowsOnlyTextAfterThinkingAndEndsOnRefusal)
{
    const OllamaAnswerer ollama = answerer();
    // The thinking opens in one chunk and closes in the next, so the filter must remember its
    // state between chunks. Nothing of "hmm" may be shown, not even as an empty piece.
    const AnswerOutcome thought = ask(ollama, "Q", "c", {},
                               {R"({"message":{"content":"<think>hmm"}})" "\n", R"({"message":{"content":"</think>Hello"}})" "\n",
                                R"({"done":true})" "\n"});
    EXPECT_EQ(thought.pieces, QStringList{"Hello"});
    EXPECT_FALSE(thought.failure);

    // The refusal comes as an error line inside a reply with status 200, so it has to be found in
    // the body rather than in the HTTP status.
    const AnswerOutcome refused = ask(ollama, "Q", "c", {}, {R"({"error":"model 'ann-model' not found"})" "\n"});
    EXPECT_TRUE(refused.pieces.isEmpty());
    EXPECT_EQ(refused.error(), QString("Ollama said: model 'ann-model' not found"));
}

} // namespace
