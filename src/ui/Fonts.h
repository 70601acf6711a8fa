#pragma once
// The designed fonts: "MS Sans Serif" and "Courier New", 12 pixels high. Neither is on a
// Debian desktop, where the first would fall back to a much wider face that cuts the
// designed captions; each is tried first and then its metric twin of the fonts-liberation2
// package, which the program's package depends on.
#include <QFont>

namespace zv {

QFont DesignFont();   // of the windows and their controls
QFont DisplayFont();  // of the two displays of the modem exchange

}  // namespace zv
