#pragma once
// Window sizes as designed: frame included.
#include <QSize>

class QWidget;

namespace zv {

// Gives a shown top-level window the outer size, frame included, once the platform knows
// its frame; a window of fixed size stays fixed at its new size.
void SetOuterSize(QWidget& window, QSize outer);

}  // namespace zv
