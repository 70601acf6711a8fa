#include "desktop/DialogOwner.h"

#include <QPointer>
#include <QWidget>

namespace zv {

namespace {
// Cleared by Qt when the window is destroyed.
QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}
}  // namespace

void SetDialogOwner(QWidget* window) {
  Owner() = window;
}

QWidget* DialogOwner() {
  QWidget* owner = Owner().data();
  // A hidden window has no place on the screen to keep a dialog with.
  return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

}  // namespace zv
