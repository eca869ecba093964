#pragma once
// Type a text or a number into a field on the scene and confirm it by a key
// or by an option of an interactive screen; without a confirmation, the
// entry completes the task the moment it matches.
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "interactivity/Confirmation.h"
#include "interactivity/EditorKinds.h"
#include "tasks/SceneTask.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

// The learner's separators of decimals and of digit groups (the locale's).
char LearnersDecimalSeparator();
char LearnersGroupSeparator();
// A character typed into a number field: digits, backspace and a leading
// minus go in as typed; the point and the comma keys enter the decimal
// separator once; anything else is kept out. True when the character was
// taken (kept out, or entered here).
bool TakeNumberKey(QLineEdit& field, QChar character, char decimal);

class EntryTask : public SceneTask {
 public:
  EntryTask(const interactivity::TConfirmation& confirmation, const document::TFuente& font, const TRect& bounds,
            TaskHost& host);
  ~EntryTask() override;
  void Build() override;
  TaskStart Start() override;
  void KeyDown(int& key, std::uint8_t shift) override;
  // Characters below 32 but backspace are not typed into the field.
  bool KeyPress(QChar character) override;
  void ScreenOptionChosen(const std::string& screenName, const std::string& option) override;
  // The field framed in red; the pointer hidden while the answer types
  // itself on the clock, then shown again three seconds later and the task
  // completed. Siguiente comes with that completion (false now).
  bool ShowSolution() override;
  bool ActAsLearner(Learner& learner) override;

  QLineEdit* Field() const { return field_; }
  bool SolutionRunning() const { return solving_; }

 protected:
  virtual bool Matches() const = 0;
  // The answer as the learner types it, and the pause after each character
  // of the solution.
  virtual QString AnswerText() const = 0;
  // What a learner types for it (the answer without what the field adds).
  virtual QString TypedAnswer() const { return AnswerText(); }
  virtual int SolutionStepMs() const = 0;
  virtual void Changed() {}

 private:
  void Judge();

  const interactivity::TConfirmation& confirmation_;
  const document::TFuente& font_;
  TRect bounds_;

 protected:
  QPointer<QLineEdit> field_;

 private:
  std::unique_ptr<SolutionTyping> typing_;
  std::unique_ptr<HiddenPointer> hiddenPointer_;
  bool succeeded_ = false;
  bool solving_ = false;  // the solution is typing itself
};

class TextEntryTask : public EntryTask {
 public:
  TextEntryTask(const interactivity::TTextEditorInteractivity& record, TaskHost& host);

 protected:
  bool Matches() const override;
  QString AnswerText() const override;
  int SolutionStepMs() const override { return 100; }

 private:
  const interactivity::TTextEditorInteractivity& record_;
};

// The number field takes digits, a minus and one decimal separator: the
// learner's own (the locale's), entered by the point and the comma keys
// alike; group separators are shown only once the field shows its display
// format, which it does when it loses the focus.
class NumberEntryTask : public EntryTask {
 public:
  NumberEntryTask(const interactivity::TNumEditorInteractivity& record, TaskHost& host);
  void Build() override;
  bool KeyPress(QChar character) override;
  // The value the field holds now (none while its text is not a number).
  std::optional<double> Value() const;

 protected:
  bool Matches() const override;
  QString AnswerText() const override;
  QString TypedAnswer() const override;
  int SolutionStepMs() const override { return 600; }

 private:
  const interactivity::TNumEditorInteractivity& record_;
  char decimal_, group_;
};

}  // namespace lectorio::tasks
