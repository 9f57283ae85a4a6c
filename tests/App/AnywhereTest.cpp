/*
 * Tests the ways of running file operations from outside the main window: stored settings, the
 * shared run path, the session bus, the command line, and the tray's menu and panel.
 * AnywhereRoadTest wires Anywhere to a fake service and to callbacks that record notifications,
 * activity lines, results and revealed files, so a test starts a run and then reads those records.
 * AnywhereBusTest puts a bus object on top of that same wiring and calls it from a second
 * connection, which is also how the command line cases reach it. TrayMenuTest builds an
 * application model, settings, Anywhere and a tray controller in that order and takes them down
 * from the tray inwards. Clipboard, default locale, appearance and application version belong to
 * the whole process, so tests that change them have to set or restore what they rely on.
 */
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Anywhere/CommandLine.h"
#include "File_Veskaroon/Anywhere/HotKeys.h"
#include "File_Veskaroon/Tray/Tray.h"
#include "File_Veskaroon/Tray/TrayPanel.h"
#include "File_Veskaroon/Anywhere/OutsideCommands.h"
#include "File_Veskaroon/Brand/Brand.h"

#include "AppModelFixture.h"
#include "OnScreen.h"
#include "Base/Async.h"
#include "Base/Error.h"
#include "Base/Files.h"
#include "Base/Settings.h"
#include "FakeVeskService.h"
#include "Platform/Paths.h"
#include "ServiceClient/VeskError.h"
#include "VeskCore/Batch.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskCore/History.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Status = OpState::Status;
using namespace std::chrono_literals;

// The names as they stand in the store. The tray's two settings are kept under "menuBar" names, so
// renaming them here to match the C++ methods would make the checks look for keys that are not
// written.
const QStringList anywhereKeys{"runOptions", "destinationBookmark", "clipboardHotKey", "menuBarHotKey", "menuBarOperations"};

// ---- settings -------------------------------------------------------------------------------------------

class AnywhereSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::shared_ptr<Settings> store = std::make_shared<Settings>(dir.path());

    // A second store over the same folder sees just what the first one put on disk, which is what
    // makes a round trip through it a test of persistence and not of memory.
    std::shared_ptr<Settings> reopened() const { return std::make_shared<Settings>(dir.path()); }
    QString fallbackFolder() const
    {
        // The slash at the end matters, because the tests compare this text directly with the
        // destination's local path and "Downloads/X" would not equal "Downloads/X/".
        return QUrl::fromLocalFile(QDir(Paths::downloads()).filePath("File Veskaroon") + "/").toLocalFile();
    }
};

// Reading must have no side effects: after each getter has given its default, none of the keys
// exists and not even the settings file has been created.
TEST_F(AnywhereSettingsTest, EmptyStoreGivesTheDefaultsAndStaysEmpty)
{
    AnywhereSettings settings(store);
    EXPECT_EQ(settings.options(), RunOptions());
    EXPECT_FALSE(settings.destinationBookmark());
    EXPECT_TRUE(settings.clipboardHotKey());
    EXPECT_TRUE(settings.trayHotKey());
    EXPECT_EQ(settings.trayOperations(), OperationSet{Operation::piiRedact});
    EXPECT_EQ(settings.anywhereDestination().toLocalFile(), fallbackFolder());
    for (const QString &key : anywhereKeys)
        EXPECT_FALSE(store->contains(key)) << key.toStdString();
    EXPECT_FALSE(QFileInfo::exists(store->filePath()));
}

TEST_F(AnywhereSettingsTest, StoredValuesAndUnreadableOnes)
{
    store->setBoolean("clipboardHotKey", false);
    // The boolean fallback is true, so a string in this place must read as true and not as false.
    // The false stored for the clipboard key one line earlier shows that a proper boolean is
    // honoured.
    store->setString("menuBarHotKey", "no"); // another kind of value: the fallback
    // An empty JSON list is a valid choice of no operations and must stay empty. Text that cannot
    // be parsed, as further down, gives the default set with piiRedact instead, so the two cases
    // must not be merged.
    store->setData("menuBarOperations", "[]");
    AnywhereSettings settings(store);
    EXPECT_FALSE(settings.clipboardHotKey());
    EXPECT_TRUE(settings.trayHotKey());
    EXPECT_TRUE(settings.trayOperations().empty());

    // Both values are now malformed, the second one being JSON cut off after its key. A fresh
    // AnywhereSettings is built to read them, and each falls back on its own to its default
    // without an error reaching the caller.
    store->setData("menuBarOperations", "not json");
    store->setData("runOptions", "{\"piiGroup\":");
    AnywhereSettings again(store);
    EXPECT_EQ(again.trayOperations(), OperationSet{Operation::piiRedact});
    EXPECT_EQ(again.options(), RunOptions());
}

// Pins down two separate rules: a setter writes the whole group of keys whether or not its value
// changed, while a change signal is sent just for a value that differs from the one before.
TEST_F(AnywhereSettingsTest, EveryAssignmentWritesAllKeysAndRoundTrips)
{
    AnywhereSettings settings(store);
    QSignalSpy hotKey(&settings, &AnywhereSettings::trayHotKeyChanged);
    // An equal value still writes every key (no bookmark: its key stays absent) but tells nobody.
    settings.setTrayHotKey(true);
    EXPECT_EQ(hotKey.count(), 0);
    // The expected value is itself a comparison: true for four of the keys and false for
    // destinationBookmark, whose absence is how "no folder chosen" is stored.
    for (const QString &key : anywhereKeys)
        EXPECT_EQ(store->contains(key), key != "destinationBookmark") << key.toStdString();

    RunOptions options;
    options.piiGroup = PiiGroup::financial;
    options.includeWords = {"Acme"};
    options.shareMaxDownloads = 3;
    QSignalSpy operations(&settings, &AnywhereSettings::trayOperationsChanged);
    settings.setOptions(options);
    settings.setClipboardHotKey(false);
    settings.setTrayHotKey(false);
    settings.setTrayOperations({Operation::share, Operation::summarise});
    // The same set a second time, on purpose. Two assignments must give one trayOperationsChanged.
    // The hot key likewise counts one, since true to true was silent and true to false was not.
    settings.setTrayOperations({Operation::share, Operation::summarise});
    EXPECT_EQ(hotKey.count(), 1);
    EXPECT_EQ(operations.count(), 1);

    // The folder must exist before it is bookmarked and compared. canonicalPath() gives an empty
    // string for a missing folder, and two empty strings would compare equal and hide a failure.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Out"));
    const QUrl out = QUrl::fromLocalFile(dir.filePath("Out"));
    settings.setDestinationBookmark(FolderBookmarks::bookmark(out));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, in which case the same folder can have two spellings.
    EXPECT_EQ(QDir(settings.anywhereDestination().toLocalFile()).canonicalPath(), QDir(out.toLocalFile()).canonicalPath());

    // Read through a newly opened store, so equality of all the values at once proves that the
    // options, both switches, the operations and the bookmark reached the disk.
    AnywhereSettings read(reopened());
    EXPECT_EQ(read.values(), settings.values());

    // Clearing the bookmark has to remove the key, not store an empty value, and the destination
    // then returns to the fallback folder.
    settings.setDestinationBookmark(std::nullopt);
    EXPECT_FALSE(store->contains("destinationBookmark"));
    EXPECT_EQ(settings.anywhereDestination().toLocalFile(), fallbackFolder());
}

