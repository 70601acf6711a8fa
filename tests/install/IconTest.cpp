// The program icon as the program loads it: the compiled-in drawing, drawn by Qt's SVG
// plugin at the sizes a window manager asks for, shows the red handset over the dark modem.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

TEST(ProgramIcon, DrawsTheHandsetOverTheModemAtEverySize) {
  int argc = 1;
  char name[] = "icon_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const QIcon icon(QStringLiteral(":/zi-virizadered.svg"));
  ASSERT_FALSE(icon.isNull()) << "the resource or Qt's SVG icon engine is missing";
  for (const int size : {16, 32, 48, 64, 128, 256}) {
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
}

}  // namespace
