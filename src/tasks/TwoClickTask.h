#pragma once
// Click two boxes: in order (the second shows once the first was clicked) or
// in any order; clicks outside both boxes are wrong actions.
#include <memory>

#include "interactivity/PointerKinds.h"
#include "tasks/ClickBoxes.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class TwoClickTask : public SceneTask {
 public:
  TwoClickTask(const interactivity::TTwoClicInteractivity& record, TaskHost& host);
  void Build() override;
  TaskStart Start() override;
  // The box still to be clicked framed in red, the pointer kept in it; the
  // learner must click it (false).
  bool ShowSolution() override;
  bool ActAsLearner(Learner& learner) override;

  // 0 before any box was clicked; 1 when only the first box is still to be
  // clicked; 2 when only the second is.
  int PendingBox() const { return pendingBox_; }
  ClickBox* Box(int number) const { return number == 1 ? first_.get() : second_.get(); }

 private:
  void BoxClicked(int number);

  const interactivity::TTwoClicInteractivity& record_;
  std::unique_ptr<ClickBox> first_, second_;
  int pendingBox_ = 0;
};

}  // namespace lectorio::tasks
