#pragma once
#include <QMouseEvent>
#include <QWidget>
#include <functional>

namespace lectorio::player {

// A widget (a flow box, a message panel, its label or a dimming strip) that
// runs an action when clicked: the left button released inside it.
template <typename Base>
class Clickable : public Base {
 public:
  template <typename... Args>
  explicit Clickable(std::function<void()> onClick, Args&&... args)
      : Base(std::forward<Args>(args)...), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onClick_ && this->rect().contains(e->position().toPoint())) onClick_();
    else Base::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace lectorio::player
