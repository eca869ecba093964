#pragma once
// The kind whose controls come with later work: a drag along a path. Until
// then it holds the navigator as its kind will (Siguiente disabled while it
// is pending); the course walk stands in for it.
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