TEST_F(AnywhereSettingsTest, FollowsChangesWrittenByTheSettingsWindow)
{
    AnywhereSettings settings(store);
    QSignalSpy clipboard(&settings, &AnywhereSettings::clipboardHotKeyChanged);
    QSignalSpy operations(&settings, &AnywhereSettings::trayOperationsChanged);
    // The edit goes straight to the store and bypasses the AnywhereSettings object, which must
    // notice it by itself. write() stores the whole group, yet just the value that differs may be
    // announced: one clipboard signal and none for the operations.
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
        // The expected texts contain English lists such as "Redact and Share", so the locale is
        // fixed here and does not depend on the machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(QDir(dir.path()).mkpath("Results"));
        settings.setDestinationBookmark(FolderBookmarks::bookmark(results));
        // A marker text. Tests that expect the clipboard to be left alone check that it still
        // reads "kept", so it has to be set anew before each test.
        QGuiApplication::clipboard()->setText("kept");

        Anywhere::Parts parts;
        // The runner and the settings are handed over as plain pointers to fixture members. Both
        // are declared before the anywhere member, so they are destroyed after the object that
        // uses them.
        parts.quick = &runner;
        parts.settings = &settings;
        parts.service = fake;
        // Reads the member at the moment of the call, which lets a test sign out or in after the
        // fixture is built by assigning signedIn.
        parts.signedIn = [this] { return signedIn; };
        parts.notify = [this](QString title, QString body) { posts.emplace_back(title, body); };
        // Activity is recorded as a sequence, with nullopt for "finished", so a test can check
        // that a run both set its line and took it away again, in that order.
        parts.setActivity = [this](std::optional<QString> line) { activity.push_back(line); };
        parts.setLastQuickResult = [this](std::optional<QuickResult> result) { lastResults.push_back(std::move(result)); };
        parts.refreshAccount = [this]() -> QCoro::Task<void> {
            ++refreshes;
            co_return;
        };
        parts.activate = [this] { ++activations; };
        parts.reveal = [this](const QList<QUrl> &files) { revealed.push_back(files); };
        // The question before a share from another program waits until the test decides.
        parts.confirmShare = [this](QList<QUrl> files) -> QCoro::Task<bool> {
            // Records how many files the question was about, before waiting. A test can therefore
            // wait for asked to become non-empty and know that the run has reached the question.
            asked.push_back(files.size());
            // An empty optional means the user has not answered yet, which differs from an answer
            // of false. The sleep hands control back between looks, so the test's own code can run
            // and set the decision.
            while (!shareDecision)
                co_await Async::sleep(5ms);
            co_return *shareDecision;
        };
        anywhere = std::make_unique<Anywhere>(std::move(parts));
    }

    // The service redacts every file and shares every stored document.
    void serviceRedactsAndShares()
    {
        // The lambda is a coroutine that takes its uploads by value. That keeps them alive inside
        // the coroutine frame even if the caller's own list is gone when it resumes.
        fake->on_redact = [](std::vector<FileUpload> files, VeskClient::PiiOptions, std::stop_token) -> QCoro::Task<RedactionResponse> {
            RedactionResponse response;
            for (const FileUpload &upload : files) {
                RedactionResult redacted;
                redacted.filename = upload.filename;
                redacted.success = true;
                // The content of a redacted file travels as Base64 text in the response, so the
                // fake has to encode it. The runner is the one that turns it back into bytes and
                // writes the file.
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
            // A time in the future, worked out on each call. A fixed date would sooner or later
            // turn these into expired links.
            link.expiresAt = QDateTime::currentDateTimeUtc().addDays(1);
            link.url = QUrl("https://vesk.example/s/" + documentId);
            co_return link;
        };
    }

    // The default locale belongs to the process and would otherwise carry over into tests that run
    // later.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Stands in for the probe of a video's length and reports that none is known, so no real media
    // file is needed.
    static QCoro::Task<std::optional<double>> noLength(QUrl) { co_return std::nullopt; }
    static QCoro::Task<void> noPause() { co_return; }

    QUrl file(const QString &name)
    {
        // The same few bytes are written whatever the extension says, so in these tests the name
        // alone makes a file a PDF, an image or an archive. Calling it again with the same name
        // rewrites the file and gives an equal URL, which later comparisons rely on.
        const QString path = dir.filePath(name);
        Files::writeAtomically(path, "%PDF-1.4 small");
        return QUrl::fromLocalFile(path);
    }

    std::optional<QuickResult> run(OperationSet ops, QList<QUrl> files)
    {
        // Waits for the coroutine to finish, so when this returns the notification, the activity
        // lines and the result have been recorded and can be checked without further waiting. An
        // empty optional comes back when the run was refused before it began.
        return Async::syncWait(anywhere->runAnywhere(std::move(ops), std::move(files)));
    }

    void redactClipboard() { Async::syncWait(anywhere->redactClipboard()); }

    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    QTemporaryDir dir;
    // A different folder from the runner's own "Outputs". A file found here shows that the run
    // delivered it to the bookmarked destination and did not just leave it where the runner works.
    QUrl results = QUrl::fromLocalFile(dir.filePath("Results"));
    std::shared_ptr<FakeVeskService> fake = std::make_shared<FakeVeskService>();
    // The pause function returns a task that is already free to finish, so polling a video job
    // would take no real time. The order of the members matters here too: fake and dir must exist
    // before the runner is built from them.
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
    // One entry per request to reveal, each with its own list. That is how a test tells one
    // request for two files from two requests for one file each.
    std::vector<QList<QUrl>> revealed;
    std::vector<qsizetype> asked;
    std::optional<bool> shareDecision;
};

// The same set of operations is worded in two orders. The title runs alphabetically, "Share, Sniff
// PII and Summarise", while the drop zone follows the order of the tray's menu and writes in lower
// case, "summarise, sniff pii and share".
TEST(AnywhereTexts, TitlesLinesAndSentences)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Anywhere::runTitle({Operation::share, Operation::piiRedact}).toStdString(), "Redact and Share");
    EXPECT_EQ(Anywhere::runTitle({Operation::extract}).toStdString(), "Extract");
    EXPECT_EQ(Anywhere::runTitle({Operation::summarise, Operation::piiDetect, Operation::share}).toStdString(),
              "Share, Sniff PII and Summarise");
    EXPECT_EQ(TrayController::dropZoneText({Operation::share, Operation::piiRedact}).toStdString(),
              "Drop files to redact and share");
    EXPECT_EQ(TrayController::dropZoneText({}).toStdString(), "Pick what to do below");
    // A desktop without a language set still reads its "and".
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(TrayController::dropZoneText({Operation::share, Operation::piiRedact}).toStdString(),
              "Drop files to redact and share");
    EXPECT_EQ(TrayController::dropZoneText({Operation::summarise, Operation::piiDetect, Operation::share}).toStdString(),
              "Drop files to summarise, sniff pii and share");
    // The run's title in the notification and on the command line too.
    EXPECT_EQ(Anywhere::runTitle({Operation::share, Operation::piiRedact}).toStdString(), "Redact and Share");
    EXPECT_EQ(Anywhere::runTitle({Operation::summarise, Operation::piiDetect, Operation::share}).toStdString(),
              "Share, Sniff PII and Summarise");
    QLocale::setDefault(QLocale::system());

    // Only a count of exactly one takes the singular, so zero has to read "0 files".
    EXPECT_EQ(Anywhere::activityText(1).toStdString(), "Chewing 1 file\u2026");
    EXPECT_EQ(Anywhere::activityText(0).toStdString(), "Chewing 0 files\u2026");
    EXPECT_EQ(Anywhere::countSentence(1).toStdString(), "1 bit blacked out. Ready to paste.");
    EXPECT_EQ(Anywhere::countSentence(3).toStdString(), "3 bits blacked out. Ready to paste.");

    QuickResult result;
    result.skipped = {"photo.heic: Redact: The vesk can't chew this file type"};
    // With nothing written and nothing failed, the first skip becomes the body, and its first
    // letter is raised: "photo.heic" turns into "Photo.heic".
    EXPECT_EQ(Anywhere::reportBody(result).toStdString(), "Photo.heic: Redact: The vesk can't chew this file type");
    result.written = {QUrl::fromLocalFile("/r/a.md")};
    result.failures = {"b.pdf: Extract: failed"};
    // The result still holds the skip from before and now a written file too, yet the failure is
    // what gets reported. It is quoted as it stands, so "b.pdf" keeps its small letter.
    EXPECT_EQ(Anywhere::reportBody(result).toStdString(), "b.pdf: Extract: failed");
    EXPECT_EQ(Anywhere::reportBody(QuickResult()).toStdString(), "Nothing to do");
}

// The signed-in check comes before anything else in a run. The caller gets an empty optional, the
// window is brought forward once, and there is no activity line that would later have to be
// cleared.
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

    // The clipboard command does not repeat the notice: the count of posts stays at the one left
    // by the run above, and the copied text is untouched.
    redactClipboard();
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(clipboardText(), "kept");
}

TEST_F(AnywhereRoadTest, RedactAndShareReportsLinksFilesAndTitle)
{
    serviceRedactsAndShares();

    // The operations are given with share first, but the redacted files are what gets shared. Two
    // files thus give two written files and two links, and the title still puts "Redact" before
    // "Share".
    const auto result = run({Operation::share, Operation::piiRedact}, {file("a.pdf"), file("b.pdf")});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->written.size(), 2);
    ASSERT_EQ(result->links.size(), 2);
    for (const QUrl &written : result->written)
        EXPECT_EQ(QFileInfo(written.toLocalFile()).dir().canonicalPath(), QDir(results.toLocalFile()).canonicalPath());
    // Exactly two entries: the line when the run starts and nullopt when it ends. A missing
    // nullopt would leave the application looking busy for good.
    EXPECT_EQ(activity, (std::vector<std::optional<QString>>{QString("Chewing 2 files\u2026"), std::nullopt}));
    ASSERT_EQ(lastResults.size(), 1u);
    EXPECT_EQ(lastResults[0]->written, result->written);
    EXPECT_EQ(refreshes, 1);
    // Two lines, no line feed after the last.
    EXPECT_EQ(clipboardText(), result->links[0].toString() + "\n" + result->links[1].toString());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, "Redact and Share");
    EXPECT_EQ(posts[0].second, "2 files saved, 2 links copied");
    // Both files come in a single request, in the order in which the run wrote them, so the file
    // manager is asked once and not once per file.
    EXPECT_EQ(revealed, std::vector<QList<QUrl>>{result->written});
}

// A run in which nothing could be done still counts as a run: it returns a result, posts a
// notification and refreshes the account. It must not touch the clipboard or ask for files to be
// revealed.
TEST_F(AnywhereRoadTest, RunsWithoutLinksLeaveTheClipboardAlone)
{
    // A file of a kind the operation does not take: skipped, nothing written, nothing sent.
    const auto skipped = run({Operation::extract}, {file("photo.heic")});
    ASSERT_TRUE(skipped);
    EXPECT_EQ(posts.back().first, "Extract");
    EXPECT_EQ(posts.back().second, "Photo.heic: Extract: The vesk can't chew this file type");

    const auto empty = run({Operation::piiRedact}, {});
    ASSERT_TRUE(empty);
    // Each run adds two entries, its line and then nullopt. Indexes 0 and 1 belong to the run with
    // the picture, so index 2 is the line of the run without files.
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
    // Captures groups by reference, which is fine because the clipboard call is waited for inside
    // this test. The recorded group proves that the stored options reach the service.
    fake->on_detectPiiInText = [&groups](QString, PiiGroup group, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        groups.push_back(group);
        PiiEntity name;
        name.text = "Ann";
        name.category = "Person";
        // Offsets count from the start of the text "Ann rang 555-1234 for Acme". "Ann" fills 0 to
        // 2, a space follows, "rang" fills 4 to 7, another space is at 8, and the number begins at
        // 9 with a length of 8.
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
    // Two of the replacements carry the category the service named. "Acme" was not reported by the
    // service at all: it comes from includeWords in the stored options and gets the general label,
    // which brings the count to three.
    EXPECT_EQ(clipboardText(), "[Person] rang [PhoneNumber] for [Redacted]");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::make_pair(QString("Clipboard redacted"), QString("3 bits blacked out. Ready to paste.")));
    EXPECT_EQ(groups, std::vector<PiiGroup>{PiiGroup::financial});
    EXPECT_EQ(refreshes, 1);
    // Redacting the clipboard is not a file run. It shows no activity line and leaves the last
    // result alone, although it does refresh the account.
    EXPECT_TRUE(activity.empty());
    EXPECT_TRUE(lastResults.empty());

    // Nothing found: the text goes back unchanged.
    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        co_return std::vector<PiiEntity>{};
    };
    // Text made of blanks is still text. It is processed and answered with "No personal data
    // found.", unlike an empty clipboard, which is turned away with "Nothing to redact" before the
    // service is called.
    QGuiApplication::clipboard()->setText("   ");
    redactClipboard();
    EXPECT_EQ(clipboardText(), "   ");
    EXPECT_EQ(posts.back(), std::make_pair(QString("Clipboard redacted"), QString("No personal data found.")));
}

