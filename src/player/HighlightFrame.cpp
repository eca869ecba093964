/*
 * Moves four bars, three pixels thick, onto a rectangle and then places a caption by them. Show
 * takes a new number from run_ and compares it after each wait; since Hide raises the same
 * counter, a newer frame or a removal makes an older loop return. The widgets are children of the
 * window held in QPointers, so their deletion elsewhere leaves null pointers behind.
 */
#include "player/HighlightFrame.h"

#include <QFontMetrics>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Fonts.h"

namespace lectorio::player {

void HighlightFrame::Show(const TRect& r, QColor colour, const QString& caption, QSize stage, QSize sceneArea,
                          int navigatorHeight) {
  Hide();
  const int run = ++run_;
  const std::weak_ptr<int> alive = alive_;
  auto bar = [&](QRect bounds) {
    auto* b = new QWidget(window_);
    b->setAutoFillBackground(true);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Window, colour);
    b->setPalette(pal);
    b->setGeometry(bounds);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->show();
    b->raise();
    bars_.emplace_back(b);
    return b;
  };
  // The bars start at the edges of the scene area (547 and 797 in the
  // 800x600 mode) and close in on the rectangle.
  const int bottomStart = sceneArea.height() - 3, rightStart = sceneArea.width() - 3;
  QPointer<QWidget> top = bar(QRect(0, 0, stage.width(), 3));
  QPointer<QWidget> bottom = bar(QRect(0, bottomStart, stage.width(), 3));
  QPointer<QWidget> left = bar(QRect(0, 0, 3, stage.height() - navigatorHeight));
  QPointer<QWidget> right = bar(QRect(rightStart, 0, 3, stage.height() - navigatorHeight));
  auto nearest = [](double x) { return static_cast<int>(std::nearbyint(x)); };
  for (int i = 1; i <= 20; ++i) {
    window_->setUpdatesEnabled(false);
    // Each position is worked out from the start, so rounding does not add up. With Top 103 the
    // top bar is at 5 after one step and at 100 after twenty, covering 100 to 102, just above the
    // rectangle. With bottomStart 547 and Bottom 247 the lower bar goes from 532 to 247.
    const int topY = nearest(i * (r.Top - 3) / 20.0);
    const int bottomY = bottomStart - nearest(i * (bottomStart - r.Bottom) / 20.0);
    const int leftX = nearest(i * (r.Left - 3) / 20.0);
    const int rightX = rightStart - nearest(i * (rightStart - r.Right) / 20.0);
    top->setGeometry(leftX, topY, rightX - leftX + 3, 3);
    bottom->setGeometry(leftX, bottomY, rightX - leftX + 3, 3);
    left->setGeometry(leftX, topY, 3, bottomY - topY + 3);
    right->setGeometry(rightX, topY, 3, bottomY - topY + 3);
    window_->setUpdatesEnabled(true);
    // other events of the scene run meanwhile; a new frame, its removal or
    // the end of the window stops this one
    platform::TheClock().Wait(10);
    // alive is tested first because run_ is a member and must not be read once the frame object is
    // gone.
    if (alive.expired() || run_ != run || !top || !bottom || !left || !right) return;
  }
  if (caption.isEmpty()) return;
  auto* label = new QLabel(caption, window_);
  label->setObjectName(QStringLiteral("leyendaResalte"));
  label->setAutoFillBackground(true);
  label->setStyleSheet(QStringLiteral("color: red; background: white;"));
  label->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 7));
  const QFontMetrics fm(label->font());
  const QSize size(fm.horizontalAdvance(label->text()) + 2, fm.height() + 2);
  int y = bottom->y() + bottom->height();
  int x = bottom->x() + bottom->width() / 2 - size.width() / 2;
  if (x < 2) x = 2;
  // A caption that would reach the lower start line goes above the top bar, with a gap of two
  // pixels.
  if (size.height() + y > bottomStart - 1) y = top->y() - size.height() - 2;
  if (size.width() + x > rightStart - 1) x = rightStart - 1 - size.width();
  label->setGeometry(QRect(QPoint(x, y), size));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->show();
  label->raise();
  caption_ = label;
}

void HighlightFrame::Hide() {
  // Raising the counter here is what stops a Show still waiting in its loop.
  ++run_;
  for (auto& b : bars_) delete b.data();
  bars_.clear();
  delete caption_.data();
  caption_ = nullptr;
}

QWidget* HighlightFrame::Bar(int index) const {
  if (index < 0 || index >= static_cast<int>(bars_.size())) return nullptr;
  return bars_[static_cast<std::size_t>(index)].data();
}

}  // namespace lectorio::player
