#pragma once
// The start-up's milestones on the logging category zv.start (off unless
// QT_LOGGING_RULES="zv.start=true"): the start notice shown and gone, the main window
// painted for the first time. The start-up benchmark times a start up to this line.
#include <QLoggingCategory>

class QWidget;

Q_DECLARE_LOGGING_CATEGORY(zvStart)

namespace zv {

// Writes "window shown" once, after the window's first paint.
void TraceFirstPaint(QWidget& window);

}  // namespace zv
