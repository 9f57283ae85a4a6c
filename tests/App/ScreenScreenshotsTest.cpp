// Renders every main screen and sheet of the application, with realistic content, in the light and
// the dark appearance at 1024x700 and 1280x800, to PNG files so that anyone can look at the whole
// application without a service: set VESK_SCREENSHOTS to a folder (scripts/screenshots does).
// Without it the test is skipped.

#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Operations/PondView.h"
#include "File_Veskaroon/Ponds/NewPondSheet.h"
#include "File_Veskaroon/Settings/SettingsView.h"
#include "File_Veskaroon/Screens/HistoryView.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/SignInView.h"
#include "File_Veskaroon/Shell/WelcomeSheet.h"
#include "File_Veskaroon/Tray/TrayPanel.h"

#include "Base/Files.h"
#include "Base/Settings.h"
#include "VeskCore/History.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/PondLibrary.h"

#include "AppModelFixture.h"
#include "Contrast.h"

#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTabWidget>

namespace {

using appmodel_test::AppModelFixture;

// Adds to the model fixture a folder and a suffix that save() reads, so a test sets both before
// its first picture. A picture is also a check: save() fails the test when text in the widget
// lacks contrast, so a run covers legibility as well as rendering.
class ScreenScreenshots : public AppModelFixture {
protected:
    // Lets entrances and springs finish and the mascots move a little, in real time.
    static void letSettle() { QTest::qWait(1300); }

    // Expects a widget that has been shown and given time to settle. Its checks are EXPECTs, so an
    // unreadable text or a failed write is reported and the remaining pictures are still taken.
    void save(QWidget &widget, const QString &name)
    {
        // Styles and pending layout work are applied now, so that the checks and the picture work
        // on final fonts, colours and positions.
        widget.ensurePolished();
        if (widget.layout())
            widget.layout()->activate();
        // "history" with the suffix "-1024x700-dark" becomes history-1024x700-dark.png in the
        // folder; a file of that name from an earlier run is overwritten.
        const QString path = QDir(folder).filePath(name + suffix + ".png");
        // Every text on screen reads on what is behind it.
        EXPECT_EQ(Contrast::unreadableLabels(widget).join(u'\n').toStdString(), "") << path.toStdString();
        // Comparing the joined list with an empty string, rather than testing that it is empty,
        // makes a failure print the offending texts.
        EXPECT_EQ(Contrast::unreadableItems(widget).join(u'\n').toStdString(), "") << path.toStdString();
        // grab() renders the widget itself, not the screen, so other windows lying over it do not
        // show. A folder that could not be created is noticed here, as save() then returns false.
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    }

    // Taken from VESK_SCREENSHOTS at the start of each test; empty means skip.
    QString folder;
    // Begins with a dash and tells apart the pictures one name gets in a test. Two passes with the
    // same suffix would overwrite each other's files.
    QString suffix;
};

// Walks one main window through its screens in four passes, two sizes by two appearances. Results
// are written straight into the batch instead of coming from a run, so the pictures do not depend
// on a service.
TEST_F(ScreenScreenshots, EveryScreenAndSheetInBothAppearancesAndSizes)
{
    // An unset variable and an empty one both give an empty string here, so both skip the test.
    folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    // Creates missing parent folders too, and an existing folder is fine. The result is not looked
    // at; a failure shows up in save().
    QDir().mkpath(folder);

    // With a device key the model comes up signed in, which the assertion after start() confirms.
    makeModel(QStringLiteral("device-key"));
    // Blocks until the start task has finished, so the window is built on a model that is ready.
    Async::syncWait(model->start());
    // Fatal on purpose: signed out, the pictures that follow would show something other than their
    // names say.
    ASSERT_TRUE(signedIn());

    // Content: two ponds, files in the drop screen.
    const PondInfo contracts = addFolderPond(QStringLiteral("Contracts"));
    PondInfo research = addFolderPond(QStringLiteral("Research notes"), PondInfo::Mode::cloud);
    QList<QUrl> files;
    // The files really exist on disk, but hold plain text whatever their extension. Each QFile
    // closes, and so flushes, when its turn of the loop ends.
    for (const char *name : {"Quarterly report 2025.pdf", "Board minutes (March).docx", "Interview notes.txt"}) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Some text about the quarter and the people in it.");
        files << QUrl::fromLocalFile(f.fileName());
    }

