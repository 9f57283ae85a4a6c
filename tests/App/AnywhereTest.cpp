#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Anywhere/MenuBar.h"

#include "AppModelFixture.h"
#include "Base/Async.h"
#include "Base/Files.h"
#include "Base/Settings.h"
#include "FakeVeskService.h"
#include "Platform/Paths.h"
#include "ServiceClient/VeskError.h"
#include "VeskCore/FolderBookmarks.h"

#include <QAction>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;
using namespace std::chrono_literals;

const QStringList anywhereKeys{"runOptions", "destinationBookmark", "clipboardHotKey", "menuBarHotKey", "menuBarOperations"};

// ---- settings -------------------------------------------------------------------------------------------

class AnywhereSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<Settings> store = std::make_shared<Settings>(dir.path());

    std::shared_ptr<Settings> reopened() const { return std::make_shared<Settings>(dir.path()); }
    QString fallbackFolder() const
    {
        return QUrl::fromLocalFile(QDir(Paths::downloads()).filePath("File Veskaroon") + "/").toLocalFile();
    }
};

TEST_F(AnywhereSettingsTest, EmptyStoreGivesTheDefaultsAndStaysEmpty)
{
    AnywhereSettings settings(store);
    EXPECT_EQ(settings.options(), RunOptions());
    EXPECT_FALSE(settings.destinationBookmark());
    EXPECT_TRUE(settings.clipboardHotKey());
    EXPECT_TRUE(settings.menuBarHotKey());
    EXPECT_EQ(settings.menuBarOperations(), OperationSet{Operation::piiRedact});
    EXPECT_EQ(settings.anywhereDestination().toLocalFile(), fallbackFolder());
    for (const QString &key : anywhereKeys)
        EXPECT_FALSE(store->contains(key)) << key.toStdString();
    EXPECT_FALSE(QFileInfo::exists(store->filePath()));
}

TEST_F(AnywhereSettingsTest, StoredValuesAndUnreadableOnes)
{
    store->setBoolean("clipboardHotKey", false);
    store->setString("menuBarHotKey", "no"); // another kind of value: the fallback
    store->setData("menuBarOperations", "[]");
    AnywhereSettings settings(store);
    EXPECT_FALSE(settings.clipboardHotKey());
    EXPECT_TRUE(settings.menuBarHotKey());
    EXPECT_TRUE(settings.menuBarOperations().empty());

    store->setData("menuBarOperations", "not json");
    store->setData("runOptions", "{\"piiGroup\":");
    AnywhereSettings again(store);
    EXPECT_EQ(again.menuBarOperations(), OperationSet{Operation::piiRedact});
    EXPECT_EQ(again.options(), RunOptions());
}

TEST_F(AnywhereSettingsTest, EveryAssignmentWritesAllKeysAndRoundTrips)
{
    AnywhereSettings settings(store);
    QSignalSpy hotKey(&settings, &AnywhereSettings::menuBarHotKeyChanged);
    // An equal value still writes every key (no bookmark: its key stays absent) but tells nobody.
    settings.setMenuBarHotKey(true);
    EXPECT_EQ(hotKey.count(), 0);
    for (const QString &key : anywhereKeys)
        EXPECT_EQ(store->contains(key), key != "destinationBookmark") << key.toStdString();

    RunOptions options;
    options.piiGroup = PiiGroup::financial;
    options.includeWords = {"Acme"};
    options.shareMaxDownloads = 3;
    QSignalSpy operations(&settings, &AnywhereSettings::menuBarOperationsChanged);
    settings.setOptions(options);
    settings.setClipboardHotKey(false);
    settings.setMenuBarHotKey(false);
    settings.setMenuBarOperations({Operation::share, Operation::summarise});
    settings.setMenuBarOperations({Operation::share, Operation::summarise});
    EXPECT_EQ(hotKey.count(), 1);
    EXPECT_EQ(operations.count(), 1);

    ASSERT_TRUE(QDir(dir.path()).mkpath("Out"));
    const QUrl out = QUrl::fromLocalFile(dir.filePath("Out"));
    settings.setDestinationBookmark(FolderBookmarks::bookmark(out));
    EXPECT_EQ(QDir(settings.anywhereDestination().toLocalFile()).canonicalPath(), QDir(out.toLocalFile()).canonicalPath());

    AnywhereSettings read(reopened());
    EXPECT_EQ(read.values(), settings.values());

    settings.setDestinationBookmark(std::nullopt);
    EXPECT_FALSE(store->contains("destinationBookmark"));
    EXPECT_EQ(settings.anywhereDestination().toLocalFile(), fallbackFolder());
}

