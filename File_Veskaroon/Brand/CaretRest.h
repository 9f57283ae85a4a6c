#pragma once

// The caret of a text field stops blinking a while after the last key, click or wheel turn, as
// the desktop's own fields do (GNOME's "cursor-blink-timeout", 10 s unless the desktop says
// otherwise), and blinks again at the next one. A blinking caret wakes the application twice a
// second, and each blink recomposes a window composed through OpenGL (as the main window is, for
// the graph's web view) whole; a resting caret is drawn and wakes nothing. Main thread only.

#include <chrono>

class QObject;

namespace CaretRest {

// The desktop's time after which a caret stops blinking: its "cursor-blink-timeout" read through
// the desktop portal, else 10 s.
std::chrono::milliseconds desktopTimeout();
// Rests the carets of the whole application `after` the last input: an event filter installed on
// the application object, which owns it (deleting it lets carets blink as the desktop says again).
// Installed once; a second call changes the time and returns the same filter.
QObject *install(std::chrono::milliseconds after = desktopTimeout());
// Whether carets rest now.
bool resting();

} // namespace CaretRest