// The clipboard is replaced after a successful redaction and not before, so a failing service
// costs the user nothing. The failure is posted with the service's own description, and the
// account is not refreshed.
TEST_F(AnywhereRoadTest, ClipboardFailuresKeepTheText)
{
    QGuiApplication::clipboard()->clear();
    redactClipboard();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::make_pair(QString("Nothing to redact"), QString("Copy some text first.")));
    EXPECT_TRUE(fake->calls.isEmpty());

    fake->on_detectPiiInText = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        // The co_return after the throw cannot be reached, but it is what makes the lambda a
        // coroutine. Without it the exception would leave the call itself instead of arriving
        // where the task is awaited, as a real service failure does.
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
        // The base fixture has to run first, because OutsideCommands is built on the Anywhere
        // object that it creates.
        AnywhereRoadTest::SetUp();
        // A machine without a session bus skips these tests instead of failing them. TearDown
        // still runs after a skip in SetUp, when bus has not been created yet, hence the check for
        // it there.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        Inbox::LaunchHandlers handlers;
        handlers.addToBatch = [this](const QList<QUrl> &urls) { added << urls; };
        // Three layers, each holding on to the one before: the bus object takes calls,
        // OutsideCommands carries them out, and Anywhere runs them. They are declared after the
        // base fixture's members, so they are destroyed before what they refer to.
        commands = std::make_unique<OutsideCommands>(*anywhere, handlers);
        bus = std::make_unique<AnywhereBus>(*commands);
        // The object only: the well-known name may belong to a running application.
        ASSERT_TRUE(bus->registerOn(QDBusConnection::sessionBus(), false));
    }

    void TearDown() override
    {
        if (bus)
            QDBusConnection::sessionBus().unregisterObject(AnywhereBus::objectPath);
        // Named connections live on in the library until they are disconnected. Dropping this one
        // gives the next test a new caller instead of the old one.
        QDBusConnection::disconnectFromBus("anywhere-caller");
    }

    // A call from another connection, as the desktop would make it.
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        // Asking for a connection by a name that is already open returns the open one, so several
        // calls within one test share the same caller.
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "anywhere-caller");
        // Addressed to this process's unique bus name and not to a well-known one. The call then
        // cannot end up at an application that happens to be running on the same desktop.
        QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), AnywhereBus::objectPath,
                                                              AnywhereBus::interfaceName, method);
        message.setArguments(arguments);
        // The call must not block: the object that answers it lives in this very thread, and a
        // blocking wait would stop the event loop that has to deliver the request. Sending it
        // asynchronously and then running events lets both sides proceed.
        QDBusPendingCall pending = caller.asyncCall(message, 60000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, appmodel_test::patience));
        return pending.reply();
    }

    std::unique_ptr<OutsideCommands> commands;
    std::unique_ptr<AnywhereBus> bus;
    QList<QUrl> added;
};

TEST_F(AnywhereBusTest, FileMethodsStartRunsOnAbsolutePathsOnly)
{
    // Paths are checked before a run begins. The bus service has no notion of the caller's working
    // folder, so a relative path is refused as an invalid argument and no call goes to the fake
    // service.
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
    // A run that wrote nothing and failed answers with its first failure, as the notification says.
    const QDBusMessage failed = call("ExtractFiles", {QStringList{file("a.pdf").toLocalFile()}});
    ASSERT_EQ(failed.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(failed.errorName(), AnywhereBus::failedError);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, "Extract");
    // The caller gets the same sentence as the user, so a script's error output and the
    // notification on screen can be matched.
    EXPECT_EQ(failed.errorMessage(), posts[0].second);
    EXPECT_TRUE(failed.errorMessage().contains("The vesk is down")) << failed.errorMessage().toStdString();
    EXPECT_TRUE(fake->calls.contains("extractDocuments"));

    // Adding to the batch starts no run. The request goes to the addToBatch handler given in SetUp
    // and is answered with a plain reply.
    EXPECT_EQ(call("AddToPond", {QStringList{file("b.pdf").toLocalFile()}}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(added, QList<QUrl>{file("b.pdf")});
}

// A FIFO given as a file is answered with a refusal; it is never opened, so nothing waits on a
// writer that never comes.
TEST_F(AnywhereBusTest, AFifoGivenAsAFileIsRefusedAndTheCallAnswered)
{
    // The name ends in ".pdf" so that the file would be taken by its kind. The refusal then has to
    // come from looking at what the path really is, as the message "not a regular file" confirms.
    const QString pipe = dir.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QDBusMessage refused = call("ExtractFiles", {QStringList{pipe}});
    ASSERT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), AnywhereBus::failedError);
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("not a regular file"))) << refused.errorMessage().toStdString();
    EXPECT_FALSE(fake->calls.contains("extractDocuments"));
}

// Over the bus, being signed out is an error for the caller and not a notice for the user. That is
// the difference from a run started directly on Anywhere, which posts and brings the window
// forward.
TEST_F(AnywhereBusTest, FileMethodsAnswerWithTheWrittenFilesOrWhySignedOut)
{
    signedIn = false;
    const QDBusMessage signedOut = call("RedactFiles", {QStringList{file("a.pdf").toLocalFile()}});
    ASSERT_EQ(signedOut.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(signedOut.errorMessage(), "Open File Veskaroon and sign in first.");
    // Checked before the run: nothing runs, nothing is posted, the window stays where it is.
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(activations, 0);

    signedIn = true;
    serviceRedactsAndShares();
    const QDBusMessage redacted = call("RedactFiles", {QStringList{file("a.pdf").toLocalFile(), file("b.pdf").toLocalFile()}});
    ASSERT_EQ(redacted.type(), QDBusMessage::ReplyMessage) << redacted.errorMessage().toStdString();
    // The reply's first argument is the list of written paths, one for each file given.
    const QStringList written = redacted.arguments().value(0).toStringList();
    ASSERT_EQ(written.size(), 2);
    for (const QString &path : written) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).dir().canonicalPath(), QDir(results.toLocalFile()).canonicalPath());
    }
    EXPECT_EQ(posts.back().second, "2 files saved");
    // Redacting writes local results and creates no links, so the question that guards shares from
    // other programs must not come up. Nothing in this test would answer it, and the call would
    // wait until it timed out.
    EXPECT_TRUE(asked.empty());
}

TEST_F(AnywhereBusTest, RunTakesTheRevealAndFileManagerOptions)
{
    const QStringList paths{file("a.pdf").toLocalFile(), file("b.pdf").toLocalFile()};
    // Wraps the pairs as one map inside a QVariant, since call() passes a list of variants.
    // Without the wrapping the map would not travel as a single argument.
    const auto options = [](std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap map;
        for (const auto &[key, value] : values)
            map.insert(key, value);
        return QVariant(map);
    };
    // The first wrong map holds a key that is not known, the second a known key with text where a
    // boolean belongs. Both are refused as invalid arguments instead of being ignored, so a
    // mistyped option is noticed.
    for (const QVariant &wrong : {options({{"shred", true}}), options({{"reveal", "yes"}})}) {
        const QDBusMessage refused = call("Run", {QStringList{"pii-redact"}, paths, wrong});
        EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    }
    EXPECT_TRUE(fake->calls.isEmpty());

    // Signed out, a file manager's action brings the window forward and says why; a script's does not.
    signedIn = false;
    for (const bool fromFileManager : {false, true}) {
        SCOPED_TRACE(fromFileManager ? "file manager" : "script");
        // Cleared on each pass, because the expectation compares the whole list and the exact
        // count of activations for that pass alone.
        posts.clear();
        activations = 0;
        const QDBusMessage signedOut = call("Run", {QStringList{"pii-redact"}, paths, options({{"file-manager", fromFileManager}})});
        EXPECT_EQ(signedOut.errorMessage(), Anywhere::signedOutFailure());
        EXPECT_EQ(activations, fromFileManager ? 1 : 0);
        using Posts = std::vector<std::pair<QString, QString>>;
        const Posts expected = fromFileManager ? Posts{{"Sign in first", "Open File Veskaroon and sign in to use it from Files."}} : Posts{};
        EXPECT_EQ(posts, expected);
    }
    EXPECT_TRUE(fake->calls.isEmpty());

    // Signed in, the written files are shown only when asked, all in one request.
    signedIn = true;
    serviceRedactsAndShares();
    // The file-manager option is true in both passes. The first pass therefore shows that coming
    // from a file manager is not enough to reveal anything, and reveal alone decides.
    for (const bool reveal : {false, true}) {
        SCOPED_TRACE(reveal ? "--reveal" : "no --reveal");
        revealed.clear();
        const QDBusMessage done = call("Run", {QStringList{"pii-redact"}, paths, options({{"reveal", reveal}, {"file-manager", true}})});
        ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
        QList<QUrl> written;
        for (const QString &path : done.arguments().value(0).toStringList())
            written << QUrl::fromLocalFile(path);
        ASSERT_EQ(written.size(), 2);
        EXPECT_EQ(revealed, reveal ? std::vector<QList<QUrl>>{written} : std::vector<QList<QUrl>>{});
    }
}

