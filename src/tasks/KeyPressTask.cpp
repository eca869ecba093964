/*
 * Judges a pressed key against one key code and an exact modifier state.
 */
#include "tasks/KeyPressTask.h"

#include "platform/Keys.h"

namespace lectorio::tasks {

void KeyPressTask::KeyDown(int& key, std::uint8_t shift) {
  if (key == 16 || key == 17 || key == 18) return;  // a modifier alone
  if (key == record_.KeyCode && shift == record_.ShiftState) host_.TaskSucceeded();
  else host_.CountWrongAction();
  // Cleared for right and wrong keys alike, which marks them as handled.
  key = 0;
}

bool KeyPressTask::ShowSolution() {
  host_.TaskSucceeded();
  return false;
}

bool KeyPressTask::ActAsLearner(Learner& learner) {
  const int key = platform::QtKeyOf(record_.KeyCode, (record_.ShiftState & 1) != 0);
  // Zero means that no Qt key corresponds to the code.
  if (key == 0) return false;
  learner.PressKey(key, platform::ModifiersOf(record_.ShiftState));
  return true;
}

}  // namespace lectorio::tasks
