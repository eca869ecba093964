/*
 * Turns raw mouse events into clicks, double clicks and releases, and builds the marked boxes that
 * receive them. Two flags carry the state from one event to the next: a press arms a click, and a
 * double click disarms it until its last release has passed. A box holds its widgets through
 * QPointer, so its methods check for widgets already destroyed.
 */
#include "tasks/ClickBoxes.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "interactivity/Judging.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

ClickArea::ClickArea(QWidget* parent) : QWidget(parent) {}

void ClickArea::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) pressed_ = true;
  e->accept();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* e) {
  const bool click = e->button() == Qt::LeftButton && pressed_ && !afterDoubleClick_ &&
                     rect().contains(e->position().toPoint());
  // Cleared only after click has been worked out from it; releases of other buttons leave a
  // pending left press armed.
  if (e->button() == Qt::LeftButton) pressed_ = false;
  const bool endOfDouble = afterDoubleClick_ && e->button() == Qt::LeftButton;
  afterDoubleClick_ = afterDoubleClick_ && !endOfDouble;
  e->accept();
  // The handlers may end the scene, and this widget with it: nothing of the
  // widget is used after them.
  auto onClick = OnClick;
  auto onRelease = OnRelease;
  if (click && onClick) onClick();
  // Qt sends press, release, double click, release. The last release is swallowed here, so a
  // double click reports one release, not two.
  if (onRelease && !endOfDouble) onRelease(e->button());
}

void ClickArea::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  afterDoubleClick_ = true;
  pressed_ = false;
  auto onDouble = OnDoubleClick;
  if (onDouble) onDouble();
}

void BoxTarget::paintEvent(QPaintEvent*) {
  const auto strokes = interactivity::MarkerStrokes(look_.markerStyle, width(), height());
  if (strokes.empty()) return;
  QPainter p(this);
  const QColor colour = QColorOf(look_.lineColor);
  // A stored width of 0 or less is drawn as 1.
  p.setPen(QPen(colour, std::max(1, look_.lineWidth), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  for (const auto& s : strokes) {
    switch (s.kind) {
      case interactivity::MarkerStroke::Line:
        p.drawLine(s.points[0].X, s.points[0].Y, s.points[1].X, s.points[1].Y);
        break;
      case interactivity::MarkerStroke::Polyline: {
        QPolygon polygon;
        for (const auto& pt : s.points) polygon << QPoint(pt.X, pt.Y);
        p.drawPolyline(polygon);
        break;
      }
      case interactivity::MarkerStroke::FilledEllipse:
        p.save();
        p.setBrush(colour);
        // QRect built from two points includes both corners, hence the -1: points (0,0) and
        // (10,10) give an ellipse 10 pixels wide, not 11.
        p.drawEllipse(QRect(QPoint(s.points[0].X, s.points[0].Y), QPoint(s.points[1].X - 1, s.points[1].Y - 1)));
        p.restore();
        break;
    }
  }
}

ClickBox::ClickBox(QWidget* sceneArea, const TRect& b, const BoxLook& look) : box(b) {
  fills = interactivity::MarkerFillsBox(look.markerStyle);
  const QRect bounds = QRectOf(b);
  fill = new screens::TEZTexturePanel(sceneArea);
  fill->setObjectName(QStringLiteral("relleno"));
  fill->AlphaBlendColor = QColorOf(look.fillColor == clNone ? clBlack : look.fillColor);
  // Without a fill colour the panel gets alpha 0, so the black chosen above doesn't show.
  fill->AlphaBlend = look.fillColor == clNone ? 0 : std::clamp(screens::AlphaOfOpacity(look.fillOpacity), 0, 255);
  fill->setGeometry(bounds);
  fill->setVisible(fills);
  fill->raise();
  // A child of a hidden widget isn't shown, so the target goes on the panel only when the panel is
  // visible. Its position is then relative to the panel: for a box at (100,50) the target sits at
  // (0,0).
  target = new BoxTarget(fills ? static_cast<QWidget*>(fill.data()) : sceneArea, look);
  target->setObjectName(QStringLiteral("objetivo"));
  target->setGeometry(fills ? QRect(QPoint(0, 0), bounds.size()) : bounds);
  target->show();
  target->raise();
}

void ClickBox::Show(bool visible) {
  if (fill && fills) fill->setVisible(visible);
  if (target) target->setVisible(visible);
}

// isHidden tells whether the widget itself was hidden, so the answer doesn't depend on the scene
// area being on screen.
bool ClickBox::Shown() const { return target && !target->isHidden() && (!fills || (fill && !fill->isHidden())); }

// The target goes last so that it ends above the panel when both are children of the scene area.
void ClickBox::Raise() {
  if (fill) fill->raise();
  if (target) target->raise();
}

}  // namespace lectorio::tasks
