/*
 * Paints the button faces and the fallback logo with QPainter, so no image files are needed.
 * NavigatorButtonPicture draws a rounded face, then the symbol from DrawSymbol, then the text from
 * Caption, each over the one before, all in one small grid that a painter scale enlarges.
 * BuiltInLogo works alone: a gradient background with an open book on it. Both return pixmaps with
 * more pixels than their logical size when the ratio is above 1.
 */
#include "player/NavigatorPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lectorio::player {

namespace {

// Every button is drawn in a 57 x 50 grid and scaled for the large size.
void DrawSymbol(QPainter& p, NavigatorButton b, const QColor& ink) {
  // Default outline and fill for the symbols; cases that need another pen or brush replace them,
  // and the caller sets its own again before drawing the caption.
  p.setPen(QPen(ink.darker(150), 1.2));
  p.setBrush(ink);
  switch (b) {
    case NavigatorButton::Audio: {  // a loudspeaker with waves
      QPolygonF body;
      body << QPointF(17, 17) << QPointF(22, 17) << QPointF(29, 11) << QPointF(29, 33) << QPointF(22, 27)
           << QPointF(17, 27);
      p.drawPolygon(body);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink, 2));
      // Qt counts arc angles in sixteenths of a degree: from -60 degrees over 120 degrees gives a
      // wave that bulges to the right.
      p.drawArc(QRectF(28, 15, 8, 14), -60 * 16, 120 * 16);
      p.drawArc(QRectF(28, 11, 14, 22), -60 * 16, 120 * 16);
      break;
    }
    case NavigatorButton::Texto: {  // lines of text
      p.setPen(Qt::NoPen);
      // Bars at y = 12, 18, 24 and 30; the last is 14 wide instead of 23, like the end of a
      // paragraph.
      for (int i = 0; i < 4; ++i) p.drawRect(QRectF(17, 12 + i * 6, i == 3 ? 14 : 23, 3));
      break;
    }
    case NavigatorButton::Glosario: {  // a book with a magnifying glass
      p.setBrush(Qt::white);
      p.drawRect(QRectF(15, 12, 12, 20));
      p.drawRect(QRectF(27, 12, 12, 20));
      // Leaves the lens unfilled so that the pages drawn before it show through.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink, 2.2));
      p.drawEllipse(QRectF(28, 19, 9, 9));
      p.drawLine(QPointF(36, 27), QPointF(41, 32));
      break;
    }
    case NavigatorButton::Inicio: {  // bar and double arrow to the start
      p.drawRect(QRectF(16, 13, 3, 18));
      p.drawPolygon(QPolygonF() << QPointF(20, 22) << QPointF(29, 13) << QPointF(29, 31));
      // Its tip touches the base of the first triangle at x = 29, which makes the double arrow.
      p.drawPolygon(QPolygonF() << QPointF(29, 22) << QPointF(38, 13) << QPointF(38, 31));
      break;
    }
    case NavigatorButton::Anterior:
      p.drawPolygon(QPolygonF() << QPointF(18, 22) << QPointF(32, 11) << QPointF(32, 33));
      break;
    case NavigatorButton::Siguiente:
      p.drawPolygon(QPolygonF() << QPointF(39, 22) << QPointF(25, 11) << QPointF(25, 33));
      break;
    case NavigatorButton::Salir: {  // a door with an arrow going out
      p.setBrush(ink.lighter(130));
      p.drawRect(QRectF(16, 10, 14, 24));
      QPainterPath arrow;
      arrow.moveTo(27, 20);
      arrow.lineTo(34, 20);
      arrow.lineTo(34, 16);
      arrow.lineTo(41, 22);
      arrow.lineTo(34, 28);
      arrow.lineTo(34, 24);
      arrow.lineTo(27, 24);
      arrow.closeSubpath();
      // A fixed red instead of the ink, so the arrow keeps its colour in the disabled look too.
      p.setBrush(QColor(200, 30, 30));
      p.drawPath(arrow);
      break;
    }
  }
}

