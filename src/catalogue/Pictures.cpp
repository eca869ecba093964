/*
 * Draws the catalogue's tree pictures and button glyphs with vector calls, so no image files are
 * needed. TreePicture and ButtonGlyphPicture each set up a Canvas, paint on it in a fixed 16 x 16
 * grid and take the finished pixmap from Done. The tree pictures go through Draw, which picks the
 * shapes by index and builds many of them from the shared helpers for pages, folders, arrows and
 * question marks. Apart from Arrow, the helpers leave their pen and brush set on the painter, so
 * whatever is drawn next has to choose its own.
 */
#include "catalogue/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace lectorio::catalogue {

namespace {

// Every picture is drawn in a 16 x 16 grid of units.
struct Canvas {
  // The pixmap is declared before the painter so that it is destroyed after it; a painter must not
  // outlive the device it paints on.
  QPixmap pixmap;
  QPainter p;
  // The pixmap holds size * dpr real pixels, while painting stays in grid units. With size 32 and
  // dpr 2 it is 64 x 64 pixels, the scale is 32 / 16 = 2, and one unit covers 4 real pixels. Pen
  // widths are in units too, so outlines thicken along with the shapes.
  Canvas(int size, qreal dpr) : pixmap(QSize(size, size) * dpr) {
    // The ratio has to be set before the painter begins, because the painter takes its device
    // scaling from the pixmap at that point.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, so it is cleared first; whatever no shape covers stays
    // transparent.
    pixmap.fill(Qt::transparent);
    p.begin(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
  }
  // Ends the painter before the pixmap is handed out, so that no copy is made while painting is
  // still active on it. Nothing can be drawn on the canvas afterwards.
  QPixmap Done() {
    p.end();
    return pixmap;
  }
};

const QColor kOutline(60, 60, 60);

// The outline cuts the top right corner from (10, 1) to (13, 4), and the two extra lines close
// that cut into a folded corner.
void Page(QPainter& p, QColor fill = Qt::white) {
  QPainterPath path;
  path.moveTo(3, 1);
  path.lineTo(10, 1);
  path.lineTo(13, 4);
  path.lineTo(13, 15);
  path.lineTo(3, 15);
  path.closeSubpath();
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(fill);
  p.drawPath(path);
  p.drawLine(QPointF(10, 1), QPointF(10, 4));
  p.drawLine(QPointF(10, 4), QPointF(13, 4));
}

void ListLines(QPainter& p, QColor color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // Rows are 2.2 units apart, so the last bullet ends at 5.5 + 6.6 + 1.4 = 13.5, above the page's
  // lower edge at 15. The bars start 0.2 lower than the bullets because they are 0.4 thinner,
  // which centres both on the same line.
  for (int i = 0; i < 4; ++i) {
    p.drawRect(QRectF(4.5, 5.5 + i * 2.2, 1.4, 1.4));
    p.drawRect(QRectF(6.7, 5.7 + i * 2.2, 5.0, 1.0));
  }
}

void Folder(QPainter& p, bool open) {
  p.setPen(QPen(QColor(150, 110, 20), 0.8));
  p.setBrush(QColor(250, 210, 90));
  p.drawRoundedRect(QRectF(1, 3, 6, 3), 0.8, 0.8);
  p.drawRect(QRectF(1, 4.5, 14, 10));
  // The open folder is the closed one with a lighter, slanted front painted over its body, so the
  // body must be drawn first.
  if (open) {
    QPainterPath front;
    front.moveTo(1, 14.5);
    front.lineTo(4, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(14.5, 14.5);
    front.closeSubpath();
    p.setBrush(QColor(255, 228, 130));
    p.drawPath(front);
  }
}

// Saves and restores the painter, since the translation and scale set here would otherwise shift
// everything drawn after the arrow.
void Arrow(QPainter& p, QPointF at, QColor color, qreal scale = 1.0) {
  // a curved shortcut arrow in a small box whose top left is `at`
  p.save();
  p.translate(at);
  p.scale(scale, scale);
  p.setPen(QPen(kOutline, 0.6));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(0, 0, 7, 7));
  QPainterPath a;
  a.moveTo(1.5, 6);
  a.cubicTo(1.5, 3, 3, 2.5, 4.5, 2.5);
  a.lineTo(4.5, 1);
  a.lineTo(6.5, 3.3);
  a.lineTo(4.5, 5.5);
  a.lineTo(4.5, 4);
  a.cubicTo(3.5, 4, 2.5, 4.5, 1.5, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(a);
  p.restore();
}

void Question(QPainter& p, QRectF box, QColor color) {
  QFont f;
  f.setBold(true);
  // The font size is in grid units as well: 10 units are 10 device-independent pixels in a picture
  // of size 16 and 20 in one of size 32.
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
}

// Paints tree picture `index` on a prepared canvas. Later shapes cover earlier ones, so the order
// of the calls within a case matters. An index without a case draws nothing and leaves the picture
// transparent.
void Draw(int index, QPainter& p) {
  switch (index) {
    case 0:  // blank page
      Page(p);
      break;
    case 1:  // open folder with an arrow
      Folder(p, true);
      Arrow(p, QPointF(8, 8), QColor(30, 120, 40), 1.0);
      break;
    case 2:  // floppy disk
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(QColor(40, 70, 150));
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(4, 1.5, 8, 5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 9, 9, 5.5));
      break;
    case 3:  // page with a floppy disk
      Page(p);
      p.setPen(QPen(kOutline, 0.6));
      p.setBrush(QColor(40, 70, 150));
      p.drawRect(QRectF(6, 8, 7, 7));
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(7.5, 8, 4, 2.5));
      break;
    case 4:  // blue circle with a question mark
      p.setPen(QPen(QColor(20, 60, 140), 0.8));
      p.setBrush(QColor(50, 110, 210));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      Question(p, QRectF(1.5, 1.5, 13, 13), Qt::white);
      break;
    case 5: {  // stop sign
      QPolygonF octagon;
      // Starting at 22.5 degrees gives the octagon flat sides at the top, bottom, left and right
      // instead of corners there.
      for (int i = 0; i < 8; ++i) {
        const double a = (22.5 + 45 * i) * 3.14159265 / 180;
        octagon << QPointF(8 + 6.8 * std::cos(a), 8 + 6.8 * std::sin(a));
      }
      p.setPen(QPen(Qt::white, 0.8));
      p.setBrush(QColor(200, 30, 30));
      p.drawPolygon(octagon);
      p.setPen(QPen(Qt::white, 1.6));
      p.drawLine(QPointF(5, 8), QPointF(11, 8));
      break;
    }
    case 6: {  // speech bubble with a question mark
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(1, 1.5, 14, 10), 3, 3);
      QPainterPath tail;
      tail.moveTo(4, 10);
      tail.lineTo(3, 15);
      tail.lineTo(8, 11);
      // Uniting the bubble and its tail gives one outline around both; drawn separately, their
      // borders would cross inside the bubble.
      bubble = bubble.united(tail);
      p.setPen(QPen(QColor(30, 100, 40), 0.8));
      p.setBrush(QColor(220, 245, 210));
      p.drawPath(bubble);
      Question(p, QRectF(1, 1.5, 14, 10), QColor(30, 100, 40));
      break;
    }
    case 7:  // minus
    case 8:  // plus
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 3.5, 9, 9));
      p.setPen(QPen(Qt::black, 1.2));
      p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
      if (index == 8) p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
      break;
    case 9:  // folder with a list
      Folder(p, false);
      p.setPen(QPen(QColor(150, 110, 20), 0.9));
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(4, 7.5 + i * 2.3), QPointF(12, 7.5 + i * 2.3));
      break;
    case 10:  // page with a blue list
    case 11:  // green: not yet started
    case 12:  // yellow: in progress
    case 13: {  // red: completed
      Page(p);
      // The colours are in index order from 10, so index 12 takes colors[2], the yellow. Another
      // list page needs both a case label and an entry here.
      const QColor colors[4] = {QColor(40, 90, 200), QColor(30, 150, 50), QColor(220, 170, 0), QColor(200, 30, 30)};
      ListLines(p, colors[index - 10]);
      break;
    }
    case 14: {  // chain
      p.setPen(QPen(QColor(110, 110, 120), 1.6));
      // Without a fill, both links stay visible where they overlap.
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(1.5, 5, 8, 5), 2.5, 2.5);
      p.drawRoundedRect(QRectF(6.5, 6, 8, 5), 2.5, 2.5);
      break;
    }
    case 15:  // shortcut arrow
      // The arrow's box is 7 units wide, so 13 / 7 stretches it to 13 units, from 1.5 to 14.5 on
      // the grid.
      Arrow(p, QPointF(1.5, 1.5), QColor(30, 80, 200), 13.0 / 7.0);
      break;
    case 16: {  // compact disc with an arrow
      QRadialGradient g(QPointF(8, 8), 7);
      g.setColorAt(0, QColor(240, 240, 255));
      g.setColorAt(0.6, QColor(190, 200, 230));
      g.setColorAt(1, QColor(160, 210, 200));
      p.setPen(QPen(kOutline, 0.7));
      p.setBrush(g);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
      Arrow(p, QPointF(0.5, 8.5), QColor(30, 80, 200), 1.0);
      break;
    }
    case 17:  // page with a pin
      Page(p);
      p.setPen(QPen(QColor(120, 0, 0), 0.6));
      p.setBrush(QColor(220, 40, 40));
      p.drawEllipse(QRectF(9, 7, 5, 5));
      p.setPen(QPen(QColor(90, 90, 90), 1.0));
      p.drawLine(QPointF(10.5, 11), QPointF(7.5, 14.5));
      break;
    case 18: {  // window with a spark
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 3.5, 12, 10));
      p.setBrush(QColor(10, 60, 160));
      p.drawRect(QRectF(1.5, 3.5, 12, 2.5));
      QPolygonF star;
      for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265 / 4;
        // Alternating long and short radii turn eight points into a four-pointed star. It reaches
        // 12.5 + 3.2 = 15.7 to the right and 3.5 - 3.2 = 0.3 at the top, just inside the grid.
        const double r = i % 2 ? 1.3 : 3.2;
        star << QPointF(12.5 + r * std::cos(a), 3.5 + r * std::sin(a));
      }
      p.setPen(QPen(QColor(200, 140, 0), 0.5));
      p.setBrush(QColor(255, 220, 40));
      p.drawPolygon(star);
      break;
    }
    default:
      break;
  }
}

}  // namespace

