#pragma once
// The start-up's milestone on the logging category zv.start (off unless
// QT_LOGGING_RULES="zv.start=true"): the main window has been painted for the first
// time. The start-up benchmark times a start up to this line.
class QWidget;

namespace zv {

// Writes "window shown" once, after the window's first paint.
void TraceFirstPaint(QWidget& window);

}  // namespace zv
