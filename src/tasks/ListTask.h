#pragma once
// Select the correct entry of a list and confirm it by a key or by an
// option of an interactive screen; without a confirmation, clicking the
// correct entry completes the task.
#include <QListWidget>
#include <QPointer>

#include "interactivity/PointerKinds.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class ListTask : public SceneTask {
 public:
  ListTask(const interactivity::TListInteractivity& record, TaskHost& host) : SceneTask(host), record_(record) {}
  void Build() override;
  TaskStart Start() override;
  void KeyDown(int& key, std::uint8_t shift) override;
  void ScreenOptionChosen(const std::string& screenName, const std::string& option) override;
  // The correct entry framed in red, the pointer kept on it; any click on
  // the list then completes the task.
  bool ShowSolution() override;
  bool ActAsLearner(Learner& learner) override;

  QListWidget* List() const { return list_; }

 private:
  bool Answered() const;
  void Judge();
  QRect EntryRect(int index) const;  // scene pixels

  const interactivity::TListInteractivity& record_;
  QPointer<QListWidget> list_;
  bool solutionShown_ = false;
};

}  // namespace lectorio::tasks
