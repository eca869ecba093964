#pragma once
// Press one key with exactly the given modifiers; any other key is a wrong
// action, but Shift, Ctrl and Alt alone are not judged.
#include "interactivity/PointerKinds.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class KeyPressTask : public SceneTask {
 public:
  KeyPressTask(const interactivity::TKeyPressInteractivity& record, TaskHost& host)
      : SceneTask(host), record_(record) {}
  TaskStart Start() override { return TaskStart{}; }
  void KeyDown(int& key, std::uint8_t shift) override;
  // The solution completes the task at once; Siguiente is not the
  // solution's to enable (false).
  bool ShowSolution() override;
  bool ActAsLearner(Learner& learner) override;

 private:
  const interactivity::TKeyPressInteractivity& record_;
};

}  // namespace lectorio::tasks
