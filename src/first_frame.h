#pragma once
// Work that start-up puts off until the window is on screen.

#include <functional>

class QWidget;

namespace paylune {

/// Runs the action once, just after the window's first frame is painted; the widget's own events then
/// wait for it as for any handler. A window that is shown but never painted (started minimised, or on a
/// screen that exposes nothing) gets it a second after this call. Dropped when the window goes first.
void after_first_frame(QWidget& window, std::function<void()> action);

} // namespace paylune
