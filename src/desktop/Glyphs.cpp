#include "desktop/Glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace zv {
namespace {

enum class Shape { Ok, Cancel, Close };

// A straight stroke from a to b, width wide, its ends square: filled as a polygon, since
// a wide pen runs Qt's stroker, whose joins and ends take their angles from atan2, and
// that code and its tables cost every start its time and memory.
void Bar(QPainter& painter, QPointF a, QPointF b, qreal width) {
  const QPointF d = b - a;
  const QPointF along = d * (width / 2 / std::sqrt(QPointF::dotProduct(d, d)));
  const QPointF across(-along.y(), along.x());
  const QPointF corners[] = {a - along + across, b + along + across, b + along - across,
                             a - along - across};
  painter.drawPolygon(corners, 4);
}

// Paints one shape into any rectangle; disabled buttons get it in grey.
class GlyphEngine : public QIconEngine {
 public:
  explicit GlyphEngine(Shape shape) : shape_(shape) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                     side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : Colour());
    const auto at = [&box](qreal x, qreal y) {
      return QPointF(box.x() + x * box.width(), box.y() + y * box.height());
    };
    switch (shape_) {
      case Shape::Ok:
        Bar(*painter, at(0.18, 0.55), at(0.42, 0.78), side / 6);
        Bar(*painter, at(0.42, 0.78), at(0.84, 0.24), side / 6);
        break;
      case Shape::Cancel:
        Bar(*painter, at(0.22, 0.22), at(0.78, 0.78), side / 6);
        Bar(*painter, at(0.78, 0.22), at(0.22, 0.78), side / 6);
        break;
      case Shape::Close: {
        // A door, open, with an arrow leaving through it.
        const qreal w = side / 10;
        Bar(*painter, at(0.16, 0.12), at(0.56, 0.12), w);
        Bar(*painter, at(0.56, 0.12), at(0.56, 0.88), w);
        Bar(*painter, at(0.56, 0.88), at(0.16, 0.88), w);
        Bar(*painter, at(0.16, 0.88), at(0.16, 0.12), w);
        Bar(*painter, at(0.40, 0.50), at(0.90, 0.50), w);
        Bar(*painter, at(0.74, 0.34), at(0.90, 0.50), w);
        Bar(*painter, at(0.74, 0.66), at(0.90, 0.50), w);
        break;
      }
    }
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  QIconEngine* clone() const override { return new GlyphEngine(shape_); }

 private:
  QColor Colour() const {
    switch (shape_) {
      case Shape::Ok:
        return QColor(0x00, 0x80, 0x00);
      case Shape::Cancel:
        return QColor(0xC0, 0x00, 0x00);
      case Shape::Close:
        return QColor(0x00, 0x00, 0x80);
    }
    return Qt::black;
  }

  Shape shape_;
};

}  // namespace

QIcon OkGlyph() {
  return QIcon(new GlyphEngine(Shape::Ok));
}

QIcon CancelGlyph() {
  return QIcon(new GlyphEngine(Shape::Cancel));
}

QIcon CloseGlyph() {
  return QIcon(new GlyphEngine(Shape::Close));
}

}  // namespace zv
