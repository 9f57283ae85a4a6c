// State files holding a value 300,000 wide, an object or a list, well under the size limit of a
// state file: the start-up load reads each in one pass, keeps a file it can use and sets aside,
// before its first write, one it cannot.

#include "Base/Files.h"
#include "Base/Settings.h"
#include "VeskCore/History.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace WideStateFilesTest {

// The settings test looks up the last key, k299999, by its literal name, so that name must follow
// any change here.
constexpr int width = 300'000;

// Gives {"k0":0,"k1":1,...}, each value being its key's index. A prefix keeps the keys apart from
// others in the same object: "extra" makes extrak0.
QByteArray wideObject(const char *prefix = "")
{
    std::string text = "{";
    for (int i = 0; i < width; ++i)
        text += (i ? ",\"" : "\"") + std::string(prefix) + "k" + std::to_string(i) + "\":" + std::to_string(i);
    return QByteArray::fromStdString(text + "}");
}

// The first item is written before the loop, so count must be at least 1; a count of 0 would still
// give one item.
QByteArray wideList(const QByteArray &item, int count = width)
{
    QByteArray text = "[" + item;
    // Room for each item with a comma, plus the brackets: 300,000 times "0" reserves 600,002
    // bytes, one more than the text needs.
    text.reserve(qsizetype(count) * (item.size() + 1) + 2);
    for (int i = 1; i < count; ++i)
        text += "," + item;
    return text + "]";
}

// A complete history entry as text, so that cases can cut off its closing brace and append further
// keys.
const QByteArray entry = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                         R"("source":"file:///a","operations":["extract"],"failed":[],"outputs":[]})";

const QDateTime recorded(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);

BatchItem doneItem()
{
    BatchItem item(FileUpload{QUrl::fromLocalFile(QStringLiteral("/docs/new.pdf")), QStringLiteral("new.pdf"),
                              QStringLiteral("application/pdf"), 10});
    item.ops = {{Operation::extract, {OpState::Status::done}}};
    return item;
}

class WideStateFiles : public ::testing::Test {
protected:
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // The names come back sorted, as QDir does by default, so a name that merely extends another
    // follows it. The history test relies on this order.
    QStringList keptAside(const QString &name) const
    {
        return QDir(dir.path()).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
    }
    QTemporaryDir dir;
};

// Unknown keys do not spoil an entry, however many there are, but a known key such as link holding
// the wrong kind of value does.
TEST_F(WideStateFiles, AWideHistoryIsKeptWhenItsEntriesAreValidAndSetAsideWhenNot)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        std::size_t entries; // read at start; 0 when the file cannot be used
    };
    // In the fourth case chopped(1) drops the entry's closing brace and mid(1) the wide object's
    // opening one, so the two join into a single object.
    const Case cases[] = {
        {"an object of 300,000 keys", wideObject(), 0},
        {"a list of 300,000 numbers", wideList("0"), 0},
        {"a list of 300,000 empty objects", wideList("{}"), 0},
        {"one entry with 300,000 keys more", "[" + entry.chopped(1) + "," + wideObject("extra").mid(1) + "]", 1},
        {"one entry whose link has 300,000 keys", "[" + entry.chopped(1) + R"(,"link":)" + wideObject() + "}]", 0},
        // The load of 300,000 valid entries is timed by StateLoadBench; here fewer keep the
        // test short under the sanitizers.
        {"20,000 entries", wideList(entry, 20'000), 20'000},
    };
    const QString path = file(QStringLiteral("history.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so files set aside by an earlier case would be counted in
        // this one.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(file(name));
        Files::writeAtomically(path, c.bytes);

        History history(path);
        ASSERT_EQ(history.entries().size(), c.entries);
        EXPECT_EQ(Files::readAll(path), c.bytes) << "loading never writes";

        history.record({doneItem()}, recorded);
        // The file is reopened and the folder listed next, so pending writes must have finished.
        history.waitForWrites();
        // Entries that were read stay beside the new one: 20,000 become 20,001, while an unusable
        // file leaves just the new entry.
        ASSERT_EQ(history.entries().size(), c.entries + 1);
        if (c.entries == 0) {
            // The whole file, and beside it the entries that could not be read on their own.
            const QStringList kept = keptAside(QStringLiteral("history.json"));
            ASSERT_EQ(kept.size(), 2);
            EXPECT_EQ(Files::readAll(file(kept[0])), c.bytes);
            EXPECT_EQ(kept[1], kept[0] + ".entries.json");
        } else {
            EXPECT_TRUE(keptAside(QStringLiteral("history.json")).isEmpty());
        }
        EXPECT_EQ(History(path).entries().size(), c.entries + 1) << "the new file holds what was kept and the new entry";
    }
}

// Any object at the top level is usable, even when a known key holds the wrong type; only a
// different top-level value gets the file set aside.
TEST_F(WideStateFiles, WideSettingsAreKeptAndAWideListInsteadOfSettingsIsSetAside)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool usable;
    };
    const Case cases[] = {
        {"an object of 300,000 keys", wideObject(), true},
        {"a known key holding a list of 300,000 items", R"({"appearance":)" + wideList("\"dark\"") + "}", true},
        {"a known key holding an object of 300,000 keys", R"({"appearance":)" + wideObject() + "}", true},
        {"a list of 300,000 items", wideList("{}"), false},
    };
    const QString path = file(QStringLiteral("settings.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(file(name));
        Files::writeAtomically(path, c.bytes);

        // Settings takes the folder and finds settings.json in it, whereas History is given the
        // path of its file.
        Settings settings(dir.path());
        EXPECT_EQ(settings.string(QStringLiteral("appearance"), QStringLiteral("system")), QStringLiteral("system"))
            << "a value of the wrong type reads as the fallback";
        // Only the first case starts with {"k0" and yields 299,999. In the third the same key sits
        // inside appearance, not at the top level, so the fallback -1 comes back.
        EXPECT_EQ(settings.integer(QStringLiteral("k299999"), -1), c.usable && c.bytes.startsWith("{\"k0\"") ? 299'999 : -1);
        EXPECT_EQ(Files::readAll(path), c.bytes) << "loading never writes";

        settings.setString(QStringLiteral("appearance"), QStringLiteral("dark"));
        // A second object reads the file anew, so this passes only if setString has already stored
        // the value on disk.
        EXPECT_EQ(Settings(dir.path()).string(QStringLiteral("appearance")), QStringLiteral("dark"));
        const QStringList kept = keptAside(QStringLiteral("settings.json"));
        if (c.usable) {
            EXPECT_TRUE(kept.isEmpty());
        } else {
            // Settings have no separate entries to rescue, so one file is set aside where history
            // leaves two.
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(Files::readAll(file(kept[0])), c.bytes);
        }
    }
}

} // namespace WideStateFilesTest
