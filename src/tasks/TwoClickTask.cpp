/*
 * Runs an exercise of two click boxes and reports success once both were clicked. A clicked box is
 * hidden, so whether a box is shown doubles as the record of what is left to do, and pendingBox_
 * tells the guide which box to frame. Build must run before the clicks, the solution or the
 * learner's actions, because it creates the boxes.
 */
#include "tasks/TwoClickTask.h"

#include "tasks/ClickTask.h"
#include "platform/Cursors.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

TwoClickTask::TwoClickTask(const interactivity::TTwoClicInteractivity& record, TaskHost& host)
    : SceneTask(host), record_(record) {}

void TwoClickTask::Build() {
  MakeBackgroundCatcher(host_);
  const BoxLook look{record_.MarkerStyle, record_.LineColor, record_.LineWidth, record_.FillColor,
                     record_.FillOpacity};
  first_ = std::make_unique<ClickBox>(host_.SceneArea(), record_.FirstBox, look);
  second_ = std::make_unique<ClickBox>(host_.SceneArea(), record_.SecondBox, look);
  // the fill panels first, in box order, then the targets
  host_.AddInteractivityControl(first_->fill);
  host_.AddInteractivityControl(second_->fill);
  host_.AddInteractivityControl(first_->target);
  host_.AddInteractivityControl(second_->target);
  // With InOrder the second box waits for the first.
  if (record_.InOrder) second_->Show(false);
  for (int number : {1, 2}) {
    BoxTarget* target = Box(number)->target;
    target->setCursor(platform::CursorOfNumber(record_.CursorId));
    // The number is captured by value, since the loop variable is gone by the time a click
    // arrives.
    target->OnClick = [this, number] { BoxClicked(number); };
  }
}

TaskStart TwoClickTask::Start() {
  // The first box is raised last, so it lies on top where the two overlap.
  if (second_) second_->Raise();
  if (first_) first_->Raise();
  return TaskStart{};
}

void TwoClickTask::BoxClicked(int number) {
  if (record_.InOrder) {
    if (number == 1) {
      // The guide may have confined the pointer to the first box; unless released, it could not
      // reach the second.
      host_.ReleasePointer();
      host_.HideHighlight();
      pendingBox_ = 2;
      first_->Show(false);
      second_->Show(true);
      second_->Raise();
    } else if (!first_->Shown()) {
      // The second box counts only after the first was hidden by its own click.
      host_.TaskSucceeded();
    }
    return;
  }
  // In any order: a click on box 2 hides it and makes box 1 pending; the click on box 1 then finds
  // the other hidden and completes the task.
  ClickBox& clicked = *Box(number);
  ClickBox& other = *Box(number == 1 ? 2 : 1);
  pendingBox_ = number == 1 ? 2 : 1;
  clicked.Show(false);
  if (other.Shown()) {
    // a solution frame around the clicked box goes away
    host_.ReleasePointer();
    host_.HideHighlight();
  } else {
    host_.TaskSucceeded();
  }
}

bool TwoClickTask::ShowSolution() {
  // Before any click pendingBox_ is 0, which selects the first box.
  const TRect& box = pendingBox_ == 2 ? record_.SecondBox : record_.FirstBox;
  host_.ShowHighlight(box, clRed, "[Haga clic dentro del cuadro]");
  host_.ClipPointer(box);
  return false;
}

bool TwoClickTask::ActAsLearner(Learner& learner) {
  // the boxes still shown, the first before the second
  for (int number : {1, 2}) {
    // With InOrder the second box stays hidden until the first is clicked, so this order suits
    // both modes.
    if (Box(number)->Shown()) {
      learner.Click(QRectOf(number == 1 ? record_.FirstBox : record_.SecondBox).center());
      return true;
    }
  }
  return false;
}

}  // namespace lectorio::tasks
