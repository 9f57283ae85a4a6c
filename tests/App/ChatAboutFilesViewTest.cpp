/*
 * Drives the chat view over a real ChatSession whose service is a fake. A question goes in through
 * the input field and the send button, the session passes it to the fake's chat hook, and the hook
 * records it and opens a channel. The test then sends answer events into that channel, lets the
 * event loop run and looks at the bubbles, buttons and error line. The view is built on the
 * session, so it is made after the session and destroyed before it.
 */
#include "File_Veskaroon/DocViewer/ChatAboutFilesView.h"

#include "FakeVeskService.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Role = ChatMessage::Role;

// A session over the recording fake service whose answer streams the test feeds by hand.
class ChatAboutFilesViewTest : public ::testing::Test {
protected:
    // The hook is in place before the session exists. Each call adds one question and one sender,
    // so the back of both lists belongs to the latest question.
    void SetUp() override
    {
        service->on_chat = [this](std::vector<ChatDocument>, std::vector<ChatMessage> messages, std::optional<QString>,
                                  std::optional<QString>, std::optional<QString>) {
            // The newest message is the question just asked; a call without messages is recorded
            // as an empty string.
            questions.push_back(messages.empty() ? QString() : messages.back().content);
            auto [sender, receiver] = Async::makeChannel<ChatEvent>();
            // The list keeps a copy of the sender, so the stream stays open after the hook
            // returns, until the test finishes it or drops it.
            streams.push_back(sender);
            // A structured binding is not moved from by a plain return, so the move is spelled
            // out.
            return std::move(receiver);
        };
        session = std::make_unique<ChatSession>(service, std::vector<ChatDocument>{{"a.pdf", "Alpha"}, {"b.txt", "Beta"}});
        view = std::make_unique<ChatAboutFilesView>(*session);
        view->resize(420, 600);
        view->show();
    }

    // The order matters: the view refers to the session and goes first. The loop then runs so that
    // work cut off by the session's end can finish while the senders still exist, and once more
    // for whatever their release sets going.
    void TearDown() override
    {
        view.reset();
        session.reset();
        settle();
        streams.clear();
        settle();
    }

    // Handling one event may post another, so a single pass could stop halfway along a chain. The
    // rounds do not wait for time to pass, so this is no substitute for qWaitFor where a timer is
    // involved.
    static void settle()
    {
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
    }

    // A question must have been asked before, since back() of an empty list is undefined. The
    // events are sent together and the loop runs afterwards.
    void feed(std::initializer_list<ChatEvent> events)
    {
        for (const ChatEvent &event : events)
            streams.back().send(event);
        settle();
    }

    // Gives false if the session is still answering after ten seconds.
    bool waitUntilIdle()
    {
        return QTest::qWaitFor([this] { return !session->answering(); }, 10000);
    }

    // Takes the user's route through the field and the button. The click is delivered before this
    // returns, and tests rely on the question having been recorded by then.
    void ask(const QString &question)
    {
        view->setDraft(question);
        QTest::mouseClick(view->sendButton(), Qt::LeftButton);
    }

    // isHidden() looks at the button's own flag, not at whether its window is visible. Both
    // buttons are checked, so showing the two together counts as neither state.
    bool showsSend() const { return !view->sendButton()->isHidden() && view->stopButton()->isHidden(); }
    bool showsStop() const { return view->sendButton()->isHidden() && !view->stopButton()->isHidden(); }

    // Members are destroyed in reverse order, so if SetUp stops early the view and session still
    // go before the lists and the service they use.
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::vector<QString> questions;
    std::vector<Async::Sender<ChatEvent>> streams;
    std::unique_ptr<ChatSession> session;
    std::unique_ptr<ChatAboutFilesView> view;
};

TEST_F(ChatAboutFilesViewTest, HeaderNamesTheDocumentsOverAnEmptyTranscript)
{
    EXPECT_EQ(view->aboutLabel()->text(), "About a.pdf and b.txt");
    // Names are joined by commas with "and" before the last one; a single name stands alone.
    EXPECT_EQ(ChatAboutFilesView::aboutLine({{"a", ""}, {"b", ""}, {"c", ""}}), "About a, b and c");
    EXPECT_EQ(ChatAboutFilesView::aboutLine({{"only.md", ""}}), "About only.md");
    EXPECT_EQ(view->findChild<QLabel *>("chatTitle")->text(), "Chat");
    EXPECT_EQ(view->findChild<QLabel *>("chatPrivacy")->text(),
              "Answered by our own open model on our own GPUs. Never stored, never used for training.");
    EXPECT_EQ(view->input()->placeholderText(), "Ask about your documents…");
    EXPECT_TRUE(view->bubbles().empty());
    EXPECT_TRUE(view->errorLabel()->isHidden());
    EXPECT_TRUE(showsSend());
    EXPECT_FALSE(view->sendButton()->isEnabled());
}

