/*
 * Picks Qt's platform plugin through the environment, which Qt reads when the application object
 * is made, so ChoosePlatform has to run before that.
 */
#include "ui/Headless.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

namespace zv {

void ChoosePlatform(bool offscreen) {
  if (offscreen) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    return;
  }
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  // Qt tries the names from left to right, so offscreen is used only when the display plugins
  // before it fail.
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                 ? QByteArray("xcb;offscreen")
                                 : QByteArray("wayland;xcb;offscreen"));
}

bool IsHeadless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace zv
