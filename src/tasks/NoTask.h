#pragma once
// A scene without a task: free, or timed to go on by itself.
#include "interactivity/PointerKinds.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class NoTask : public SceneTask {
 public:
  NoTask(const interactivity::TNoInteractivity& record, TaskHost& host) : SceneTask(host), record_(record) {}
  // With AdvanceAfterTime and a time limit the scene waits that long and
  // completes, Siguiente enabled meanwhile only with NextEnabled; any other
  // such scene is free.
  TaskStart Start() override;
  bool WithoutTask() const override { return true; }

 private:
  const interactivity::TNoInteractivity& record_;
};

}  // namespace lectorio::tasks