TEST_F(AnywhereSettingsTest, FollowsChangesWrittenByTheSettingsWindow)
{
    AnywhereSettings settings(store);
    QSignalSpy clipboard(&settings, &AnywhereSettings::clipboardHotKeyChanged);
    QSignalSpy operations(&settings, &AnywhereSettings::menuBarOperationsChanged);
    AnywhereValues edited = AnywhereValues::read(*store);
    edited.clipboardHotKey = false;
    edited.write(*store);
    EXPECT_FALSE(settings.clipboardHotKey());
    EXPECT_EQ(clipboard.count(), 1);
    EXPECT_EQ(operations.count(), 0);
}

// ---- the run-from-anywhere road ----------------------------------------------------------------------

class AnywhereRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(QDir(dir.path()).mkpath("Results"));
        settings.setDestinationBookmark(FolderBookmarks::bookmark(results));
        QGuiApplication::clipboard()->setText("kept");

        Anywhere::Parts parts;
        parts.quick = &runner;
        parts.settings = &settings;
        parts.service = fake;
        parts.signedIn = [this] { return signedIn; };
        parts.notify = [this](QString title, QString body) { posts.emplace_back(title, body); };
        parts.setActivity = [this](std::optional<QString> line) { activity.push_back(line); };
        parts.setLastQuickResult = [this](std::optional<QuickResult> result) { lastResults.push_back(std::move(result)); };
        parts.refreshAccount = [this]() -> QCoro::Task<void> {
            ++refreshes;
            co_return;
        };
        parts.activate = [this] { ++activations; };
        parts.reveal = [this](const QList<QUrl> &files) { revealed.push_back(files); };
        anywhere = std::make_unique<Anywhere>(std::move(parts));
    }

    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    static QCoro::Task<std::optional<double>> noLength(QUrl) { co_return std::nullopt; }
    static QCoro::Task<void> noPause() { co_return; }

    QUrl file(const QString &name)
    {
        const QString path = dir.filePath(name);
        Files::writeAtomically(path, "%PDF-1.4 small");
        return QUrl::fromLocalFile(path);
    }

    std::optional<QuickResult> run(OperationSet ops, QList<QUrl> files)
    {
        return Async::syncWait(anywhere->runAnywhere(std::move(ops), std::move(files)));
    }

    void redactClipboard() { Async::syncWait(anywhere->redactClipboard()); }

    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    QTemporaryDir dir;
    QUrl results = QUrl::fromLocalFile(dir.filePath("Results"));
    std::shared_ptr<FakeVeskService> fake = std::make_shared<FakeVeskService>();
    QuickRunner runner{fake, QUrl::fromLocalFile(dir.filePath("Outputs")),
                       VideoJobRunner(fake, [](std::chrono::milliseconds, std::stop_token) { return noPause(); }, {1ms}, 3),
                       &noLength};
    AnywhereSettings settings{std::make_shared<Settings>(dir.filePath("config"))};
    std::unique_ptr<Anywhere> anywhere;

    bool signedIn = true;
    std::vector<std::pair<QString, QString>> posts;
    std::vector<std::optional<QString>> activity;
    std::vector<std::optional<QuickResult>> lastResults;
    int refreshes = 0;
    int activations = 0;
    std::vector<QList<QUrl>> revealed;
};

TEST(AnywhereTexts, TitlesLinesAndSentences)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Anywhere::runTitle({Operation::share, Operation::piiRedact}).toStdString(), "Redact and Share");
    EXPECT_EQ(Anywhere::runTitle({Operation::extract}).toStdString(), "Extract");
    EXPECT_EQ(Anywhere::runTitle({Operation::summarise, Operation::piiDetect, Operation::share}).toStdString(),
              "Share, Sniff PII, and Summarise");
    EXPECT_EQ(MenuBarController::dropZoneText({Operation::share, Operation::piiRedact}).toStdString(),
              "Drop files to redact and share");
    EXPECT_EQ(MenuBarController::dropZoneText({}).toStdString(), "Pick what to do below");
    QLocale::setDefault(QLocale::system());

    EXPECT_EQ(Anywhere::activityText(1).toStdString(), "Chewing 1 file\u2026");
    EXPECT_EQ(Anywhere::activityText(0).toStdString(), "Chewing 0 files\u2026");
    EXPECT_EQ(Anywhere::countSentence(1).toStdString(), "1 bit blacked out. Ready to paste.");
    EXPECT_EQ(Anywhere::countSentence(3).toStdString(), "3 bits blacked out. Ready to paste.");

    QuickResult result;
    result.skipped = {"photo.heic: Redact: The vesk can't chew this file type"};
    EXPECT_EQ(Anywhere::reportBody(result).toStdString(), "Photo.heic: Redact: The vesk can't chew this file type");
    result.written = {QUrl::fromLocalFile("/r/a.md")};
    result.failures = {"b.pdf: Extract: failed"};
    EXPECT_EQ(Anywhere::reportBody(result).toStdString(), "b.pdf: Extract: failed");
    EXPECT_EQ(Anywhere::reportBody(QuickResult()).toStdString(), "Nothing to do");
}

