#include "VeskCore/HotFolders.h"

#include "Base/Files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QCoro::Task<QuickResult> noRun(OperationSet, QList<QUrl>, RunOptions, QUrl)
{
    co_return QuickResult{};
}

// Rules whose bookmarks name nothing: adding one starts no polling that outlives the test.
HotFolderRule rule(const QString &name, OperationSet ops = {Operation::piiRedact})
{
    RunOptions options;
    options.keepWords = {"Acme"};
    options.shareMaxDownloads = 5;
    return HotFolderRule::make(name, QByteArray("\x00\xff watch", 8), QByteArray("output \x01", 8), std::move(ops), options);
}

class HotFolderRuleTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("File Veskaroon/hot-folders.json"); }
    std::unique_ptr<HotFolders> make() { return std::make_unique<HotFolders>(path(), HotFolders::Run(noRun), std::chrono::hours(1)); }
    QStringList kept() const
    {
        return QDir(dir.filePath("File Veskaroon")).entryList({"hot-folders.json.unreadable-*"}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(HotFolderRuleTest, RulesTravelThroughTheFileUnchanged)
{
    auto hot = make();
    EXPECT_TRUE(hot->rules().empty());
    QSignalSpy changed(hot.get(), &HotFolders::rulesChanged);
    HotFolderRule first = rule("Scans", {Operation::share, Operation::extract, Operation::piiRedact});
    HotFolderRule second = rule("Off");
    second.enabled = false;
    ASSERT_TRUE(hot->add(first));
    ASSERT_TRUE(hot->add(second));
    EXPECT_EQ(changed.count(), 2);

    const QByteArray bytes = Files::readAll(path());
    EXPECT_FALSE(bytes.contains('\n'));
    const Json::Value file = *Json::parse(bytes);
    EXPECT_EQ(file[0]["id"], first.id.toString(QUuid::WithoutBraces).toUpper().toStdString());
    EXPECT_EQ(file[0]["watchBookmark"], first.watchBookmark.toBase64().toStdString());
    EXPECT_EQ(file[0]["operations"], Json::Value::array({"extract", "pii-redact", "share"}));

    const auto reread = make();
    ASSERT_EQ(reread->rules().size(), 2u);
    EXPECT_EQ(reread->rules()[0], first);
    EXPECT_EQ(reread->rules()[1], second);
    EXPECT_EQ(reread->rules()[0].watchBookmark, QByteArray("\x00\xff watch", 8));
}

TEST_F(HotFolderRuleTest, AnUnreadableFileLoadsNoRuleAndIsSetAsideBeforeTheFirstSave)
{
    auto hot = make();
    hot->add(rule("Good"));
    const QByteArray good = Files::readAll(path());
    ASSERT_EQ(make()->rules().size(), 1u);

    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"one rule lacks enabled", "[" + good.mid(1, good.size() - 2) + "," + QByteArray(good).replace(",\"enabled\":true", "").mid(1)},
        {"a null name", QByteArray(good).replace("\"name\":\"Good\"", "\"name\":null")},
        {"a garbage bookmark", QByteArray(good).replace("\"watchBookmark\":\"", "\"watchBookmark\":\"*not base64*")},
        {"an unknown operation", QByteArray(good).replace("pii-redact", "translate")},
        {"options that do not read", QByteArray(good).replace("\"faces\":false,", "")},
        {"an id that is not a UUID", QByteArray(good).replace("\"id\":\"", "\"id\":\"x")},
        {"an object", "{}"},
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        QDir(dir.filePath("File Veskaroon")).removeRecursively();
        Files::writeAtomically(path(), bytes);
        auto loaded = make();
        EXPECT_TRUE(loaded->rules().empty());
        EXPECT_EQ(Files::readAll(path()), bytes) << "reading leaves the file alone";
        EXPECT_TRUE(kept().isEmpty());

        loaded->remove(QUuid::createUuid());
        ASSERT_EQ(kept().size(), 1);
        EXPECT_EQ(Files::readAll(dir.filePath("File Veskaroon/" + kept()[0])), bytes);
        EXPECT_EQ(Files::readAll(path()), "[]");
    }
}

TEST_F(HotFolderRuleTest, ARepeatedOperationReadsAsOne)
{
    auto hot = make();
    hot->add(rule("Share", {Operation::share}));
    Files::writeAtomically(path(), Files::readAll(path()).replace("[\"share\"]", "[\"share\",\"share\"]"));
    const auto reread = make();
    ASSERT_EQ(reread->rules().size(), 1u);
    EXPECT_EQ(reread->rules()[0].operations, OperationSet{Operation::share});
}

TEST_F(HotFolderRuleTest, SharedIdsAndUnknownIds)
{
    auto hot = make();
    HotFolderRule a = rule("A");
    hot->add(a);
    hot->add(a);
    EXPECT_EQ(hot->rules().size(), 2u) << "no check for a repeated id";

    HotFolderRule renamed = a;
    renamed.name = "Renamed";
    EXPECT_TRUE(hot->update(renamed));
    EXPECT_EQ(hot->rules()[0].name, "Renamed");
    EXPECT_EQ(hot->rules()[1].name, "A") << "only the first is replaced";

    QFile::remove(path());
    EXPECT_FALSE(hot->update(rule("Stranger")));
    EXPECT_FALSE(QFile::exists(path())) << "an update that finds nothing writes nothing";

    hot->remove(QUuid::createUuid());
    EXPECT_EQ(make()->rules().size(), 2u) << "removing an unknown id rewrites the same list";
    hot->remove(a.id);
    EXPECT_TRUE(hot->rules().empty());
    EXPECT_EQ(Files::readAll(path()), "[]");
}

TEST_F(HotFolderRuleTest, BookmarksResolveToThePickedFolderOrNothing)
{
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    const QByteArray data = HotFolders::bookmark(folder);
    EXPECT_EQ(HotFolders::resolveBookmark(data), folder);
    EXPECT_EQ(HotFolders::resolveBookmark(data), folder);
    ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
    const QByteArray stale = HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath("gone")));
    ASSERT_TRUE(QDir(dir.path()).rmdir("gone"));
    EXPECT_EQ(HotFolders::resolveBookmark(stale), QUrl::fromLocalFile(dir.filePath("gone"))) << "a stale bookmark still resolves";
    EXPECT_FALSE(HotFolders::resolveBookmark({}));
    EXPECT_FALSE(HotFolders::resolveBookmark("not a bookmark"));
    EXPECT_THROW(HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath("missing"))), Error);
}

} // namespace
