/*
 * Draws the three button icons as vector shapes when they are needed, so that no image files are
 * loaded. Each public function wraps a GlyphEngine for one Shape in a QIcon; paint does the
 * drawing, and pixmap runs the same paint on a transparent surface.
 */
#include "ui/Glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace zv {
namespace {

enum class Shape { Ok, Cancel, Close };

// Paints one shape into any rectangle; disabled buttons get it in grey.
class GlyphEngine : public QIconEngine {
 public:
  explicit GlyphEngine(Shape shape) : shape_(shape) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The shape keeps its proportions in a centred square: a rectangle of 24 by 16 gives side 16,
    // moved 4 to the right.
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                     side, side);
    // The painter belongs to the caller, so its pen and render hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : Colour());
    pen.setWidthF(side / 6);
    // Square ends and mitred corners: round ones would draw arcs, whose trigonometry
    // costs every start its code and tables.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    // Maps fractions of the square to painter coordinates, so the shapes below scale with any
    // size; (0.5, 0.5) is the centre.
    const auto at = [&box](qreal x, qreal y) {
      return QPointF(box.x() + x * box.width(), box.y() + y * box.height());
    };
    switch (shape_) {
      case Shape::Ok: {
        QPainterPath tick(at(0.18, 0.55));
        tick.lineTo(at(0.42, 0.78));
        tick.lineTo(at(0.84, 0.24));
        painter->drawPath(tick);
        break;
      }
      case Shape::Cancel:
        painter->drawLine(at(0.22, 0.22), at(0.78, 0.78));
        painter->drawLine(at(0.78, 0.22), at(0.22, 0.78));
        break;
      case Shape::Close:
        // A door, open, with an arrow leaving through it.
        pen.setWidthF(side / 10);
        // The painter holds its own copy of the pen, so the thinner width counts only once the pen
        // is set again.
        painter->setPen(pen);
        painter->drawRect(QRectF(at(0.16, 0.12), at(0.56, 0.88)));
        painter->drawLine(at(0.40, 0.50), at(0.90, 0.50));
        painter->drawLine(at(0.74, 0.34), at(0.90, 0.50));
        painter->drawLine(at(0.74, 0.66), at(0.90, 0.50));
        break;
    }
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap's contents are undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  // The copy belongs to the caller; the shape is an engine's whole state.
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
  // QIcon takes ownership of the engine and deletes it.
  return QIcon(new GlyphEngine(Shape::Ok));
}

QIcon CancelGlyph() {
  return QIcon(new GlyphEngine(Shape::Cancel));
}

QIcon CloseGlyph() {
  return QIcon(new GlyphEngine(Shape::Close));
}

}  // namespace zv