TEST_F(AnywhereRoadTest, SignedOutAsksToSignInAndRunsNothing)
{
    signedIn = false;
    EXPECT_FALSE(run({Operation::piiRedact}, {file("a.pdf")}));
    EXPECT_EQ(activations, 1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, "Sign in first");
    EXPECT_EQ(posts[0].second, "Open File Veskaroon and sign in to use it from Files.");
    EXPECT_TRUE(activity.empty());
    EXPECT_TRUE(fake->calls.isEmpty());

    redactClipboard();
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(clipboardText(), "kept");
}

TEST_F(AnywhereRoadTest, RedactAndShareReportsLinksFilesAndTitle)
{
    fake->on_redact = [](std::vector<FileUpload> files, VeskClient::PiiOptions, std::stop_token) -> QCoro::Task<RedactionResponse> {
        RedactionResponse response;
        for (const FileUpload &upload : files) {
            RedactionResult redacted;
            redacted.filename = upload.filename;
            redacted.success = true;
            redacted.redactedContent = QString::fromLatin1(QByteArray("REDACTED").toBase64());
            redacted.redactionsCount = 1;
            response.results.push_back(redacted);
        }
        co_return response;
    };
    fake->on_storeDocument = [](FileUpload file, std::stop_token) -> QCoro::Task<StoredDocument> {
        StoredDocument stored;
        stored.id = "doc-" + file.filename;
        stored.filename = file.filename;
        co_return stored;
    };
    fake->on_createShare = [](QString documentId, qint64, std::optional<qint64>, std::stop_token) -> QCoro::Task<ShareLink> {
        ShareLink link;
        link.id = "share-" + documentId;
        link.documentId = documentId;
        link.expiresAt = QDateTime::currentDateTimeUtc().addDays(1);
        link.url = QUrl("https://vesk.example/s/" + documentId);
        co_return link;
    };

    const auto result = run({Operation::share, Operation::piiRedact}, {file("a.pdf"), file("b.pdf")});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->written.size(), 2);
    ASSERT_EQ(result->links.size(), 2);
    for (const QUrl &written : result->written)
        EXPECT_EQ(QFileInfo(written.toLocalFile()).dir().canonicalPath(), QDir(results.toLocalFile()).canonicalPath());
    EXPECT_EQ(activity, (std::vector<std::optional<QString>>{QString("Chewing 2 files\u2026"), std::nullopt}));
    ASSERT_EQ(lastResults.size(), 1u);
    EXPECT_EQ(lastResults[0]->written, result->written);
    EXPECT_EQ(refreshes, 1);
    // Two lines, no line feed after the last.
    EXPECT_EQ(clipboardText(), result->links[0].toString() + "\n" + result->links[1].toString());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, "Redact and Share");
    EXPECT_EQ(posts[0].second, "2 files saved, 2 links copied");
    EXPECT_EQ(revealed, std::vector<QList<QUrl>>{result->written});
}

