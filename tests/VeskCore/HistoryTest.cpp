#include "VeskCore/History.h"

#include "Base/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;

const QDateTime recorded(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
const QDateTime expires(QDate(2024, 3, 6), QTime(10, 20, 30), Qt::UTC);

BatchItem item(const QString &name, std::map<Operation, OpState> ops)
{
    BatchItem i(FileUpload{QUrl::fromLocalFile("/docs/" + name), name, "application/pdf", 10});
    i.ops = std::move(ops);
    return i;
}

OpResult::Shared shared()
{
    OpResult::Shared s;
    s.url = QUrl("https://vesk.example/s/abc");
    s.documentId = "doc-1";
    s.shareId = "share-1";
    s.expiresAt = expires;
    s.maxDownloads = 3;
    return s;
}

OpResult::Redacted redacted()
{
    OpResult::Redacted r;
    r.file = QUrl::fromLocalFile("/outputs/report (redacted).pdf");
    r.count = 4;
    return r;
}

Json::Value readJson(const QString &path)
{
    auto value = Json::parse(Files::readAll(path));
    EXPECT_TRUE(value.has_value());
    return value ? *value : Json::Value();
}

TEST(HistoryEntryTest, BuildsOneEntryPerItemFromItsStates)
{
    struct Case {
        const char *what;
        std::map<Operation, OpState> ops;
        bool yields;
        std::vector<Operation> operations;
        std::vector<Operation> failed;
        std::vector<QUrl> outputs;
        std::optional<qint64> piiFound;
        std::optional<QString> summary;
        bool link;
    };
    const std::vector<Case> cases = {
        {"no states", {}, false, {}, {}, {}, {}, {}, false},
        {"nothing finished",
         {{Operation::extract, {Status::queued}}, {Operation::chunk, {Status::running}}, {Operation::share, {Status::skipped, "no"}}},
         false, {}, {}, {}, {}, {}, false},
        {"all failed",
         {{Operation::summarise, {Status::error, "boom"}}, {Operation::extract, {Status::error}}},
         true, {}, {Operation::extract, Operation::summarise}, {}, {}, {}, false},
        {"redacted, share failed",
         {{Operation::share, {Status::error, "offline"}}, {Operation::piiRedact, {Status::done, {}, redacted()}}},
         true, {Operation::piiRedact}, {Operation::share}, {redacted().file}, {}, {}, false},
        {"done in any order lists in operation order",
         {{Operation::share, {Status::done, {}, shared()}}, {Operation::extract, {Status::done, {}, OpResult::extract("# hi", 1)}}},
         true, {Operation::extract, Operation::share}, {}, {}, {}, {}, true},
        {"no findings count 0",
         {{Operation::piiDetect, {Status::done, {}, OpResult::piiDetect({}, std::nullopt)}}},
         true, {Operation::piiDetect}, {}, {}, 0, {}, false},
        {"entities plus faces",
         {{Operation::piiDetect, {Status::done, {}, OpResult::piiDetect({PiiEntity{}, PiiEntity{}, PiiEntity{}}, 2)}}},
         true, {Operation::piiDetect}, {}, {}, 5, {}, false},
        {"summary kept, chat and chunks not",
         {{Operation::summarise, {Status::done, {}, OpResult::summarise("Short.")}},
          {Operation::chat, {Status::done, {}, OpResult::chat("text", 9)}},
          {Operation::chunk, {Status::done, {}, OpResult::chunk({"a"}, std::nullopt)}}},
         true, {Operation::chunk, Operation::summarise, Operation::chat}, {}, {}, {}, QString("Short."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BatchItem source = item("report.pdf", c.ops);
        const auto entry = HistoryEntry::make(source, recorded);
        ASSERT_EQ(entry.has_value(), c.yields);
        if (!entry)
            continue;
        EXPECT_FALSE(entry->id.isNull());
        EXPECT_EQ(entry->date, recorded);
        EXPECT_EQ(entry->filename, "report.pdf");
        EXPECT_EQ(entry->source, source.file.url);
        EXPECT_EQ(entry->operations, c.operations);
        EXPECT_EQ(entry->failed, c.failed);
        EXPECT_EQ(entry->outputs, c.outputs);
        EXPECT_EQ(entry->piiFound, c.piiFound);
        EXPECT_EQ(entry->summary, c.summary);
        ASSERT_EQ(entry->link.has_value(), c.link);
        if (c.link) {
            EXPECT_EQ(*entry->link, (HistoryEntry::Link{shared().url, "doc-1", "share-1", expires, false}));
        }
    }
}

TEST(HistoryEntryTest, LinkIsLiveOnlyBeforeItExpiresAndUnrevoked)
{
    auto entry = *HistoryEntry::make(item("a.pdf", {{Operation::share, {Status::done, {}, shared()}}}), recorded);
    EXPECT_TRUE(entry.hasLiveLink(expires.addMSecs(-1)));
    EXPECT_FALSE(entry.hasLiveLink(expires)) << "expiring now is not live";
    entry.link->revoked = true;
    EXPECT_FALSE(entry.hasLiveLink(expires.addDays(-1)));
    entry.link.reset();
    EXPECT_FALSE(entry.hasLiveLink(recorded));
}

TEST(HistoryEntryTest, DatesTravelToTheWholeSecond)
{
    auto entry = *HistoryEntry::make(item("a.pdf", {{Operation::extract, {Status::done}}}), recorded);
    const auto roundTrip = [](const HistoryEntry &e) {
        return Json::decode<std::vector<HistoryEntry>>(Json::encode(std::vector<HistoryEntry>{e}, Json::KeyStyle::asIs),
                                                       Json::KeyStyle::asIs)
            .at(0);
    };
    EXPECT_EQ(roundTrip(entry), entry);
    entry.date = recorded.addMSecs(250);
    const HistoryEntry back = roundTrip(entry);
    EXPECT_NE(back, entry);
    EXPECT_EQ(back.date, recorded);
    EXPECT_EQ(historyDateText(recorded.toOffsetFromUtc(3600)), "2024-03-05T10:20:30Z");
}

class HistoryTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("File Veskaroon/history.json"); }
    void writeFile(const QByteArray &bytes) { Files::writeAtomically(path(), bytes); }
    QStringList kept() const
    {
        return QDir(dir.filePath("File Veskaroon")).entryList({"history.json.unreadable-*"}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(HistoryTest, RecordsNewestFirstAndWritesTheFileForm)
{
    History history(path());
    EXPECT_TRUE(history.entries().empty());
    EXPECT_FALSE(QFile::exists(path())) << "loading never writes";

    history.record({item("x.pdf", {{Operation::extract, {Status::done}}})}, recorded.addDays(-1));
    const QUuid x = history.entries().at(0).id;

    QSignalSpy changed(&history, &History::entriesChanged);
    const QDateTime now = recorded.addMSecs(640);
    history.record({item("a.pdf", {{Operation::piiDetect, {Status::done, {}, OpResult::piiDetect({}, std::nullopt)}}}),
                    item("b.pdf", {{Operation::extract, {Status::skipped}}}),
                    item("c.pdf", {{Operation::share, {Status::error, "offline"}}})},
                   now);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(history.entries().size(), 3u);
    EXPECT_EQ(history.entries()[0].filename, "a.pdf");
    EXPECT_EQ(history.entries()[1].filename, "c.pdf");
    EXPECT_EQ(history.entries()[2].id, x);
    EXPECT_EQ(history.entries()[0].date, history.entries()[1].date);

    history.waitForWrites();
    const QByteArray bytes = Files::readAll(path());
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains("null"));
    const Json::Value file = readJson(path());
    ASSERT_TRUE(file.is_array());
    ASSERT_EQ(file.size(), 3u);
    const Json::Value &a = file[0];
    EXPECT_EQ(a["id"], history.entries()[0].id.toString(QUuid::WithoutBraces).toUpper().toStdString());
    EXPECT_EQ(a["date"], "2024-03-05T10:20:30Z");
    EXPECT_EQ(a["source"], "file:///docs/a.pdf");
    EXPECT_EQ(a["piiFound"], 0);
    EXPECT_EQ(a["failed"], Json::Value::array());
    EXPECT_EQ(a["outputs"], Json::Value::array());
    EXPECT_FALSE(a.contains("summary"));
    EXPECT_FALSE(a.contains("link"));
    const Json::Value &c = file[1];
    EXPECT_EQ(c["operations"], Json::Value::array()) << "a failed-only entry still writes its operations";
    EXPECT_EQ(c["failed"], Json::Value::array({"share"}));
    EXPECT_FALSE(c.contains("piiFound"));

    History reread(path());
    ASSERT_EQ(reread.entries().size(), 3u);
    EXPECT_EQ(reread.entries()[2], history.entries()[2]) << "a whole-second date reads back equal";

    history.record({item("d.pdf", {})}, now);
    EXPECT_EQ(history.entries().size(), 3u);
    EXPECT_EQ(changed.count(), 2) << "a recording without entries still notifies and saves";
}

TEST_F(HistoryTest, ReadsKeysInAnyOrderAndIgnoresExtraOnes)
{
    writeFile(R"([{"extra":1,"outputs":["file:///o/r.pdf"],"failed":[],"operations":["pii-redact","share"],
        "source":"file:///docs/a%20b.pdf","filename":"a b.pdf","date":"2024-03-05T10:20:30Z",
        "id":"0f8fad5b-d9cb-469f-a165-70867728950e","piiFound":null,"summary":null,
        "link":{"revoked":false,"expiresAt":"2024-03-06T10:20:30Z","shareId":"s","documentId":"d","url":"https://vesk.example/s/1"}}])");
    History history(path());
    ASSERT_EQ(history.entries().size(), 1u);
    const HistoryEntry &e = history.entries()[0];
    EXPECT_EQ(e.id, QUuid("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(e.source.toLocalFile(), "/docs/a b.pdf");
    EXPECT_EQ(e.operations, (std::vector<Operation>{Operation::piiRedact, Operation::share}));
    EXPECT_FALSE(e.piiFound);
    EXPECT_FALSE(e.summary);
    ASSERT_TRUE(e.link);
    EXPECT_EQ(e.link->expiresAt, expires);
}

// Every entry that reads is kept; the ones that do not are set aside on their own, beside a copy
// of the whole file, before the first save writes over it.
TEST_F(HistoryTest, EntriesThatCannotBeReadAreSetAsideAndTheOthersKept)
{
    const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                            R"("source":"file:///a","operations":[],"failed":["extract"],"outputs":[]})";
    const QByteArray other = QByteArray(good).replace("0F8FAD5B", "1F8FAD5B").replace(R"("filename":"a")", R"("filename":"b")");
    struct Case {
        const char *what;
        QByteArray bytes;
        std::vector<QString> readable; // the file names of the entries that read
        int unread;                    // the entries set aside on their own
    };
    const auto around = [&](const QByteArray &bad) { return "[" + good + "," + bad + "," + other + "]"; };
    const Case cases[] = {
        {"an object, not an array", "{}", {}, 1},
        {"not JSON", "[{", {}, 1},
        {"cut short", ("[" + good + "," + other).left(good.size() + 40), {"a"}, 1},
        {"one unknown operation", around(QByteArray(good).replace("\"extract\"", "\"translate\"")), {"a", "b"}, 1},
        {"a fraction of a second", around(QByteArray(good).replace("30Z", "30.5Z")), {"a", "b"}, 1},
        {"an id that is not a UUID", around(QByteArray(good).replace("0F8FAD5B-", "0F8FAD5B")), {"a", "b"}, 1},
        {"a missing required key", around(QByteArray(good).replace(R"("outputs":[])", R"("x":[])")), {"a", "b"}, 1},
        {"a null required key", around(QByteArray(good).replace(R"("filename":"a")", R"("filename":null)")), {"a", "b"}, 1},
        {"a link without revoked",
         around(QByteArray(good).replace("}", R"(,"link":{"url":"https://x/s","documentId":"d","shareId":"s","expiresAt":"2024-03-05T10:20:30Z"}})")),
         {"a", "b"}, 1},
        {"braces and brackets inside texts", "[" + QByteArray(good).replace(R"("filename":"a")", R"("filename":"a ]},[{")") + ",[1]," + other + "]",
         {"a ]},[{", "b"}, 1},
    };
    const auto names = [](const History &history) {
        std::vector<QString> out;
        for (const HistoryEntry &e : history.entries())
            out.push_back(e.filename);
        return out;
    };
    ASSERT_EQ(History(path()).entries().size(), 0u);
    writeFile("[" + good + "]");
    ASSERT_EQ(History(path()).entries().size(), 1u) << "the base entry is valid";

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath("File Veskaroon")).removeRecursively();
        writeFile(c.bytes);
        History history(path());
        EXPECT_EQ(names(history), c.readable);
        EXPECT_EQ(Files::readAll(path()), c.bytes) << "loading leaves the file alone";
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_EQ(history.unreadRunsFile(), path()) << "until the first save the runs are still in the file";

        history.record({item("new.pdf", {{Operation::extract, {Status::done}}})}, recorded);
        history.waitForWrites();
        ASSERT_EQ(kept().size(), 2) << kept().join(", ").toStdString();
        const QString whole = dir.filePath("File Veskaroon/" + kept().filter(QRegularExpression("Z$")).value(0));
        const QString unread = whole + ".entries.json";
        EXPECT_EQ(Files::readAll(whole), c.bytes) << "the whole file is kept as it was";
        const Json::Value set = readJson(unread);
        ASSERT_TRUE(set.is_array());
        EXPECT_EQ(int(set.size()), c.unread);
        EXPECT_EQ(history.unreadRunsFile(), unread);
        std::vector<QString> now = c.readable;
        now.insert(now.begin(), "new.pdf");
        EXPECT_EQ(names(History(path())), now) << "the file now holds the entries that read";
        EXPECT_EQ(History(path()).unreadRunsFile(), unread) << "a later start still knows where they are";

        history.clear();
        EXPECT_EQ(kept().size(), 2) << "set aside once only";
    }
}

// Read on a worker (a long history), the history is empty and writes nothing until the file is
// read; changes made meanwhile are made, in order, to what was read, and a file holding an entry
// that cannot be read is still set aside whole before the first save.
TEST_F(HistoryTest, ChangesMadeWhileTheFileIsReadInTheBackgroundApplyToWhatWasRead)
{
    const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                            R"("source":"file:///a","operations":[],"failed":["extract"],"outputs":[]})";
    const QByteArray other = QByteArray(good).replace("0F8FAD5B", "1F8FAD5B").replace(R"("filename":"a")", R"("filename":"b")");
    const QByteArray bad = QByteArray(good).replace("0F8FAD5B", "2F8FAD5B").replace("\"extract\"", "\"translate\"");
    const QByteArray bytes = "[" + good + "," + bad + "," + other + "]";
    writeFile(bytes);

    History history(path(), History::Reading::inBackground);
    QSignalSpy read(&history, &History::read);
    EXPECT_FALSE(history.isRead());
    EXPECT_TRUE(history.entries().empty());
    EXPECT_FALSE(history.otherMentions()) << "until it is read, any copy may be named";
    history.record({item("new.pdf", {{Operation::extract, {Status::done}}})}, recorded);
    history.remove(QUuid("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_TRUE(history.entries().empty());
    EXPECT_EQ(Files::readAll(path()), bytes) << "nothing is written before the file is read";

    ASSERT_TRUE(read.wait(60000));
    EXPECT_TRUE(history.isRead());
    const auto names = [](const History &h) {
        std::vector<QString> out;
        for (const HistoryEntry &e : h.entries())
            out.push_back(e.filename);
        return out;
    };
    EXPECT_EQ(names(history), (std::vector<QString>{"new.pdf", "b"}));
    history.waitForWrites();
    EXPECT_EQ(names(History(path())), (std::vector<QString>{"new.pdf", "b"})) << "saved";
    ASSERT_EQ(kept().size(), 2) << "the whole file and the entry that could not be read";
    const QString whole = dir.filePath("File Veskaroon/" + kept().filter(QRegularExpression("Z$")).value(0));
    EXPECT_EQ(Files::readAll(whole), bytes);
    EXPECT_EQ(history.unreadRunsFile(), whole + ".entries.json");
}

// The texts beyond the entries that may name private copies: the entries set aside, unless one of
// the kept files cannot be told apart entry by entry.
TEST_F(HistoryTest, OtherMentionsAreKnownOnlyWhenEveryKeptFileIsWhole)
{
    const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                            R"("source":"file:///a","operations":[],"failed":["extract"],"outputs":[]})";
    const QByteArray bad = QByteArray(good).replace("\"extract\"", "\"translate\"");
    writeFile("[" + good + "]");
    ASSERT_TRUE(History(path()).otherMentions());
    EXPECT_TRUE(History(path()).otherMentions()->empty());

    writeFile("[" + good + "," + bad + "]");
    auto mentions = History(path()).otherMentions();
    ASSERT_TRUE(mentions);
    EXPECT_EQ(*mentions, std::vector<QByteArray>{bad});

    writeFile(("[" + good + "," + bad).chopped(3));
    EXPECT_FALSE(History(path()).otherMentions()) << "a file cut short may have named anything";
    {
        History history(path());
        history.clear();
        EXPECT_FALSE(history.otherMentions()) << "its copy kept aside still may";
    }
}

TEST_F(HistoryTest, ChangesWriteTheWholeFile)
{
    History history(path());
    history.markRevoked(QUuid::createUuid());
    EXPECT_FALSE(QFile::exists(path())) << "an unknown id changes and writes nothing";

    history.record({item("plain.pdf", {{Operation::extract, {Status::done}}}),
                    item("shared.pdf", {{Operation::share, {Status::done, {}, shared()}}})},
                   recorded);
    const QUuid plain = history.entries()[0].id;
    const QUuid sharedId = history.entries()[1].id;

    history.waitForWrites();
    QFile::remove(path());
    QSignalSpy changed(&history, &History::entriesChanged);
    history.markRevoked(plain);
    history.waitForWrites();
    EXPECT_TRUE(QFile::exists(path())) << "an entry without a link is rewritten unchanged";
    EXPECT_EQ(changed.count(), 1);

    history.markRevoked(sharedId);
    history.markRevoked(sharedId);
    EXPECT_TRUE(history.entries()[1].link->revoked);
    history.waitForWrites();
    EXPECT_TRUE(History(path()).entries()[1].link->revoked);

    QFile::remove(path());
    history.remove(QUuid::createUuid());
    history.waitForWrites();
    EXPECT_EQ(History(path()).entries().size(), 2u) << "an unknown id still rewrites the file";

    history.remove(plain);
    history.waitForWrites();
    ASSERT_EQ(History(path()).entries().size(), 1u);
    EXPECT_EQ(History(path()).entries()[0].id, sharedId);

    history.clear();
    history.waitForWrites();
    EXPECT_EQ(Files::readAll(path()), "[]");
    EXPECT_EQ(changed.count(), 6);
}

TEST_F(HistoryTest, SharedIdsInAHandEditedFile)
{
    const QByteArray entry = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                             R"("source":"file:///a","operations":["share"],"failed":[],"outputs":[],)"
                             R"("link":{"url":"https://x/s","documentId":"d","shareId":"s","expiresAt":"2024-03-05T10:20:30Z","revoked":false}})";
    writeFile("[" + entry + "," + entry + "]");
    History history(path());
    const QUuid id("0f8fad5b-d9cb-469f-a165-70867728950e");
    history.markRevoked(id);
    EXPECT_TRUE(history.entries()[0].link->revoked);
    EXPECT_FALSE(history.entries()[1].link->revoked) << "only the first is marked";
    history.remove(id);
    EXPECT_TRUE(history.entries().empty()) << "both are removed";
}

TEST_F(HistoryTest, FolderThatCannotBeMadeKeepsTheChangeInMemory)
{
    Files::writeAtomically(dir.filePath("blocker"), "a file where the folder should be");
    History history(dir.filePath("blocker/history.json"));
    history.record({item("a.pdf", {{Operation::extract, {Status::done}}})}, recorded);
    history.waitForWrites();
    EXPECT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(Files::readAll(dir.filePath("blocker")), "a file where the folder should be");
}

} // namespace

namespace {

// Recording one run into a long history (tens of megabytes) keeps the main thread going: its
// longest wait, seen by a short timer of the test's own loop, stays small while the whole file is
// written, and the file then holds every entry, the new one first.
TEST_F(HistoryTest, RecordingIntoALongHistoryKeepsTheMainThreadGoing)
{
    constexpr int count = 25000;
    QByteArray bytes = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            bytes += ',';
        bytes += R"({"id":")" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1()
                 + R"(","date":"2024-03-05T10:20:30Z","filename":"Quarterly report )" + QByteArray::number(i)
                 + R"(.pdf","source":"file:///home/ada/Documents/Reports/Quarterly%20report%20)" + QByteArray::number(i)
                 + R"(.pdf","operations":["extract","summarise","pii-detect"],"failed":[],"outputs":[],"piiFound":3,)"
                 + R"("summary":"A quarter of steady sales, two new customers and one late payment."})";
    }
    bytes += ']';
    writeFile(bytes);
    History history(path());
    ASSERT_EQ(history.entries().size(), std::size_t(count));

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    bool recordedRun = false;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (!recordedRun) {
            recordedRun = true;
            history.record({item("new.pdf", {{Operation::extract, {Status::done}}})}, recorded);
        }
    });
    QSignalSpy written(&history, &History::written);
    last = clock.elapsed();
    tick.start();
    ASSERT_TRUE(written.wait(300000));
    tick.stop();
    EXPECT_TRUE(recordedRun);
    EXPECT_LT(longest, 250) << "the main thread waited " << longest << " ms";
    std::printf("[ longest wait of the main thread: %lld ms ]\n", static_cast<long long>(longest));

    const History reread(path());
    ASSERT_EQ(reread.entries().size(), std::size_t(count + 1));
    EXPECT_EQ(reread.entries().front().filename, "new.pdf");
    EXPECT_EQ(reread.entries().back(), history.entries().back());
}

// A write still under way, or asked for and not begun, is finished before the store goes (a quit).
TEST_F(HistoryTest, WritesAskedForAreDoneWhenTheStoreGoes)
{
    {
        History history(path());
        history.record({item("a.pdf", {{Operation::extract, {Status::done}}})}, recorded);
        history.record({item("b.pdf", {{Operation::extract, {Status::done}}})}, recorded);
        EXPECT_TRUE(history.writing() || QFile::exists(path()));
    }
    const History reread(path());
    ASSERT_EQ(reread.entries().size(), 2u);
    EXPECT_EQ(reread.entries()[0].filename, "b.pdf");
}

} // namespace
