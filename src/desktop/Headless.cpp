#include "desktop/Headless.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

namespace zv {
namespace {

// True when the program chose a list of platforms that ends in offscreen.
bool fallingBack = false;

// Where the program itself chose offscreen nothing is ever drawn: the widgets are still
// made and sized, but with an empty font configuration fontconfig reads none of its files
// and Qt opens no font to measure with (it takes its box font). Qt's font database ends
// the configuration with the application object.
void OffscreenWithoutFonts() {
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  FcConfig* none = FcConfigCreate();
  if (none == nullptr) return;
  FcConfigSetCurrent(none);  // holds a reference of its own
  FcConfigDestroy(none);
}

}  // namespace

void ChoosePlatform(bool offscreen) {
  if (offscreen) {
    OffscreenWithoutFonts();
    return;
  }
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  // Without the name of a display there is none to try.
  if (!wayland && qEnvironmentVariableIsEmpty("DISPLAY")) {
    OffscreenWithoutFonts();
    return;
  }
  fallingBack = true;
  qputenv("QT_QPA_PLATFORM",
          wayland ? QByteArray("wayland;xcb;offscreen") : QByteArray("xcb;offscreen"));
}

bool IsPlatformFallbackNoise(const QMessageLogContext& context, const QString& message) {
  return fallingBack && context.category != nullptr &&
         qstrcmp(context.category, "qt.qpa.plugin") == 0 &&
         message.startsWith(QLatin1String("Could not load the Qt platform plugin"));
}

bool IsRuntimeFolderNoise(const QString& message) {
  return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

bool IsHeadless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace zv
