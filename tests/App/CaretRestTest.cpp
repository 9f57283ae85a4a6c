// What a text field's caret costs the idle application: the wake-ups and repaints of each blink,
// counted event by event, and no wake-up once the caret rests.

#include "File_Veskaroon/Brand/CaretRest.h"
#include "File_Veskaroon/Ponds/Search/PondSearchView.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondIngestor.h"

#include "AppModelFixture.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTimerEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace appmodel_test;
using namespace std::chrono_literals;

// Every timer event and repaint the application delivers while it is installed: the timers by
// receiver, the repaints as rectangles of the window they are in.
class Wakes final : public QObject {
public:
    Wakes() { qApp->installEventFilter(this); }
    ~Wakes() override { qApp->removeEventFilter(this); }

    struct Paint {
        QWidget *window;
        QRect rect;
    };
    std::vector<QPointer<QObject>> timers; // null once the receiver is gone
    std::vector<Paint> paints;

    // Timer events that went to `widget` or an object inside it.
    int timersOf(const QWidget *widget) const
    {
        int count = 0;
        for (const QPointer<QObject> &receiver : timers) {
            for (QObject *up = receiver.data(); up; up = up->parent()) {
                if (up == widget) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            timers.push_back(watched);
        } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const QRect rect = static_cast<QPaintEvent *>(event)->rect();
            paints.push_back({widget->window(), QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size())});
        }
        return false;
    }
};

class CaretRestTest : public AppModelFixture {
protected:
    void TearDown() override
    {
        // The application's own rest again, after the desktop's time.
        CaretRest::install();
        AppModelFixture::TearDown();
    }
};

// With the caret in All Ponds' search field and nothing else happening, each blink is one timer
// event of the field's own and a repaint of the caret's few pixels: no other timer polls, no
// animation runs and no large area is drawn again (a window composed through OpenGL copies itself
// whole at every repaint, so a repaint's count, not its size, is what costs there).
TEST_F(CaretRestTest, EachBlinkOfTheCaretInAllPondsWakesOnlyTheFieldAndRepaintsOnlyTheCaret)
{
    // The caret blinks all through the count.
    CaretRest::install(24h);
    ASSERT_GT(QGuiApplication::styleHints()->cursorFlashTime(), 0) << "the desktop's carets blink";
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    const std::vector<PondInfo> ponds{addFolderPond(QStringLiteral("Letters")), addFolderPond(QStringLiteral("Recipes"))};
    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.rootView()->setDestination(RootView::Destination::allPonds());
    auto *view = qobject_cast<PondSearchView *>(window.rootView()->currentScreen());
    ASSERT_TRUE(view);
    QLineEdit *field = view->searchField();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    // What the start and the view set going (the ponds' first reading, whose rows spin while it
    // runs, and the view's first search of the empty query) is over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const PondInfo &pond : ponds) {
                PondIngestor *ingestor = model->ponds()->ingestor(pond);
                if (!ingestor || ingestor->running() || ingestor->mapping())
                    return false;
            }
            return !view->searchWaiting();
        },
        patience));
    {
        Wakes settle;
        ASSERT_TRUE(QTest::qWaitFor([&] { return settle.timersOf(field) >= 2; }, 30000)) << "the caret does not blink";
    }

    constexpr int blinks = 8;
    Wakes wakes;
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakes.timersOf(field) >= blinks; }, 60000)) << "the caret does not blink";
    const int counted = wakes.timersOf(field);
    // A timer that polls, or an animation, fires again and again over the blinks; one set going
    // before the count may end in it once.
    std::map<QObject *, int> others;
    for (const QPointer<QObject> &receiver : wakes.timers) {
        if (receiver)
            ++others[receiver.data()];
    }
    for (const auto &[receiver, times] : others) {
        bool inField = false;
        for (QObject *up = receiver; up && !inField; up = up->parent())
            inField = up == field;
        if (!inField) {
            EXPECT_LE(times, 1) << times << " timer events to a " << receiver->metaObject()->className() << " \""
                                 << receiver->objectName().toStdString() << "\" over " << counted << " blinks";
        }
    }
    const QRect fieldRect(field->mapTo(&window, QPoint(0, 0)), field->size());
    int paintsInWindow = 0;
    for (const Wakes::Paint &paint : wakes.paints) {
        if (paint.window != &window)
            continue;
        ++paintsInWindow;
        EXPECT_TRUE(fieldRect.contains(paint.rect)) << "a repaint outside the field: " << paint.rect.x() << "," << paint.rect.y()
                                                    << " " << paint.rect.width() << "x" << paint.rect.height();
        EXPECT_LE(paint.rect.width(), 16) << "more than the caret is drawn again";
    }
    // Each blink draws the caret's rectangle once through the widgets it lies in, from the window
    // down to the field (none of them is opaque), and no more often.
    int depth = 1;
    for (QWidget *up = field; up != &window; up = up->parentWidget())
        ++depth;
    EXPECT_LE(paintsInWindow, (counted + 1) * depth) << counted << " blinks";
}

