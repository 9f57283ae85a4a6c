#include "VeskGraph/PondChat.h"

#include "Base/Files.h"
#include "FakeVeskService.h"
#include "FullDisk.h"
#include "GraphFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

using Role = ChatMessage::Role;

// What one answer was asked with; the test feeds its stream by hand.
struct AnswerCall {
    QString question;
    std::vector<PondPassage> passages;
    std::vector<QString> facts;
    QString context;
    std::vector<ChatMessage> history;
};

// Records calls instead of answering them. The lists are mutable because answer() is const in the
// interface.
class RecordingAnswerer : public PondAnswerer {
public:
    explicit RecordingAnswerer(int budget = 16000) : m_budget(budget) {}

    mutable std::vector<AnswerCall> calls;
    mutable std::vector<Async::Sender<QString>> streams;

    int contextBudget() const override { return m_budget; }
    std::optional<QString> status() const override { return std::nullopt; }
    Async::Receiver<QString> answer(QString question, QString context, std::vector<ChatMessage> history) const override
    {
        // The short form goes through the long one with empty lists, so both are recorded in the
        // same place.
        return answer(std::move(question), {}, {}, std::move(context), std::move(history));
    }
    Async::Receiver<QString> answer(QString question, std::vector<PondPassage> passages, std::vector<QString> facts,
                                    QString context, std::vector<ChatMessage> history) const override
    {
        // The call is recorded before its stream, so a test that has seen the stream appear can
        // read the call at the same index.
        calls.push_back({std::move(question), std::move(passages), std::move(facts), std::move(context), std::move(history)});
        auto [sender, receiver] = Async::makeChannel<QString>();
        streams.push_back(sender);
        return std::move(receiver);
    }

private:
    int m_budget;
};

// The other fields follow from the chunk id: id 5 gives document 50 and score 0.1, so a lower id
// ranks higher. Hits with different ids differ in more than their text when compared.
SearchHit hit(qint64 chunkId, QString title, QString text, std::optional<int> page = std::nullopt)
{
    SearchHit h;
    h.chunkId = chunkId;
    h.documentId = chunkId * 10;
    h.title = std::move(title);
    // Reads the member, as the parameter has been moved from by now.
    h.path = QStringLiteral("/pond/") + h.title;
    h.page = page;
    h.text = std::move(text);
    h.score = 0.5 / double(chunkId);
    return h;
}

// Holds a search back until the test sends its hits. The shared pointer lives in the coroutine
// frame and keeps the receiver alive while the search is suspended. A gate closed without hits
// gives an empty result, which is how TearDown ends searches still waiting.
QCoro::Task<std::vector<SearchHit>> gatedSearch(std::shared_ptr<Async::Receiver<std::vector<SearchHit>>> gate)
{
    std::optional<std::vector<SearchHit>> hits = co_await gate->next();
    co_return hits.value_or(std::vector<SearchHit>{});
}

// Wraps hits that are already known in the same task type as gatedSearch(), so that the search
// function can return either.
QCoro::Task<std::vector<SearchHit>> readySearch(std::vector<SearchHit> hits)
{
    co_return hits;
}

// A chat over a real pond database; the search answers with `hits`, or waits for the test when
// `gated` is set.
class PondChatTest : public GraphFixture {
protected:
    std::vector<SearchHit> hits;
    // Looked at when a search runs, not when the chat is made.
    bool gated = false;
    std::vector<std::pair<QString, int>> searches;
    std::vector<Async::Sender<std::vector<SearchHit>>> gates;
    // Handed to the chat by makeChat(), so a test that wants another place changes it before that
    // call.
    QString archivePath = dir.filePath(QStringLiteral("Chats/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json"));

    PondChat::Search search()
    {
        // Captures the fixture, so a chat must not search after the fixture is gone; the tests
        // keep their chats as locals. The query and limit are noted in both modes, before the
        // search waits or returns.
        return [this](QString query, int limit) {
            searches.emplace_back(query, limit);
            if (!gated)
                return readySearch(hits);
            auto [sender, receiver] = Async::makeChannel<std::vector<SearchHit>>();
            gates.push_back(sender);
            return gatedSearch(std::make_shared<Async::Receiver<std::vector<SearchHit>>>(std::move(receiver)));
        };
    }