QPixmap TreePicture(int index, int size, qreal dpr) {
  Canvas c(size, dpr);
  Draw(index, c.p);
  return c.Done();
}

// Uses the same canvas and grid as the tree pictures. Every glyph other than Visualizar gets the
// door, so a new enum value needs its own branch.
QPixmap ButtonGlyphPicture(ButtonGlyph glyph, int size, qreal dpr) {
  Canvas c(size, dpr);
  QPainter& p = c.p;
  if (glyph == ButtonGlyph::Visualizar) {
    // an open book with a green play mark
    p.setPen(QPen(kOutline, 0.7));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1, 3, 7, 10));
    p.drawRect(QRectF(8, 3, 7, 10));
    QPolygonF play;
    play << QPointF(6, 5) << QPointF(12.5, 8) << QPointF(6, 11);
    p.setBrush(QColor(30, 150, 50));
    p.setPen(QPen(QColor(20, 100, 30), 0.6));
    p.drawPolygon(play);
  } else {
    // a door with an arrow going out
    p.setPen(QPen(kOutline, 0.7));
    p.setBrush(QColor(160, 110, 60));
    p.drawRect(QRectF(2, 1.5, 7, 13));
    p.setBrush(QColor(250, 220, 120));
    p.drawEllipse(QRectF(6.8, 7.5, 1.2, 1.2));
    QPainterPath arrow;
    arrow.moveTo(9, 7);
    arrow.lineTo(12, 7);
    arrow.lineTo(12, 5);
    arrow.lineTo(15.5, 8);
    arrow.lineTo(12, 11);
    arrow.lineTo(12, 9);
    arrow.lineTo(9, 9);
    arrow.closeSubpath();
    p.setBrush(QColor(200, 30, 30));
    p.setPen(QPen(QColor(120, 0, 0), 0.5));
    p.drawPath(arrow);
  }
  return c.Done();
}

}  // namespace lectorio::catalogue