TEST_F(ChatAboutFilesViewTest, AskingShowsTheQuestionAndTheAnswerGrowingInPlace)
{
    ask("  What is in a.pdf?");
    EXPECT_EQ(view->draft(), "");
    ASSERT_EQ(questions, std::vector<QString>{"What is in a.pdf?"});
    // Two bubbles appear at once, before the service has sent anything: the trimmed question and
    // an answer that is still thinking.
    ASSERT_EQ(view->bubbles().size(), 2u);
    ChatBubble *question = view->bubbles()[0];
    ChatBubble *answer = view->bubbles()[1];
    EXPECT_EQ(question->role(), Role::user);
    EXPECT_EQ(question->text(), "What is in a.pdf?");
    EXPECT_FALSE(question->thinking());
    EXPECT_EQ(answer->role(), Role::assistant);
    EXPECT_TRUE(answer->thinking());
    EXPECT_TRUE(showsStop());

    feed({ChatEvent::delta("Alpha is ")});
    EXPECT_FALSE(answer->thinking());
    EXPECT_EQ(answer->text(), "Alpha is ");
    // Deltas are appended: "Alpha is " and this piece make up one text. The bubble's text() keeps
    // the asterisks and tags as they came, and the label holds the formatted form.
    feed({ChatEvent::delta("**very** <i>short</i>."), ChatEvent::done("stop")});
    streams.back().finish();
    ASSERT_TRUE(waitUntilIdle());

    // The same bubbles, updated: nothing was rebuilt along the way.
    ASSERT_EQ(view->bubbles().size(), 2u);
    EXPECT_EQ(view->bubbles()[0], question);
    EXPECT_EQ(view->bubbles()[1], answer);
    EXPECT_EQ(answer->text(), "Alpha is **very** <i>short</i>.");
    // Strong text shows in bold without its asterisks; markup in the answer stays text.
    QTextDocument shown;
    // The label's HTML is parsed back to get what a reader sees. Tags that had not been escaped
    // would be taken as markup here and vanish from the plain text.
    shown.setHtml(answer->label()->text());
    EXPECT_EQ(shown.toPlainText(), "Alpha is very <i>short</i>.");
    bool bold = false;
    // Walks the fragments of the first block. A fragment is a run of one format, so the bold word
    // forms a fragment of its own.
    for (auto it = shown.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == "very")
            bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
    EXPECT_TRUE(bold);
    EXPECT_TRUE(answer->label()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(showsSend());
    EXPECT_TRUE(view->errorLabel()->isHidden());
}

TEST_F(ChatAboutFilesViewTest, StopKeepsWhatArrived)
{
    ask("Long answer please");
    feed({ChatEvent::delta("Once upon")});
    ASSERT_TRUE(showsStop());
    // The stream is neither finished nor given a done event, so it is the stop alone that has to
    // make the session idle.
    QTest::mouseClick(view->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    ASSERT_EQ(view->bubbles().size(), 2u);
    EXPECT_EQ(view->bubbles()[1]->text(), "Once upon");
    EXPECT_FALSE(view->bubbles()[1]->thinking());
    EXPECT_TRUE(showsSend());
}

TEST_F(ChatAboutFilesViewTest, DraftsThatAreNotSent)
{
    struct Case {
        QString draft;
        bool sendEnabled;
    };
    // The button and the sending judge blank drafts differently: newlines alone enable the button,
    // yet clicking it sends nothing. Spaces and tabs leave it disabled.
    const Case cases[] = {{"   \t ", false}, {"\n\n", true}, {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.draft.toStdString());
        view->setDraft(c.draft);
        EXPECT_EQ(view->sendButton()->isEnabled(), c.sendEnabled);
        // A disabled button ignores clicks, so those drafts go through the Return key, which
        // empties the field too.
        if (c.sendEnabled)
            QTest::mouseClick(view->sendButton(), Qt::LeftButton);
        else
            QTest::keyClick(view->input(), Qt::Key_Return);
        EXPECT_EQ(view->draft(), "");
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(view->bubbles().empty());
    }

    // Return while an answer streams: the question is dropped and the field still empties.
    ask("First?");
    view->setDraft("Second?");
    QTest::keyClick(view->input(), Qt::Key_Return);
    EXPECT_EQ(view->draft(), "");
    EXPECT_EQ(questions, std::vector<QString>{"First?"});
    EXPECT_EQ(view->bubbles().size(), 2u);

    // Shift+Return starts a new line instead of sending.
    view->setDraft("line one");
    // The cursor is put behind the text, so that the new line is added at the end and not wherever
    // setDraft left it.
    view->input()->moveCursor(QTextCursor::End);
    QTest::keyClick(view->input(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->draft(), "line one\n");
}

TEST_F(ChatAboutFilesViewTest, AFailureShowsTheSessionsErrorAndTheNextQuestionClearsIt)
{
    ask("Anyone there?");
    feed({ChatEvent::error("The model is asleep"), ChatEvent::done()});
    streams.back().finish();
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_FALSE(view->errorLabel()->isHidden());
    EXPECT_EQ(view->errorLabel()->text(), "The model is asleep");
    // The answer that received no text is taken away again, and the question stays.
    ASSERT_EQ(view->bubbles().size(), 1u);
    EXPECT_EQ(view->bubbles()[0]->text(), "Anyone there?");

    ask("Again?");
    EXPECT_TRUE(view->errorLabel()->isHidden());
    // Three bubbles: the failed question, the new question and its pending answer.
    ASSERT_EQ(view->bubbles().size(), 3u);
    EXPECT_EQ(view->bubbles()[1]->text(), "Again?");
}

TEST_F(ChatAboutFilesViewTest, TheGrowingAnswerStaysInView)
{
    ask("Tell me everything");
    QString text;
    for (int i = 0; i < 15; ++i) {
        text += QStringLiteral("Line %1 of a long answer that wraps around the narrow column.\n").arg(i);
        feed({ChatEvent::delta(QStringLiteral("Line %1 of a long answer that wraps around the narrow column.\n").arg(i))});
    }
    QScrollBar *bar = view->transcript()->verticalScrollBar();
    // The maximum must be above zero, because a transcript without overflow has value and maximum
    // both at 0 and would pass without having scrolled.
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 5000));
    EXPECT_EQ(view->bubbles()[1]->text(), text);
}

} // namespace
