#include "File_Veskaroon/Ponds/Chat/ChatCards.h"
#include "File_Veskaroon/Ponds/Chat/InlineMarkdown.h"
#include "File_Veskaroon/Ponds/Chat/ModelPicker.h"
#include "File_Veskaroon/Ponds/Chat/PondChatView.h"
#include "File_Veskaroon/Ponds/Chat/PondTurnView.h"

#include "PondChatFixture.h"

#include "VeskGraph/PondStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using namespace PondChatTesting;
using A = PondsModel::Answerer;

class PondChatViewTest : public PondChatFixture {
protected:
    std::vector<DocumentRef> opened;
    std::unique_ptr<PondChatView> view;

    PondChatView &showView()
    {
        view = std::make_unique<PondChatView>(model.get(), models.get(), pond,
                                              [this](const DocumentRef &ref) { opened.push_back(ref); });
        view->resize(800, 700);
        view->show();
        return *view;
    }

    void TearDown() override
    {
        view.reset();
        PondChatFixture::TearDown();
    }

    // Cloud answers allowed, then the chat's answerer replaced by one the test feeds.
    std::shared_ptr<RecordingAnswerer> recordingWriter()
    {
        model->setCloudAnswers(true, pond);
        auto answerer = std::make_shared<RecordingAnswerer>();
        model->chat(pond)->setAnswerer(answerer);
        return answerer;
    }

    static QString text(QWidget *root, const char *name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    static bool shown(QWidget *widget) { return widget && widget->isVisibleTo(widget->window()); }
};

TEST_F(PondChatViewTest, ANewLocalChatShowsTheWelcomeAndTheConsentAndOnlySearches)
{
    addPond();
    PondChatView &chat = showView();
    ASSERT_EQ(chat.state(), PondChatView::State::open);
    EXPECT_TRUE(chat.welcome());
    EXPECT_TRUE(chat.consent());
    EXPECT_EQ(text(chat.welcome(), "welcomeTitle"), "Ask River");
    EXPECT_EQ(chat.footerLabel()->text(), "Searching only: nothing leaves this computer.");
    EXPECT_FALSE(shown(chat.stopAnsweringButton()));
    EXPECT_FALSE(shown(chat.newChatButton())) << "no New Chat without turns";
    EXPECT_EQ(chat.composer()->placeholderText(), "Ask River anything…");
    EXPECT_EQ(chat.picker()->labelText(), "File Vesk");

    // Spaces and tabs keep Ask disabled; Return empties the field and asks nothing.
    chat.setDraft(" \t  ");
    EXPECT_FALSE(chat.askButton()->isEnabled());
    QTest::keyClick(chat.composer(), Qt::Key_Return);
    EXPECT_EQ(chat.draft(), "");
    EXPECT_TRUE(chat.chat()->turns().empty());

    // Without a writer the chat searches and shows what it found, the passages open.
    chat.setDraft("What do otters do?");
    ASSERT_TRUE(chat.askButton()->isEnabled());
    chat.askButton()->click();
    EXPECT_EQ(chat.draft(), "");
    ASSERT_TRUE(waitFor([&] { return !chat.chat()->answering(); }));
    ASSERT_EQ(chat.turnViews().size(), 1u);
    PondTurnView *turn = chat.turnViews()[0];
    EXPECT_EQ(text(turn, "question"), "What do otters do?");
    ASSERT_FALSE(turn->turn().sources.empty()) << "the ingested document is found";
    EXPECT_EQ(text(turn, "answerStatus"), "Here's what the pond found:");
    EXPECT_FALSE(chat.welcome()) << "the welcome leaves with the first question";
    EXPECT_TRUE(chat.consent()) << "the consent card stays while nobody writes";
    EXPECT_FALSE(service->calls.contains("chat")) << "nothing was sent anywhere";

    auto *passage = turn->findChild<QPushButton *>("passage1");
    ASSERT_TRUE(passage && shown(passage)) << "without a writer the list is open";
    EXPECT_EQ(passage->toolTip(), "Open Otters");
    passage->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title, "Otters");
    EXPECT_TRUE(opened[0].path.endsWith("Docs/Otters.txt"));
    EXPECT_EQ(opened[0].passage, turn->turn().sources.at(1).text) << "the whole passage, not the snippet";
}

