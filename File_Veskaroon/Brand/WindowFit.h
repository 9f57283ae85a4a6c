#pragma once

// Keeps windows and sheets on their screen: a top-level's frame is made no larger than the
// available area of its screen (the screen less the panels and docks) and moved inside it. The
// application fits every window and dialog as it is shown; screens that size or place a window
// themselves call `fit` after doing so. Main thread only.

#include <QMargins>
#include <QRect>

class QObject;
class QWidget;

namespace WindowFit {

// `frame` made no larger than `area` and moved the least needed to lie inside it.
QRect inside(const QRect &frame, const QRect &area);
// The available area of the screen `window` is on, or will open on: the screen under the
// window's centre, else its own, else the primary screen's. Empty without a screen.
QRect availableArea(const QWidget *window);
// The room the window manager's frame takes round the window: the real one once the window has
// been shown, else a title bar's worth above it and thin borders (none for frameless windows and popups).
QMargins frameMargins(const QWidget *window);
// The rectangle of a window at `window` (without its frame) cut and moved the least so that the
// window with a frame of `frame` round it lies inside `area`.
QRect placed(const QRect &window, const QMargins &frame, const QRect &area);
// Fits the top-level `window` into `availableArea(window)`, the frame included: its size is cut
// to the area (never below its minimum size) and its place moved in, also before the window
// manager has framed it. A window with an owner window that nobody has placed yet (a sheet, a
// dialog) is centred on its owner first. Maximised and full-screen windows are left to the
// window manager.
void fit(QWidget *window);
// Places the top-level `window` centred on the window of `anchor`, then fitted as `fit` does into
// the available area of the screen under the anchor's centre. The place is set explicitly, so
// every window manager (or none) opens it there.
void centreOn(QWidget *window, const QWidget *anchor);
// Fits every window and dialog of the application each time it is shown (menus, tooltips and
// popups excepted): an event filter installed once on the application object, which owns it;
// deleting the returned filter stops the fitting.
QObject *fitEveryWindow();

} // namespace WindowFit