TEST_F(AnywhereBusTest, AShareWaitsForTheUserAndUploadsNothingWhenDeclined)
{
    serviceRedactsAndShares();
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "anywhere-caller");
    // The call() helper is no use here, as it waits for the reply and the reply depends on a
    // decision this test makes later. Starting the call and keeping its pending handle lets the
    // test look at the time in between.
    const auto share = [&] {
        QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), AnywhereBus::objectPath,
                                                              AnywhereBus::interfaceName, "ShareFiles");
        message.setArguments({QStringList{file("a.pdf").toLocalFile(), file("b.pdf").toLocalFile()}});
        return caller.asyncCall(message, 60000);
    };

    QDBusPendingCall declined = share();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, appmodel_test::patience));
    EXPECT_EQ(asked, std::vector<qsizetype>{2});
    EXPECT_EQ(Anywhere::shareQuestion(2), "Share 2 files as links?");
    EXPECT_EQ(Anywhere::shareQuestion(1), "Share 1 file as links?");
    // The question looks for a decision every 5 ms, so 50 ms gives it several chances to go ahead
    // without one. The call must still be open and no document sent when the wait is over.
    QTest::qWait(50);
    EXPECT_FALSE(declined.isFinished());
    EXPECT_TRUE(fake->calls.isEmpty());
    // Declining is an ordinary answer for the caller, an error with its own message. It posts no
    // notification and leaves both the service and the clipboard untouched.
    shareDecision = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return declined.isFinished(); }, appmodel_test::patience));
    EXPECT_EQ(declined.reply().type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(declined.reply().errorMessage(), Anywhere::shareDeclined());
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(clipboardText(), "kept");

    // Set before the second call, so the question finds its answer at the first look and does not
    // sleep at all.
    shareDecision = true;
    QDBusPendingCall shared = share();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.isFinished(); }, appmodel_test::patience));
    ASSERT_EQ(shared.reply().type(), QDBusMessage::ReplyMessage) << shared.reply().errorMessage().toStdString();
    const QStringList links = shared.reply().arguments().value(0).toStringList();
    ASSERT_EQ(links.size(), 2);
    for (const QString &link : links)
        EXPECT_TRUE(link.startsWith("https://vesk.example/s/doc-")) << link.toStdString();
    EXPECT_EQ(clipboardText(), links.join("\n"));
    // One entry from the declined share and one from the accepted share: each request asks anew,
    // and an earlier answer is not carried over by the application code.
    EXPECT_EQ(asked.size(), 2u);
}

// Runs the command line's own planning, bus call and output against the application object in this
// process. Each case fixes the exit status, the exact bytes on standard error, and either the
// exact bytes or the number of files on standard output.
TEST_F(AnywhereBusTest, TheCommandLinePrintsWhatEachRunGaveAndEndsWithItsStatus)
{
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "anywhere-caller");
    const QString app = QDBusConnection::sessionBus().baseService();
    const QString previousVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("9.8.7");
    // The version string belongs to the process, so the guard puts it back even when an ASSERT
    // leaves the test early.
    const auto restoreVersion = qScopeGuard([&] { QCoreApplication::setApplicationVersion(previousVersion); });
    const auto path = [&](const QString &name) { return file(name).toLocalFile(); };
    const QString unaccepted = Batch::unacceptedMessage();
    const QString down = describeError(VeskError::http(500, "The vesk is down"));
    // Stands for the run's first failure, as its notification says it.
    const QString firstFailure = "<first failure>";

    serviceRedactsAndShares();
    fake->on_extractDocuments = [](std::vector<FileUpload> files, VeskClient::ExtractOptions,
                                   std::stop_token) -> QCoro::Task<ExtractResponse> {
        ExtractResponse response;
        for (const FileUpload &upload : files) {
            // One such name fails the whole request, not just that file, as a service that is down
            // would. The later case with "broken.pdf" relies on it.
            if (upload.filename.startsWith("broken"))
                throw VeskError::http(500, "The vesk is down");
            DocumentResult result;
            result.filename = upload.filename;
            result.success = true;
            result.content = DocumentResult::Content::makeText("Text of " + upload.filename);
            response.results.push_back(result);
        }
        co_return response;
    };
    const auto detectAnn = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        PiiEntity name;
        name.text = "Ann";
        name.category = "Person";
        name.length = 3;
        co_return std::vector<PiiEntity>{name};
    };
    const auto detectDown = [](QString, PiiGroup, std::stop_token) -> QCoro::Task<std::vector<PiiEntity>> {
        throw VeskError::http(500, "The vesk is down");
        co_return std::vector<PiiEntity>{};
    };

    struct Case {
        const char *what;
        QStringList arguments;
        QString input;
        bool signedIn = true;
        bool textServiceDown = false;
        // Lets one case address a bus name that nobody owns, which must be reported as an
        // application that is not running instead of ending in a wait.
        QString service; // empty: the application
        int status;
        int writtenFiles; // -1: standard output is `out`
        QByteArray out;
        QStringList err;
    };
    const QString p = "file-veskaroon: ";
    // The status follows from whether something was delivered. For a.odt, b.html and c.gz one file
    // is written, so the status is 0 even though two skips are listed; archive.gz alone writes
    // nothing and gives 1. Messages go to standard error, so standard output stays fit for a pipe:
    // "Ann rang" comes back without a line end and "Ann rang\n" with the one it had.
    const std::vector<Case> cases{
        {"signed out", {"--redact", path("a.pdf")}, {}, false, false, {}, 1, -1, "",
         {p + "Open File Veskaroon and sign in first."}},
        {"one file redacted", {"--redact", path("a.pdf")}, {}, true, false, {}, 0, 1, {}, {p + "Redact finished on 1 file."}},
        {"two of three skipped", {"--extract", path("a.odt"), path("b.html"), path("c.gz")}, {}, true, false, {}, 0, 1, {},
         {p + "a.odt: Extract: " + unaccepted, p + "c.gz: Extract: " + unaccepted,
          p + "Extract finished, except for the files listed above."}},
        {"nothing the operation takes", {"--redact", path("archive.gz")}, {}, true, false, {}, 1, -1, "",
         {p + "archive.gz: Redact: " + unaccepted, p + "Redact did nothing with 1 file."}},
        {"failed and skipped, nothing written", {"--extract", path("broken.pdf"), path("c.gz")}, {}, true, false, {}, 1, -1, "",
         {p + firstFailure, p + "c.gz: Extract: " + unaccepted}},
        {"no application", {"--redact", path("a.pdf")}, {}, true, false, "org.veskaroon.NobodyHere", 1, -1, "",
         {p + "File Veskaroon is not running and could not be started."}},
        {"text redacted, no line end added", {"--redact-text"}, "Ann rang", true, false, {}, 0, -1, "[Person] rang",
         {p + "Redact Text finished."}},
        {"text with its own line end", {"--redact-text"}, "Ann rang\n", true, false, {}, 0, -1, "[Person] rang\n",
         {p + "Redact Text finished."}},
        {"text while signed out", {"--redact-text"}, "Ann rang", false, false, {}, 1, -1, "",
         {p + "Open File Veskaroon and sign in first."}},
        {"text the service fails", {"--redact-text"}, "Ann rang", true, true, {}, 1, -1, "", {p + down}},
        {"version", {"--version"}, {}, true, false, {}, 0, -1, "file-veskaroon 9.8.7\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        signedIn = c.signedIn;
        if (c.textServiceDown)
            fake->on_detectPiiInText = detectDown;
        else
            fake->on_detectPiiInText = detectAnn;
        // The fake service is shared by all the cases, and the check at the end of the loop
        // expects an empty list for a signed-out one. Calls left over from the case before would
        // make it fail.
        fake->calls.clear();
        posts.clear();

        // As the program's entry answers a start: by itself, or over the bus.
        const CommandLine::Plan plan = CommandLine::plan(c.arguments);
        // Runs and text redaction need the application and go over the bus; the version is
        // answered by the program itself. syncWait has to let events through while it waits,
        // because the object that answers the call lives in this same thread.
        const CommandLine::Outcome outcome =
            plan.action == CommandLine::Action::run || plan.action == CommandLine::Action::redactText
                ? Async::syncWait(CommandLine::call(plan, c.input, caller, c.service.isEmpty() ? app : c.service))
                : CommandLine::answer(plan);

        EXPECT_EQ(outcome.status, c.status);
        QStringList err = c.err;
        // The wording of this failure comes from the run, so the table holds a placeholder. It is
        // replaced with the body of the notification, which also checks that the terminal and the
        // desktop say the same thing.
        if (c.err.join(' ').contains(firstFailure)) {
            ASSERT_FALSE(posts.empty());
            EXPECT_TRUE(posts.back().second.contains("The vesk is down")) << posts.back().second.toStdString();
            err.replaceInStrings(firstFailure, posts.back().second);
        }
        // Each message ends with a line feed, and no messages means no bytes at all, not an empty
        // line. The text is converted to the local 8-bit encoding because that is what a terminal
        // reads.
        EXPECT_EQ(CommandLine::errBytes(outcome), (err.join('\n') + (err.isEmpty() ? "" : "\n")).toLocal8Bit());
        if (c.writtenFiles < 0) {
            EXPECT_EQ(CommandLine::outBytes(outcome), c.out);
        } else {
            ASSERT_EQ(outcome.out.size(), c.writtenFiles);
            for (const QString &written : outcome.out) {
                EXPECT_TRUE(QFileInfo::exists(written) && written.startsWith(results.toLocalFile())) << written.toStdString();
            }
        }
        // Signed out, nothing goes to the service.
        if (!c.signedIn) {
            EXPECT_TRUE(fake->calls.isEmpty()) << fake->calls.join(", ").toStdString();
        }
    }
}