    // Without an answerer the chat only retrieves. The tests also use that form to load the
    // archive a second time and compare.
    std::unique_ptr<PondChat> makeChat(std::shared_ptr<PondAnswerer> answerer, bool withArchive = true)
    {
        return std::make_unique<PondChat>(search(), store, std::move(answerer),
                                          withArchive ? std::optional<QString>(archivePath) : std::nullopt);
    }

    // Runs the event loop while it waits, which the chat's coroutines need to go on. Gives false
    // after ten seconds, so a chat that hangs fails the test instead of blocking it.
    static bool waitIdle(PondChat &chat)
    {
        return QTest::qWaitFor([&] { return !chat.answering(); }, 10000);
    }
    static bool waitFor(std::function<bool()> condition) { return QTest::qWaitFor(condition, 10000); }

    // Streams the test kept open end with the test; their waiters resume through the event loop,
    // so let them finish before the next test (or the leak check at exit) looks.
    void TearDown() override
    {
        // Destroying the senders closes the gates, and searches still waiting resume with no hits.
        gates.clear();
        // A waiter that resumes may post further events, so one round might not be enough.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        GraphFixture::TearDown();
    }
};

TEST_F(PondChatTest, BlankAndSecondQuestionsAreIgnored)
{
    auto answerer = std::make_shared<RecordingAnswerer>();
    hits = {hit(1, "Notes", "Some text")};
    auto chat = makeChat(answerer);
    // Counts the changes of the answering state; the questions that are ignored must not add to
    // it.
    QSignalSpy answeringSpy(chat.get(), &PondChat::answeringChanged);

    // Nothing but white space: no turn is made and no task started.
    chat->ask(QStringLiteral(" \n\t \r\n"));
    EXPECT_TRUE(chat->turns().empty());
    EXPECT_FALSE(chat->answering());
    EXPECT_EQ(chat->task(), nullptr);

    // White space is trimmed at both ends while the line break inside the question stays.
    chat->ask(QStringLiteral("  \nWhat is\nthis? \n"));
    ASSERT_EQ(chat->turns().size(), 1u);
    EXPECT_EQ(chat->turns()[0].question, "What is\nthis?");
    EXPECT_TRUE(chat->answering());
    EXPECT_FALSE(QFile::exists(archivePath)) << "asking writes nothing";
    // A question asked during an answer is dropped, not queued. The same text is asked again below
    // once the chat is idle, and then makes the second turn.
    chat->ask(QStringLiteral("And another?"));
    EXPECT_EQ(chat->turns().size(), 1u);

    // The stream appears once the search is done and the answerer has been called, so it cannot be
    // fed straight after ask().
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    answerer->streams[0].send(QStringLiteral("It is [1]."));
    answerer->streams[0].finish();
    ASSERT_TRUE(waitIdle(*chat));
    EXPECT_EQ(chat->turns()[0].answer, "It is [1].");
    // One change when the first question started and one when its answer ended.
    EXPECT_EQ(answeringSpy.count(), 2);

    chat->ask(QStringLiteral("And another?"));
    EXPECT_EQ(chat->turns().size(), 2u);
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 2; }));
    answerer->streams[1].finish();
    ASSERT_TRUE(waitIdle(*chat));
}

TEST_F(PondChatTest, WithoutAnAnswererTheChatOnlyRetrieves)
{
    const auto p = addDocument("Doc", 1);
    insertEntity("Person", "Ann Lee", "ann lee", {}, p);
    hits = {hit(4, "Doc", "Ann Lee wrote this.", 2)};
    auto chat = makeChat(nullptr);
    chat->ask(QStringLiteral("Who is Ann Lee?"));
    ASSERT_TRUE(waitIdle(*chat));

    ASSERT_EQ(searches.size(), 1u);
    // Six passages are asked for when there is no answerer; with a budget of 36000 it is fourteen,
    // as the next test shows.
    EXPECT_EQ(searches[0], (std::pair<QString, int>("Who is Ann Lee?", 6)));
    const PondChat::Turn &turn = chat->turns()[0];
    EXPECT_EQ(turn.sources, (std::map<int, SearchHit>{{1, hits[0]}}));
    // The fact comes from the graph: the entity's name occurs in the question, and it is tied to
    // the one passage of the document added above.
    EXPECT_EQ(turn.facts, std::vector<QString>{"Ann Lee, a person in 1 passage: no known links"});
    EXPECT_TRUE(turn.answer.isEmpty());
    EXPECT_FALSE(turn.error);
    auto reloaded = makeChat(nullptr);
    EXPECT_EQ(reloaded->turns().size(), 1u) << "the retrieving turn is archived";
}

