// The button glyphs are painted, not loaded: each must put a visible mark of its own
// into a button-sized picture, in grey when the button is disabled.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <set>

#include "desktop/Glyphs.h"

namespace {

struct Marks {
  int painted = 0;   // pixels with any opacity
  int coloured = 0;  // of those, pixels that are not grey
};

Marks Count(const QImage& image) {
  Marks m;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() == 0) continue;
      ++m.painted;
      if (c.red() != c.green() || c.green() != c.blue()) ++m.coloured;
    }
  }
  return m;
}

TEST(GlyphsTest, EachGlyphPaintsItsOwnMarkAndGreysWhenDisabled) {
  const std::function<QIcon()> glyphs[] = {zv::OkGlyph, zv::CancelGlyph, zv::CloseGlyph};
  std::set<QByteArray> pictures;
  for (const auto& glyph : glyphs) {
    for (const int side : {16, 32}) {
      const QIcon icon = glyph();
      ASSERT_FALSE(icon.isNull());
      const QImage normal = icon.pixmap(side, side).toImage();
      EXPECT_EQ(normal.size(), QSize(side, side));
      const Marks n = Count(normal);
      EXPECT_GT(n.painted, side) << "a mark is drawn at " << side << " px";
      EXPECT_LT(n.painted, side * side) << "not the whole square";
      EXPECT_GT(n.coloured, 0);
      const Marks d = Count(icon.pixmap(QSize(side, side), QIcon::Disabled).toImage());
      EXPECT_GT(d.painted, 0);
      EXPECT_EQ(d.coloured, 0) << "a disabled glyph is grey";
      if (side == 16)
        pictures.insert(QByteArray(reinterpret_cast<const char*>(normal.constBits()),
                                   static_cast<qsizetype>(normal.sizeInBytes())));
    }
  }
  EXPECT_EQ(pictures.size(), 3u) << "the three glyphs differ";
}

}  // namespace
