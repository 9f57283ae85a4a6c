// Renders what must fit a small screen, light, dark and after a live switch, at 1024x700 and
// 1280x800: an idle pond whose header says why the search model can't serve, the tray panel after
// a run with a long "Last run" block, and the document viewer. Set VESK_SCREENSHOTS to a folder;
// without it the test is skipped.

#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Tray/TrayPanel.h"

#include "Base/Files.h"
#include "Base/Settings.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/SearchModel.h"

#include "AppModelFixture.h"
#include "Contrast.h"
#include "OnScreen.h"

#include <QLayout>
#include <QPushButton>

namespace {

using appmodel_test::AppModelFixture;

// Shared steps for the pictures: each test brings its screen into the state to show, then save()
// checks and writes one picture. renderEveryWay() calls it for each size and look, while the tray
// test runs its own loop because the panel picks its own size.
class FitScreenshots : public AppModelFixture {
protected:
    void SetUp() override
    {
        AppModelFixture::SetUp();
        folder = qEnvironmentVariable("VESK_SCREENSHOTS");
        // GTEST_SKIP returns from SetUp, so neither the mkpath below nor the test body runs.
        if (folder.isEmpty())
            GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
        QDir().mkpath(folder);
    }

    void save(QWidget &widget, const QString &name, const QString &suffix)
    {
        // Runs the event loop for 400 ms, so pending repaints and layout requests are handled
        // before the picture is taken.
        QTest::qWait(400);
        widget.ensurePolished();
        // A pending layout is otherwise applied only when its event is delivered; activating it
        // now gives the children their final places. A widget without a layout has nothing to
        // activate.
        if (widget.layout())
            widget.layout()->activate();
        const QString path = QDir(folder).filePath(name + suffix + ".png");
        // An expectation rather than an assertion, so the picture is still saved when a label
        // can't be read and shows which one it was.
        EXPECT_EQ(Contrast::unreadableLabels(widget).join(u'\n').toStdString(), "") << path.toStdString();
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    }

    // Light, dark, and built in light then switched live to dark, at both sizes.
    void renderEveryWay(QWidget &widget, const QString &name)
    {
        // Two sizes by three looks give six pictures for each name, such as
        // "fit-document-viewer-1024x700-live-dark.png".
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            widget.resize(size);
            const QString at = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            for (const char *look : {"light", "dark", "live-dark"}) {
                const bool dark = QLatin1String(look) != QLatin1String("light");
                // The look before this one was dark, so asking for dark again would switch
                // nothing. Going back to light and letting events run for 200 ms makes the next
                // call a real switch on a shown widget.
                if (QLatin1String(look) == QLatin1String("live-dark")) {
                    Brand::showAppearance(Brand::Appearance::light);
                    QTest::qWait(200);
                }
                Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
                save(widget, name, at + QLatin1Char('-') + QLatin1String(look));
            }
        }
        // The appearance is not the widget's own, so it is put back to light for whatever is drawn
        // next.
        Brand::showAppearance(Brand::Appearance::light);
    }

    QString folder;
};

TEST_F(FitScreenshots, AnIdlePondWithTheModelErrorLine)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    const PondInfo pond = addFolderPond(QStringLiteral("Household letters"));
    for (const auto &[name, text] : std::vector<std::pair<QString, QByteArray>>{
             {"Water bill.txt", "Thames Water wrote on 4 March 2024 about the bill for the flat in Leeds."},
             {"Landlord.txt", "Mrs Okafor, the landlord, agreed to fix the boiler before the winter."},
             {"Insurance.txt", "Aviva renewed the home insurance policy for another year from June."}}) {
        // The file is closed, and so flushed, at the end of each pass, which puts all three texts
        // on disk before syncWatchers() runs.
        QFile file(QDir(dir.filePath("Household letters")).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    model->ponds()->syncWatchers();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            PondIngestor *ingestor = model->ponds()->ingestor(pond);
            // An ingestor that has not yet noticed the files is idle too. Asking for a total of at
            // least 3 keeps the wait from ending before the letters were counted.
            return ingestor && ingestor->progress().total >= 3 && !ingestor->running() && !ingestor->mapping();
        },
        appmodel_test::patience));
    ASSERT_TRUE(QDir(dir.path()).mkpath("EmptyModel"));
    // Pointing the model at a folder with nothing in it makes prepare() end with an error. This
    // comes after the wait above, so the pond is already idle when the error appears.
    model->settings()->setString(SearchModel::folderKey, dir.filePath("EmptyModel"));
    Async::syncWait(model->ponds()->searchModel()->prepare());
    ASSERT_FALSE(model->ponds()->searchModel()->error().isEmpty());

    MainWindow window(*model);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    renderEveryWay(window, "fit-pond-model-error");
    // A window can't be laid out properly below its minimum, so a hint above 1024 would mean that
    // the smaller size no longer fits.
    EXPECT_LE(window.minimumSizeHint().width(), 1024);
}

