/*
 * Judges the options chosen on an interactive screen, guides the learner to the correct one and
 * can act the choice out. The judging and the guide ask the screen itself how an option is
 * reached, while StepTowardsOption works it out from the zones and their popups. The guide
 * advances through callbacks handed to the screen, with guideStep_ as its position.
 */
#include "tasks/ScreenOptionTask.h"

#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

namespace {

constexpr TColor kGreen = 0x008000;

// Takes the margin off all four sides: {10, 20, 110, 60} with 3 and 2 gives {13, 22, 107, 58}.
TRect Shrunk(const TRect& r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy}; }

QPoint CentreOf(const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

}  // namespace

// Looked up afresh at each use instead of being kept; null when the scene has no such screen or
// the control is of another class.
screens::TInteractiveForm* ScreenOptionTask::Screen() const {
  return dynamic_cast<screens::TInteractiveForm*>(host_.ScreenControl(record_.ScreenName));
}

void ScreenOptionTask::ScreenOptionChosen(const std::string& screenName, const std::string& option) {
  const bool onTheScreen = screenName == record_.ScreenName;
  if (onTheScreen && option == record_.CorrectOption) {
    host_.TaskSucceeded();
    return;
  }
  // An option of another screen leaves this null, so it counts as wrong even if its text equals
  // the correct option.
  screens::TInteractiveForm* screen = onTheScreen ? Screen() : nullptr;
  if (screen && screen->LeadsToOption(option, record_.CorrectOption)) return;  // on the way
  host_.CountWrongAction();
}

bool ScreenOptionTask::ShowSolution() {
  screens::TInteractiveForm* screen = Screen();
  if (!screen) return true;
  // An open popup is closed first because step 0 of the guide is the zone, not an entry.
  screen->HidePopup();
  guideStep_ = 0;
  TRect step = {};
  // Step 0 fills in the rectangle to frame; the callback moves the guide on to the next step.
  screen->LocateOption(record_.CorrectOption, 0, step, [this] { NextGuideStep(); });
  screen->AfterContectualPopup = [this](screens::TInteractiveForm&) { NextGuideStep(); };
  screen->CorrectOption = record_.CorrectOption;
  host_.ShowHighlight(step, clRed, "");
  host_.ClipPointer(Shrunk(step, 3, 2));
  return true;
}

// Reached from the screen's callbacks, once for each step; the screen is looked up again because
// the call comes later than ShowSolution.
void ScreenOptionTask::NextGuideStep() {
  screens::TInteractiveForm* screen = Screen();
  if (!screen) return;
  ++guideStep_;
  TRect step = {};
  // The result tells whether this step is the option itself, which selects the green frame.
  const bool found = screen->LocateOption(record_.CorrectOption, guideStep_, step, [this] { NextGuideStep(); });
  host_.ShowHighlight(step, found ? kGreen : clRed, "");
  host_.ClipPointer(Shrunk(step, 10, 3));
}

bool ScreenOptionTask::ActAsLearner(Learner& learner) {
  screens::TInteractiveForm* screen = Screen();
  return screen && StepTowardsOption(*screen, learner, record_.CorrectOption);
}

// Performs one action and returns, reading the state of the popups anew at each call. For an
// option in a submenu, the first call opens the menu, the second points at the entry leading there
// and the third clicks the option, provided the popups have opened in between.
bool StepTowardsOption(screens::TInteractiveForm& form, Learner& learner, const std::string& option) {
  screens::TInteractiveForm* screen = &form;
  const QPoint at = screen->pos();  // zones are in the screen's coordinates
  for (int i = 0; i < screen->ZoneCount(); ++i) {
    const screens::TEPZona& zone = screen->ZoneAt(i);
    // A zone at Left 10 on a screen placed at x 200 is aimed at from 210 in the scene area.
    const TRect bounds = TRect::FromBounds(zone.Left + at.x(), zone.Top + at.y(), zone.Width, zone.Height);
    if (zone.Option == option) {
      learner.MoveTo(CentreOf(bounds));
      learner.Click(CentreOf(bounds));
      return true;
    }
    screens::DrawingPopupWidget* popup = screen->ZonePopup(i);
    if (!popup || !popup->Model().ContainsOption(option)) continue;
    if (!popup->Shown()) {
      // open the menu: a right click for a contextual one, else point and click
      const bool contextual = static_cast<const screens::TEPZonaMenu&>(zone).Contextual;
      learner.MoveTo(CentreOf(bounds));
      learner.Click(CentreOf(bounds), contextual ? Qt::RightButton : Qt::LeftButton);
      return true;
    }
    // down the popups: point at the entry on the way, click the option
    while (popup) {
      const auto& items = popup->Model().Items;
      const int k = popup->Model().ItemTowards(option);
      // Negative means that no entry of this popup leads to the option, so there is nothing to
      // point at.
      if (k < 0) return false;
      const QPoint centre = popup->ItemRect(k).center();
      if (items[static_cast<std::size_t>(k)].Option == option) {
        learner.MoveTo(centre);
        learner.Click(centre);
        return true;
      }
      screens::DrawingPopupWidget* sub = popup->SubPopup(k);
      // Pointing is the whole action here; the submenu has to be showing before a later call can
      // go down into it.
      if (!sub || !sub->Shown()) {
        learner.MoveTo(centre);
        return true;
      }
      popup = sub;
    }
    return false;
  }
  return false;
}

}  // namespace lectorio::tasks
