#pragma once
// The designed fonts: "MS Sans Serif" and "Courier New", 12 pixels high. Neither is on a
// Debian desktop, where the first would fall back to a much wider face that cuts the
// designed captions; each is used where it is installed, else its metric twin of the
// package fonts-liberation2, which the program's package depends on.
#include <QFont>

namespace zv {

QFont DesignFont();   // of the windows and their controls
QFont DisplayFont();  // of the two displays of the modem exchange

}  // namespace zv
