#pragma once
#include <QIcon>

namespace zv {

// The program icon of the window and its boxes, at 16, 32, 48 and 64 pixels, from pixels
// compiled into the program: a start decodes no image and loads no image or icon plugin.
// Needs the application object.
QIcon WindowIcon();

}  // namespace zv
