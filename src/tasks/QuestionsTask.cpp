/*
 * Runs a questionnaire scene through a questions panel and answers for the host whether the scene
 * is busy or may be left. The panel is built first and gets its questions when the scene starts.
 * Lesson questions then advance inside the panel, which calls back after the last one. An
 * evaluative questionnaire is graded here in one pass, its totals are sent to the server, and the
 * outcome decides whether the score or the button for another try appears. The code can also play
 * the learner, one key press or click per call.
 */
#include "tasks/QuestionsTask.h"

#include <cmath>

#include "platform/LoadingWindow.h"
#include "platform/MessageBoxes.h"
#include "server/ServerCommands.h"

namespace lectorio::tasks {

QuestionsTask::QuestionsTask(interactivity::TQuestionsInteractivity& record, TaskHost& host)
    : SceneTask(host), record_(record) {}

QuestionsTask::~QuestionsTask() { *alive_ = false; }

void QuestionsTask::Build() {
  panel_ = new TQuestionsPanel(record_, host_.SceneArea());
  panel_->onDone = [this] {
    done_ = true;
    host_.TaskDoneAfterPause();
  };
  panel_->onEvaluate = [this] { Evaluate(); };
  panel_->show();
  panel_->raise();
  host_.AddInteractivityControl(panel_);
}

// An evaluative questionnaire starts with the exit disabled; Evaluate enables it once the server
// has answered or the save has failed.
TaskStart QuestionsTask::Start() {
  TaskStart start;
  start.exitEnabled = !record_.Evaluative;
  return start;
}

void QuestionsTask::SceneStarted() {
  if (panel_) panel_->StartQuestions();
}

void QuestionsTask::KeyDown(int& key, std::uint8_t shift) {
  if (!record_.Evaluative || shift != 0 || !panel_) return;
  switch (key) {
    case 40: panel_->ScrollBy(30); break;    // Down
    case 38: panel_->ScrollBy(-30); break;   // Up
    case 34: panel_->ScrollBy(200); break;   // Page Down
    case 33: panel_->ScrollBy(-200); break;  // Page Up
    default: break;
  }
}

// With no panels yet, allAnswered starts false, so an empty lesson is busy only once done_ is set.
bool QuestionsTask::Busy() const {
  if (record_.Evaluative || !panel_) return evaluating_;
  // a verdict on show, or the last one shown and the window about to go on
  bool allAnswered = !panel_->QuestionPanels().empty();
  for (const TQuestionPanel* p : panel_->QuestionPanels()) {
    if (p->FeedbackPending()) return true;
    if (!p->Answered()) allAnswered = false;
  }
  return allAnswered || done_;
}

// The guard makes a second call do nothing while a grading is running or after a stored result;
// after a failed save it lets the learner through again.
void QuestionsTask::Evaluate() {
  if (!panel_ || evaluating_ || stored_) return;
  evaluating_ = true;
  // This local copy outlives the task: the destructor sets the shared flag to false, so the code
  // after the server call or the error box can tell that the members are gone.
  const std::shared_ptr<bool> alive = alive_;
  QWidget* stage = host_.SceneArea()->window();
  QPointer<platform::TfrmLoading> waiting = platform::ShowLoadingOver(stage);
  waiting->lblMensaje->setText(platform::DisplayText(QString::fromUtf8(kEvaluating)));
  waiting->repaint();
  if (QPushButton* button = panel_->EvaluateButton()) button->hide();
  // A repeated try grades every panel again, so the totals must restart from zero or the points
  // would add up twice.
  totals_ = {};
  const auto& panels = panel_->QuestionPanels();
  const int n = static_cast<int>(panels.size());
  for (int i = 0; i < n; ++i) {
    // Progress counts the panels already graded: with three panels it shows 0, 33 and 67. With
    // none the loop is skipped, so n is never a zero divisor.
    platform::SetLoadingProgress(waiting, static_cast<int>(std::lround(100.0 * i / n)));
    TQuestionPanel& p = *panels[static_cast<std::size_t>(i)];
    const interactivity::QuestionGrade grade = interactivity::Grade(p.Question(), p.Response());
    p.ShowGrade(grade);
    totals_.Add(p.Question(), grade);
  }
  panel_->StackFromTop();
  waiting->repaint();

  // the window keeps painting while the server answers (the client's wait)
  const ServerReply reply =
      SaveQuestionnaire(SharedHttpClient(), host_.ServerBaseUrl(), record_.EvaluationId, totals_.correctCount,
                        totals_.totalPoints);
  // From here to the return only locals may be touched.
  if (!*alive) {
    delete waiting.data();
    return;
  }
  if (reply.carried) {
    stored_ = true;
    if (panel_) {
      panel_->ShowScore(QString::fromStdString(interactivity::ScoreText(totals_)));
      panel_->ScrollToTop();
    }
    host_.EnableExit();
  } else {
    if (waiting) waiting->hide();
    platform::ShowErrorBox(std::string(kEvaluationNotSaved));
    if (!*alive) return;
    // the learner may try again, or leave: a server that stays away must
    // not keep the learner in the questionnaire
    if (panel_ && panel_->EvaluateButton()) panel_->EvaluateButton()->show();
    host_.EnableExit();
  }
  delete waiting.data();
  evaluating_ = false;
}

// Two questions with three answers each and an inner panel 600 high give 2 + 4 + 4 + 20 + 1 = 31.
// The division by 30 matches the arrow keys' scroll step.
int QuestionsTask::LearnerActionsNeeded() const {
  if (!panel_) return 1;
  int actions = 2;
  for (const TQuestionPanel* p : panel_->QuestionPanels()) actions += p->AnswerControls().size() + 1;
  return actions + panel_->InnerPanel()->height() / 30 + 1;
}

// Returns true when it pressed or clicked something, false when there is nothing to do now.
bool QuestionsTask::ActAsLearner(Learner& learner) {
  if (!panel_) return false;
  QWidget* area = host_.SceneArea();
  const QRect shown = panel_->geometry();
  // the control in view first: the arrows scroll the questionnaire
  const auto reach = [&](QWidget* control, QPoint at) -> bool {
    const QPoint point = control->mapTo(area, at);
    // A scroll key counts as the whole action; the next call measures the control again and clicks
    // once it is in view.
    if (!shown.contains(point) && record_.Evaluative && panel_->ScrollBar()->isVisible()) {
      learner.PressKey(point.y() >= shown.bottom() ? Qt::Key_Down : Qt::Key_Up);
      return true;
    }
    learner.Click(point);
    return true;
  };
  if (!record_.Evaluative) {
    for (TQuestionPanel* p : panel_->QuestionPanels()) {
      if (!p->isVisible() || p->Answered()) continue;
      const auto& answers = p->AnswerControls();
      if (answers.empty()) return false;
      QAbstractButton* choice = answers.front();
      // Tag 1 marks the right answer; without one, the first answer is clicked.
      for (QAbstractButton* b : answers)
        if (static_cast<AnswerButton*>(b)->Tag() == 1) {
          choice = b;
          break;
        }
      return reach(choice, choice->rect().center());
    }
    return false;
  }
  if (evaluating_ || stored_) return false;
  QPushButton* evaluate = panel_->EvaluateButton();
  const auto& panels = panel_->QuestionPanels();
  // Evaluate hides the button before grading and shows it again only after a failed save, so a
  // visible button over graded panels means a retry.
  if (evaluate && evaluate->isVisible() && !panels.empty() && panels.front()->Graded()) {
    // graded, and the server did not take it: once more
    learner.Click(evaluate->geometry().center());
    return true;
  }
  for (TQuestionPanel* p : panels) {
    if (p->Question().ClickQuestion) {
      if (!p->Picture() || p->Response().click) continue;
      const TRect& a = p->Question().CorrectArea;
      QPoint target((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2);
      // A correct area whose middle falls outside the picture would give a click that misses it,
      // so the picture's centre is used.
      if (!p->Picture()->rect().contains(target)) target = p->Picture()->rect().center();
      return reach(p->Picture(), target);
    }
    for (QAbstractButton* b : p->AnswerControls()) {
      const bool wanted = static_cast<AnswerCheckBox*>(b)->Tag() == 1;
      // Corrects one box per call, also unticking a wrong one, until all match and the button is
      // next.
      if (b->isChecked() != wanted) return reach(b, QPoint(6, 6));
    }
  }
  if (!evaluate || !evaluate->isVisible()) return false;
  learner.Click(evaluate->geometry().center());
  return true;
}

}  // namespace lectorio::tasks
