#pragma once

// Combo boxes and spin boxes take the mouse wheel only while they have the keyboard focus: a wheel
// turned over a closed one while the user scrolls a page goes to the page, not to the value.

class QObject;
class QWidget;

namespace WheelGuard {

// Installs the guard for the whole application (once; later calls do nothing).
void install();

// Whether a wheel event aimed at `receiver` is kept from it.
bool keepsWheelFrom(const QObject *receiver);

} // namespace WheelGuard