// A caret stops blinking a while after the last input, drawn where it stands; the next key sets
// it blinking again. While it rests, nothing of the field wakes the application.
TEST_F(CaretRestTest, ACaretRestsAfterTheLastInputAndBlinksAgainAtTheNextKey)
{
    ASSERT_GT(QGuiApplication::styleHints()->cursorFlashTime(), 0) << "the desktop's carets blink";
    const int blink = QGuiApplication::styleHints()->cursorFlashTime();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *line = new QLineEdit(QStringLiteral("otters"), &window);
    auto *text = new QPlainTextEdit(QStringLiteral("Dear otter,"), &window);
    column->addWidget(line);
    column->addWidget(text);
    window.resize(400, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (QWidget *field : std::initializer_list<QWidget *>{line, text}) {
        SCOPED_TRACE(field->metaObject()->className());
        CaretRest::install(24h);
        field->setFocus();
        {
            Wakes blinking;
            ASSERT_TRUE(QTest::qWaitFor([&] { return blinking.timersOf(field) >= 2; }, 30000)) << "the caret does not blink";
        }
        CaretRest::install(300ms);
        ASSERT_TRUE(QTest::qWaitFor([] { return CaretRest::resting(); }, 30000));
        EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        // The caret drawn once more, standing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        {
            // As long as four blinks would take, counted by a timer of the test's own.
            Wakes rested;
            int beats = 0;
            QTimer beat;
            QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
            beat.start(blink / 2);
            ASSERT_TRUE(QTest::qWaitFor([&] { return beats >= 4; }, 60000));
            EXPECT_EQ(rested.timersOf(field), 0) << "a resting caret still wakes the application";
            EXPECT_TRUE(rested.paints.empty()) << "a resting caret is drawn again";
        }
        // Drawn where it stands: the caret's column holds the text's colour.
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        ASSERT_TRUE(caret.isValid());
        const QImage shown = field->grab().toImage();
        const QColor ink = field->palette().color(QPalette::Text);
        int inked = 0;
        for (int x = caret.left() - 1; x <= caret.right() + 1; ++x) {
            for (int y = caret.top(); y <= caret.bottom(); ++y) {
                const QColor pixel = shown.pixelColor(x, y);
                inked += std::abs(pixel.lightness() - ink.lightness()) < 60;
            }
        }
        EXPECT_GT(inked, caret.height() / 2) << "the resting caret is not drawn";

        // Long enough for the blinking to be seen again.
        CaretRest::install(24h);
        EXPECT_TRUE(CaretRest::resting());
        QTest::keyClick(field, Qt::Key_End);
        EXPECT_FALSE(CaretRest::resting());
        EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), blink);
        Wakes again;
        EXPECT_TRUE(QTest::qWaitFor([&] { return again.timersOf(field) >= 2; }, 30000)) << "the caret does not blink again";
    }
}

} // namespace