const char* Caption(NavigatorButton b) {
  switch (b) {
    case NavigatorButton::Audio: return "Voz";
    case NavigatorButton::Texto: return "Texto";
    case NavigatorButton::Glosario: return "Glosario";
    case NavigatorButton::Inicio: return "Inicio";
    case NavigatorButton::Anterior: return "Anterior";
    case NavigatorButton::Siguiente: return "Siguiente";
    case NavigatorButton::Salir: return "Salir";
  }
  // Reached only by a value outside the enumeration; the switch handles every named button.
  return "";
}

}  // namespace

QPixmap NavigatorButtonPicture(NavigatorButton button, bool large, bool disabled, qreal dpr) {
  const QSize size = large ? QSize(73, 64) : QSize(57, 50);
  // With the default ratio of 2 a 57 x 50 button gets 114 x 100 pixels. The ratio is set before
  // the painter opens, so the drawing code works in logical units.
  QPixmap pixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  // A new pixmap's contents are undefined, and the corners outside the rounded face are not
  // painted over.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // 73 / 57 and 64 / 50 are both about 1.28, so the large button is hardly distorted. The pens and
  // the 9-pixel font grow with it.
  p.scale(size.width() / 57.0, size.height() / 50.0);
  QLinearGradient face(0, 0, 0, 50);
  face.setColorAt(0, disabled ? QColor(235, 235, 235) : QColor(250, 252, 255));
  face.setColorAt(1, disabled ? QColor(200, 200, 200) : QColor(190, 210, 235));
  p.setPen(QPen(disabled ? QColor(160, 160, 160) : QColor(60, 90, 140), 1));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(1.5, 1.5, 54, 47), 6, 6);
  const QColor ink = disabled ? QColor(150, 150, 150) : QColor(20, 70, 160);
  DrawSymbol(p, button, ink);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(9);
  p.setFont(f);
  p.setPen(disabled ? QColor(140, 140, 140) : QColor(30, 30, 60));
  // The symbols end by about y = 34, which leaves the band from 36 to 48 for the caption.
  p.drawText(QRectF(0, 36, 57, 12), Qt::AlignCenter, QString::fromUtf8(Caption(button)));
  return pixmap;
}

QPixmap BuiltInLogo(bool large, bool voiceShown, qreal dpr) {
  // These sizes match the logo label in NavigatorBar::Arrange; if they differ, the label stretches
  // the picture.
  const int width = large ? (voiceShown ? 511 : 584) : (voiceShown ? 404 : 461);
  const int height = large ? 64 : 50;
  QPixmap pixmap(QSize(width, height) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width, 0);
  g.setColorAt(0, QColor(30, 70, 140));
  g.setColorAt(0.35, QColor(200, 215, 235));
  g.setColorAt(1, QColor(225, 225, 225));
  // Covers the whole pixmap, so no clearing is needed. It comes before the scale below because the
  // width and height are already final.
  p.fillRect(QRect(0, 0, width, height), g);
  // an open book at the left, where the title does not reach
  const qreal s = height / 50.0;
  // At the large size the book's right edge moves from 68 to about 87, still left of the title,
  // which starts at 114.
  p.scale(s, s);
  p.setPen(QPen(QColor(240, 240, 250), 1.5));
  p.setBrush(QColor(255, 255, 255, 60));
  QPainterPath book;
  book.moveTo(12, 14);
  book.quadTo(26, 10, 40, 16);
  book.quadTo(54, 10, 68, 14);
  book.lineTo(68, 38);
  book.quadTo(54, 34, 40, 40);
  book.quadTo(26, 34, 12, 38);
  book.closeSubpath();
  p.drawPath(book);
  p.drawLine(QPointF(40, 16), QPointF(40, 40));
  return pixmap;
}

}  // namespace lectorio::player