// The main screen with the line of what was set aside at start, over a pond's screen.
TEST_F(FitScreenshots, TheMainScreenWithTheSetAsideLine)
{
    {
        // The inner block ends the library before its ponds.json is overwritten below, and before
        // the model starts on the same folder.
        PondLibrary library(support() + "/Ponds");
        library.add(PondInfo::make("Research notes", {}, PondInfo::Mode::local, "general"));
    }
    // Two kinds of damage: this is valid JSON whose entry has nothing but an id, while ponds.json
    // below is cut off in the middle and can't be parsed.
    Files::writeAtomically(support() + "/hot-folders.json", "[{\"id\":1}]");
    Files::writeAtomically(support() + "/Ponds/ponds.json", "[{");
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    // Stops here if start() set aside anything but three items, since the pictures would then not
    // show the intended line.
    ASSERT_EQ(model->setAside().size(), 3);
    const PondInfo pond = addFolderPond(QStringLiteral("Household letters"));
    model->ponds()->syncWatchers();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            PondIngestor *ingestor = model->ponds()->ingestor(pond);
            // No count of files is asked for here, unlike in the test above, because this test
            // writes none into the folder.
            return ingestor && !ingestor->running() && !ingestor->mapping();
        },
        appmodel_test::patience));
    MainWindow window(*model);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    renderEveryWay(window, "fit-set-aside-line");

    // The drop screen under the line with its details open.
    window.rootView()->setDestination(RootView::Destination::pond());
    // Found by its object name, so renaming the button's object breaks this test even if the
    // screen looks the same.
    auto *details = window.findChild<QPushButton *>(QStringLiteral("setAsideDetails"));
    ASSERT_TRUE(details);
    details->click();
    renderEveryWay(window, "fit-set-aside-open");
}

// A pond whose search model can't be fetched (the host answers 503): the header's one line, and
// the Model tab's account of why.
TEST_F(FitScreenshots, AnOfflinePondAndItsModelTab)
{
    FakeHttpServer modelHost;
    modelHost.setHandler([](const RecordedRequest &) { return ScriptedReply::text(503, "busy"); });
    modelsFolder = dir.filePath("Models");
    makeModel(QStringLiteral("device-key"));
    // A copy of the pinned source with only its base changed. It is set before start(), so that
    // the model is asked of the fake host from the first try.
    SearchModel::Source source = SearchModel::pinned();
    source.base = modelHost.url();
    model->ponds()->searchModel()->setSource(source);
    const PondInfo pond = addFolderPond(QStringLiteral("Household letters"));
    Async::syncWait(model->start());
    // The failed fetch is waited for separately, because start() having finished does not show
    // that the error has been set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->ponds()->searchModel()->error().isEmpty(); }, appmodel_test::patience));
    model->ponds()->syncWatchers();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            PondIngestor *ingestor = model->ponds()->ingestor(pond);
            return ingestor && !ingestor->running() && !ingestor->mapping();
        },
        appmodel_test::patience));
    MainWindow window(*model);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    renderEveryWay(window, "fit-pond-offline");
    // The cast gives null if the window shows any other screen, and the assertion then ends the
    // test before the tab is switched.
    auto *screen = qobject_cast<PondDetailView *>(window.rootView()->currentScreen());
    ASSERT_TRUE(screen);
    screen->setTab(PondTab::model);
    renderEveryWay(window, "fit-pond-offline-model-tab");
}