TEST_F(AnywhereRoadTest, RunsWithoutLinksLeaveTheClipboardAlone)
{
    // A file of a kind the operation does not take: skipped, nothing written, nothing sent.
    const auto skipped = run({Operation::extract}, {file("photo.heic")});
    ASSERT_TRUE(skipped);
    EXPECT_EQ(posts.back().first, "Extract");
    EXPECT_EQ(posts.back().second, "Photo.heic: Extract: The vesk can't chew this file type");

    const auto empty = run({Operation::piiRedact}, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(activity[2], QString("Chewing 0 files\u2026"));
    EXPECT_EQ(posts.back().second, "Nothing to do");

    EXPECT_EQ(clipboardText(), "kept");
    EXPECT_TRUE(revealed.empty());
    EXPECT_EQ(refreshes, 2);
}

TEST_F(AnywhereRoadTest, ClipboardIsRedactedInPlace)
{
    RunOptions options;
    options.piiGroup = PiiGroup::financial;
    options.includeWords = {"Acme"};
    settings.setOptions(options);
    std::vector<PiiGroup> groups;
    fake->on_detectPiiInText = [&groups](QString, PiiGroup group, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        groups.push_back(group);
        PiiEntity name;
        name.text = "Ann";
        name.category = "Person";
        name.offset = 0;
        name.length = 3;
        PiiEntity phone;
        phone.text = "555-1234";
        phone.category = "PhoneNumber";
        phone.offset = 9;
        phone.length = 8;
        co_return std::vector<PiiEntity>{name, phone};
    };
    QGuiApplication::clipboard()->setText("Ann rang 555-1234 for Acme");
    redactClipboard();
    EXPECT_EQ(clipboardText(), "[Person] rang [PhoneNumber] for [Redacted]");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::make_pair(QString("Clipboard redacted"), QString("3 bits blacked out. Ready to paste.")));
    EXPECT_EQ(groups, std::vector<PiiGroup>{PiiGroup::financial});
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(activity.empty());
    EXPECT_TRUE(lastResults.empty());

    // Nothing found: the text goes back unchanged.
    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        co_return std::vector<PiiEntity>{};
    };
    QGuiApplication::clipboard()->setText("   ");
    redactClipboard();
    EXPECT_EQ(clipboardText(), "   ");
    EXPECT_EQ(posts.back(), std::make_pair(QString("Clipboard redacted"), QString("No personal data found.")));
}

TEST_F(AnywhereRoadTest, ClipboardFailuresKeepTheText)
{
    QGuiApplication::clipboard()->clear();
    redactClipboard();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::make_pair(QString("Nothing to redact"), QString("Copy some text first.")));
    EXPECT_TRUE(fake->calls.isEmpty());

    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        throw VeskError::http(500, "The vesk is down");
        co_return std::vector<PiiEntity>{};
    };
    QGuiApplication::clipboard()->setText("Ann rang");
    redactClipboard();
    EXPECT_EQ(clipboardText(), "Ann rang");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1], std::make_pair(QString("Couldn't redact the clipboard"), VeskError::http(500, "The vesk is down").description()));
    EXPECT_EQ(refreshes, 0);
}

// ---- the session-bus interface --------------------------------------------------------------------------

class AnywhereBusTest : public AnywhereRoadTest {
protected:
    void SetUp() override
    {
        AnywhereRoadTest::SetUp();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        bus = std::make_unique<AnywhereBus>(*anywhere, [this](const QList<QUrl> &urls) { added << urls; });
        // The object only: the well-known name may belong to a running application.
        ASSERT_TRUE(bus->registerOn(QDBusConnection::sessionBus(), false));
    }

    void TearDown() override
    {
        if (bus)
            QDBusConnection::sessionBus().unregisterObject(AnywhereBus::objectPath);
        QDBusConnection::disconnectFromBus("anywhere-caller");
    }

    // A call from another connection, as the desktop would make it.
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "anywhere-caller");
        QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), AnywhereBus::objectPath,
                                                              AnywhereBus::interfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = caller.asyncCall(message, 60000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, appmodel_test::patience));
        return pending.reply();
    }

    std::unique_ptr<AnywhereBus> bus;
    QList<QUrl> added;
};

