/*
 * Checks a ChatSession against a service whose answers the test writes itself. The handler set in
 * SetUp records what each question sent and keeps the sending end of a channel, through which the
 * test feeds events and then finishes or fails the stream. The session takes events in through the
 * Qt event loop, so the loop has to turn before a result can be checked. The tests keep two lists
 * apart: turns is what is shown, and messages is the history that goes with the next question;
 * compaction, failures and cancelling affect them differently.
 */
#include "VeskCore/ChatSession.h"

#include "FakeVeskService.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Role = ChatMessage::Role;

// What one call of `chat` was given.
struct ChatRequest {
    std::vector<ChatDocument> documents;
    std::vector<ChatMessage> messages;
    // The summary and the token come from context events of earlier answers, so both are empty in
    // the first request.
    std::optional<QString> summary;
    std::optional<QString> token;
    std::optional<QString> model;
};

ChatMessage user(QString text) { return {Role::user, std::move(text)}; }
ChatMessage assistant(QString text) { return {Role::assistant, std::move(text)}; }

// Every answer is a stream the test feeds by hand, event by event.
class ChatSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler has to be in place before the first question, since each request fetches its
        // stream through it.
        service->on_chat = [this](std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                  std::optional<QString> summary, std::optional<QString> token, std::optional<QString> model) {
            requests.push_back({std::move(documents), std::move(messages), std::move(summary), std::move(token), std::move(model)});
            auto [sender, receiver] = Async::makeChannel<ChatEvent>();
            // The sender is kept so the test decides when the answer goes on. The last entry
            // belongs to the latest question.
            streams.push_back(sender);
            // The move has to be written out, because a structured binding is not moved implicitly
            // by a return.
            return std::move(receiver);
        };
        session = std::make_unique<ChatSession>(service, documents);
    }

    void TearDown() override
    {
        // The session goes first and the loop turns, so an answer task that still waits can end
        // while its stream exists. Only then are the senders dropped, with another turn for
        // whatever that posts.
        session.reset();
        settle();
        streams.clear();
        settle();
    }

    // Lets every posted resumption run: each event taken posts the wait for the next one.
    static void settle()
    {
        // A single call may leave events that were posted while it ran, so the loop turns many
        // times. The number is fixed and has to stay well above the number of events a test feeds
        // at once.
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
    }

    bool waitUntilIdle()
    {
        // Gives up after 5000 ms and returns false, so a session that never ends its answer fails
        // the test instead of hanging it.
        return QTest::qWaitFor([this] { return !session->answering(); }, 5000);
    }

    // Feeds the current stream and waits until the session has taken everything in.
    void feed(std::initializer_list<ChatEvent> events)
    {
        for (const ChatEvent &event : events)
            streams.back().send(event);
        settle();
    }

    // A whole exchange: the question, the given events, the end of the stream.
    void exchange(const QString &question, std::initializer_list<ChatEvent> events)
    {
        session->send(question);
        feed(events);
        streams.back().finish();
        // This assertion leaves only the helper. The calling test goes on, so a stuck answer can
        // bring further failures after this one.
        ASSERT_TRUE(waitUntilIdle());
    }

    // Puts role and text into one string per turn, so a single comparison covers the order, the
    // speakers and the wording.
    QStringList turnTexts() const
    {
        QStringList out;
        for (const auto &turn : session->turns())
            out << (turn.role == Role::user ? "Q: " : "A: ") + turn.text;
        return out;
    }

    const std::vector<ChatDocument> documents{{"a.pdf", "Alpha text"}, {"b.txt", "Beta text"}};
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::vector<ChatRequest> requests;
    std::vector<Async::Sender<ChatEvent>> streams;
    std::unique_ptr<ChatSession> session;
};

TEST_F(ChatSessionTest, BlankQuestionChangesNothing)
{
    QSignalSpy turns(session.get(), &ChatSession::turnsChanged);
    // Only white space of several kinds, so nothing is left after trimming. No turn, no request
    // and no signal may follow.
    session->send(" \n\t \r\n ");
    EXPECT_TRUE(session->turns().empty());
    EXPECT_TRUE(session->messages().empty());
    EXPECT_FALSE(session->answering());
    EXPECT_TRUE(service->calls.isEmpty());
    EXPECT_EQ(turns.count(), 0);
}