// The welcome suggests names a reader would ask about: people, organisations, places, and topics
// that more than one document speaks of; never a date, nor a word one document leans on.
TEST_F(PondChatViewTest, SuggestionsAreNamesAReaderWouldAskAbout)
{
    makeModel();
    QFile beavers(dir.filePath("Docs/Beavers.txt"));
    ASSERT_TRUE(beavers.open(QIODevice::WriteOnly));
    beavers.write("Beavers build dams across the river and keep their lodges dry.\n");
    beavers.close();
    addPond();
    std::shared_ptr<PondStore> store = model->library()->store(pond);
    const std::vector<PondDocument> documents = store->documents();
    ASSERT_EQ(documents.size(), 2u);
    const qint64 first = store->chunkTexts(*documents[0].id).front().first;
    const qint64 second = store->chunkTexts(*documents[1].id).front().first;
    store->storeFindings({{{"Ann Smith", "Person"}, {"Thames Trust", "Organization"}, {"Oxford", "Place"},
                           {"package", "Topic"}, {"4 March 2024", "Date"}, {"River Wildlife", "Topic"},
                           {"Lodge Design", "Topic"}, {"£40", "Amount"}},
                          {}},
                         first);
    store->storeFindings({{{"River Wildlife", "Topic"}, {"package", "Topic"}}, {}}, second);
    const QStringList names = ChatWelcome::suggestions(model.get(), pond);
    for (const char *asked : {"Ann Smith", "Thames Trust", "Oxford", "River Wildlife"})
        EXPECT_TRUE(names.contains(asked)) << asked << " in " << names.join(", ").toStdString();
    for (const char *left : {"package", "4 March 2024", "Lodge Design", "£40"})
        EXPECT_FALSE(names.contains(left)) << left << " in " << names.join(", ").toStdString();
}

TEST_F(PondChatViewTest, TheWelcomesSuggestionsFollowTheGraphAndKeepTheirNames)
{
    addPond();
    PondChatView &chat = showView();
    ASSERT_TRUE(chat.welcome());
    const auto questions = [&] {
        QStringList out;
        for (QPushButton *button : chat.welcome()->findChildren<QPushButton *>("suggestion"))
            out << button->property("question").toString();
        return out;
    };
    const auto faces = [&] {
        QStringList out;
        for (QPushButton *button : chat.welcome()->findChildren<QPushButton *>("suggestion"))
            out << button->text();
        return out;
    };
    const QStringList before = questions();
    ASSERT_LE(before.size(), 4) << "room for two more among the six";

    // The graph grows while the chat is open: the welcome asks about what it found.
    std::shared_ptr<PondStore> store = model->library()->store(pond);
    const qint64 passage = store->chunkTexts(*store->documents().front().id).front().first;
    const QString longName = QStringLiteral("The International Society for the Protection of River Otters and Their Habitats");
    store->storeFindings({{{"Smith & Sons", "Organization"}, {longName, "Organization"}}, {}}, passage);
    emit model->ingestor(pond)->graphProgressChanged();
    QCoreApplication::processEvents();
    const QStringList asked = questions();
    EXPECT_TRUE(asked.contains(ChatWelcome::question(longName)));
    EXPECT_TRUE(asked.contains(ChatWelcome::question("Smith & Sons")));
    for (const QString &earlier : before)
        EXPECT_TRUE(asked.contains(earlier)) << earlier.toStdString();
    EXPECT_TRUE(faces().contains("What do my documents say about Smith && Sons?")) << "the & is shown, not a shortcut";

    // Every button fits the window and keeps the start and end of its name.
    for (QPushButton *button : chat.welcome()->findChildren<QPushButton *>("suggestion")) {
        EXPECT_LE(button->width(), chat.width());
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_TRUE(button->text().startsWith("What do my documents say about ")) << button->text().toStdString();
        EXPECT_TRUE(button->text().endsWith("?"));
    }
    const QString longFace = faces().filter("Habitats").value(0);
    EXPECT_TRUE(longFace.startsWith("What do my documents say about The")) << longFace.toStdString();
    EXPECT_TRUE(longFace.endsWith("Habitats?")) << longFace.toStdString();
    EXPECT_TRUE(longFace.contains(QChar(0x2026))) << "cut in the middle";

    // Asking through a suggestion asks the whole question.
    for (QPushButton *button : chat.welcome()->findChildren<QPushButton *>("suggestion")) {
        if (button->property("question").toString().contains("Smith")) {
            button->click();
            break;
        }
    }
    ASSERT_TRUE(waitFor([&] { return !chat.chat()->turns().empty() && !chat.chat()->answering(); }));
    EXPECT_EQ(chat.chat()->turns().front().question, "What do my documents say about Smith & Sons?");
}

