/*
 * Swallows the space key (32) for kinds that take characters.
 */
#include "tasks/PendingKinds.h"

namespace lectorio::tasks {

void PendingKindTask::KeyDown(int& key, std::uint8_t) {
  if (behaviour_.takesCharacters && key == 32) key = 0;
}

}  // namespace lectorio::tasks