TEST_F(ChatSessionTest, StreamsAnAnswerAndDropsASecondQuestionMeanwhile)
{
    QSignalSpy answering(session.get(), &ChatSession::answeringChanged);
    session->send("  What is in a.pdf?\n");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].documents, documents);
    // The question is trimmed before it is sent and shown; the blanks and the line break around it
    // are gone.
    EXPECT_EQ(requests[0].messages, std::vector<ChatMessage>{user("What is in a.pdf?")});
    EXPECT_EQ(requests[0].summary, std::nullopt);
    EXPECT_EQ(requests[0].token, std::nullopt);
    EXPECT_EQ(requests[0].model, std::nullopt);
    EXPECT_TRUE(session->answering());
    // An empty answer turn appears together with the question, and the deltas then fill it.
    EXPECT_EQ(turnTexts(), (QStringList{"Q: What is in a.pdf?", "A: "}));

    feed({ChatEvent::delta("Alpha "), ChatEvent::delta("")});
    EXPECT_EQ(turnTexts(), (QStringList{"Q: What is in a.pdf?", "A: Alpha "}));

    // Dropped, not queued: the running answer goes on undisturbed.
    session->send("And b.txt?");
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(turnTexts(), (QStringList{"Q: What is in a.pdf?", "A: Alpha "}));

    feed({ChatEvent::delta("text."), ChatEvent::done("stop")});
    // Nothing goes into the history before the answer has ended.
    EXPECT_EQ(session->messages(), std::vector<ChatMessage>{user("What is in a.pdf?")});
    streams.back().finish();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(turnTexts(), (QStringList{"Q: What is in a.pdf?", "A: Alpha text."}));
    EXPECT_EQ(session->messages(), (std::vector<ChatMessage>{user("What is in a.pdf?"), assistant("Alpha text.")}));
    EXPECT_EQ(session->error(), std::nullopt);
    // One change to answering and one back: the dropped second question did not switch the flag.
    EXPECT_EQ(answering.count(), 2);

    // The next question carries the whole history: question, answer, new question.
    exchange("And b.txt?", {ChatEvent::delta("Beta.")});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].messages,
              (std::vector<ChatMessage>{user("What is in a.pdf?"), assistant("Alpha text."), user("And b.txt?")}));
    EXPECT_EQ(session->messages().size(), 4u);
    const auto &turns = session->turns();
    ASSERT_EQ(turns.size(), 4u);
    // Compares each pair of turns once. Ids have to differ across exchanges too, since the text
    // signal names a turn by its id.
    for (size_t i = 0; i < turns.size(); ++i)
        for (size_t j = i + 1; j < turns.size(); ++j)
            EXPECT_NE(turns[i].id, turns[j].id);
}

TEST_F(ChatSessionTest, ContextEventsCompactTheHistoryAndCarryOver)
{
    exchange("One?", {ChatEvent::delta("1")});
    QSignalSpy summaryChanges(session.get(), &ChatSession::conversationSummaryChanged);
    QSignalSpy tokenChanges(session.get(), &ChatSession::continuationTokenChanged);

    // At this event the history holds three messages: the first question, its answer and the new
    // question. Dropping two leaves the question, and the answer joins it at the end.
    exchange("Two?", {ChatEvent::context("Talked about one.", 2, "tok-1"), ChatEvent::delta("2")});
    EXPECT_EQ(session->conversationSummary(), "Talked about one.");
    EXPECT_EQ(session->continuationToken(), "tok-1");
    // The first exchange went; the shown turns never shrink.
    EXPECT_EQ(session->messages(), (std::vector<ChatMessage>{user("Two?"), assistant("2")}));
    EXPECT_EQ(session->turns().size(), 4u);

    // The same context again changes nothing; an empty token keeps the stored one.
    exchange("Three?", {ChatEvent::context("Talked about one.", 0, ""), ChatEvent::delta("3")});
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].summary, "Talked about one.");
    EXPECT_EQ(requests[2].token, "tok-1");
    // The count of 0 removes nothing, so the whole second exchange goes out again with the new
    // question.
    EXPECT_EQ(requests[2].messages, (std::vector<ChatMessage>{user("Two?"), assistant("2"), user("Three?")}));
    EXPECT_EQ(session->continuationToken(), "tok-1");
    EXPECT_EQ(summaryChanges.count(), 1);
    EXPECT_EQ(tokenChanges.count(), 1);

    // An empty summary clears it; a count beyond the history empties the history without failing.
    exchange("Four?", {ChatEvent::context("", 99, ""), ChatEvent::delta("4")});
    EXPECT_EQ(session->conversationSummary(), std::nullopt);
    EXPECT_EQ(session->continuationToken(), "tok-1");
    // The history held five messages when the count of 99 arrived, the current question among
    // them. All five went, and only the answer was added afterwards.
    EXPECT_EQ(session->messages(), std::vector<ChatMessage>{assistant("4")});
    // Four exchanges with two turns each: compaction has not touched what is shown.
    EXPECT_EQ(session->turns().size(), 8u);
    EXPECT_EQ(summaryChanges.count(), 2);
}

