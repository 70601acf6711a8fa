/*
 * Logs when a window has first been painted, by way of an event filter that serves one paint and
 * then deletes itself.
 */
#include "ui/StartTrace.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(zvStart, "zv.start", QtWarningMsg)

namespace zv {
namespace {

class FirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // Removed at once, so that a second paint before the timer fires cannot write the line
      // twice.
      watched->removeEventFilter(this);
      // Written once the paint that this event starts has been done.
      QTimer::singleShot(0, this, [this] {
        qCDebug(zvStart, "window shown");
        deleteLater();
      });
    }
    return false;
  }
};

}  // namespace

void TraceFirstPaint(QWidget& window) {
  // With the category off no filter is made, and painting costs nothing extra.
  if (zvStart().isDebugEnabled()) window.installEventFilter(new FirstPaint(&window));
}

}  // namespace zv
