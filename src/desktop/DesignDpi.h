#pragma once
// The windows are designed in pixels at 96 dpi and are never laid out anew. With Qt's
// scaling on, as it is by default, a denser screen enlarges them as a whole. With the
// scaling switched off (QT_ENABLE_HIGHDPI_SCALING=0), fonts given in points and the
// style's metrics (check marks, radio buttons, button icons) would grow with the
// screen's dpi around a geometry that stays: they stay at 96 dpi as well.
namespace zv {

// Before the application object exists.
void KeepDesignDpi();

}  // namespace zv
