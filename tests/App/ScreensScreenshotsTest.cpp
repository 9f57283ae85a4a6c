// Renders the drop screen with five result cards, the welcome sheet and every Settings pane at
// 1024x700 and 1280x800, light and dark, to PNG files so a person can look at them: set
// VESK_SCREENSHOTS to a folder. Without it the test is skipped. Whatever it renders is also
// checked for a horizontal scroll bar.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Operations/PondView.h"
#include "File_Veskaroon/Results/ResultsView.h"
#include "File_Veskaroon/Settings/SettingsView.h"
#include "File_Veskaroon/Shell/WelcomeSheet.h"

#include "Base/Settings.h"
#include "Contrast.h"
#include "OperationsFixture.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/PondLibrary.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

namespace {

using namespace std::chrono_literals;

QCoro::Task<QuickResult> noRun()
{
    co_return QuickResult{};
}

class ScreensScreenshots : public OperationsFixture {
protected:
    QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");

    void save(QWidget &widget, const QString &name)
    {
        // Layouts that change with the width (the tiles' columns, wrapped rows) settle over a few
        // rounds of events.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // The results pane, the options panel, the settings panes and the welcome sheet never
        // scroll sideways, nor cut what they hold at the right edge. (The file list still may in
        // the narrowest layouts.)
        for (QAbstractScrollArea *area : widget.findChildren<QAbstractScrollArea *>()) {
            if (area->isVisibleTo(&widget) && area->objectName() != QStringLiteral("fileList")) {
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << name.toStdString() << " " << area->objectName().toStdString();
                if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget()) {
                    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
                        << name.toStdString() << " " << area->objectName().toStdString();
                }
            }
        }
        // Results and cards fade in: the picture and the check below are of where they settle.
        QTest::qWait(800);
        // Every text on screen reads on what is behind it.
        EXPECT_EQ(Contrast::unreadableLabels(widget).join(u'\n').toStdString(), "") << name.toStdString();
        EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name + ".png")));
    }

    void fiveResults()
    {
        batch->add({file("quarterly-report-for-the-board.pdf"), file("meeting-notes.txt"), file("logs.gz")});
        const QUuid id = idAt(0);
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("The vesk read this line of the report and kept it. ");
        setState(id, Operation::extract, OpState(Status::done, std::nullopt, OpResult::extract("# Report\n\n" + text, 12)));
        setState(id, Operation::summarise,
                 OpState(Status::done, std::nullopt, OpResult::summarise("**quarterly-report-for-the-board.pdf** says the pond grew. " + text)));
        OpResult::Redacted copy{QUrl::fromLocalFile(dir.filePath("Outputs/x/quarterly-report-for-the-board_redacted.pdf")), 7,
                                std::nullopt, std::nullopt, false, false};
        setState(id, Operation::piiRedact, OpState(Status::done, std::nullopt, OpResult::piiRedact(copy)));
        OpResult::Shared link{QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef"), "doc-1", "share-1",
                              QDateTime::currentDateTimeUtc().addSecs(86400 - 3), 5, ShareSource::redacted, false};
        setState(id, Operation::share, OpState(Status::done, std::nullopt, OpResult::share(link)));
        setState(id, Operation::chunk, OpState(Status::done, std::nullopt, OpResult::chunk({text.left(200), "two", "three"}, std::nullopt)));
    }
};

TEST_F(ScreensScreenshots, RenderTheOperationScreensToPng)
{
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);
    const QString fonts = qEnvironmentVariable("VESK_BRAND_FONTS");
    if (!fonts.isEmpty())
        Brand::registerBrandFont(fonts);
    fiveResults();
    batch->setSelected({Operation::extract, Operation::piiRedact});

    Settings settings(dir.filePath("config"));
    HotFolders::Run run = [](OperationSet, QList<QUrl>, RunOptions, QUrl) { return noRun(); };
    HotFolders hot(dir.filePath("hot-folders.json"), run, 1h);
    PondLibrary library(dir.filePath("Ponds"));

    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        const QString look = dark ? "-dark" : "-light";
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            const QString at = QString("-%1x%2").arg(size.width()).arg(size.height());
            QSplitter window(Qt::Horizontal);
            auto *sidebar = new QListWidget(&window);
            sidebar->addItems({"Pond", "History", "Videos"});
            PondView::Hooks hooks;
            hooks.resultView = [](Batch &b, QUuid id, QWidget *parent) -> QWidget * { return new ResultsView(*b.item(id), {}, parent); };
            auto *view = new PondView(*batch, hooks, &window);
            window.addWidget(sidebar);
            window.addWidget(view);
            window.resize(size);
            window.setSizes({210, size.width() - 210});
            window.show();
            QApplication::processEvents();
            save(window, "drop-options" + at + look);
            view->setSelection(idAt(0));
            save(window, "drop-results" + at + look);
            view->openChat();
            save(window, "drop-results-chat" + at + look);

            SettingsView panes(settings, hot, library, dir.filePath("Ponds"));
            panes.resize(size.width() * 3 / 5, size.height() * 4 / 5);
            panes.show();
            for (int i = 0; i < panes.tabs()->count(); ++i) {
                panes.tabs()->setCurrentIndex(i);
                save(panes, "settings-" + panes.tabs()->tabText(i).toLower().replace(' ', '-') + at + look);
            }
        }
        WelcomeSheet sheet({});
        sheet.show();
        QTest::qWait(1000); // its rows pop in one after the other
        save(sheet, "welcome" + look);
    }
    Brand::showAppearance(Brand::Appearance::light);
}

} // namespace