TEST_F(FitScreenshots, TheTrayPanelWithALastRun)
{
    // On screens of both sizes, so the panel fits itself to them as on the desktop.
    const auto screen = onEachScreen({QSize(1024, 700), QSize(1280, 800)});
    // Without a screen there is nothing to fit the panel to, so the test ends here before building
    // a model.
    if (!screen)
        return;
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    AnywhereSettings anywhere(std::make_shared<Settings>(dir.filePath("anywhere")));
    anywhere.setTrayOperations({Operation::piiRedact, Operation::summarise, Operation::share});
    QuickResult result;
    result.links = {QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef")};
    // Only the paths matter for the block's text; nothing here creates these files.
    for (const QString name : {"Quarterly report 2025_redacted.pdf", "Board minutes (March)_summary.md",
                               "Tenancy agreement_redacted.pdf", "Payslips 2024_redacted.pdf"})
        result.written << QUrl::fromLocalFile(dir.filePath(name));
    result.failures = {QStringLiteral("Interview notes.txt: the vesk could not read this file."),
                       QStringLiteral("Scan 0041.heic: Redact: The vesk can't chew this file type")};
    result.skipped = {QStringLiteral("logs.gz is not a kind of file the vesk reads.")};
    model->setLastQuickResult(result);
    std::vector<BatchItem> done;
    for (const QString name : {"Contract draft v3.docx", "Invoice 2041.pdf", "Minutes.txt", "Letter to the council.pdf"}) {
        BatchItem made(FileUpload{QUrl::fromLocalFile(dir.filePath(name)), name, "application/pdf", 10});
        made.ops = {{Operation::piiRedact, OpState(OpState::Status::done)}};
        done.push_back(made);
    }
    // Recorded as finished 300 seconds ago, so the history holds a run five minutes old.
    model->history()->record(done, QDateTime::currentDateTimeUtc().addSecs(-300));

    // The panel keeps its width and is as tall as the screen allows.
    for (const char *look : {"light", "dark", "live-dark"}) {
        const bool dark = QLatin1String(look) != QLatin1String("light");
        // The look the panel is built in: dark only for "dark", light for both "light" and
        // "live-dark". A new panel is made on each pass, since building in a look and switching to
        // it later are different cases.
        Brand::showAppearance(QLatin1String(look) == QLatin1String("live-dark") || !dark ? Brand::Appearance::light
                                                                                         : Brand::Appearance::dark);
        TrayPanel panel(*model, anywhere, {});
        panel.show();
        panel.refresh();
        // Lets the resizing that refresh() may have queued take place before the height is read.
        QCoreApplication::processEvents();
        EXPECT_LE(panel.height(), screen->height());
        // Changes something only for "live-dark", which was built in light and turns dark here;
        // the other two looks are already showing.
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        // The screen's height is in the name, as in "fit-tray-panel-700-dark.png", so the pictures
        // for the 700 and 800 high screens don't overwrite each other.
        save(panel, "fit-tray-panel", QStringLiteral("-%1-%2").arg(screen->height()).arg(QLatin1String(look)));
    }
    Brand::showAppearance(Brand::Appearance::light);
}

TEST_F(FitScreenshots, TheDocumentViewer)
{
    QFile file(dir.filePath("Tenancy agreement.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text = "TENANCY AGREEMENT\n\nThis agreement is made on 1 May 2024 between Mrs Adaeze Okafor (the landlord) "
                      "and Mr Tom Reilly (the tenant) for the flat at 14 Canal Street, Leeds.\n\n";
    for (int i = 1; i <= 30; ++i)
        text += "Clause " + QByteArray::number(i) + ". The tenant keeps the flat clean and tidy, pays the rent on the "
                "first day of each month and tells the landlord at once of any damage or repair needed.\n\n";
    file.write(text);
    // Closing flushes the buffered text, so the viewer opened next finds the whole file.
    file.close();
    DocumentWindow *window = DocumentWindow::open(DocumentRef{file.fileName(), "Tenancy agreement", std::nullopt, std::nullopt});
    ASSERT_TRUE(window);
    renderEveryWay(*window, "fit-document-viewer");
    window->close();
    // Deferred deletes wait for an event loop to come round, and none runs after the test body.
    // Delivering them here lets a window that deletes itself on close go before the fixture is
    // torn down; the pointer must not be used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