TEST_F(PondChatTest, NothingFoundSkipsTheAnswerer)
{
    auto answerer = std::make_shared<RecordingAnswerer>(36000);
    auto chat = makeChat(answerer);
    chat->ask(QStringLiteral("Anything about zebras?"));
    ASSERT_TRUE(waitIdle(*chat));
    // The chat writes this sentence as the answer itself. It is a normal end, so no error is set
    // and the answerer is never called.
    EXPECT_EQ(chat->turns()[0].answer, "The vesk couldn't find anything about that in this pond.");
    EXPECT_FALSE(chat->turns()[0].error);
    EXPECT_TRUE(answerer->calls.empty());
    EXPECT_EQ(searches[0].second, 14);

    // Facts alone are enough to ask.
    const auto p = addDocument("Doc", 1);
    // The hits are still empty, but the new question names this entity, which gives one fact and
    // so something to answer from.
    insertEntity("Place", "Zebra Crossing", "zebra crossing", {}, p);
    chat->ask(QStringLiteral("And the Zebra Crossing?"));
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    EXPECT_TRUE(answerer->calls[0].passages.empty());
    EXPECT_EQ(answerer->calls[0].facts.size(), 1u);
    EXPECT_EQ(answerer->calls[0].context,
              "What the pond's graph knows:\n- Zebra Crossing, a place in 1 passage: no known links\n\n");
    answerer->streams[0].finish();
    ASSERT_TRUE(waitIdle(*chat));
}

