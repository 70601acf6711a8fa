/*
 * Subtracts the window's frame, then sizes what is left.
 */
#include "ui/OuterSize.h"

#include <QWidget>

namespace zv {

void SetOuterSize(QWidget& window, QSize outer) {
  const QSize inner = outer - (window.frameGeometry().size() - window.size());
  if (window.minimumSize() == window.maximumSize()) {
    // Moves both limits; resize() would stay clamped to the old ones.
    window.setFixedSize(inner);
  } else {
    window.resize(inner);
  }
}

}  // namespace zv
