#pragma once
// Answer the questions of a scene. Lesson questions come one at a time and
// each answer is judged on the spot; the task is done after the last one.
// An evaluative questionnaire is answered whole, graded by "Evaluar" and its
// result stored on the course server; the learner then leaves by Salir,
// which stays disabled until the result is stored.
#include <QPointer>
#include <memory>

#include "interactivity/Grading.h"
#include "interactivity/QuestionKinds.h"
#include "tasks/QuestionPanels.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

// The failure message of a result the server did not store.
inline constexpr const char* kEvaluationNotSaved =
    "No se ha podido guardar el resultado. Aguarde unos instantes y vuelva a intentarlo.";
// The text of the waiting window while a questionnaire is graded and stored.
inline constexpr const char* kEvaluating = "Evaluando...\r\rEspere por favor...";

class QuestionsTask : public SceneTask {
 public:
  QuestionsTask(interactivity::TQuestionsInteractivity& record, TaskHost& host);
  ~QuestionsTask() override;
  void Build() override;
  TaskStart Start() override;
  void SceneStarted() override;
  // Evaluative questionnaires scroll by the arrows and the page keys.
  void KeyDown(int& key, std::uint8_t shift) override;
  // Lesson questions: the right answer of the question shown (the first
  // when none is marked right). Evaluative: the right boxes, a click in
  // the area, then "Evaluar".
  bool ActAsLearner(Learner& learner) override;
  // An answer and a click a question, the scrolling on the way, Evaluar.
  int LearnerActionsNeeded() const override;
  bool Busy() const override;
  bool Settled() const override { return record_.Evaluative && stored_; }

  // The "Evaluar" button: grades every question, stores the result on the
  // server and shows the score (or the failure, and the button again).
  void Evaluate();

  TQuestionsPanel* Panel() const { return panel_.data(); }
  // The totals of the last evaluation.
  const interactivity::EvaluationTotals& Totals() const { return totals_; }
  bool Stored() const { return stored_; }

 private:
  interactivity::TQuestionsInteractivity& record_;
  QPointer<TQuestionsPanel> panel_;
  interactivity::EvaluationTotals totals_;
  bool stored_ = false;
  bool evaluating_ = false;
  bool done_ = false;
  // Cleared when the task goes, for a wait on the server that outlives it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lectorio::tasks