TEST_F(AnywhereBusTest, FileMethodsStartRunsOnAbsolutePathsOnly)
{
    const QDBusMessage refused = call("ShareFiles", {QStringList{"relative.pdf"}});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    const QDBusMessage unknown = call("RunOperations", {QStringList{"shred"}, QStringList{file("a.pdf").toLocalFile()}});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(fake->calls.isEmpty());

    fake->on_extractDocuments = [](std::vector<FileUpload>, VeskClient::ExtractOptions, std::stop_token) -> QCoro::Task<ExtractResponse> {
        throw VeskError::http(500, "The vesk is down");
        co_return ExtractResponse{};
    };
    const QDBusMessage started = call("ExtractFiles", {QStringList{file("a.pdf").toLocalFile()}});
    EXPECT_EQ(started.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posts.empty(); }, appmodel_test::patience));
    EXPECT_EQ(posts[0].first, "Extract");
    EXPECT_TRUE(fake->calls.contains("extractDocuments"));

    EXPECT_EQ(call("AddToPond", {QStringList{file("b.pdf").toLocalFile()}}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(added, QList<QUrl>{file("b.pdf")});
}

TEST_F(AnywhereBusTest, RedactTextAnswersWithTheTextOrTheError)
{
    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        PiiEntity name;
        name.text = "Ann";
        name.category = "Person";
        name.length = 3;
        co_return std::vector<PiiEntity>{name};
    };
    const QDBusMessage redacted = call("RedactText", {QString("Ann rang")});
    ASSERT_EQ(redacted.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(redacted.arguments().value(0).toString(), "[Person] rang");

    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        throw VeskError::http(500, "The vesk is down");
        co_return std::vector<PiiEntity>{};
    };
    const QDBusMessage failed = call("RedactText", {QString("Ann rang")});
    ASSERT_EQ(failed.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(failed.errorMessage(), AnywhereBus::redactFailure());

    // A redaction that outlasts the limit is answered with the error.
    bus->setRedactLimit(50ms);
    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token token) -> QCoro::Task<std::vector<PiiEntity>> {
        co_await Async::sleep(std::chrono::hours(1), token);
        co_return std::vector<PiiEntity>{};
    };
    const QDBusMessage late = call("RedactText", {QString("Ann rang")});
    ASSERT_EQ(late.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(late.errorMessage(), AnywhereBus::redactFailure());
}

// ---- the tray menu --------------------------------------------------------------------------------------

class TrayMenuTest : public appmodel_test::AppModelFixture {
protected:
    void build(std::optional<QString> key)
    {
        makeModel(std::move(key));
        model->setOpenPondWindow([this] { ++windowOpened; });
        settings = std::make_unique<AnywhereSettings>(model->settings());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Anywhere"));
        settings->setDestinationBookmark(FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("Anywhere"))));
        anywhere = std::make_unique<Anywhere>(Anywhere::partsFor(*model, *settings));
        tray = std::make_unique<MenuBarController>(*model, *anywhere);
        tray->setQuit([this] { ++quits; });
        tray->setReveal([this](const QList<QUrl> &files) { revealed << files; });
    }

    void TearDown() override
    {
        tray.reset();
        anywhere.reset();
        AppModelFixture::TearDown();
    }

    // The menu after the model's changes have reached it.
    QList<QAction *> items()
    {
        QCoreApplication::processEvents();
        return tray->menu()->actions();
    }

    QAction *item(const QString &text)
    {
        for (QAction *action : items())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    QStringList texts()
    {
        QStringList out;
        for (QAction *action : items())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }

    std::unique_ptr<AnywhereSettings> settings;
    std::unique_ptr<Anywhere> anywhere;
    std::unique_ptr<MenuBarController> tray;
    int windowOpened = 0;
    int quits = 0;
    QList<QUrl> revealed;
};

TEST_F(TrayMenuTest, SignedOutOffersSignInOnly)
{
    build(std::nullopt);
    EXPECT_EQ(texts(), QStringList({"Sign In…", "—", "Open File Veskaroon", "Quit"}));
    item("Sign In…")->trigger();
    item("Open File Veskaroon")->trigger();
    EXPECT_EQ(windowOpened, 2);
    item("Quit")->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray->symbolName(), "drop");

    // A run asked for while signed out only tells the user to sign in.
    tray->runFiles({QUrl::fromLocalFile(dir.filePath("a.txt"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier->posts.empty(); }, appmodel_test::patience));
    EXPECT_EQ(notifier->posts[0].first, "Sign in first");
    EXPECT_EQ(windowOpened, 3);
}