// An application that ends while a run is under way (a hang-up, a crash) never answers: the
// command line says it quit, not that it was slow to answer.
TEST(CommandLineCall, AnApplicationThatEndsMidRunIsSaidToHaveQuit)
{
    // Takes the call, answers nothing and leaves the bus, as an application ending does: its
    // connection closes once nobody holds it.
    static std::optional<QDBusConnection> application;
    // A class inside a function cannot use the function's automatic variables, which is why the
    // connection it has to drop is static.
    class Vanishing final : public QDBusVirtualObject {
    public:
        QString introspect(const QString &) const override { return {}; }
        bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
        {
            // Called on the bus's own thread: the leaving is done on the main one.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    application.reset();
                    QDBusConnection::disconnectFromBus("vanishing-application");
                },
                Qt::QueuedConnection);
            // Tells Qt that the message was dealt with. With false, Qt would send an error reply
            // by itself, and the caller would see an ordinary failure instead of silence followed
            // by a lost connection.
            return true;
        }
    };
    application = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "vanishing-application");
    ASSERT_TRUE(application->isConnected());
    Vanishing object;
    ASSERT_TRUE(application->registerVirtualObject(AnywhereBus::objectPath, &object));
    // Taken while the connection is open. It is the unique name that the bus reports as gone once
    // the connection closes, and it could not be asked for afterwards.
    const QString service = application->baseService();
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "vanishing-caller");
    QTemporaryDir dir;
    QFile file(dir.filePath("a.pdf"));
    // The planner refuses paths that do not exist, so without a real file the plan would not be a
    // run and no call would be made.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    const CommandLine::Plan plan = CommandLine::plan({"--redact", file.fileName()});
    ASSERT_EQ(plan.action, CommandLine::Action::run);

    // The limit of 30 seconds is far longer than the application takes to vanish. The expected
    // message can then only come from noticing that the name has left the bus, not from running
    // out of time.
    const CommandLine::Outcome outcome = Async::syncWait(CommandLine::call(plan, {}, caller, service, std::chrono::seconds(30)));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, QStringList{"file-veskaroon: File Veskaroon quit before it answered."});
    // The optional is static and outlives the test, so it is emptied here in case the queued
    // lambda did not get that far. Resetting an empty optional does nothing.
    application.reset();
    QDBusConnection::disconnectFromBus("vanishing-application");
    QDBusConnection::disconnectFromBus("vanishing-caller");
}

// Covers planning alone: nothing goes over the bus, and each plan is answered by the program
// itself. Refusals end with status 2, which keeps a wrong command line apart from a run that
// failed with status 1.
TEST_F(AnywhereRoadTest, CommandLinePlansAndTheirAnswers)
{
    const QString a = file("a.pdf").toLocalFile();
    const QString missing = dir.filePath("gone.pdf");
    const QString tryHelp = "Nothing was done. Try “file-veskaroon --help”.";
    struct Case {
        QStringList arguments;
        CommandLine::Action action;
        int status;
        QStringList err;
    };
    // Help wins even after a file name. One missing path refuses the whole command, so the good
    // file beside it is not processed either, and "--" ends the options so that what follows is a
    // path. Bare files, "--add-files" and "--redact-clipboard" are left to the application.
    const std::vector<Case> cases{
        {{"--help"}, CommandLine::Action::help, 0, {}},
        {{a, "-h"}, CommandLine::Action::help, 0, {}},
        {{"--bogus"}, CommandLine::Action::refuse, 2, {"file-veskaroon: --bogus: unknown option", tryHelp}},
        {{missing}, CommandLine::Action::refuse, 2, {"file-veskaroon: " + missing + ": no such file", tryHelp}},
        {{"--redact", a, missing}, CommandLine::Action::refuse, 2, {"file-veskaroon: " + missing + ": no such file", tryHelp}},
        {{"--share"}, CommandLine::Action::refuse, 2, {"file-veskaroon: Redact and Share: no files given", tryHelp}},
        {{"--redact", a, "--add-files"}, CommandLine::Action::refuse, 2,
         {"file-veskaroon: the options --redact, --summarise, --sniff, --extract and --share take files only", tryHelp}},
        {{"--redact-text", a}, CommandLine::Action::refuse, 2,
         {"file-veskaroon: --redact-text reads standard input and takes no other arguments", tryHelp}},
        {{"--redact", a}, CommandLine::Action::run, 0, {}},
        {{"--summarise", "--", a}, CommandLine::Action::run, 0, {}},
        {{"--redact-text"}, CommandLine::Action::redactText, 0, {}},
        {{a}, CommandLine::Action::application, 0, {}},
        {{"--add-files", a}, CommandLine::Action::application, 0, {}},
        {{"--redact-clipboard"}, CommandLine::Action::application, 0, {}},
        {{}, CommandLine::Action::application, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Plan plan = CommandLine::plan(c.arguments);
        EXPECT_EQ(plan.action, c.action);
        const CommandLine::Outcome outcome = CommandLine::answer(plan);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        // Help is the one action here that prints to standard output. Refusals use standard error,
        // and the plans for a run or for the application print nothing at this stage.
        EXPECT_EQ(outcome.out.isEmpty(), c.action != CommandLine::Action::help);
    }
    EXPECT_TRUE(CommandLine::answer(CommandLine::plan({"--help"})).out.value(0).startsWith("Usage: file-veskaroon"));
    // Relative paths are taken in the folder the program was started in; "-h" stays an option.
    EXPECT_EQ(CommandLine::plan({"-h"}, dir.path()).action, CommandLine::Action::help);
    // The file a.pdf was created in dir at the top of the test, so the relative name resolves to
    // it only with dir as the working folder. The plan then carries the absolute URL, which is
    // what the bus accepts.
    const CommandLine::Plan relative = CommandLine::plan({"--redact", "a.pdf"}, dir.path());
    EXPECT_EQ(relative.action, CommandLine::Action::run);
    EXPECT_EQ(relative.request.files, QList<QUrl>{QUrl::fromLocalFile(a)});

    Inbox::LaunchRequest handed;
    // The same file twice, on purpose: the message counts what was handed over and says 2, without
    // guessing how many the batch will keep.
    handed.files = {QUrl::fromLocalFile(a), QUrl::fromLocalFile(a)};
    // Handed over, not added: the batch leaves out files it already holds.
    EXPECT_EQ(CommandLine::handedOver(handed), "file-veskaroon: File Veskaroon was handed 2 files for the batch.");
    handed.files.clear();
    handed.commands = {Inbox::LaunchRequest::Command::addFiles, Inbox::LaunchRequest::Command::redactClipboard};
    EXPECT_EQ(CommandLine::handedOver(handed),
              "file-veskaroon: File Veskaroon opened the file chooser, is redacting the clipboard.");
}

// Chooses what a script gets back. Links take the place of paths as soon as share is among the
// operations, even though the files were written too, and a summary is returned as text because it
// is the result itself.
TEST(AnywhereTexts, ScriptValuesOfARun)
{
    QuickResult result;
    result.written = {QUrl::fromLocalFile("/out/a redacted.pdf"), QUrl::fromLocalFile("/out/b redacted.pdf")};
    result.links = {QUrl("https://vesk.example/s/1")};
    EXPECT_EQ(Anywhere::scriptValues({Operation::piiRedact}, result), (QStringList{"/out/a redacted.pdf", "/out/b redacted.pdf"}));
    EXPECT_EQ(Anywhere::scriptValues({Operation::piiRedact, Operation::share}, result), QStringList{"https://vesk.example/s/1"});

    // Without a summary the item is given the error state and no result, which is how a file whose
    // summary failed looks after a run.
    const auto item = [](const QString &name, std::optional<QString> summary) {
        BatchItem item;
        item.file.filename = name;
        item.ops[Operation::summarise] = summary ? OpState(OpState::Status::done, std::nullopt, OpResult::summarise(*summary))
                                                 : OpState(OpState::Status::error, QString("failed"));
        return item;
    };
    // A single file needs no heading, so its summary stands alone. With two files each summary is
    // preceded by its file name, and a blank line parts them, all within one string.
    QuickResult one;
    one.items = {item("a.pdf", "A short one.")};
    EXPECT_EQ(Anywhere::scriptValues({Operation::summarise}, one), QStringList{"A short one."});
    QuickResult two;
    two.items = {item("a.pdf", "About A."), item("b.pdf", "About B.")};
    EXPECT_EQ(Anywhere::scriptValues({Operation::summarise}, two), QStringList{"a.pdf\nAbout A.\n\nb.pdf\nAbout B."});
    // The second file fails now. Its name is left out with its missing text, but the first one
    // keeps its heading: that depends on how many files the run had, not on how many summaries
    // succeeded.
    two.items[1] = item("b.pdf", std::nullopt);
    EXPECT_EQ(Anywhere::scriptValues({Operation::summarise}, two), QStringList{"a.pdf\nAbout A."});
    EXPECT_TRUE(Anywhere::scriptValues({Operation::summarise}, QuickResult{}).isEmpty());
}

// Text goes out and comes back in the reply itself, so no file, no notification and no clipboard
// is needed. The three calls cover a result, a failing service and a service that takes too long.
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
    EXPECT_EQ(failed.errorMessage(), describeError(VeskError::http(500, "The vesk is down")));

    // A redaction that outlasts the limit is answered with the error.
    bus->setRedactLimit(50ms);
    // An hour is far beyond the limit of 50 ms, so the reply has to come from the limit. The stop
    // token is passed to the sleep so that a request to stop can end it.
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
    // Without a key the model is signed out. With one it still has to be started before it counts
    // as signed in, so tests that need an account call model->start() after this. The settings
    // must exist before Anywhere, and Anywhere before the tray, as each is handed to the next by
    // reference.
    void build(std::optional<QString> key)
    {
        makeModel(std::move(key));
        model->setOpenPondWindow([this] { ++windowOpened; });
        settings = std::make_unique<AnywhereSettings>(model->settings());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Anywhere"));
        // Points results into the temporary folder. Without a bookmark the runs would write into
        // the user's real downloads folder.
        settings->setDestinationBookmark(FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("Anywhere"))));
        anywhere = std::make_unique<Anywhere>(Anywhere::partsFor(*model, *settings));
        tray = std::make_unique<TrayController>(*model, *anywhere);
        tray->setQuit([this] { ++quits; });
        // Adds the files to one flat list, unlike the road fixture, which keeps one list per
        // request. Here a test can check which files were shown but not how they were grouped.
        tray->setReveal([this](const QList<QUrl> &files) { revealed << files; });
    }

    void TearDown() override
    {
        // The reverse of the order in build(): the tray refers to Anywhere, and Anywhere to the
        // model, which the base fixture takes down last.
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

    // Looks the entry up afresh on each call, after pending events have run and may have rebuilt
    // the menu. Tests use it this way instead of keeping a pointer across a change. A null result
    // is a valid outcome and is how a test checks that an entry is hidden.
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
        // Separators have no text of their own, so they are shown as a dash; otherwise the
        // comparisons could not check where the groups of the menu begin and end.
        for (QAction *action : items())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }

    // What a run with links, files and problems leaves, and four files in the history: the
    // panel is then taller than a small screen.
    void addLastRunAndRecent()
    {
        QuickResult result;
        for (int i = 0; i < 4; ++i)
            result.written << QUrl::fromLocalFile(dir.filePath(QString("Quarterly report %1 – March 2026 (final, signed)_redacted.pdf").arg(i)));
        result.links = {QUrl("https://vesk.example/s/8f3a2c9e41b7d05e6a"), QUrl("https://vesk.example/s/0b1c2d3e4f")};
        result.failures = {"scan.heic: Redact: The vesk can't chew this file type", "a.odt: Share: The vesk can't chew this file type",
                           "b.odt: Share: The vesk can't chew this file type"};
        result.skipped = {"empty.txt: The file is empty."};
        model->setLastQuickResult(result);
        std::vector<BatchItem> done;
        for (const QString name : {"Contract draft v3.docx", "Invoice 2041.pdf", "Minutes.txt", "Letter.pdf"}) {
            BatchItem made(FileUpload{QUrl::fromLocalFile(dir.filePath(name)), name, "application/pdf", 10});
            made.ops = {{Operation::piiRedact, OpState(Status::done)}};
            done.push_back(made);
        }
        // Recorded as five minutes old, so the rows in the Recent list have a relative time to
        // show.
        model->history()->record(done, QDateTime::currentDateTimeUtc().addSecs(-300));
    }

    std::unique_ptr<AnywhereSettings> settings;
    std::unique_ptr<Anywhere> anywhere;
    std::unique_ptr<TrayController> tray;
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
    // Signing in has no dialog of its own in the tray: "Sign In…" and "Open File Veskaroon" both
    // open the window, which is why the count is two.
    EXPECT_EQ(windowOpened, 2);
    item("Quit")->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray->symbolName(), "drop");

    // A run asked for while signed out only tells the user to sign in.
    tray->runFiles({QUrl::fromLocalFile(dir.filePath("a.txt"))});
    // The run is a task that goes on after runFiles returns, so the notification has to be waited
    // for. It also brings the window forward, which raises the count from two to three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier->posts.empty(); }, appmodel_test::patience));
    EXPECT_EQ(notifier->posts[0].first, "Sign in first");
    EXPECT_EQ(windowOpened, 3);
}

