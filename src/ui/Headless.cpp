#include "ui/Headless.h"

#include <QByteArray>
#include <QtGlobal>

namespace zv {

bool PrepareHeadless() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty())
    return platform.startsWith("offscreen") || platform.startsWith("minimal");
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return false;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return true;
}

}  // namespace zv