TEST_F(ChatSessionTest, AnAnswerWithoutTextDropsTheExchange)
{
    exchange("First?", {ChatEvent::delta("Yes.")});
    // The stream ends normally here, with an error event but without any text. The missing text is
    // what drops the exchange from the history.
    exchange("Second?", {ChatEvent::error("The model is asleep"), ChatEvent::done()});
    // The question stays visible; its empty answer and its history entry go.
    EXPECT_EQ(turnTexts(), (QStringList{"Q: First?", "A: Yes.", "Q: Second?"}));
    EXPECT_EQ(session->messages(), (std::vector<ChatMessage>{user("First?"), assistant("Yes.")}));
    EXPECT_EQ(session->error(), "The model is asleep");
    EXPECT_FALSE(session->answering());

    // A new question clears the error, and is not sent after the unanswered one.
    exchange("Third?", {ChatEvent::delta("Ok.")});
    EXPECT_EQ(session->error(), std::nullopt);
    // The failed question is left out, so the request keeps alternating between question and
    // answer.
    EXPECT_EQ(requests.back().messages, (std::vector<ChatMessage>{user("First?"), assistant("Yes."), user("Third?")}));
}

TEST_F(ChatSessionTest, ErrorEventAndAnswerBothStand)
{
    // An error event does not end the answer. Text that follows is still taken in, and the
    // exchange enters the history as usual.
    exchange("Q?", {ChatEvent::error("Slow GPU"), ChatEvent::delta("Still here.")});
    EXPECT_EQ(session->error(), "Slow GPU");
    EXPECT_EQ(session->messages(), (std::vector<ChatMessage>{user("Q?"), assistant("Still here.")}));
}

