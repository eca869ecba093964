#pragma once
// A form of several text and number fields filled one after the other. Each
// field is confirmed by its keys (the mid keys for all but the last, the
// last keys or an option of the form's screen for the last); a field
// without confirmation is accepted as soon as it matches. An accepted field
// freezes under a cover and the focus moves on; the scene's time limit
// starts again for every field; wrong confirmations of a field are counted
// against the scene's attempts by the form itself.
#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <vector>

#include "interactivity/EditorKinds.h"
#include "tasks/SceneTask.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

class FormTask : public SceneTask {
 public:
  FormTask(const interactivity::TMultiEditorInteractivity& record, TaskHost& host);
  ~FormTask() override;
  // The container over the scene area (the form's screen moved into it)
  // and the first field; nothing for a form without fields.
  void Build() override;
  TaskStart Start() override;
  void KeyDown(int& key, std::uint8_t shift) override;
  bool KeyPress(QChar character) override;
  void ScreenOptionChosen(const std::string& screenName, const std::string& option) override;
  // The time is up: the failure, the current field filled with its answer
  // and accepted.
  bool TimeOut() override;
  // The current field types its answer; then it is accepted, or frozen
  // waiting for its key (false: the form goes on by itself).
  bool ShowSolution() override;
  bool ActAsLearner(Learner& learner) override;

  int Current() const { return current_; }
  int OwnAttempts() const { return ownAttempts_; }
  QLineEdit* Field(int index) const;
  QWidget* Container() const { return container_; }
  // Whether the field lies under a cover (no more input).
  bool Covered(int index) const;

 private:
  bool IsLast() const { return current_ == static_cast<int>(record_.Editors.size()) - 1; }
  const interactivity::TMultiEditorInteractivityEditor& Editor() const;
  bool Matches() const;
  bool WithoutConfirmation() const;
  QString AnswerText() const;
  void Activate(int index);
  void Accept();
  void Cover(int index);
  void WrongConfirmation();

  const interactivity::TMultiEditorInteractivity& record_;
  QPointer<QWidget> container_;
  std::vector<QPointer<QLineEdit>> fields_;
  std::vector<QPointer<QWidget>> covers_;
  int current_ = -1;
  int ownAttempts_ = 0;
  bool completed_ = false;
  bool solving_ = false;
  char decimal_, group_;
  std::unique_ptr<HiddenPointer> hiddenPointer_;
  std::unique_ptr<platform::OneShotTimer> solutionPause_;
  std::unique_ptr<SolutionTyping> typing_;
};

}  // namespace lectorio::tasks
