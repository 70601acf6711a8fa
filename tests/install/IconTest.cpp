// The window icon as the program makes it: the compiled-in pixels, rendered from the one
// drawing at build time, show the red handset over the dark modem at every size, and
// showing them loads neither Qt's SVG code nor any image or icon plugin into the process
// (that cost every start its time and memory).
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <fstream>
#include <string>

#include "app/WindowIcon.h"

namespace {

// The lines of the process's memory map that name a file with NEEDLE in it.
std::string MappedFilesWith(const std::string& needle) {
  std::ifstream maps("/proc/self/maps");
  std::string line, found;
  while (std::getline(maps, line))
    if (line.find(needle) != std::string::npos) found += line + "\n";
  return found;
}

TEST(WindowIcon, DrawsTheHandsetOverTheModemAtEverySizeWithoutPlugins) {
  int argc = 1;
  char name[] = "icon_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const QIcon icon = zv::WindowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(),
            (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
  for (const int size : {16, 32, 48, 64}) {
    SCOPED_TRACE(size);
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // Points of the 64 px grid: the handle's top, the modem's face, a free corner.
    const auto at = [&](int x, int y) { return image.pixelColor(x * size / 64, y * size / 64); };
    const QColor handle = at(32, 9);
    EXPECT_GT(handle.red(), handle.green() + 80) << handle.name().toStdString();
    const QColor modem = at(32, 55);
    EXPECT_GT(modem.alpha(), 200);
    EXPECT_LT(modem.lightness(), 100) << modem.name().toStdString();
    EXPECT_EQ(at(0, 0).alpha(), 0);
  }
  for (const char* code : {"libQt6Svg", "/imageformats/", "/iconengines/"})
    EXPECT_EQ(MappedFilesWith(code), "") << code;
}

}  // namespace
