#include "desktop/Fonts.h"

#include <QFontDatabase>
#include <QString>

namespace zv {
namespace {

// The designed face where it is installed, else its twin. Asking the font database
// spares Qt its search for stand-ins of a face that is not there.
QFont Font(const QString& family, QFont::StyleHint hint) {
  QFont f(family);
  f.setStyleHint(hint);
  f.setPixelSize(12);
  return f;
}

QString Face(const char* designed, const char* twin) {
  const QString face = QString::fromLatin1(designed);
  return QFontDatabase::hasFamily(face) ? face : QString::fromLatin1(twin);
}

}  // namespace

QFont DesignFont() {
  static const QString face = Face("MS Sans Serif", "Liberation Sans");
  return Font(face, QFont::SansSerif);
}

QFont DisplayFont() {
  static const QString face = Face("Courier New", "Liberation Mono");
  return Font(face, QFont::TypeWriter);
}

}  // namespace zv
