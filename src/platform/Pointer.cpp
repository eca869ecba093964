/*
 * Moves the pointer, keeps it inside a rectangle on request, and stores cursors by slot number. At
 * most one confinement exists at a time: MovePointer clamps its target to it beforehand, while an
 * event filter corrects moves made by the user. The filter sits on the application object, which
 * must therefore exist before ConfinePointer is called.
 */
#include "platform/Pointer.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <algorithm>
#include <map>
#include <memory>

namespace lectorio::platform {

namespace {

// QRect's right() and bottom() are the last points inside: for a 100 x 50 area at 0,0, x stops at
// 99 and y at 49. The area must be valid, since std::clamp needs its lower bound not above the
// upper; ConfinePointer checks that.
QPoint Clamped(QPoint p, const QRect& r) {
  return {std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom())};
}

// Brings the pointer back into the confinement after every move that took
// it out.
class Confinement : public QObject {
 public:
  explicit Confinement(QRect area) : area_(area) { qApp->installEventFilter(this); }
  ~Confinement() override { qApp->removeEventFilter(this); }
  const QRect& Area() const { return area_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::HoverMove) {
      const QPoint now = QCursor::pos();
      // Moves the pointer only when it is outside, so the move event this causes finds it inside
      // and the correction ends there.
      if (!area_.contains(now)) QCursor::setPos(Clamped(now, area_));
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QRect area_;
};

std::unique_ptr<Confinement>& TheConfinement() {
  static std::unique_ptr<Confinement> confinement;
  return confinement;
}

std::map<int, QCursor>& CursorTable() {
  static std::map<int, QCursor> table;
  return table;
}

}  // namespace

void MovePointer(QPoint global) {
  if (const auto& c = TheConfinement()) global = Clamped(global, c->Area());
  QCursor::setPos(global);
}

void ConfinePointer(const QRect& global) {
  // The old confinement goes first, so an invalid rectangle simply leaves the pointer free.
  ReleasePointerConfinement();
  if (!global.isValid()) return;
  TheConfinement() = std::make_unique<Confinement>(global);
  const QPoint now = QCursor::pos();
  // Pulls in a pointer that is already outside, without waiting for its next move.
  if (!global.contains(now)) QCursor::setPos(Clamped(now, global));
}

void ReleasePointerConfinement() { TheConfinement().reset(); }

std::optional<QRect> PointerConfinement() {
  if (const auto& c = TheConfinement()) return c->Area();
  return std::nullopt;
}

void SetCursorSlot(int slot, const QCursor& cursor) { CursorTable()[slot] = cursor; }

std::optional<QCursor> CursorSlot(int slot) {
  // Looks up with find(), as operator[] would add a default cursor for an unknown slot.
  const auto it = CursorTable().find(slot);
  if (it == CursorTable().end()) return std::nullopt;
  return it->second;
}

QCursor MiniRingCursor() {
  // Bitmap 1 with mask 0 inverts the screen; X11 shows such pixels black.
  QBitmap bitmap(32, 32);
  QBitmap mask(32, 32);
  bitmap.fill(Qt::color0);
  mask.fill(Qt::color0);
  {
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A pen 4 wide on a radius of 6 draws a ring from about 4 to 8 pixels around 15,15, which is
    // also the hot spot.
    p.setPen(QPen(Qt::color1, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(15, 15), 6, 6);
  }
  return QCursor(bitmap, mask, 15, 15);
}

}  // namespace lectorio::platform