TEST_F(PondChatViewTest, AnAnswerStreamsIntoItsTurnAndStopKeepsWhatCame)
{
    addPond();
    auto answerer = recordingWriter();
    PondChatView &chat = showView();
    EXPECT_FALSE(chat.consent());
    EXPECT_EQ(chat.footerLabel()->text(), "Answers by File Veskaroon's own model: never stored, never used for training.");
    EXPECT_TRUE(shown(chat.stopAnsweringButton())) << "a local pond may withdraw its consent";

    chat.setDraft("What do otters do?");
    QTest::keyClick(chat.composer(), Qt::Key_Return);
    EXPECT_EQ(chat.draft(), "");
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    EXPECT_EQ(answerer->questions[0], "What do otters do?");
    ASSERT_EQ(chat.turnViews().size(), 1u);
    PondTurnView *turn = chat.turnViews()[0];
    EXPECT_EQ(text(turn, "progressLine"), "Found 1 passages. Writing…");
    EXPECT_TRUE(shown(chat.stopButton()));
    EXPECT_FALSE(shown(chat.askButton()));
    EXPECT_FALSE(shown(chat.newChatButton()));

    // Return while answering empties the field and asks nothing.
    chat.setDraft("And beavers?");
    QTest::keyClick(chat.composer(), Qt::Key_Return);
    EXPECT_EQ(chat.draft(), "");
    EXPECT_EQ(chat.chat()->turns().size(), 1u);

    answerer->streams[0].send("Otters **hold** hands ");
    ASSERT_TRUE(waitFor([&] { return text(turn, "answer").contains("<b>hold</b>"); }));
    answerer->streams[0].send("while they sleep [1]. <img src=x>");
    ASSERT_TRUE(waitFor([&] { return text(turn, "answer").contains("sleep [1]"); }));
    ASSERT_EQ(chat.turnViews().size(), 1u);
    EXPECT_EQ(chat.turnViews()[0], turn) << "streamed pieces update the turn in place";
    EXPECT_TRUE(text(turn, "answer").contains("&lt;img src=x&gt;")) << "answer markup is shown as text";

    chat.stopButton()->click();
    ASSERT_TRUE(waitFor([&] { return !chat.chat()->answering(); }));
    EXPECT_EQ(chat.chat()->turns()[0].answer, "Otters **hold** hands while they sleep [1]. <img src=x>");
    EXPECT_FALSE(chat.chat()->turns()[0].error) << "a stop is no failure";
    EXPECT_TRUE(shown(chat.askButton()));
    EXPECT_TRUE(shown(chat.newChatButton()));
    EXPECT_EQ(chat.newChatButton()->toolTip(), "Start a new chat with River (this one is forgotten)");

    // With a writer the passages stay closed until the toggle opens them; the cited one is marked.
    auto *toggle = turn->findChild<QPushButton *>("sourcesToggle");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->text().endsWith("Used 1 of 1 passages"));
    auto *passage = turn->findChild<QPushButton *>("passage1");
    ASSERT_TRUE(passage);
    EXPECT_FALSE(shown(passage));
    toggle->click();
    EXPECT_TRUE(shown(passage));
    EXPECT_TRUE(passage->findChild<QLabel *>("badge")->property("cited").toBool());

    // New Chat forgets the turns; the welcome returns.
    chat.newChatButton()->click();
    EXPECT_TRUE(chat.chat()->turns().empty());
    EXPECT_TRUE(chat.turnViews().empty());
    EXPECT_TRUE(chat.welcome());
    EXPECT_FALSE(shown(chat.newChatButton()));
}

