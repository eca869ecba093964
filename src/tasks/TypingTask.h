#pragma once
// Typing a text on a picture of a form: the image text edit judges every
// key itself; too many wrong keys in a row fail the task; a single wrong key
// shows the notice without counting an attempt.
#include <QPointer>
#include <memory>

#include "interactivity/EditorKinds.h"
#include "screens/ImageTextEditControl.h"
#include "tasks/SceneTask.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

class TypingTask : public SceneTask {
 public:
  TypingTask(const interactivity::TTextWriteInteractivity& record, TaskHost& host) : SceneTask(host), record_(record) {}
  ~TypingTask() override;
  void Build() override;
  TaskStart Start() override { return TaskStart{}; }
  // The space goes to the exercise, never to the window's buttons.
  void KeyDown(int& key, std::uint8_t shift) override;
  // Every character is the exercise's.
  bool KeyPress(QChar character) override;
  // The exercise framed in red; the pointer hidden while it types the rest
  // of its letters itself, then shown again three seconds later and the task
  // completed (false now: Siguiente comes with that completion).
  bool ShowSolution() override;
  // Types the next word of the text (with the space after it).
  bool ActAsLearner(Learner& learner) override;

  screens::TZorImageTextEdit* Edit() const { return edit_; }

 private:
  const interactivity::TTextWriteInteractivity& record_;
  QPointer<screens::TZorImageTextEdit> edit_;
  std::unique_ptr<HiddenPointer> hiddenPointer_;
  std::unique_ptr<platform::OneShotTimer> afterSolution_;
};

}  // namespace lectorio::tasks
