#pragma once

namespace zv {

// Qt's own texts in German (the file dialog's, a line edit's menu): loads Qt's German
// translation into the application once, when the first box that shows such texts
// opens, so that a start that opens none never reads it. Needs the application object.
void UseQtGermanTexts();

}  // namespace zv