    MainWindow window(*model);
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        for (bool dark : {false, true}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            // The first pass gives "-1024x700-light", the last "-1280x800-dark".
            suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
            window.resize(size);
            window.show();
            RootView *root = window.rootView();

            // The model and its batch outlive a pass. Without this the empty drop screen of the
            // second pass would still hold the files and results of the first.
            model->batch()->clear();
            root->setDestination(RootView::Destination::pond());
            letSettle();
            save(window, "drop-screen-empty");

            model->batch()->add(files);
            model->batch()->toggle(Operation::summarise);
            letSettle();
            save(window, "drop-screen-files");

            // Results of a run on the first file, and one failure on the second.
            Batch *batch = model->batch();
            // Updates go by id, so it is read from the batch after the files are added.
            const QUuid first = batch->items().at(0).id;
            // Puts two finished operations and one still running on the same item, so that one
            // picture shows both states.
            batch->updateItem(first, [](BatchItem &item) {
                item.ops[Operation::extract] = OpState(OpState::Status::done, std::nullopt,
                    OpResult::extract("# Quarterly report\n\nRevenue rose **12%** on the quarter; costs held.", 4));
                item.ops[Operation::summarise] = OpState(OpState::Status::done, std::nullopt,
                    OpResult::summarise("Revenue up 12%, costs flat, two new hires in sales."));
                item.ops[Operation::chunk] = OpState(OpState::Status::running, QStringLiteral("Chunking…"));
            });
            batch->updateItem(batch->items().at(1).id, [](BatchItem &item) {
                item.ops[Operation::extract] = OpState(OpState::Status::error, QStringLiteral("The file could not be read."));
            });
            // Without a file list in the window only the selection is left out; the picture is
            // still taken.
            if (auto *list = window.findChild<FileList *>())
                list->toggleSelection(first);
            letSettle();
            save(window, "drop-screen-results");

            root->setDestination(RootView::Destination::history());
            letSettle();
            save(window, "history");

            root->setDestination(RootView::Destination::videos());
            letSettle();
            save(window, "videos");

            root->setDestination(RootView::Destination::allPonds());
            letSettle();
            save(window, "all-ponds");

            root->setDestination(RootView::Destination::lake(contracts.id));
            letSettle();
            save(window, "pond-contracts");

            root->setDestination(RootView::Destination::lake(research.id));
            letSettle();
            save(window, "pond-research");

            // The sheets and windows over it.
            SignInView signIn(*model);
            // A separate top-level widget, made anew in each pass after the appearance is set, and
            // sized like the main window, which stays open meanwhile.
            signIn.resize(size);
            signIn.show();
            letSettle();
            save(signIn, "sign-in");
            signIn.hide();

            WelcomeSheet welcome([] {});
            // On a screen of this size, less the desktop's panel and the window's frame.
            welcome.setAvailableHeight(size.height() - 48);
            welcome.show();
            letSettle();
            save(welcome, "welcome-sheet");
            welcome.hide();

            // The callback can stay empty because the sheet is only shown, never submitted.
            NewPondSheet newPond(*model->ponds(), [](const PondInfo &) {});
            newPond.show();
            letSettle();
            save(newPond, "new-pond-sheet");
            newPond.hide();

            // With no settings window its pictures are skipped without failing the test.
            if (QWidget *settings = window.settingsWindow()) {
                settings->show();
                if (auto *tabs = settings->findChild<QTabWidget *>()) {
                    for (int i = 0; i < tabs->count(); ++i) {
                        tabs->setCurrentIndex(i);
                        letSettle();
                        // The tab's text becomes part of the file name: lower case, without spaces
                        // or the ellipsis character, so "Some Name…" would give
                        // "settings-somename".
                        save(*settings, "settings-" + tabs->tabText(i).toLower().remove(' ').remove(QChar(0x2026)));
                    }
                } else {
                    letSettle();
                    save(*settings, "settings");
                }
                settings->hide();
            }
            window.hide();
        }
    }
    // The appearance is not tied to this test's objects and would carry over to later tests in the
    // same process, so it is put back to light.
    Brand::showAppearance(Brand::Appearance::light);
}

