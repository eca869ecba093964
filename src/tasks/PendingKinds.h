#pragma once
// A record of a kind this program does not show: it holds the navigator as
// a task would (Siguiente disabled while it is pending); the time limit and
// the attempts still let the learner go on, and the course walk stands in
// for it.
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class PendingKindTask : public SceneTask {
 public:
  PendingKindTask(TaskStart start, TaskHost& host) : SceneTask(host), start_(start) {}
  TaskStart Start() override { return start_; }

 private:
  TaskStart start_;
};

}  // namespace lectorio::tasks
