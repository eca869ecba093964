#pragma once
// Drag from a start box to an end box along the line between them while an
// animation follows the drag frame by frame; released near the end with the
// animation at least 85 % through, the task is done.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "interactivity/DragAndDropVideo.h"
#include "interactivity/Judging.h"
#include "platform/AnimationPlayer.h"
#include "platform/Clock.h"
#include "tasks/ClickBoxes.h"
#include "tasks/SceneTask.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

// The see-through panel over the scene area that takes the drag.
class DragInput : public QWidget {
 public:
  explicit DragInput(QWidget* parent);
  std::function<void(Qt::MouseButton, QPoint)> OnPress;
  std::function<void(QPoint)> OnMove;
  std::function<void(Qt::MouseButton, QPoint)> OnRelease;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The share of the movie the drag must have shown when it is released.
inline constexpr double kDragCompletion = 0.85;

class DragDropTask : public SceneTask {
 public:
  DragDropTask(const interactivity::TDragAndDropVideoInteractivity& record, TaskHost& host);
  ~DragDropTask() override;
  void Build() override;
  TaskStart Start() override { return TaskStart{}; }
  void ResetAfterError() override;
  // The movie plays by itself over its panel, framed in red; the task is
  // done when it has run to its end.
  bool ShowSolution() override;
  // A press in the start box, the pointer along the path, the release in
  // the end box.
  bool ActAsLearner(Learner& learner) override;
  bool Busy() const override { return solution_ != nullptr; }

  QWidget* VideoPanel() const { return video_.data(); }
  // Whether the movie's panel is at its place in the scene (before the drag
  // it waits out of sight).
  bool MovieShown() const { return movieShown_; }
  int LearnerActionsNeeded() const override { return kLearnerStretches + 4; }
  platform::AnimationPlayer* Player() const { return player_.get(); }
  bool Shown() const override { return !player_ || player_->Shown(); }
  bool Dragging() const { return dragging_; }
  bool SolutionRunning() const { return solution_ != nullptr; }
  const std::vector<std::unique_ptr<ClickBox>>& Markers() const { return markers_; }
  DragInput* Input() const { return input_.data(); }

 private:
  void MousePress(Qt::MouseButton button, QPoint at);
  void MouseMove(QPoint at);
  void MouseRelease(Qt::MouseButton button, QPoint at);
  void BringForward();
  void ShowMovie(bool shown);
  void SolutionStep();

  const interactivity::TDragAndDropVideoInteractivity& record_;
  interactivity::DragPath path_;
  QPointer<QWidget> video_;
  bool movieShown_ = false;
  // The walk's drag: the stretches of the line it moves along, one per
  // action, and how many are done.
  static constexpr int kLearnerStretches = 4;
  int learnerStretch_ = 0;
  std::unique_ptr<platform::AnimationPlayer> player_;
  std::vector<std::unique_ptr<ClickBox>> markers_;
  QPointer<DragInput> input_;
  bool dragging_ = false;
  std::unique_ptr<HiddenPointer> hiddenPointer_;
  // The solution, on the clock: its next step, and when it gave up waiting.
  std::unique_ptr<platform::OneShotTimer> solution_;
  std::int64_t solutionDeadline_ = 0;
  int solutionStage_ = 0;
};

}  // namespace lectorio::tasks
