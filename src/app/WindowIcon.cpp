#include "app/WindowIcon.h"

#include <QImage>
#include <QPixmap>

#include "app/WindowIconPixels.h"

namespace zv {

QIcon WindowIcon() {
  QIcon icon;
  const std::uint32_t* pixels = window_icon::kPixels;
  for (std::size_t i = 0; i < window_icon::kSizeCount; ++i) {
    const int size = window_icon::kSizes[i];
    const QImage image(reinterpret_cast<const uchar*>(pixels), size, size, size * 4,
                       QImage::Format_ARGB32_Premultiplied);
    icon.addPixmap(QPixmap::fromImage(image));
    pixels += static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  }
  return icon;
}

}  // namespace zv
