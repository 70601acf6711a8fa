#pragma once
// The program icon's pixels, written at build time by tools/iconpixels from the one
// drawing: kSizeCount squares of kSizes[i] pixels each, premultiplied ARGB, row by row,
// one square after the other.
#include <cstddef>
#include <cstdint>

namespace zv::window_icon {

extern const int kSizes[];
extern const std::size_t kSizeCount;
extern const std::uint32_t kPixels[];

}  // namespace zv::window_icon
