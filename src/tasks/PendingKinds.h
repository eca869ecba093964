#pragma once
// The kinds whose controls come with later work: questions and a drag along
// a path. Until then each holds the navigator as its kind will (Siguiente
// disabled while it is pending; Salir too for an evaluative questionnaire);
// the course walk stands in for them.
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
