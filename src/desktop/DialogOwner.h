#pragma once
// The window that owns every dialog: the main window while it is on the screen, so that
// the window manager keeps each dialog with it (transient for it, raised with it, in
// its place in the task bar).
class QWidget;

namespace zv {

// window owns the dialogs from now on, while it is shown and until it is destroyed.
void SetDialogOwner(QWidget* window);

// The parent for a dialog opened now: the owner while it is shown, else nullptr (during
// the start-up, before the main window is shown, and after it has gone).
QWidget* DialogOwner();

}  // namespace zv
