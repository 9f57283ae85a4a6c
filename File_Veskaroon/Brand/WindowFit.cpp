#include "File_Veskaroon/Brand/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool framed(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    return !(flags & Qt::FramelessWindowHint) && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// Windows, dialogs, sheets and tool windows; not menus, tooltips or the desktop.
bool fitsAsWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

class WindowFitter final : public QObject {
public:
    explicit WindowFitter(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("windowFitter")); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first show and every show after a hide; a window restored from the taskbar stays
        // where its user left it.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (fitsAsWindow(widget))
                WindowFit::fit(widget);
        }
        return false;
    }
};

} // namespace

namespace WindowFit {

QRect inside(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}

QRect availableArea(const QWidget *window)
{
    QScreen *screen = nullptr;
    // A window placed already (by its owner or by the window manager) is fitted to the screen it
    // stands on; one not placed yet opens on its own screen.
    if (window->isVisible() || window->testAttribute(Qt::WA_Moved))
        screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget *window)
{
    if (!framed(window))
        return {};
    if (const QWindow *handle = window->windowHandle(); handle && window->isVisible()) {
        const QMargins real = handle->frameMargins();
        if (!real.isNull())
            return real;
    }
    // Not known before the window manager has framed the window: room for a title bar and borders.
    return {4, 30, 4, 4};
}

QRect placed(const QRect &window, const QMargins &frame, const QRect &area)
{
    if (area.isEmpty())
        return window;
    const QSize room = area.size().shrunkBy(frame);
    const QRect cut(window.topLeft(), window.size().boundedTo(room.expandedTo(QSize(1, 1))));
    return inside(cut.marginsAdded(frame), area).marginsRemoved(frame);
}

void centreOn(QWidget *window, const QWidget *anchor)
{
    if (!window || !anchor || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QWidget *owner = anchor->window();
    if (owner == window)
        return;
    const QRect ownerFrame = owner->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(ownerFrame.center());
    if (!screen)
        screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QMargins margins = frameMargins(window);
    QRect frame(QPoint(0, 0), window->size().grownBy(margins));
    frame.moveCenter(ownerFrame.center());
    QRect rect = frame.marginsRemoved(margins);
    if (screen)
        rect = placed(rect, margins, screen->availableGeometry());
    rect.setSize(rect.size().expandedTo(window->minimumSize()));
    // Set as the window's own rectangle, which marks it placed: the window system is told the
    // place instead of leaving it to a window manager that may put it at the top left.
    window->setGeometry(rect);
}

void fit(QWidget *window)
{
    if (!window || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // A sheet or dialog nobody placed opens over the window it belongs to, by our hand: not every
    // window manager centres it, and without one it opens at the top left. Shown again after a
    // hide, it stays where it was.
    if (QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        owner && owner->isVisible() && !window->testAttribute(Qt::WA_Moved)) {
        centreOn(window, owner);
        return;
    }
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    const QMargins margins = frameMargins(window);
    QRect fitted = placed(window->geometry(), margins, area);
    fitted.setSize(fitted.size().expandedTo(window->minimumSize()));
    // A window nobody placed yet is placed by the window manager, inside the area.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Moved)) {
        if (fitted.size() != window->size())
            window->resize(fitted.size());
        return;
    }
    // The window's own rectangle, set as such: before the window manager has framed the window a
    // move would put the window, not its frame, at the point, and the title bar above it.
    if (fitted != window->geometry())
        window->setGeometry(fitted);
}

QObject *fitEveryWindow()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (auto *installed = app->findChild<QObject *>(QStringLiteral("windowFitter"), Qt::FindDirectChildrenOnly))
        return installed;
    auto *fitter = new WindowFitter(app);
    app->installEventFilter(fitter);
    return fitter;
}

} // namespace WindowFit