TEST_F(TrayMenuTest, SignedInTogglesOperationsAndRuns)
{
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(texts(), QStringList({"Redact", "Summarise", "Sniff PII", "Share", "Run on Files…", "—",
                                    "Redact Clipboard Text", "—", "Open File Veskaroon", "Quit"}));
    EXPECT_TRUE(item("Redact")->isChecked());
    EXPECT_FALSE(item("Share")->isChecked());
    EXPECT_EQ(item("Run on Files…")->toolTip(), "Drop files to redact");

    item("Redact")->trigger();
    EXPECT_TRUE(settings->menuBarOperations().empty());
    EXPECT_FALSE(item("Run on Files…")->isEnabled());
    EXPECT_EQ(item("Run on Files…")->toolTip(), "Pick what to do below");
    item("Share")->trigger();
    EXPECT_EQ(settings->menuBarOperations(), OperationSet{Operation::share});
    EXPECT_TRUE(item("Share")->isChecked());
    EXPECT_TRUE(item("Run on Files…")->isEnabled());

    // A chosen file runs through the service; here the service refuses it.
    const QString path = dir.filePath("note.txt");
    Files::writeAtomically(path, "Ann rang");
    int chosen = 0;
    tray->setChooseFiles([&] {
        ++chosen;
        return QList<QUrl>{QUrl::fromLocalFile(path)};
    });
    item("Run on Files…")->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(tray->symbolName(), "drop.fill");
    EXPECT_TRUE(texts().contains("Chewing 1 file\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->activity() && model->lastQuickResult(); }, appmodel_test::patience));
    EXPECT_EQ(tray->symbolName(), "drop");
    ASSERT_FALSE(notifier->posts.empty());
    EXPECT_EQ(notifier->posts.back().first, "Share");
    EXPECT_TRUE(texts().contains("Last run"));
}

TEST_F(TrayMenuTest, LastRunAndRecentEntries)
{
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());

    QuickResult result;
    for (int i = 0; i < 7; ++i)
        result.written << QUrl::fromLocalFile(dir.filePath(QString("out%1.md").arg(i)));
    result.links = {QUrl("https://vesk.example/s/1")};
    result.failures = {"a.pdf: Redact: failed"};
    result.skipped = {"b.heic: Redact: The vesk can't chew this file type"};
    model->setLastQuickResult(result);
    QAction *last = item("Last run");
    ASSERT_TRUE(last && last->menu());
    QStringList lastTexts;
    for (QAction *action : last->menu()->actions())
        lastTexts << action->text();
    EXPECT_EQ(lastTexts, QStringList({"https://vesk.example/s/1", "out0.md", "out1.md", "out2.md", "out3.md",
                                      "a.pdf: Redact: failed", "b.heic: Redact: The vesk can't chew this file type"}));
    EXPECT_FALSE(last->menu()->actions().last()->isEnabled());
    last->menu()->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://vesk.example/s/1");
    last->menu()->actions()[2]->trigger();
    EXPECT_EQ(revealed, QList<QUrl>{result.written[1]});

    // A run under way hides the last run.
    model->setActivity(QStringLiteral("Chewing 2 files\u2026"));
    EXPECT_FALSE(item("Last run"));
    model->setActivity(std::nullopt);

    // Six recorded files: the four newest are listed.
    std::vector<BatchItem> done;
    for (int i = 0; i < 6; ++i) {
        BatchItem made(FileUpload{QUrl::fromLocalFile(dir.filePath(QString("f%1.pdf").arg(i))), QString("f%1.pdf").arg(i),
                                  "application/pdf", 10});
        made.ops = {{Operation::extract, OpState(Status::done)}};
        done.push_back(made);
    }
    model->history()->record(done, QDateTime::currentDateTimeUtc().addSecs(-120));
    QStringList recent;
    for (const QString &text : texts())
        if (text.endsWith(" ago"))
            recent << text;
    EXPECT_EQ(recent.size(), 4);
    EXPECT_EQ(recent.value(0), model->history()->entries()[0].filename + " — 2 minutes ago");
}

TEST_F(TrayMenuTest, OpeningARecentEntry)
{
    build(std::nullopt);
    const QString kept = dir.filePath("kept_redacted.pdf");
    Files::writeAtomically(kept, "x");
    HistoryEntry entry;
    entry.filename = "kept.pdf";
    entry.outputs = {QUrl::fromLocalFile(dir.filePath("gone.pdf")), QUrl::fromLocalFile(kept)};
    entry.link = HistoryEntry::Link{QUrl("https://vesk.example/s/live"), "doc", "share",
                                    QDateTime::currentDateTimeUtc().addDays(1), false};
    QGuiApplication::clipboard()->setText("before");
    tray->openRecent(entry);
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(kept)});

    // The outputs are gone: a live link is copied, an expired one does nothing.
    entry.outputs = {QUrl::fromLocalFile(dir.filePath("gone.pdf"))};
    tray->openRecent(entry);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://vesk.example/s/live");
    QGuiApplication::clipboard()->setText("before");
    entry.link->expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
    tray->openRecent(entry);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(revealed.size(), 1);
}

} // namespace
