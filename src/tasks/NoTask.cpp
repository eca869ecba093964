#include "tasks/NoTask.h"

#include "base/DateTime.h"

namespace lectorio::tasks {

TaskStart NoTask::Start() {
  TaskStart start = TaskStart::Free();
  if (!record_.AdvanceAfterTime) return start;
  // Timed only when the scene has a time limit; otherwise the navigator
  // stays as the scene's position set it.
  start.free = false;
  start.nextAsPlaced = true;
  const double limit = host_.CurrentScene().TimeLimit;
  if (limit > 0) {
    start.waitMilliseconds = DateTimeToMilliseconds(limit);
    start.nextAsPlaced = false;
    start.nextEnabled = record_.NextEnabled;
  }
  return start;
}

}  // namespace lectorio::tasks
