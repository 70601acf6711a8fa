#pragma once
// What a screen reader sees of the windows: the main window is a frame named by its
// title (Qt would offer a plain widget as a filler), and a display that is a bare label
// is named by its caption and what it shows, so that it is read with its value.
#include <string_view>

class QLabel;
class QWidget;

namespace zv {

// Once, before the first window: the main window's accessible interface.
void InstallAccessibleWindows();

// The control is named by the label's text without its accelerator mark, and the label
// is its buddy.
void NameByLabel(QLabel& label, QWidget& control);
// The display is named by the caption's text and what it shows ("Sende: ATDT12"), which
// SetDisplayValue keeps up to date; its text is its description too. The caption is
// not its label: a reader would say the caption twice, before the name.
void NameDisplay(QLabel& caption, QLabel& display);
void SetDisplayValue(QLabel& display, std::string_view cp1252);

}  // namespace zv