TEST_F(ChatSessionTest, FinishReasonLengthMarksTheAnswerCutShort)
{
    struct Case {
        std::optional<QString> reason;
        std::optional<QString> error;
    };
    // Only the exact lower-case word counts as cut short. Any other reason, or none, leaves the
    // error empty.
    const Case cases[] = {
        {QString("length"), ChatSession::cutShortMessage},
        {QString("Length"), std::nullopt},
        {QString("stop"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const QString reason = c.reason.value_or("none");
        // The next question clears the error, so the message from the first case cannot leak into
        // the case after it.
        exchange("Tell me all " + reason, {ChatEvent::delta("Once upon"), ChatEvent::done(c.reason)});
        EXPECT_EQ(session->error(), c.error) << reason.toStdString();
        EXPECT_EQ(session->turns().back().text, "Once upon") << reason.toStdString();
        // An answer that was cut short still goes into the history, so the next question can refer
        // to it.
        EXPECT_EQ(session->messages().back(), assistant("Once upon")) << reason.toStdString();
    }
}

TEST_F(ChatSessionTest, FailureAfterSomeTextKeepsTheTextAndShowsTheError)
{
    exchange("First?", {ChatEvent::delta("Yes.")});
    session->send("Second?");
    feed({ChatEvent::delta("Part of")});
    // Ends the stream with an exception, where the earlier test sent an error event and then
    // finished normally.
    streams.back().fail(std::make_exception_ptr(VeskError::offline()));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(turnTexts(), (QStringList{"Q: First?", "A: Yes.", "Q: Second?", "A: Part of"}));
    EXPECT_EQ(session->error(), VeskError::offline().description());
    // The partial answer stays visible, but the whole exchange leaves the history, its question
    // included.
    EXPECT_EQ(session->messages(), (std::vector<ChatMessage>{user("First?"), assistant("Yes.")}));

    // A failure before any text removes the empty placeholder as well.
    session->send("Third?");
    streams.back().fail(std::make_exception_ptr(VeskError::http(503, "Closed for lunch")));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(turnTexts().last(), "Q: Third?");
    EXPECT_EQ(session->error(), "Closed for lunch");
    EXPECT_EQ(session->messages().size(), 2u);
}

TEST_F(ChatSessionTest, CancelKeepsThePartialAnswer)
{
    session->send("Long story?");
    feed({ChatEvent::delta("It began")});
    // The stream has nothing more to say yet; cancelling must not wait for it.
    session->cancel();
    ASSERT_TRUE(waitUntilIdle());
    // Cancelling differs from a failure: the partial text stays visible and also enters the
    // history, and no error is set.
    EXPECT_EQ(turnTexts(), (QStringList{"Q: Long story?", "A: It began"}));
    EXPECT_EQ(session->messages(), (std::vector<ChatMessage>{user("Long story?"), assistant("It began")}));
    EXPECT_EQ(session->error(), std::nullopt);
    // The answer task let go of the stream, which stops its producer.
    EXPECT_TRUE(streams.back().isStopped());
    // Events after the cancel go nowhere.
    feed({ChatEvent::delta(" and went on")});
    EXPECT_EQ(session->turns().back().text, "It began");

    // Cancelled before any text: the empty answer is recorded, the turn stays as shown.
    session->send("Again?");
    session->cancel();
    ASSERT_TRUE(waitUntilIdle());
    // Skips the two turns of the first exchange.
    EXPECT_EQ(turnTexts().mid(2), (QStringList{"Q: Again?", "A: "}));
    // An answer that ends on its own without text drops its question from the history. After a
    // cancel the question stays, with an empty answer behind it.
    EXPECT_EQ(session->messages().back(), assistant(""));
    EXPECT_EQ(session->error(), std::nullopt);

    // A producer that ends its stream with the cancellation gives the same result.
    session->send("Once more?");
    feed({ChatEvent::delta("Half")});
    // The session's own cancel is not called here. The exception type alone has to be enough to
    // treat the end as a cancellation and not as an error.
    streams.back().fail(std::make_exception_ptr(Async::Cancelled()));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(session->messages().back(), assistant("Half"));
    EXPECT_EQ(session->error(), std::nullopt);
}

TEST_F(ChatSessionTest, SignalsOnlyRealChanges)
{
    QSignalSpy errors(session.get(), &ChatSession::errorChanged);
    QSignalSpy turns(session.get(), &ChatSession::turnsChanged);
    QSignalSpy texts(session.get(), &ChatSession::turnTextChanged);
    QSignalSpy messages(session.get(), &ChatSession::messagesChanged);
    session->send("Q?");
    // Sending already changes both lists, so its signals are taken as the starting point and only
    // later ones are counted.
    const int turnsAfterSend = turns.count();
    const int messagesAfterSend = messages.count();
    // Of these five events only two change anything: the first error and the delta with text. The
    // second error is equal to the first, the empty delta adds nothing, and the context has no
    // summary, count or token to apply.
    feed({ChatEvent::error("E"), ChatEvent::error("E"), ChatEvent::delta(""), ChatEvent::delta("A"),
          ChatEvent::context("", 0, "")});
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(turns.count(), turnsAfterSend + 1);
    ASSERT_EQ(texts.count(), 1);
    // The signal carries the id of the answer turn, so a view can update that one entry.
    EXPECT_EQ(texts.at(0).at(0).value<QUuid>(), session->turns().back().id);
    EXPECT_EQ(messages.count(), messagesAfterSend);
    streams.back().finish();
    ASSERT_TRUE(waitUntilIdle());
    // The answer joins the history in one step when the stream ends, not piece by piece.
    EXPECT_EQ(messages.count(), messagesAfterSend + 1);
}

TEST_F(ChatSessionTest, ASessionLetGoMidAnswerEndsQuietly)
{
    session->send("Q?");
    feed({ChatEvent::delta("Partial")});
    // A copy of the sender, used below to ask about the stream and write to it after the session
    // is gone.
    auto stream = streams.back();
    session.reset();
    // Gives the answer task its turn to end. The stream counts as stopped only once the task has
    // let go of it.
    settle();
    EXPECT_TRUE(stream.isStopped());
    // Late events and a late end must reach nobody. Nothing is compared after this; the test
    // passes if it gets through the last settle.
    stream.send(ChatEvent::delta(" more"));
    stream.finish();
    settle();
}

} // namespace