// Every control shows one symbol: the drawn one, or the one in its text, never both.
TEST_F(PondChatViewTest, EachControlDrawsOneSymbol)
{
    addPond();
    auto answerer = recordingWriter();
    PondChatView &chat = showView();
    chat.setDraft("What do otters do?");
    QTest::keyClick(chat.composer(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    answerer->streams[0].send("Otters sleep [1].");
    chat.stopButton()->click();
    ASSERT_TRUE(waitFor([&] { return !chat.chat()->answering(); }));
    auto *toggle = chat.turnViews()[0]->findChild<QPushButton *>("sourcesToggle");
    ASSERT_TRUE(toggle);

    // Glyphs that would draw a second arrow, chevron or pencil beside the drawn symbol.
    const QString glyphs = QStringLiteral("▾▸▼►⌄›‹»✎✏🖉");
    const auto glyphsIn = [&](const QString &text) {
        return int(std::count_if(text.begin(), text.end(), [&](QChar c) { return glyphs.contains(c); }));
    };
    struct Case {
        const char *control;
        QAbstractButton *button;
        bool iconShown;
    };
    const std::vector<Case> cases{
        {"New Chat", chat.newChatButton(), true},
        {"passage toggle", toggle, true},
    };
    for (const Case &c : cases) {
        const int shownSymbols = (c.iconShown && !c.button->icon().isNull() ? 1 : 0) + glyphsIn(c.button->text());
        EXPECT_EQ(shownSymbols, 1) << c.control << ": " << c.button->text().toStdString();
    }
    toggle->click();
    EXPECT_EQ(glyphsIn(toggle->text()), 0) << "open, the drawn chevron turns; the text keeps none";

    // The model picker's label ends in its arrow, and the style draws no second one: the picker
    // looks exactly like the same button without a menu.
    ASSERT_TRUE(chat.picker());
    EXPECT_EQ(glyphsIn(chat.picker()->text()), 1);
    ModelPicker picker(model.get(), models.get(), pond);
    QToolButton twin;
    twin.setToolButtonStyle(picker.toolButtonStyle());
    twin.setAutoRaise(picker.autoRaise());
    twin.setFont(picker.font());
    twin.setText(picker.text());
    twin.resize(picker.size());
    EXPECT_TRUE(picker.grab().toImage() == twin.grab().toImage()) << "the picker draws a second arrow";
}

TEST_F(PondChatViewTest, NoCloudAnswerBeforeConsentAndStopAnsweringBringsTheCardBack)
{
    addPond();
    std::vector<Async::Sender<ChatEvent>> replies;
    service->on_chat = [&](std::vector<ChatDocument>, std::vector<ChatMessage>, std::optional<QString>, std::optional<QString>,
                           std::optional<QString>) {
        auto [sender, receiver] = Async::makeChannel<ChatEvent>();
        replies.push_back(sender);
        return std::move(receiver);
    };
    PondChatView &chat = showView();
    ASSERT_TRUE(chat.consent());
    auto *agree = chat.consent()->findChild<QPushButton *>("consentCloud");
    ASSERT_TRUE(agree);
    EXPECT_EQ(agree->text(), "Answer with File Veskaroon");
    EXPECT_FALSE(chat.consent()->findChild<QPushButton *>("consentHosted"));
    EXPECT_FALSE(chat.consent()->findChild<QPushButton *>("consentLocal"));

    agree->click();
    EXPECT_TRUE(settings->boolean("answers." + pondIdText(pond.id)));
    ASSERT_TRUE(waitFor([&] { return !chat.consent(); }));
    EXPECT_EQ(chat.footerLabel()->text(), "Answers by File Veskaroon's own model: never stored, never used for training.");
    EXPECT_EQ(chat.picker()->choice(), A::vesk);

    chat.setDraft("What do otters do?");
    chat.askButton()->click();
    ASSERT_TRUE(waitFor([&] { return replies.size() == 1; })) << "the cloud writes once the user agreed";
    replies[0].send(ChatEvent::delta("They hold hands [1]."));
    replies[0].finish();
    ASSERT_TRUE(waitFor([&] { return !chat.chat()->answering(); }));
    EXPECT_EQ(chat.chat()->turns()[0].answer, "They hold hands [1].");

    chat.stopAnsweringButton()->click();
    EXPECT_FALSE(settings->boolean("answers." + pondIdText(pond.id)));
    EXPECT_FALSE(chat.chat()->answerer());
    EXPECT_TRUE(chat.consent());
    EXPECT_EQ(chat.footerLabel()->text(), "Searching only: nothing leaves this computer.");
    EXPECT_FALSE(shown(chat.stopAnsweringButton()));
}

TEST_F(PondChatViewTest, AFailedModelAnswerOffersTheCloudOnItsLastTurnOnly)
{
    addPond();
    model->setHostedModel(PondsModel::HostedModel{"m-1", "My otter"}, pond);
    // The hosted model's request fails: the fake service has no chat scripted yet.
    PondChatView &chat = showView();
    EXPECT_EQ(chat.footerLabel()->text(),
              "Answers by My otter, hosted by File Veskaroon: never stored, never used for training.");
    EXPECT_EQ(chat.picker()->labelText(), "My otter");

    for (const char *question : {"What do otters do?", "Where do otters sleep?"}) {
        chat.setDraft(question);
        chat.askButton()->click();
        ASSERT_TRUE(waitFor([&] { return !chat.chat()->answering(); }));
    }
    ASSERT_EQ(chat.turnViews().size(), 2u);
    for (PondTurnView *turn : chat.turnViews()) {
        ASSERT_TRUE(turn->turn().error);
        EXPECT_FALSE(text(turn, "error").isEmpty());
        EXPECT_EQ(turn->inputs().wakingNote, HostedAnswerer(service, "m-1", "My otter").status())
            << "every turn gets the hosted model's waking note";
    }
    EXPECT_FALSE(chat.turnViews()[0]->findChild<QPushButton *>("fallbackButton"));
    auto *fallback = chat.turnViews()[1]->findChild<QPushButton *>("fallbackButton");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->text(), "Answer with File Vesk Instead");
    EXPECT_EQ(text(chat.turnViews()[1], "fallbackNote"), "Sends the passages it finds to File Veskaroon.");
    EXPECT_FALSE(chat.turnViews()[1]->findChild<QPushButton *>("ollamaHelp")) << "no Ollama help for a hosted model";

    std::vector<Async::Sender<ChatEvent>> replies;
    service->on_chat = [&](std::vector<ChatDocument>, std::vector<ChatMessage>, std::optional<QString>, std::optional<QString>,
                           std::optional<QString> named) {
        EXPECT_EQ(named, std::nullopt) << "the cloud answers without naming a model";
        auto [sender, receiver] = Async::makeChannel<ChatEvent>();
        replies.push_back(sender);
        return std::move(receiver);
    };
    fallback->click();
    EXPECT_FALSE(settings->contains("chat.hosted." + pondIdText(pond.id)));
    EXPECT_EQ(model->answerer(pond), A::vesk);
    ASSERT_EQ(chat.chat()->turns().size(), 3u) << "the failed turn stays; the question is asked again";
    EXPECT_EQ(chat.chat()->turns()[2].question, "Where do otters sleep?");
    ASSERT_TRUE(waitFor([&] { return replies.size() == 1; }));
    replies[0].finish();
    ASSERT_TRUE(waitFor([&] { return !chat.chat()->answering(); }));
    for (PondTurnView *turn : chat.turnViews())
        EXPECT_FALSE(turn->findChild<QPushButton *>("fallbackButton")) << "the cloud writer offers no fallback";
}

TEST_F(PondChatViewTest, AStoreThatCannotBeOpenedShowsTheFailedState)
{
    // The Ponds folder is a file: no database can be made in it.
    QFile blocker(dir.filePath("support/Ponds"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeModel();
    pond = PondInfo::make("Broken", {FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("Docs")))},
                          PondInfo::Mode::local, "general");
    EXPECT_ANY_THROW(model->library()->add(pond)); // listed, but its database could not be made
    PondChatView &chat = showView();
    // The database is opened in the background: the chat says so, then why it failed.
    ASSERT_TRUE(waitFor([&] { return chat.state() == PondChatView::State::failed; }));
    EXPECT_EQ(text(&chat, "failedTitle"), "The vesk couldn't open this pond's chat");

    // Shown again once the folder can hold databases: the chat opens.
    ASSERT_TRUE(QFile::remove(dir.filePath("support/Ponds")));
    chat.hide();
    chat.show();
    ASSERT_TRUE(waitFor([&] { return chat.state() == PondChatView::State::open; }));
}

TEST(InlineMarkdownTest, StylesInlineMarkupOnlyAndEscapesEverythingElse)
{
    const struct {
        const char *markdown;
        const char *html;
    } cases[] = {
        {"**bold** and *it* and `a<b>` and ~~gone~~", "<b>bold</b> and <i>it</i> and <code>a&lt;b&gt;</code> and <s>gone</s>"},
        {"# Heading\n- item [2]", "# Heading<br>- item [2]"},
        {"[site](https://example.com/a_b_c) [bad](javascript:alert(1))",
         "<a href=\"https://example.com/a_b_c\">site</a> [bad](javascript:alert(1))"},
        {"![pic](http://example.com/x.png)", "!<a href=\"http://example.com/x.png\">pic</a>"},
        {"<script>x</script> & \"q\"", "&lt;script&gt;x&lt;/script&gt; &amp; &quot;q&quot;"},
        {"snake_case_name stays", "snake_case_name stays"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InlineMarkdown::toHtml(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.html)) << c.markdown;
}

TEST(PondTurnViewTest, TheProgressLineAndTheToggleCountAsTheyShould)
{
    PondChat::Turn turn = PondChat::Turn::asked("Q");
    const QString note = QStringLiteral("Waking My otter…");
    EXPECT_EQ(PondTurnView::progressLine(turn, note, 30), "Searching the pond…");
    SearchHit hit;
    hit.title = "Notes";
    hit.text = QString(300, QLatin1Char('x'));
    turn.sources = {{1, hit}, {2, hit}, {3, hit}};
    EXPECT_EQ(PondTurnView::progressLine(turn, note, 8), "Found 3 passages. Writing…");
    EXPECT_EQ(PondTurnView::progressLine(turn, note, 9), note);
    EXPECT_EQ(PondTurnView::progressLine(turn, std::nullopt, 60), "Found 3 passages. Writing…");

    EXPECT_EQ(PondTurnView::toggleText(turn), "Read 3 passages");
    turn.answer = "See [3] and [3] and [9].";
    EXPECT_EQ(PondTurnView::toggleText(turn), "Used 1 of 3 passages");
    turn.sources = {{1, hit}};
    turn.answer.clear();
    EXPECT_EQ(PondTurnView::toggleText(turn), "Read 1 passage");

    EXPECT_EQ(PondTurnView::excerpt(hit).size(), 220);
    {
        // Cut after 220 characters as read: a flag (two surrogate pairs) or an accent stays whole.
        SearchHit wide = hit;
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"); // one character, four units
        const QString accented = QStringLiteral("e\u0301");                            // one character, two units
        wide.text = QString(219, 'a') + flag + QString(10, 'b');
        EXPECT_EQ(PondTurnView::excerpt(wide), QString(219, 'a') + flag);
        wide.text = QString(219, 'a') + accented + QString(10, 'b');
        EXPECT_EQ(PondTurnView::excerpt(wide), QString(219, 'a') + accented);
        wide.text = QString(220, 'a');
        EXPECT_EQ(PondTurnView::excerpt(wide), wide.text);
    }
    hit.snippet = QStringLiteral("…the «otter» sleeps…");
    EXPECT_EQ(PondTurnView::excerpt(hit), "…the otter sleeps…");
    EXPECT_EQ(PondTurnView::titleLine(hit), "Notes");
    hit.page = 4;
    EXPECT_EQ(PondTurnView::titleLine(hit), "Notes, page 4");
}

} // namespace