// The tip names the panel's hot key only while the desktop has it registered, in the words of the
// settings page's switch.
TEST_F(TrayMenuTest, TheToolTipNamesTheHotKeyOnlyWhileItIsRegistered)
{
    build(QStringLiteral("key"));
    EXPECT_EQ(tray->toolTip(), "File Veskaroon") << "no key registered yet";
    // The text comes from HotKeys and not from a literal, so a changed default shows up in the
    // next line. An empty text stands for "not registered" and takes the brackets away as well.
    tray->setPanelHotKeyText(HotKeys::keyText(HotKeys::Slot::panel));
    EXPECT_EQ(tray->toolTip(), "File Veskaroon (Ctrl+Alt+Super+C)");
    tray->setPanelHotKeyText(QString());
    EXPECT_EQ(tray->toolTip(), "File Veskaroon") << "the desktop took the key away";
}

// Starts from the stored default, where just Redact is ticked. The ticks write straight to the
// settings, and the run entry follows them: it is disabled as soon as the set is empty and its tip
// asks the user to pick something.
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
    EXPECT_TRUE(settings->trayOperations().empty());
    EXPECT_FALSE(item("Run on Files…")->isEnabled());
    EXPECT_EQ(item("Run on Files…")->toolTip(), "Pick what to do below");
    item("Share")->trigger();
    EXPECT_EQ(settings->trayOperations(), OperationSet{Operation::share});
    EXPECT_TRUE(item("Share")->isChecked());
    EXPECT_TRUE(item("Run on Files…")->isEnabled());

    // A chosen file runs through the service; here the service refuses it.
    const QString path = dir.filePath("note.txt");
    Files::writeAtomically(path, "Ann rang");
    int chosen = 0;
    // Replaces the file dialog, which would otherwise open and wait for a user.
    tray->setChooseFiles([&] {
        ++chosen;
        return QList<QUrl>{QUrl::fromLocalFile(path)};
    });
    item("Run on Files…")->trigger();
    EXPECT_EQ(chosen, 1);
    // Checked at once, without running events first: the icon must already show the run when the
    // triggered action returns. It goes back to the empty drop when the activity ends.
    EXPECT_EQ(tray->symbolName(), "drop.fill");
    EXPECT_TRUE(texts().contains("Chewing 1 file\u2026"));
    // Both conditions are needed. The activity could be empty before the run has begun, and the
    // result shows that a run really came to its end, even one the service refused.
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
    // Seven files, but the submenu lists at most four. The expected texts below therefore stop at
    // out3.md while the link, the failure and the skip are still there.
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
    // Position 0 is the link and the files start at 1, so entry 2 is out1.md, the second written
    // file. Links are copied when chosen, files are revealed, and the last line, a skip, is
    // disabled.
    last->menu()->actions()[2]->trigger();
    EXPECT_EQ(revealed, QList<QUrl>{result.written[1]});

    // A run under way hides the last run.
    model->setActivity(QStringLiteral("Chewing 2 files\u2026"));
    // While something runs, its line takes the place of the last result, so the lookup must give
    // null.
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
    // Recent entries are recognised by their ending, since the other labels in this menu do not
    // end in " ago".
    for (const QString &text : texts())
        if (text.endsWith(" ago"))
            recent << text;
    EXPECT_EQ(recent.size(), 4);
    // Recorded 120 seconds back, so it reads "2 minutes ago"; the moments that pass during the
    // test must not push it to three. The name is taken from the history's first entry, which
    // fixes the menu to the history's own order.
    EXPECT_EQ(recent.value(0), model->history()->entries()[0].filename + " — 2 minutes ago");
}

TEST_F(TrayMenuTest, OpeningARecentEntry)
{
    build(std::nullopt);
    const QString kept = dir.filePath("kept_redacted.pdf");
    Files::writeAtomically(kept, "x");
    HistoryEntry entry;
    entry.filename = "kept.pdf";
    // Two outputs, of which just the second exists on disk. Missing ones are left out, so one file
    // is revealed, and the link is not copied as long as there is a file to show.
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
    // Just one second in the past is enough to count as expired. The clipboard was reset to
    // "before" first, so a copied link could not go unnoticed.
    entry.link->expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
    tray->openRecent(entry);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(revealed.size(), 1);
}

TEST_F(TrayMenuTest, RebuildingKeepsOneSubmenuAndTimesFollowTheClock)
{
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    QuickResult result;
    result.written = {QUrl::fromLocalFile(dir.filePath("out.md"))};
    model->setLastQuickResult(result);
    // A submenu left behind by each rebuild would still be a child of the menu and be found by
    // findChildren, giving about a hundred instead of one.
    for (int i = 0; i < 100; ++i)
        tray->rebuild();
    EXPECT_EQ(tray->menu()->findChildren<QMenu *>().size(), 1);
    ASSERT_TRUE(item("Last run"));
    ASSERT_EQ(item("Last run")->menu()->actions().size(), 1);

    // The relative times are worked out again when the menu opens, not when it was built.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock reads the variable by reference, so moving now forward moves the tray's time
    // without any waiting.
    tray->setClock([&now] { return now; });
    BatchItem made(FileUpload{QUrl::fromLocalFile(dir.filePath("f.pdf")), "f.pdf", "application/pdf", 10});
    made.ops = {{Operation::extract, OpState(Status::done)}};
    model->history()->record({made}, now.addSecs(-120));
    EXPECT_TRUE(texts().contains("f.pdf — 2 minutes ago"));
    // The entry is now 120 + 3600 = 3720 seconds old, which is 62 minutes and reads as "1 hour
    // ago".
    now = now.addSecs(3600);
    // The menu is not really opened here, so the signal that comes with opening it is sent by
    // hand.
    emit tray->menu()->aboutToShow();
    EXPECT_TRUE(texts().contains("f.pdf — 1 hour ago")) << texts().join(" | ").toStdString();
}

