#pragma once
// The frame that guides the learner to a target after a failure: four bars
// of a colour that start at the edges of the scene area and close in on the
// target in twenty steps of 10 ms, with a caption under it (or above, when
// it would leave the scene). A new frame, or the frame's removal, ends the
// animation of an earlier one.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "base/Rect.h"

namespace lectorio::player {

class HighlightFrame {
 public:
  // The bars go on `window`.
  explicit HighlightFrame(QWidget* window) : window_(window) {}
  ~HighlightFrame() { Hide(); }
  HighlightFrame(const HighlightFrame&) = delete;
  HighlightFrame& operator=(const HighlightFrame&) = delete;

  // `target` in window coordinates; `stage` the window's size,
  // `sceneArea` the size of the scene area at its top left, and
  // `navigatorHeight` the bar below it. Other events run between the steps;
  // the frame may be gone when this returns.
  void Show(const TRect& target, QColor colour, const QString& caption, QSize stage, QSize sceneArea,
            int navigatorHeight);
  void Hide();
  // The bars (top, bottom, left, right) and the caption; null when none.
  QWidget* Bar(int index) const;
  QLabel* Caption() const { return caption_.data(); }

 private:
  QWidget* window_;
  std::vector<QPointer<QWidget>> bars_;
  QPointer<QLabel> caption_;
  int run_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lectorio::player
