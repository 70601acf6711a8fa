/*
 * Builds the two fonts from ordered family lists, with a style hint for when no listed family is
 * installed.
 */
#include "ui/Fonts.h"

#include <QStringList>

namespace zv {
namespace {

QFont Font(const QStringList& families, QFont::StyleHint hint) {
  QFont f;
  f.setFamilies(families);
  f.setStyleHint(hint);
  // A size in pixels, unlike one in points, does not change with the screen's resolution.
  f.setPixelSize(12);
  return f;
}

}  // namespace

QFont DesignFont() {
  return Font({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
              QFont::SansSerif);
}

QFont DisplayFont() {
  return Font({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
              QFont::TypeWriter);
}

}  // namespace zv