TEST_F(TrayMenuTest, ThePanelsDropRunsTheTraysOperationsOnTheDroppedFiles)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    TrayPanel *panel = tray->panel();
    panel->refresh();
    EXPECT_EQ(panel->dropZone()->text(), "Drop files to redact");
    EXPECT_TRUE(panel->findChild<QPushButton *>("redactClipboard"));
    EXPECT_EQ(panel->findChild<QLabel *>("footer")->text(), "Stays open while you use Files. Esc to close.");

    // Plays a drag by sending the enter event and then the drop to the middle of the zone. The
    // events do not take ownership of the mime data, so it is deleted here, after both have been
    // delivered. What is returned is whether the drop was accepted.
    const auto drop = [&](const QList<QUrl> &urls) {
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        const QPoint at = panel->dropZone()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel->dropZone(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel->dropZone(), &dropped);
        const bool accepted = dropped.isAccepted();
        delete mime;
        return accepted;
    };

    // A web link is no file: refused, nothing runs.
    EXPECT_FALSE(drop({QUrl("https://example.com/a.pdf")}));
    EXPECT_FALSE(model->activity());

    // The Share toggle adds Share to the tray's operations.
    panel->findChild<QToolButton *>("toggle-share")->click();
    EXPECT_EQ(settings->trayOperations(), (OperationSet{Operation::piiRedact, Operation::share}));
    // The panel rewrites its texts when pending events run, so the new sentence cannot be read
    // before this.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->dropZone()->text(), "Drop files to redact and share");

    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    Files::writeAtomically(a, "Ann rang");
    Files::writeAtomically(b, "Bob rang");
    // A web link among local files does not spoil the drop. It is left out and the two files run,
    // as the activity line with a count of 2 shows.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(a), QUrl("https://example.com/x"), QUrl::fromLocalFile(b)}));
    EXPECT_EQ(model->activity(), QString("Chewing 2 files\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->activity() && model->lastQuickResult(); }, appmodel_test::patience));
    ASSERT_FALSE(notifier->posts.empty());
    EXPECT_EQ(notifier->posts.back().first, "Redact and Share");
    QCoreApplication::processEvents();
    // The panel has not been shown in this test, so isVisible() would be false for each part of
    // it. isVisibleTo() asks whether the part would appear if the panel did.
    EXPECT_TRUE(panel->findChild<QWidget *>("lastRun")->isVisibleTo(panel));

    // No operation chosen: the drop is refused.
    settings->setTrayOperations({});
    // With no operation the drop has nothing to run, so even a proper local file is turned away,
    // and the zone says why.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->dropZone()->text(), "Pick what to do below");
    EXPECT_FALSE(drop({QUrl::fromLocalFile(a)}));
}

TEST_F(TrayMenuTest, ThePanelOpensClosesAndSitsOnTheScreen)
{
    build(std::nullopt);
    EXPECT_FALSE(tray->panelShown());
    tray->togglePanel(QPoint(100, 5));
    EXPECT_TRUE(tray->panelShown());
    // Signed out: only "Sign In…" between the header and the bottom row.
    QPushButton *signIn = nullptr;
    // Found by its label because no object name is used for it here. The visibility checks that
    // follow make sense only because the panel is really open at this point.
    for (QPushButton *button : tray->panel()->findChildren<QPushButton *>())
        if (button->text() == "Sign In…")
            signIn = button;
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(signIn->isVisible());
    EXPECT_FALSE(tray->panel()->dropZone()->isVisible());
    QTest::keyClick(tray->panel(), Qt::Key_Escape);
    EXPECT_FALSE(tray->panelShown());
    tray->togglePanel(QPoint(100, 5));
    // Signing in from the panel closes it as well as opening the window, so the panel does not
    // stay in front of it.
    signIn->click();
    EXPECT_FALSE(tray->panelShown());
    EXPECT_EQ(windowOpened, 1);

    // The figures follow from these two sizes. The furthest right that fits is 1280 - 300 = 980.
    // The icon's last row is 23, and a gap of 6 gives 29. For the click, 790 - 400 - 6 gives 384,
    // and centring on x = 10 would start at -140, so it is held at 0.
    const QRect screen(0, 0, 1280, 800);
    const QSize size(300, 400);
    // An icon at the top right: below it, inside the screen.
    EXPECT_EQ(TrayController::panelPosition(QRect(1250, 0, 24, 24), {}, size, screen), QPoint(980, 29));
    // A click at the bottom left (no icon geometry): above it.
    EXPECT_EQ(TrayController::panelPosition(QRect(), QPoint(10, 790), size, screen), QPoint(0, 384));
}

TEST_F(TrayMenuTest, RenderThePanelToPng)
{
    // Without the variable this is skipped, so ordinary runs write no pictures.
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    const auto screen = onEachScreen({QSize(1024, 700), QSize(1280, 800)});
    if (!screen)
        return;
    QDir().mkpath(folder);
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    settings->setTrayOperations({Operation::piiRedact, Operation::share});
    addLastRunAndRecent();
    tray->setPanelHotKeyText("Ctrl+Alt+Super+C");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool dark : {false, true}) {
        // The appearance applies to the whole application, so each pass sets it before showing the
        // panel, and the light one is put back at the end for later tests.
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        TrayPanel *panel = tray->panel();
        // Shown, as the tray shows it, so its rows are laid out as on the desktop.
        tray->showPanel(area.bottomRight() - QPoint(10, 5));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        QCoreApplication::processEvents();
        const QString name = QString("tray-panel-%1x%2%3").arg(screen->width()).arg(screen->height()).arg(dark ? "-dark" : "-light");
        EXPECT_TRUE(panel->grab().save(QDir(folder).filePath(name + ".png")));
        // And scrolled to its foot.
        auto *middle = qobject_cast<QAbstractScrollArea *>(panel->middle());
        middle->verticalScrollBar()->setValue(middle->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel->grab().save(QDir(folder).filePath(name + "-scrolled.png")));
        // Both passes use the tray's same panel, so it is scrolled back up before the dark one is
        // drawn.
        middle->verticalScrollBar()->setValue(0);
        tray->closePanel();
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// A last run with links, files and problems and a full recent list make the panel taller than a
// small screen: opened by the hot key or a click, it stays inside the screen's available area and
// its middle scrolls, so Open, Quit and Done stay in reach.
TEST_F(TrayMenuTest, ThePanelWithALastRunStaysInsideTheScreenAndScrollsItsMiddle)
{
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    settings->setTrayOperations({Operation::piiRedact, Operation::share});
    addLastRunAndRecent();

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // An empty anchor stands for the hot key, where no click says where to open. The second anchor
    // is close to the bottom right corner, where a tall panel is most likely to run off the
    // screen.
    for (const std::optional<QPoint> &anchor : {std::optional<QPoint>(), std::optional<QPoint>(area.bottomRight() - QPoint(5, 5))}) {
        SCOPED_TRACE(anchor ? "a click at the bottom right" : "the hot key");
        tray->showPanel(anchor);
        TrayPanel *panel = tray->panel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        // Let the queued rounds of fitting run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_LE(panel->height(), area.height());
        EXPECT_TRUE(area.contains(panel->frameGeometry())) << panel->frameGeometry().y() << "+" << panel->height();
        auto *middle = qobject_cast<QAbstractScrollArea *>(panel->middle());
        ASSERT_TRUE(middle);
        // Proves that the content really is too tall. If everything fitted, staying inside the
        // screen would say nothing about the scrolling.
        EXPECT_GT(middle->verticalScrollBar()->maximum(), 0) << "the rows that do not fit scroll";
        for (const char *name : {"openApp", "quit", "done"}) {
            auto *button = panel->findChild<QWidget *>(name);
            ASSERT_TRUE(button) << name;
            // The button's position is mapped into the panel's own coordinates first, as its
            // geometry is relative to its direct parent. The bottom row must lie wholly within the
            // panel and not merely exist.
            EXPECT_TRUE(panel->rect().contains(QRect(button->mapTo(panel, QPoint(0, 0)), button->size()))) << name;
        }
        tray->closePanel();
    }
}

// Counts the layout requests a widget receives.
class LayoutRequests final : public QObject {
public:
    explicit LayoutRequests(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // False lets the event go on to the widget. Swallowing it would stop the very layouts that
        // are being counted.
        return false;
    }
};

// Delivers what is posted, and what that posts, a hundred rounds over.
void deliverPosted()
{
    // A fixed number of rounds and not "until nothing is left", because a panel that keeps asking
    // for layouts would make such a loop endless.
    for (int i = 0; i < 100; ++i)
        QCoreApplication::processEvents();
}

// On a small screen the panel with a last run settles: once its rows are laid out it asks for no
// further layouts (each one used to ask for the next, for ever). Its middle scrolls to the last
// Recent row, and no row runs on under the scroll bar.
TEST_F(TrayMenuTest, ThePanelWithALastRunSettlesScrollsToItsLastRowAndKeepsItsRowsBesideTheScrollBar)
{
    const auto screen = onEachScreen({QSize(1024, 700), QSize(1280, 800)});
    if (!screen)
        return;
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    settings->setTrayOperations({Operation::piiRedact, Operation::share});
    addLastRunAndRecent();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    tray->showPanel(area.bottomRight() - QPoint(10, 5));
    TrayPanel *panel = tray->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // Installed after the panel is exposed, so it counts what still comes after showing and not
    // the layouts needed to build the panel.
    LayoutRequests requests(panel);
    deliverPosted();
    // Two measurements: up to five requests may come while the panel settles, but the second
    // hundred rounds must add none. An equal count is what tells settling from a slow endless
    // loop.
    const int settled = requests.count;
    deliverPosted();
    EXPECT_EQ(requests.count, settled) << "the panel keeps asking for layouts";
    EXPECT_LE(settled, 5);

    auto *middle = qobject_cast<QAbstractScrollArea *>(panel->middle());
    ASSERT_TRUE(middle);
    QWidget *rows = panel->findChild<QWidget *>("panelContent");
    ASSERT_TRUE(rows);
    const QRect view = middle->viewport()->rect();
    EXPECT_LE(rows->width(), view.width()) << "the rows are wider than the room beside the scroll bar";
    for (QWidget *row : rows->findChildren<QWidget *>()) {
        if (!row->isVisible())
            continue;
        // Maps the point just past the row's last pixel into the visible area, so a row that ends
        // exactly at the edge gives view.width() and still passes.
        const int right = row->mapTo(middle->viewport(), QPoint(row->width(), 0)).x();
        EXPECT_LE(right, view.width()) << row->objectName().toStdString() << " " << row->metaObject()->className();
    }

    QScrollBar *bar = middle->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel is taller than the screen; its middle scrolls";
    EXPECT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    deliverPosted();
    QPushButton *last = nullptr;
    // Picks the row with the greatest y. The order in which findChildren returns widgets follows
    // the object tree and need not be their order on screen.
    for (QPushButton *row : rows->findChildren<QPushButton *>("recent"))
        if (row->isVisible() && (!last || row->mapTo(rows, QPoint(0, 0)).y() > last->mapTo(rows, QPoint(0, 0)).y()))
            last = row;
    ASSERT_TRUE(last);
    // In the coordinates of the visible area after scrolling to the end, so contains() means that
    // the whole row can be seen without moving further.
    const QRect shown(last->mapTo(middle->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(view.contains(shown)) << "the last Recent row at " << shown.y() << "+" << shown.height() << " in "
                                      << view.height();
    EXPECT_TRUE(area.contains(panel->frameGeometry()));
}

// The panel opens where its size as shown puts it, and stays there: the first click in a new
// process, and the click after a run from the command line gave it a "Last run" while it was
// closed (it opened by its old, shorter height then and ran off the bottom of the screen).
TEST_F(TrayMenuTest, ThePanelIsPlacedByTheSizeItShowsAt)
{
    const auto screen = onEachScreen({QSize(1280, 800)});
    if (!screen)
        return;
    build(QStringLiteral("key"));
    Async::syncWait(model->start());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A tray at the bottom right: the panel opens above the click.
    const QPoint click = area.bottomRight() - QPoint(20, 5);
    struct Case {
        const char *name;
        bool runWhileClosed;
    };
    for (const Case &c : {Case{"the first click in a new process", false}, Case{"the click after a run", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one model, so the result left by the first has to go before the second
        // opens its panel in the shorter state.
        model->setLastQuickResult(std::nullopt);
        // A new controller brings a new panel that has not been laid out yet, which is the state
        // of a freshly started process. The old controller is destroyed only once the new one has
        // been built.
        tray = std::make_unique<TrayController>(*model, *anywhere);
        // Opens the panel and closes it again so that it has a size from before the run. The rows
        // added afterwards, while it is hidden, make that size out of date.
        if (c.runWhileClosed) {
            tray->togglePanel(click);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tray->panel()));
            deliverPosted();
            tray->togglePanel(click);
            ASSERT_FALSE(tray->panelShown());
        }
        addLastRunAndRecent();
        deliverPosted();

        std::optional<QRect> atShow;
        TrayPanel *panel = tray->panel();
        struct ShowSpy final : QObject {
            std::optional<QRect> *at;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // Notes the geometry at the first Show event, before the widget handles it, and
                // ignores later ones. The spy writes through a pointer because a local class
                // cannot use the test's own variables.
                if (event->type() == QEvent::Show && !*at)
                    *at = static_cast<QWidget *>(watched)->geometry();
                return false;
            }
        } spy;
        spy.at = &atShow;
        panel->installEventFilter(&spy);
        tray->togglePanel(click);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        deliverPosted();
        panel->removeEventFilter(&spy);
        ASSERT_TRUE(atShow);
        // Equal rectangles mean that the panel was measured and placed before it appeared. A
        // difference would be seen by the user as a jump or a change of height.
        EXPECT_EQ(*atShow, panel->geometry()) << "shown at " << atShow->y() << "+" << atShow->height() << ", then "
                                              << panel->y() << "+" << panel->height();
        EXPECT_TRUE(area.contains(panel->frameGeometry())) << panel->y() << "+" << panel->height();
        for (const char *name : {"openApp", "quit", "done"}) {
            auto *button = panel->findChild<QWidget *>(name);
            ASSERT_TRUE(button) << name;
            EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << name;
        }
        tray->closePanel();
    }
}

// Gives the order of preference: a usable icon position, then the click, then the last click on
// the icon, then the pointer, and the middle of the screen when there is nothing else.
TEST(TrayPanelPlacement, BesideTheIconOrTheClickElseInTheMiddleOfTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(300, 400);
    struct Case {
        const char *name;
        QRect icon;
        std::optional<QPoint> anchor;
        std::optional<QPoint> lastClick;
        QPoint at;
    };
    // An icon at the origin or off the screen counts as not placed, so both fall back to the
    // middle: (1280 - 300) / 2 = 490 and (800 - 400) / 2 = 200. The last click at y = 10 gives 10
    // + 6 = 16. In the last row the icon wins over a click inside it, so y is 29 and does not
    // depend on where the icon was hit.
    const std::vector<Case> cases{
        {"an icon at the top right", QRect(1250, 0, 24, 24), std::nullopt, std::nullopt, QPoint(980, 29)},
        {"a click at the bottom left", QRect(), QPoint(10, 790), std::nullopt, QPoint(0, 384)},
        {"the hot key, no tray geometry", QRect(), std::nullopt, std::nullopt, QPoint(490, 200)},
        {"the hot key, an icon not placed yet", QRect(0, 0, 22, 22), std::nullopt, std::nullopt, QPoint(490, 200)},
        {"the hot key, an icon off the screen", QRect(-40, -40, 22, 22), std::nullopt, std::nullopt, QPoint(490, 200)},
        {"the hot key after a click on the icon", QRect(), std::nullopt, QPoint(1260, 10), QPoint(980, 16)},
        {"a click on a placed icon", QRect(1250, 0, 24, 24), QPoint(1255, 5), QPoint(1255, 5), QPoint(980, 29)},
    };
    // The two checks after the loop follow the same sums. The pointer at (640, 300) gives 640 -
    // 150 = 490 and 300 + 6 = 306. A height of 900 would be centred at -50, so y is held at 0 and
    // the header stays visible.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrayController::panelPlacement(c.icon, c.anchor, c.lastClick, size, screen), c.at);
    }
    // The hot key with the pointer on the screen: beside the pointer.
    EXPECT_EQ(TrayController::panelPlacement(QRect(), std::nullopt, std::nullopt, size, screen, QPoint(640, 300)), QPoint(490, 306));
    // A panel taller than the screen (it scrolls then) still starts on it.
    EXPECT_EQ(TrayController::panelPlacement(QRect(), std::nullopt, std::nullopt, QSize(300, 900), screen), QPoint(490, 0));
}

TEST_F(TrayMenuTest, TheRecentEntryOfAHotFolderRunShowsTheFileWrittenInTheRulesOutputFolder)
{
    // Stored before build(), so the rule is already there when the model is made.
    storeHotFolderRule(); // watches "watched", writes into "results"
    build(QStringLiteral("key"));
    const QString privateFolder = dir.filePath("support/Outputs/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    // The history entry refers to this private copy in all the cases. What varies is whether the
    // user is shown the copy that the rule delivered in its place.
    const QString privateCopy = privateFolder + "/memo_redacted.txt";
    Files::writeAtomically(privateCopy, "[Person] rang.");
    HistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.date = QDateTime::currentDateTimeUtc();
    entry.filename = "memo.txt";
    entry.operations = {Operation::piiRedact};
    entry.outputs = {QUrl::fromLocalFile(privateCopy)};

    struct Case {
        const char *name;
        QString source;
        std::vector<std::pair<QString, QByteArray>> written; // in the rule's output folder
        QString shown;
    };
    // The delivered copy is the one whose bytes match the private copy. In the second case
    // "memo_redacted.txt" holds other bytes, so "memo_redacted 2.txt" is the right one despite its
    // name. The last case has a matching file too, but its source is outside the watched folder,
    // so the private copy is shown.
    const std::vector<Case> cases{
        {"written under its own name", dir.filePath("watched/memo.txt"), {{"memo_redacted.txt", "[Person] rang."}},
         dir.filePath("results/memo_redacted.txt")},
        {"written under a free name beside an older copy", dir.filePath("watched/memo.txt"),
         {{"memo_redacted.txt", "an older run"}, {"memo_redacted 2.txt", "[Person] rang."}}, dir.filePath("results/memo_redacted 2.txt")},
        {"written, then moved away by the user", dir.filePath("watched/memo.txt"), {}, privateCopy},
        {"a run in the main window", dir.filePath("elsewhere/memo.txt"), {{"memo_redacted.txt", "[Person] rang."}}, privateCopy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case; otherwise the file from an earlier case would still be found when
        // the user is supposed to have moved it away.
        QDir(dir.filePath("results")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("results")));
        for (const auto &[name, bytes] : c.written)
            Files::writeAtomically(dir.filePath("results/" + name), bytes);
        entry.source = QUrl::fromLocalFile(c.source);
        revealed.clear();
        tray->openRecent(entry);
        EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(c.shown)});
    }
}

} // namespace