TEST_F(PondChatTest, PassagesAreNumberedOnceUntilTheBudgetIsFull)
{
    // "e" with a combining accent is one character: the budget counts what the user sees.
    const QString accented = QStringLiteral("caf\u0065\u0301");
    // The accented word is five UTF-16 units but four visible characters, which makes the two ways
    // of counting differ by one.
    const SearchHit a = hit(7, "A", accented, 3);
    const SearchHit b = hit(8, "B", "bb");
    const QString blockA = QStringLiteral("[1] A, page 3\n") + accented + QStringLiteral("\n\n");
    // 14 for the heading "[1] A, page 3" with its line break, 4 for the word and 2 for the closing
    // line breaks. Together with the 10 of block B the exact fit is 30; counted in UTF-16 units it
    // would be 31 and B would be left out.
    const int lengthA = 14 + 4 + 2;
    const QString blockB = QStringLiteral("[2] B\nbb\n\n");
    const int lengthB = 10;

    struct Case {
        const char *name;
        QString graph;
        std::vector<SearchHit> hits;
        int budget;
        std::map<int, SearchHit> sources;
        QString text;
    };
    // A passage goes in whole or not at all. At a budget of 29 B is left out, one character short.
    // The long block of 211 characters stops the list even though B, with 10, would fit after it.
    // Graph text takes its share first: 5 and 20 make 25, over the budget of 24. The graph text
    // itself is never cut, even at 50 characters against a budget of 10.
    const std::vector<Case> cases = {
        {"exact fit", {}, {a, b}, lengthA + lengthB, {{1, a}, {2, b}}, blockA + blockB},
        {"one over", {}, {a, b}, lengthA + lengthB - 1, {{1, a}}, blockA},
        {"duplicates numbered once", {}, {a, a, b, a}, 1000, {{1, a}, {2, b}}, blockA + blockB},
        {"an oversize block ends the list", {}, {hit(9, "Long", QString(200, 'x')), b}, 100, {}, {}},
        {"graph text counts", QStringLiteral("12345"), {a}, lengthA + 4, {}, QStringLiteral("12345")},
        {"graph text over budget", QString(50, 'g'), {b}, 10, {}, QString(50, 'g')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PondChat::Context context = PondChat::numberPassages(c.graph, c.hits, c.budget);
        EXPECT_EQ(context.sources, c.sources);
        EXPECT_EQ(context.text, c.text);
    }
}

TEST_F(PondChatTest, FactLineGrammar)
{
    // In order: id, type, name, other spellings and the number of passages. The ids are what the
    // links below refer to.
    const GraphEntity eve{1, "Person", "Eve", {}, 2};
    const GraphEntity acme{2, "Organization", "Acme", {}, 5};
    const GraphEntity bob{3, "Person", "Bob", {}, 1};
    const GraphEntity york{4, "Place", "York", {}, 1};
    struct Case {
        GraphEntity entity;
        std::vector<Neighbour> links;
        QString line;
    };
    // A link runs from its first id to its second. From Eve (1) to Acme (2) it reads "works for
    // Acme"; from Bob (3) to Eve it is told from Bob's side, with "it" for Eve. A link without a
    // type becomes "mentioned with". Of four other spellings the first three are shown, and one
    // passage alone takes the singular.
    const std::vector<Case> cases = {
        {{1, "Person", "Eve", {}, 1}, {}, "Eve, a person in 1 passage: no known links"},
        {{1, "Person", "Eve", {}, 0}, {}, "Eve, a person in 0 passages: no known links"},
        {{1, "Person", "Eve", {"E.", "Evie", "Eva", "Evelyn"}, 2}, {}, "Eve (also written E., Evie, Eva), a person in 2 passages: no known links"},
        {{1, "Person", "Eve", {"Evie"}, 2}, {}, "Eve (also written Evie), a person in 2 passages: no known links"},
        {eve,
         {{acme, {1, 2, QString("works_for"), 3}}, {bob, {3, 1, QString("is_married_to"), 1}}, {york, {1, 4, std::nullopt, 2}}},
         "Eve, a person in 2 passages: works for Acme; Bob is married to it; mentioned with York (place)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(PondChat::factLine(c.entity, c.links), c.line);
    }

    // The same lines from the pond's graph, most mentioned entity first.
    const auto p = addDocument("Doc", 3);
    // Eve is in two passages and Xco in three, so Xco's line must come first although the question
    // names Eve first.
    const qint64 e = insertEntity("Person", "Eve Adams", "eve adams", {"E. Adams"}, {p[0], p[1]});
    const qint64 x = insertEntity("Organization", "Xco", "xco", {}, {p[0], p[1], p[2]});
    // One stored relation gives both lines, told from either end: "works for Xco" for Eve and "Eve
    // Adams works for it" for Xco.
    relate(e, x, "works_for", p[0]);
    hits = {};
    auto chat = makeChat(nullptr, false);
    chat->ask(QStringLiteral("Does Eve Adams still work at Xco?"));
    ASSERT_TRUE(waitIdle(*chat));
    EXPECT_EQ(chat->turns()[0].facts, (std::vector<QString>{"Xco, a organization in 3 passages: Eve Adams works for it",
                                                            "Eve Adams (also written E. Adams), a person in 2 passages: works for Xco"}));
}

TEST_F(PondChatTest, HistoryHoldsTheLastTenAnsweredTurns)
{
    // An archive of 12 answered turns and a blank one, then a new question.
    std::vector<PondChat::Turn> earlier;
    for (int i = 1; i <= 13; ++i) {
        PondChat::Turn turn = PondChat::Turn::asked(QStringLiteral("q%1").arg(i));
        // Turn 12 holds white space alone and must count as unanswered. The trailing space of the
        // others shows whether answers are trimmed on their way into the history.
        turn.answer = i == 12 ? QStringLiteral(" \n") : QStringLiteral("a%1 ").arg(i);
        earlier.push_back(turn);
    }
    // Written before the chat is made, because the chat reads its archive when it is constructed.
    Files::writeAtomically(archivePath, Json::encode(earlier, Json::KeyStyle::asIs));

    auto answerer = std::make_shared<RecordingAnswerer>();
    hits = {hit(1, "Doc", "text")};
    auto chat = makeChat(answerer);
    ASSERT_EQ(chat->turns().size(), 13u);
    chat->ask(QStringLiteral("now"));
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    const auto &history = answerer->calls[0].history;
    // Ten turns, each a question and its answer. The question being asked is passed separately and
    // is not among them.
    ASSERT_EQ(history.size(), 20u);
    // Turn 12 is blank, so the ten are turns 3 to 11 and 13.
    EXPECT_EQ(history.front(), (ChatMessage{Role::user, "q3"}));
    EXPECT_EQ(history[1], (ChatMessage{Role::assistant, "a3 "})) << "answers go as stored";
    // Turns 3 to 11 fill the indices 0 to 17, so turn 13 follows directly at 18 with the blank
    // turn left out.
    EXPECT_EQ(history[17], (ChatMessage{Role::assistant, "a11 "}));
    EXPECT_EQ(history[18], (ChatMessage{Role::user, "q13"}));
    EXPECT_EQ(history.back(), (ChatMessage{Role::assistant, "a13 "}));
    answerer->streams[0].finish();
    ASSERT_TRUE(waitIdle(*chat));
}

TEST_F(PondChatTest, CitedSources)
{
    PondChat::Turn turn = PondChat::Turn::asked("q");
    // The numbers have gaps so that the cases can cite a source that does not exist, such as [2]
    // or [5].
    for (int n : {1, 3, 7, 10})
        turn.sources[n] = hit(n, QStringLiteral("D%1").arg(n), "t");
    struct Case {
        QString answer;
        std::vector<int> cited;
    };
    // Sources come in the order they are first cited, each once. A number without a source is
    // dropped, and [100] must not be taken for 10 or 1. A leading zero is accepted, so [07] is
    // source 7, while a space, letter or sign inside the brackets makes it no citation.
    const std::vector<Case> cases = {
        {"See [3], then [1] and [3] again.", {3, 1}},
        {"Only [2] and [5].", {}},
        {"A [100] or [1000].", {}},
        {"Padded [07].", {7}},
        {"Joined [10][1]", {10, 1}},
        {"Not [ 1] nor [1a] nor [-1].", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        turn.answer = c.answer;
        std::vector<int> numbers;
        for (const auto &[n, source] : turn.citedSources()) {
            numbers.push_back(n);
            EXPECT_EQ(source, turn.sources.at(n));
        }
        EXPECT_EQ(numbers, c.cited);
    }
}

TEST_F(PondChatTest, ArchiveRoundTripDropsFractionsOfSeconds)
{
    auto answerer = std::make_shared<RecordingAnswerer>();
    const auto p = addDocument("Doc", 1);
    insertEntity("Person", "Ann Lee", "ann lee", {}, p);
    hits = {hit(1, "Doc", "One", 2), hit(2, "Other", "Two")};
    // One hit has a snippet and the other has none, so that both forms can be checked in the file
    // below.
    hits[1].snippet = QStringLiteral("«Two»");
    auto chat = makeChat(answerer);
    chat->ask(QStringLiteral("Ann Lee?"));
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    answerer->streams[0].send(QStringLiteral("Partly [2]"));
    // Fails after some text has arrived: the turn must keep both the partial answer and the
    // message, and both must survive the archive.
    answerer->streams[0].fail(std::make_exception_ptr(MessageError("The line went dead.")));
    ASSERT_TRUE(waitIdle(*chat));

    PondChat::Turn expected = chat->turns()[0];
    EXPECT_EQ(expected.answer, "Partly [2]");
    EXPECT_EQ(expected.error, QString("The line went dead."));
    // The turn in memory still has its milliseconds, while the archive keeps whole seconds. The
    // expected time is cut the same way, or the comparison with the reloaded turn would fail
    // nearly every time.
    const QTime t = expected.askedAt.toUTC().time();
    expected.askedAt = QDateTime(expected.askedAt.toUTC().date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);

    auto reloaded = makeChat(nullptr);
    ASSERT_EQ(reloaded->turns().size(), 1u);
    EXPECT_EQ(reloaded->turns()[0], expected);
    EXPECT_EQ(reloaded->turns()[0].askedAt.time().msec(), 0);

    const Json::Value file = *Json::parse(Files::readAll(archivePath));
    ASSERT_TRUE(file.is_array());
    const Json::Value &turn = file[0];
    // The file holds the id in upper case without braces.
    EXPECT_EQ(QString::fromStdString(turn["id"].get<std::string>()), expected.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(QString::fromStdString(turn["askedAt"].get<std::string>()), expected.askedAt.toString(Qt::ISODate));
    EXPECT_TRUE(turn["askedAt"].get<std::string>().ends_with("Z"));
    // JSON keys are strings, so source number 2 is found under "2". A missing snippet is left out
    // rather than written as null.
    EXPECT_EQ(turn["sources"]["2"]["snippet"], "«Two»");
    EXPECT_FALSE(turn["sources"]["1"].contains("snippet"));
    EXPECT_FALSE(Files::readAll(archivePath).contains('\n')) << "compact";

    // Clearing removes the file itself, not just the turns in it.
    reloaded->clear();
    EXPECT_FALSE(QFile::exists(archivePath));
}

TEST_F(PondChatTest, AnUnreadableArchiveIsSetAsideBeforeTheNextSave)
{
    PondChat::Turn good = PondChat::Turn::asked("fine");
    Json::Value turns = Json::Value::array();
    turns.push_back(Json::encodeValue(good, Json::KeyStyle::asIs));
    Json::Value bad = Json::encodeValue(good, Json::KeyStyle::asIs);
    // A turn without its facts cannot be decoded. The turn before it is intact, which shows that
    // the archive is taken as a whole or not at all.
    bad.erase("facts");
    turns.push_back(bad);
    const QByteArray original = Json::serialize(turns);
    Files::writeAtomically(archivePath, original);

    auto chat = makeChat(nullptr);
    EXPECT_TRUE(chat->turns().empty()) << "one bad turn empties the chat";
    EXPECT_EQ(Files::readAll(archivePath), original) << "loading changes nothing";

    hits = {hit(1, "Doc", "text")};
    chat->ask(QStringLiteral("Again?"));
    ASSERT_TRUE(waitIdle(*chat));
    // Saving the new turn first moved the old file to a name of its own beside the archive, so its
    // contents are not overwritten.
    const QStringList kept = QDir(QFileInfo(archivePath).path()).entryList({"*.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Files::readAll(QFileInfo(archivePath).dir().filePath(kept[0])), original);
    // The new archive starts afresh with the one turn asked since.
    EXPECT_EQ(makeChat(nullptr)->turns().size(), 1u);
}

TEST_F(PondChatTest, StopDuringRetrievalKeepsSourcesAndEndsQuietly)
{
    gated = true;
    auto answerer = std::make_shared<RecordingAnswerer>();
    auto chat = makeChat(answerer);
    chat->ask(QStringLiteral("Slow?"));
    ASSERT_TRUE(waitFor([&] { return gates.size() == 1; }));
    // Stopped while the search is pending. Its hits arrive afterwards and still become the turn's
    // sources, but the answerer must not be asked any more.
    chat->stop();
    gates[0].send({hit(5, "Doc", "found")});
    ASSERT_TRUE(waitIdle(*chat));
    const PondChat::Turn &turn = chat->turns()[0];
    EXPECT_EQ(turn.sources.size(), 1u);
    EXPECT_TRUE(turn.answer.isEmpty());
    EXPECT_FALSE(turn.error);
    EXPECT_TRUE(answerer->calls.empty());
    EXPECT_EQ(makeChat(nullptr)->turns().size(), 1u) << "saved at the end";
}

TEST_F(PondChatTest, ClearDuringAnAnswerTouchesNoTurn)
{
    gated = true;
    auto answerer = std::make_shared<RecordingAnswerer>();
    auto chat = makeChat(answerer);

    // Cleared while the search runs: the hits arrive for a turn that is gone.
    chat->ask(QStringLiteral("First?"));
    ASSERT_TRUE(waitFor([&] { return gates.size() == 1; }));
    chat->clear();
    EXPECT_TRUE(chat->turns().empty());
    EXPECT_TRUE(chat->answering()) << "the task ends the answering";
    // The late hits must neither bring the cleared turn back nor lead to a call of the answerer or
    // a new archive.
    gates[0].send({hit(5, "Doc", "found")});
    ASSERT_TRUE(waitIdle(*chat));
    EXPECT_TRUE(chat->turns().empty());
    EXPECT_TRUE(answerer->calls.empty());
    EXPECT_FALSE(QFile::exists(archivePath));

    // Cleared while the answer streams: the request is dropped and nothing is written back.
    chat->ask(QStringLiteral("Second?"));
    // The gate of the first question stays in the list, so the second search is at index 1.
    ASSERT_TRUE(waitFor([&] { return gates.size() == 2; }));
    gates[1].send({hit(5, "Doc", "found")});
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    answerer->streams[0].send(QStringLiteral("Part"));
    // Waits until the text has reached the turn, so that the clearing below surely falls in the
    // middle of the stream.
    ASSERT_TRUE(waitFor([&] { return chat->turns()[0].answer == "Part"; }));
    chat->clear();
    // Text sent after the clearing has no turn to go to. It must be dropped without touching the
    // now empty list.
    answerer->streams[0].send(QStringLiteral(" more"));
    ASSERT_TRUE(waitIdle(*chat));
    EXPECT_TRUE(chat->turns().empty());
    EXPECT_TRUE(answerer->streams[0].isStopped());
    EXPECT_FALSE(QFile::exists(archivePath));
}

TEST_F(PondChatTest, StopWhileStreamingKeepsThePartialAnswerWithoutError)
{
    auto answerer = std::make_shared<RecordingAnswerer>();
    hits = {hit(1, "Doc", "text")};
    auto chat = makeChat(answerer);
    chat->ask(QStringLiteral("Go"));
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    answerer->streams[0].send(QStringLiteral("Half"));
    // Without this wait the stop could come before the text did, and there would be no partial
    // answer to keep.
    ASSERT_TRUE(waitFor([&] { return chat->turns()[0].answer == "Half"; }));
    chat->stop();
    ASSERT_TRUE(waitIdle(*chat));
    EXPECT_TRUE(waitFor([&] { return answerer->streams[0].isStopped(); })) << "dropping the stream aborts the request";
    EXPECT_EQ(chat->turns()[0].answer, "Half");
    // Stopping is the user's choice and not a failure, so the turn carries no error.
    EXPECT_FALSE(chat->turns()[0].error);
}

TEST_F(PondChatTest, ServiceErrorEventEndsTheTurnWithItsText)
{
    auto service = std::make_shared<FakeVeskService>();
    std::vector<Async::Sender<ChatEvent>> events;
    // Runs the chat with a real CloudAnswerer over a fake service, so the event passes through
    // both layers on its way to the turn.
    service->on_chat = [&](std::vector<ChatDocument>, std::vector<ChatMessage>, std::optional<QString>, std::optional<QString>,
                           std::optional<QString>) {
        auto [sender, receiver] = Async::makeChannel<ChatEvent>();
        events.push_back(sender);
        return std::move(receiver);
    };
    hits = {hit(1, "Doc", "text")};
    auto chat = makeChat(std::make_shared<CloudAnswerer>(service));
    chat->ask(QStringLiteral("Why?"));
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    events[0].send(ChatEvent::delta("Because"));
    // The stream is never finished by the test: the error event alone must end the turn, with the
    // text before it kept.
    events[0].send(ChatEvent::error("The model is busy."));
    ASSERT_TRUE(waitIdle(*chat));
    EXPECT_EQ(chat->turns()[0].answer, "Because");
    EXPECT_EQ(chat->turns()[0].error, QString("The model is busy."));
}

// A chat whose archive cannot be written on a full disk keeps its turns and the archive as it
// was, and says why.
TEST_F(PondChatTest, AChatThatCannotBeSavedKeepsItsArchiveAndSaysSo)
{
    FullDisk disk;
    if (disk.handedOver())
        return;
    archivePath = disk.filePath(QStringLiteral("Chats/chat.json"));
    auto answerer = std::make_shared<RecordingAnswerer>();
    hits = {hit(1, "Doc", "text")};
    auto chat = makeChat(answerer);
    chat->ask(QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 1; }));
    answerer->streams[0].finish();
    ASSERT_TRUE(waitIdle(*chat));
    // The archive as the first, successful save left it, holding one turn.
    const QByteArray before = Files::readAll(archivePath);
    EXPECT_EQ(chat->saveError(), QString());

    // Filled only now, as the first save needed the room.
    disk.fill();
    chat->ask(QStringLiteral("second"));
    ASSERT_TRUE(waitFor([&] { return answerer->streams.size() == 2; }));
    answerer->streams[1].finish();
    ASSERT_TRUE(waitIdle(*chat));
    disk.makeRoom();
    // The failed save must leave the old file as it was, byte for byte. The chat in memory is then
    // ahead of it, with two turns against one.
    EXPECT_EQ(Files::readAll(archivePath), before);
    EXPECT_EQ(chat->turns().size(), 2u);
    // The start is compared and not the whole text, as what follows names the file that could not
    // be written.
    EXPECT_TRUE(chat->saveError().startsWith(QStringLiteral("The vesk couldn\u2019t save this chat. Could not write ")))
        << chat->saveError().toStdString();
}

} // namespace
