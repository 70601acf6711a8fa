#pragma once
// The glyphs of the buttons: an OK mark, a cancel mark and a close mark. They are drawn
// as vector shapes when a button paints them, so that no bitmap is decoded at start-up
// (the style's standard icons decode every size of their pictures when they are made).
#include <QIcon>

namespace zv {

QIcon OkGlyph();
QIcon CancelGlyph();
QIcon CloseGlyph();

}  // namespace zv
