/*
 * Runs a task solved by one click, double click or right click in a box. Build lays the catcher
 * first and the box over it, so a release reaches the box's target or, outside it, the catcher,
 * which counts a wrong action. Left clicks are judged through the click handlers and right ones
 * through the release handler, and both end in the host's success or wrong-action call.
 */
#include "tasks/ClickTask.h"

#include "platform/Cursors.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

ClickArea* MakeBackgroundCatcher(TaskHost& host) {
  auto* catcher = new ClickArea(host.SceneArea());
  catcher->setObjectName(QStringLiteral("fondoDeTarea"));
  catcher->setGeometry(host.SceneArea()->rect());
  // The handler keeps a reference to the host, which must outlive the catcher. It listens to
  // releases, so any button counts.
  catcher->OnRelease = [&host](Qt::MouseButton) { host.CountWrongAction(); };
  catcher->show();
  catcher->raise();
  host.AddInteractivityControl(catcher);
  return catcher;
}

ClickTask::ClickTask(const interactivity::TClicInteractivity& record, TaskHost& host)
    : SceneTask(host), record_(record) {}

ClickTask::~ClickTask() = default;

void ClickTask::Build() {
  MakeBackgroundCatcher(host_);
  box_ = std::make_unique<ClickBox>(
      host_.SceneArea(), record_.Box,
      BoxLook{record_.MarkerStyle, record_.LineColor, record_.LineWidth, record_.FillColor, record_.FillOpacity});
  host_.AddInteractivityControl(box_->fill);
  host_.AddInteractivityControl(box_->target);
  // The pointer over the box: the cursor file the record carries (animated
  // ones step their frames), else the stored cursor number.
  if (!record_.CursorFile.empty()) customCursor_ = platform::LoadedCursor::FromBytes(record_.CursorFile);
  // A cursor file that yields no cursor falls back to the stored number too.
  if (customCursor_) {
    customCursor_->AttachTo(box_->target);
  } else {
    box_->target->setCursor(platform::CursorOfNumber(record_.CursorId));
  }
  BoxTarget* target = box_->target;
  // In a double-click task a single left click has no handler: it neither solves the task nor
  // counts as wrong.
  if (record_.DoubleClick) {
    target->OnDoubleClick = [this] { TargetClicked(); };
  } else {
    target->OnClick = [this] {
      if (record_.RightButton) host_.CountWrongAction();
      else TargetClicked();
    };
  }
  target->OnRelease = [this](Qt::MouseButton button) { TargetReleased(button); };
}

TaskStart ClickTask::Start() {
  if (box_) box_->Raise();
  return TaskStart{};
}

void ClickTask::TargetClicked() {
  // This guard matters for the double-click path; the click handler has already tested
  // RightButton.
  if (!record_.RightButton) host_.TaskSucceeded();
}

void ClickTask::TargetReleased(Qt::MouseButton button) {
  // Left releases are dropped because the click handlers judge them; counting them here would
  // judge one click twice.
  if (button != Qt::RightButton) return;
  if (record_.RightButton) host_.TaskSucceeded();
  else host_.CountWrongAction();
}

bool ClickTask::ShowSolution() {
  // The text is single-byte: \xF3 is the Latin-1 "ó", and the escape ends there because "n" is no
  // hex digit.
  const char* caption = record_.DoubleClick   ? "[Haga doble clic dentro del cuadro]"
                        : record_.RightButton ? "[Haga clic con el bot\xF3n secudario del mouse dentro del cuadro]"
                                              : "[Haga clic dentro del cuadro]";
  host_.ShowHighlight(record_.Box, clRed, caption);
  host_.ClipPointer(record_.Box);
  return true;
}

bool ClickTask::ActAsLearner(Learner& learner) {
  const QPoint centre = QRectOf(record_.Box).center();
  if (record_.RightButton) learner.Click(centre, Qt::RightButton);
  else if (record_.DoubleClick) learner.DoubleClick(centre);
  else learner.Click(centre);
  return true;
}

}  // namespace lectorio::tasks
