#pragma once
// Choose the correct option on an interactive screen of the scene: a zone
// or an entry of its drawn popups. An option on the way (an entry that
// opens a popup holding the correct one) is not a wrong choice.
#include <QPointer>

#include "interactivity/PointerKinds.h"
#include "screens/InteractiveForm.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class ScreenOptionTask : public SceneTask {
 public:
  ScreenOptionTask(const interactivity::TControlInteractivity& record, TaskHost& host)
      : SceneTask(host), record_(record) {}
  TaskStart Start() override { return TaskStart{}; }
  void ScreenOptionChosen(const std::string& screenName, const std::string& option) override;
  // A guide, one step after another: the zone to open framed in red and the
  // pointer kept in it; each popup that opens then frames its entry on the
  // way (green when it is the option itself, red when it is a step on the
  // way). Nothing to guide when the scene has no such screen.
  bool ShowSolution() override;
  // Opens the menus along the way, one action a call, and chooses the
  // option.
  bool ActAsLearner(Learner& learner) override;

  int GuideStep() const { return guideStep_; }

 private:
  screens::TInteractiveForm* Screen() const;
  void NextGuideStep();

  const interactivity::TControlInteractivity& record_;
  int guideStep_ = -1;  // -1 before the guide starts
};

// One action of a learner towards an option of a screen: the zone that
// reports it clicked, or the menu on the way opened (a right click for a
// contextual one), or the entry on the way pointed at, or the entry that
// reports it clicked. False when the screen has no way to the option.
bool StepTowardsOption(screens::TInteractiveForm& screen, Learner& learner, const std::string& option);

}  // namespace lectorio::tasks
