// Windows, sheets and screens fit the screen: the shared helper brings a frame inside the
// available area, the document viewer and every sheet open inside it, and a long status line
// wraps or is cut instead of holding the window wider than the screen.

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/KitLabel.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "VeskGraph/SearchModel.h"

#include "AppModelFixture.h"
#include "OnScreen.h"
#include "PondScreenFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The frame the window manager will draw round `window`, as the helper reckons it.
QRect frameOf(const QWidget *window)
{
    return QRect(window->frameGeometry().topLeft(), window->size().grownBy(WindowFit::frameMargins(window)));
}

// A window with its frame (none, or a title bar and borders not yet drawn) is cut to the area and
// moved the least into it.
TEST(WindowFit, AFrameIsCutToTheAreaAndMovedTheLeastIntoIt)
{
    const QRect screen(0, 24, 1280, 776);
    const QMargins titled(4, 30, 4, 4);
    struct Case {
        const char *name;
        QRect window;
        QMargins frame;
        QRect fitted;
    };
    const std::vector<Case> cases{
        {"inside already", QRect(100, 100, 800, 600), {}, QRect(100, 100, 800, 600)},
        {"under the top panel", QRect(100, 0, 800, 600), {}, QRect(100, 24, 800, 600)},
        {"off the bottom right", QRect(1000, 700, 800, 600), {}, QRect(480, 200, 800, 600)},
        {"wider than the screen", QRect(-20, 100, 1312, 600), {}, QRect(0, 100, 1280, 600)},
        {"taller than the screen", QRect(100, 50, 820, 900), {}, QRect(100, 24, 820, 776)},
        {"inside with its frame", QRect(100, 100, 600, 400), titled, QRect(100, 100, 600, 400)},
        {"restored from a larger screen, at the top left", QRect(0, 0, 1400, 900), titled, QRect(4, 54, 1272, 742)},
        {"its title bar above the screen", QRect(200, 30, 600, 400), titled, QRect(200, 54, 600, 400)},
        {"framed off the bottom right", QRect(1000, 700, 600, 400), titled, QRect(676, 396, 600, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowFit::placed(c.window, c.frame, screen), c.fitted);
        if (c.frame.isNull())
            EXPECT_EQ(WindowFit::inside(c.window, screen), c.fitted);
    }
}

// A window restored from a larger screen opens with its frame on this one, also before the window
// manager has framed it (the screens here draw no frames, as none is known before then): its
// title bar is not above the screen.
TEST(WindowFit, AWindowRestoredFromALargerScreenOpensWithItsTitleBarOnTheScreen)
{
    const auto size = onEachScreen({QSize(1024, 700)});
    if (!size)
        return;
    std::unique_ptr<QObject> fitter(WindowFit::fitEveryWindow());
    // As saved on a 1280x800 screen.
    QByteArray saved;
    {
        QWidget larger;
        larger.setGeometry(150, 60, 1100, 720);
        saved = larger.saveGeometry();
    }
    struct Case {
        const char *name;
        std::function<void(QWidget &)> restore;
    };
    const std::vector<Case> cases{
        {"its saved rectangle at the top left", [](QWidget &window) { window.setGeometry(0, 0, 1100, 720); }},
        {"its saved rectangle where it was", [](QWidget &window) { window.setGeometry(150, 60, 1100, 720); }},
        {"restored by the toolkit", [&saved](QWidget &window) { window.restoreGeometry(saved); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        c.restore(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QMargins frame = WindowFit::frameMargins(&window);
        EXPECT_GT(frame.top(), 0) << "a title bar is reckoned with";
        const QRect framed = window.geometry().marginsAdded(frame);
        EXPECT_TRUE(area().contains(framed)) << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
    }
}

TEST(WindowFit, TheDocumentViewerOpensInsideTheAvailableArea)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("letter.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Dear otter,\nthe pond is warm.\n");
    file.close();
    ASSERT_GT(DocumentWindow::defaultSize.width(), area().width()) << "the test needs a screen smaller than the viewer";
    DocumentWindow *window = DocumentWindow::open(DocumentRef{file.fileName(), "Letter", std::nullopt, std::nullopt});
    ASSERT_TRUE(window);
    EXPECT_TRUE(area().contains(frameOf(window))) << frameOf(window).height();
    EXPECT_LT(window->width(), DocumentWindow::defaultSize.width());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// As the application does: every window and sheet is fitted when it shows, wherever its owner
// put it and however large it made it.
TEST(WindowFit, EveryWindowAndSheetOpensInsideTheAvailableArea)
{
    // Only for this test: the other tests size their windows as they please.
    std::unique_ptr<QObject> fitter(WindowFit::fitEveryWindow());
    ASSERT_TRUE(fitter);
    QWidget owner;
    owner.resize(400, 300);
    for (const Qt::WindowType type : {Qt::Dialog, Qt::Window, Qt::Sheet}) {
        SCOPED_TRACE(int(type));
        QDialog sheet(&owner, type);
        sheet.resize(1400, 1000);
        sheet.move(area().bottomRight() - QPoint(100, 100));
        sheet.show();
        EXPECT_TRUE(area().contains(frameOf(&sheet))) << frameOf(&sheet).x() << "," << frameOf(&sheet).y() << " "
                                                      << frameOf(&sheet).width() << "×" << frameOf(&sheet).height();
        sheet.hide();
    }
}

// A sheet or dialog nobody placed, and a document window opened from a window (a result's
// Preview), open centred on that window and on its screen, placed by the application itself: not
// every window manager centres them, and without one they open at the top left. A sheet shown again
// stays where it was.
TEST(WindowFit, SheetsAndPreviewsOpenCentredOnTheirWindow)
{
    std::unique_ptr<QObject> fitter(WindowFit::fitEveryWindow());
    QWidget owner;
    owner.setGeometry(area().left() + 60, area().top() + 40, 600, 420);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // `slack`: how far the window may stand from the middle, for one nearly as large as the screen.
    const auto expectCentred = [&](const QWidget &window, int slack) {
        EXPECT_TRUE(window.testAttribute(Qt::WA_Moved)) << "placed by the application, not left to the window manager";
        // The window with the frame it is reckoned to get round it.
        const QRect framed = window.geometry().marginsAdded(WindowFit::frameMargins(&window));
        QRect expected(QPoint(0, 0), framed.size());
        expected.moveCenter(owner.frameGeometry().center());
        expected = WindowFit::inside(expected, area());
        const QPoint off = framed.topLeft() - expected.topLeft();
        EXPECT_LE(off.manhattanLength(), slack) << off.x() << "," << off.y() << " window " << window.geometry().x() << ","
                                            << window.geometry().y() << " owner " << owner.frameGeometry().x() << ","
                                            << owner.frameGeometry().y() << " area " << area().y() << " "
                                            << area().height() << " frame " << framed.height();
        EXPECT_TRUE(area().contains(framed));
    };
    for (const Qt::WindowType type : {Qt::Dialog, Qt::Sheet}) {
        SCOPED_TRACE(int(type));
        QDialog sheet(&owner, type);
        sheet.resize(360, 240);
        sheet.show();
        expectCentred(sheet, 2);
        sheet.hide();
        sheet.move(sheet.pos() + QPoint(30, 20));
        const QPoint moved = sheet.pos();
        sheet.show();
        EXPECT_EQ(sheet.pos(), moved) << "shown again where it was left";
    }

    QTemporaryDir dir;
    QFile file(dir.filePath("letter.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Dear otter,\nthe pond is warm.\n");
    file.close();
    QApplication::setActiveWindow(&owner);
    DocumentWindow *preview = DocumentWindow::open(DocumentRef{file.fileName(), "Letter", std::nullopt, std::nullopt});
    ASSERT_TRUE(preview);
    // The viewer nearly fills this screen: centred as far as keeping its title bar on it allows.
    expectCentred(*preview, 34);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A one-line kit label gives up its width to its row: cut at the end, whole in text() and in its
// tooltip; wrapped, it keeps every word.
TEST(WindowFit, AOneLineKitLabelIsCutInsteadOfWideningItsWindow)
{
    const QString line = QStringLiteral("The vesk couldn't get the search model (Host huggingface.co not found); search goes "
                                        "on by word meanings and the vesk tries again later.");
    QLabel *label = Kit::label(line, TextStyle::body, nullptr);
    std::unique_ptr<QLabel> owned(label);
    EXPECT_GT(label->sizeHint().width(), 600);
    EXPECT_LT(label->minimumSizeHint().width(), 120);
    label->resize(300, label->sizeHint().height());
    auto *kit = qobject_cast<KitLabel *>(label);
    ASSERT_TRUE(kit);
    EXPECT_TRUE(kit->elided());
    EXPECT_EQ(label->text(), line);
    label->resize(label->sizeHint());
    EXPECT_FALSE(kit->elided());
}

class PondHeaderFitTest : public PondScreenFixture {};

// The search model's error on an idle pond wraps in the header: the pond screen (and so the window
// and every other screen in it) can be as narrow as the screen allows.
TEST_F(PondHeaderFitTest, TheModelErrorLineWrapsAndTheScreenStaysNarrow)
{
    const PondInfo pond = addPond("Research", {folderWith("Research")});
    PondDetailView view(*model, pond, PondDetailView::TabFactory(), actions);
    const int narrowBefore = view.minimumSizeHint().width();
    ASSERT_TRUE(QDir(dir.path()).mkpath("EmptyModel"));
    settings->setString(SearchModel::folderKey, dir.filePath("EmptyModel"));
    Async::syncWait(model->searchModel()->prepare());
    ASSERT_FALSE(view.header()->statusText().isEmpty());
    EXPECT_LE(view.minimumSizeHint().width(), std::max(narrowBefore, 640)) << view.header()->statusText().toStdString();
    view.resize(700, 600);
    view.show();
    QCoreApplication::processEvents();
    auto *text = view.header()->findChild<QLabel *>("statusText");
    ASSERT_TRUE(text);
    EXPECT_LE(text->mapTo(&view, QPoint(text->width(), 0)).x(), view.width()) << "the line stays inside the screen";
}

} // namespace
