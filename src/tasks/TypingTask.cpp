#include "tasks/TypingTask.h"

#include "base/Errors.h"
#include "base/Text1252.h"
#include "platform/ErrorLog.h"
#include "platform/Messages.h"

namespace lectorio::tasks {

TypingTask::~TypingTask() = default;

void TypingTask::Build() {
  edit_ = new screens::TZorImageTextEdit(host_.SceneArea());
  MemoryStream stream(record_.EditorData);
  try {
    edit_->LoadFromStream(stream);
  } catch (const LectorioError& e) {
    // a definition that cannot be read: the exercise as far as it was read;
    // the learner can still leave
    platform::LogCaught("reading the typing exercise", e);
  }
  // the size of its background, at the task's place
  if (!edit_->Background().isNull()) edit_->resize(edit_->Background().size());
  edit_->move(record_.Left, record_.Top);
  edit_->ErrorLimit = host_.CurrentScene().MaxAttempts;
  edit_->OnDone = [this] { host_.TaskDoneAfterPause(); };
  edit_->OnErrorLimit = [this] { host_.TaskFailed(false); };
  edit_->OnKeyError = [this] { host_.ShowWrongActionNotice(); };
  edit_->show();
  edit_->raise();
  host_.AddInteractivityControl(edit_);
}

void TypingTask::KeyDown(int& key, std::uint8_t) {
  if (key == 32) key = 0;
}

bool TypingTask::KeyPress(QChar character) {
  if (edit_) edit_->KeyPress(character);
  return true;
}

bool TypingTask::ShowSolution() {
  if (!edit_) return true;
  host_.ShowHighlight(TRectOf(edit_->geometry()), clRed, "");
  hiddenPointer_ = std::make_unique<HiddenPointer>();
  edit_->TypeSolution([this] {
    afterSolution_ = platform::TheClock().StartOneShot(3000, [this] {
      afterSolution_.reset();
      hiddenPointer_.reset();
      host_.TaskSucceeded();
    });
  });
  return false;
}

bool TypingTask::ActAsLearner(Learner& learner) {
  if (!edit_) return false;
  const std::string& text = edit_->Text();
  const std::size_t typed = edit_->InputText().size();
  if (typed >= text.size() || edit_->LetterCount() < static_cast<int>(text.size())) return false;
  // a word at a time, with the space after it
  std::size_t end = text.find(' ', typed);
  end = end == std::string::npos ? text.size() : end + 1;
  learner.Type(QString::fromStdString(Win1252ToUtf8(text.substr(typed, end - typed))));
  return true;
}

}  // namespace lectorio::tasks
