#pragma once
// Click inside one box: with the primary button, with a double click, or
// with the secondary button; clicks outside the box are wrong actions.
#include <QPointer>
#include <memory>

#include "interactivity/PointerKinds.h"
#include "tasks/ClickBoxes.h"
#include "tasks/SceneTask.h"

namespace lectorio::platform {
class LoadedCursor;
}

namespace lectorio::tasks {

// The see-through catcher over the whole scene area: one wrong action for
// each click outside the boxes (a double click counts once).
ClickArea* MakeBackgroundCatcher(TaskHost& host);

class ClickTask : public SceneTask {
 public:
  ClickTask(const interactivity::TClicInteractivity& record, TaskHost& host);
  ~ClickTask() override;
  void Build() override;
  TaskStart Start() override;
  // The box framed in red with what to do under it, the pointer kept in it.
  bool ShowSolution() override;
  bool ActAsLearner(Learner& learner) override;

  // What the box shows and takes, for tests.
  BoxTarget* Target() const { return box_ ? box_->target.data() : nullptr; }

 private:
  void TargetClicked();
  void TargetReleased(Qt::MouseButton button);

  const interactivity::TClicInteractivity& record_;
  std::unique_ptr<ClickBox> box_;
  std::unique_ptr<platform::LoadedCursor> customCursor_;
};

}  // namespace lectorio::tasks
