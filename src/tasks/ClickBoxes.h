#pragma once
// The controls of the click tasks: the see-through catcher over the whole
// scene area that takes the clicks outside the boxes, and a box made of its
// fill panel (a tinted panel, shown only for the marker styles that fill)
// and its target (see-through, drawing the marker, taking the clicks).
#include <QPointer>
#include <QWidget>
#include <functional>

#include "base/Colour.h"
#include "base/Rect.h"
#include "screens/TexturePanel.h"

namespace lectorio::tasks {

// Clicks and releases as the tasks judge them: a click is a press and a
// release of the left button inside the widget; the release that ends a
// double click is not a click of its own.
class ClickArea : public QWidget {
 public:
  explicit ClickArea(QWidget* parent);
  std::function<void()> OnClick;                    // left button
  std::function<void()> OnDoubleClick;              // left button
  std::function<void(Qt::MouseButton)> OnRelease;   // any button, a double click's last release included

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
  bool afterDoubleClick_ = false;
};

// The look of a box, as the click records store it.
struct BoxLook {
  int markerStyle = 1;
  TColor lineColor = clRed;
  int lineWidth = 1;
  TColor fillColor = clNone;
  int fillOpacity = 50;
};

class BoxTarget : public ClickArea {
 public:
  BoxTarget(QWidget* parent, const BoxLook& look) : ClickArea(parent), look_(look) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BoxLook look_;
};

// One box on the scene area. The target lies on the fill panel for filling
// styles, else on the scene area at the box; the task registers both with
// the window, which releases them with the scene.
struct ClickBox {
  ClickBox(QWidget* sceneArea, const TRect& box, const BoxLook& look);
  void Show(bool visible);
  bool Shown() const;
  // Brings the fill panel and the target forward.
  void Raise();

  TRect box;
  bool fills = false;
  QPointer<screens::TEZTexturePanel> fill;
  QPointer<BoxTarget> target;
};

}  // namespace lectorio::tasks