// The sign-in card in its three looks (signed out, after a refusal, showing the code) and the
// tray's quick panel after a run, in both appearances and sizes.
TEST_F(ScreenScreenshots, TheSignInCardAndTheTrayPanel)
{
    folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);

    // No device key, so the model starts signed out and the card offers its sign-in button.
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        for (bool dark : {false, true}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
            // The card is new in each pass but the model is shared, so a pass must end with no
            // sign-in running.
            SignInView signIn(*model);
            signIn.resize(size);
            signIn.show();
            letSettle();
            save(signIn, "sign-in-signed-out");
            // This and the queued reply must be in place before the click, since the click starts
            // the sign-in that meets them.
            pollsWait = false;
            // "expired_token" is the device sign-in's standard error for a code that ran out
            // before it was approved; it ends the attempt and gives the card its error look.
            tokenReplies.push_back(ScriptedReply::json(400, R"({"error":"expired_token"})"));
            signIn.signInButton()->click();
            // Keeps events running until the attempt is over or patience runs out. The button is
            // clicked again below, which needs the first attempt finished.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, appmodel_test::patience));
            letSettle();
            save(signIn, "sign-in-error");
            // Now the poll is held back, so the second attempt stays pending and the card keeps
            // showing its code while the picture is taken.
            pollsWait = true;
            signIn.signInButton()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return signIn.showsSigningIn(); }, appmodel_test::patience));
            letSettle();
            save(signIn, "sign-in-code");
            // The held attempt would not end by itself; cancelling it frees the shared model for
            // the next pass.
            signIn.cancelButton()->click();
            // Waits for the cancellation to take effect while the card still exists, as it is
            // destroyed at the end of this pass.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, appmodel_test::patience));
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// Shows the panel with one link, two written files, one failure and one skipped file, so each kind
// of outcome appears. The result is handed to the model directly and no run takes place.
TEST_F(ScreenScreenshots, TheTrayPanelAfterARun)
{
    folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);

    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    // Kept under the fixture's folder, so the tray operations chosen here stay apart from settings
    // stored elsewhere.
    AnywhereSettings anywhere(std::make_shared<Settings>(dir.filePath("anywhere")));
    anywhere.setTrayOperations({Operation::piiRedact, Operation::summarise, Operation::share});
    QuickResult result;
    result.links = {QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef")};
    // Only names for the panel to show; this test does not create these files.
    result.written = {QUrl::fromLocalFile(dir.filePath("Quarterly report 2025_redacted.pdf")),
                      QUrl::fromLocalFile(dir.filePath("Board minutes (March)_summary.md"))};
    result.failures = {QStringLiteral("Interview notes.txt: the vesk could not read this file.")};
    result.skipped = {QStringLiteral("logs.gz is not a kind of file the vesk reads.")};
    model->setLastQuickResult(result);
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        // The panel keeps its own size, so the appearance alone tells the pictures apart.
        suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        TrayPanel panel(*model, anywhere, {});
        panel.show();
        // Asks the panel to take up the model's last result before the picture, rather than
        // relying on a change signal, as the result was set before the panel existed.
        panel.refresh();
        letSettle();
        save(panel, "tray-panel");
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// A long history: the History screen at the top of its first page and scrolled on into the next.
TEST_F(ScreenScreenshots, ALongHistory)
{
    folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);
    // Must exceed HistoryView::rowsPerPage, or there would be no next page to scroll into and the
    // row check below would fail.
    std::vector<HistoryEntry> entries(400);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString names[] = {"Quarterly report %1.pdf", "Tenancy agreement – flat %1.docx", "Board minutes (March) %1.pdf",
                             "Invoice 2025-%1.pdf", "Interview notes %1.txt"};
    for (int i = 0; i < int(entries.size()); ++i) {
        HistoryEntry &entry = entries[std::size_t(i)];
        entry.id = QUuid::createUuid();
        // Entries run from newest to oldest, 90 minutes apart: the first is 10 minutes old, the
        // second 100 minutes, the last almost 25 days. The qint64 keeps the product in 64 bits.
        entry.date = now.addSecs(-5400 * qint64(i) - 600);
        // Five names in rotation with a running number: entry 0 is "Quarterly report 1.pdf", entry
        // 3 "Invoice 2025-4.pdf".
        entry.filename = names[i % 5].arg(i + 1);
        entry.source = QUrl::fromLocalFile("/home/ada/Documents/" + entry.filename);
        // Indexes divisible by three get no share operation, and the same test below gives them no
        // link, so operations and link agree.
        entry.operations = i % 3 ? std::vector<Operation>{Operation::extract, Operation::piiRedact, Operation::share}
                                 : std::vector<Operation>{Operation::extract, Operation::chunk, Operation::summarise};
        if (i % 4 == 1)
            entry.failed = {Operation::summarise};
        // Of the linked entries, 1, 7, 13 and so on have a date one day past and the others one
        // six days ahead; 2, 8, 14 and so on have the last flag set. Entries 4 and 5 are plain
        // links.
        if (i % 3)
            entry.link = HistoryEntry::Link{QUrl(QString("https://vesk.example/s/%1").arg(i)), "d", "s",
                                            now.addDays(i % 6 == 1 ? -1 : 6), i % 6 == 2};
    }
    ASSERT_TRUE(QDir().mkpath(support()));
    // Written before the model is made, so that the history is on disk when the model starts.
    Files::writeAtomically(support() + "/history.json", Json::encode(entries, Json::KeyStyle::asIs));
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    MainWindow window(*model);
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        for (bool dark : {false, true}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
            window.resize(size);
            window.show();
            window.rootView()->setDestination(RootView::Destination::history());
            // Looked up after going to the History screen; fatal when missing, because the pointer
            // is used on the next line.
            auto *history = window.findChild<HistoryView *>();
            ASSERT_TRUE(history);
            // The window is reused, and the pass before left the table scrolled to its end.
            history->table()->scrollToTop();
            letSettle();
            save(window, "history-long");
            QScrollBar *bar = history->table()->verticalScrollBar();
            // Reaching the end of the first page is what makes the view add more rows; the wait
            // that follows gives it time to do so.
            bar->setValue(bar->maximum());
            letSettle();
            // More rows than one page holds proves that the next page was loaded, so the second
            // picture really shows the longer list.
            EXPECT_GT(history->table()->topLevelItemCount(), HistoryView::rowsPerPage);
            save(window, "history-long-scrolled");
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// The Redact and Share cards of a run, History and the Account and Anywhere pages of Settings,
// built in one appearance and switched live to the other and back, at both sizes.
TEST_F(ScreenScreenshots, ResultCardsHistoryAndSettingsAfterALiveSwitch)
{
    folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    QList<QUrl> files;
    for (const char *name : {"Quarterly report 2025.pdf", "Board minutes (March).docx"}) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Some text about the quarter and the people in it.");
        files << QUrl::fromLocalFile(f.fileName());
    }
    // The window is built anew for each starting appearance, so switching is covered from light to
    // dark and from dark to light.
    for (bool startDark : {false, true}) {
        // Must come before the window's constructor, as the point is which appearance the widgets
        // are built in.
        Brand::showAppearance(startDark ? Brand::Appearance::dark : Brand::Appearance::light);
        MainWindow window(*model);
        window.show();
        RootView *root = window.rootView();
        Batch *batch = model->batch();
        batch->clear();
        batch->add(files);
        batch->toggle(Operation::piiRedact);
        batch->toggle(Operation::share);
        const QUuid first = batch->items().at(0).id;
        batch->updateItem(first, [&](BatchItem &item) {
            OpResult::Redacted redacted;
            redacted.file = QUrl::fromLocalFile(dir.filePath("Quarterly report 2025_redacted.pdf"));
            redacted.count = 0;
            item.ops[Operation::piiRedact] = OpState(OpState::Status::done, std::nullopt, OpResult::piiRedact(redacted));
            // The link ends a day and ten minutes from now. The pictures of a round take well
            // under ten minutes, so more than a full day remains in them.
            item.ops[Operation::share] = OpState(OpState::Status::done, std::nullopt,
                OpResult::share({QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef"), "doc-1", "share-1",
                                 QDateTime::currentDateTimeUtc().addSecs(86400 + 600), std::nullopt, ShareSource::redacted, false}));
        });
        // Recorded from the same items the cards show, dated an hour back, so History and the
        // cards tell of the same run.
        model->history()->record(batch->items(), QDateTime::currentDateTimeUtc().addSecs(-3600));
        if (auto *list = window.findChild<FileList *>())
            list->toggleSelection(first);
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            window.resize(size);
            // First away from the appearance the window was built in, then back. Built in light,
            // each size is shown dark and then light.
            for (bool dark : {!startDark, startDark}) {
                Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
                // Names both appearances, as in "-1024x700-built-light-shown-dark"; without the
                // built part the two outer rounds would overwrite each other.
                suffix = QStringLiteral("-%1x%2-built-%3-shown-%4")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(startDark ? "dark" : "light", dark ? "dark" : "light");
                root->setDestination(RootView::Destination::pond());
                letSettle();
                save(window, "redact-share-cards");
                root->setDestination(RootView::Destination::history());
                letSettle();
                save(window, "history");
                if (QWidget *settings = window.settingsWindow()) {
                    // Three quarters of the main window: 768x525 and 960x600.
                    settings->resize(size.width() * 3 / 4, size.height() * 3 / 4);
                    settings->show();
                    if (auto *tabs = settings->findChild<QTabWidget *>()) {
                        for (int i = 0; i < tabs->count(); ++i) {
                            const QString tab = tabs->tabText(i).toLower().remove(' ').remove(QChar(0x2026));
                            // Compared in the normalised form used for file names, so capitals and
                            // spaces in the tab's text do not matter.
                            if (tab != "account" && tab != "anywhere")
                                continue;
                            tabs->setCurrentIndex(i);
                            letSettle();
                            save(*settings, "settings-" + tab);
                        }
                    }
                    settings->hide();
                }
            }
        }
        window.hide();
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// Every screen and sheet built in one appearance, then switched live to the other and back: what
// was built before the switch must read as well as what is built after it.
TEST_F(ScreenScreenshots, EveryScreenAndSheetAfterALiveSwitch)
{
    folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);

    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    const PondInfo contracts = addFolderPond(QStringLiteral("Contracts"));
    QFile f(dir.filePath("Quarterly report 2025.pdf"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Some text about the quarter.");
    // Closed by hand because this QFile lives until the test ends; otherwise the text could still
    // sit in its buffer while the batch uses the file.
    f.close();

    // Built in light, shown in dark, then in light again.
    auto bothWays = [&](QWidget &widget, const QString &name) {
        // Dark comes first because the widget was built in light, and ending in light leaves the
        // next caller its starting appearance.
        for (bool dark : {true, false}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            // "history" gives history-1024x700-live-dark.png and history-1024x700-live-light.png.
            suffix = QStringLiteral("-1024x700-live-%1").arg(dark ? "dark" : "light");
            letSettle();
            save(widget, name);
        }
    };

    Brand::showAppearance(Brand::Appearance::light);
    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    RootView *root = window.rootView();
    model->batch()->clear();
    model->batch()->add({QUrl::fromLocalFile(f.fileName())});
    struct Screen {
        const char *name;
        RootView::Destination destination;
    };
    for (const Screen &screen : {Screen{"drop-screen-files", RootView::Destination::pond()},
                                 Screen{"history", RootView::Destination::history()},
                                 Screen{"videos", RootView::Destination::videos()},
                                 Screen{"all-ponds", RootView::Destination::allPonds()},
                                 Screen{"pond-contracts", RootView::Destination::lake(contracts.id)}}) {
        // Set before navigating, so that a screen created on its first visit is also built in
        // light and the switch in bothWays is a real one.
        Brand::showAppearance(Brand::Appearance::light);
        root->setDestination(screen.destination);
        // Lets the screen finish in light first, so the later switch meets settled widgets and not
        // ones still entering.
        letSettle();
        bothWays(window, screen.name);
    }

    Brand::showAppearance(Brand::Appearance::light);
    SignInView signIn(*model);
    signIn.resize(1024, 700);
    signIn.show();
    WelcomeSheet welcome([] {});
    welcome.show();
    NewPondSheet newPond(*model->ponds(), [](const PondInfo &) {});
    newPond.show();
    // The three widgets are open together before the first switch, so the later ones live through
    // the earlier ones' switches: the new-pond sheet's dark picture comes after its third change
    // to dark.
    letSettle();
    bothWays(signIn, "sign-in");
    bothWays(welcome, "welcome-sheet");
    bothWays(newPond, "new-pond-sheet");
    if (QWidget *settings = window.settingsWindow()) {
        Brand::showAppearance(Brand::Appearance::light);
        settings->show();
        letSettle();
        // The tabs are not walked here, so this takes one dark and one light picture of the page
        // the window opens on.
        bothWays(*settings, "settings");
        settings->hide();
    }
    Brand::showAppearance(Brand::Appearance::light);
}

} // namespace
