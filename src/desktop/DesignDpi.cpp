#include "desktop/DesignDpi.h"

#include <QCoreApplication>

namespace zv {

void KeepDesignDpi() {
  // Under Qt's default scaling fonts and styles see 96 dpi anyway.
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
}

}  // namespace zv
