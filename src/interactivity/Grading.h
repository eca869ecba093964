#pragma once
// The rules of the questions, without any window: how a lesson answer shows
// and whether it is right, how one question of an evaluative questionnaire
// is graded, and the totals of an evaluation with its score text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Rect.h"
#include "interactivity/QuestionKinds.h"

namespace lectorio::interactivity {

// A lesson answer carries its mark in its first character: a decimal digit,
// "1" for right. The answer as the learner sees it is the rest; nullopt for
// a text that does not begin with a digit (it cannot be shown).
struct LessonAnswer {
  std::string shown;
  bool correct = false;
};
std::optional<LessonAnswer> ReadLessonAnswer(std::string_view stored);

// What the learner answered of one evaluative question: the check box of
// every answer, in order, or the point clicked on the picture (none when
// nothing was clicked).
struct QuestionResponse {
  std::vector<bool> checked;
  std::optional<TPoint> click;
};

struct QuestionGrade {
  bool correct = false;
  std::int32_t points = 0;
};
// A click question is right when the point lies in CorrectArea, borders
// included; any other when every check box is as the answer's Correct flag
// says (a missing box counts as not checked). The points are PointsIfCorrect
// or PointsIfWrong.
QuestionGrade Grade(const TInteractivityQuestion& question, const QuestionResponse& response);

// The totals of an evaluation: right answers, points obtained, and the
// points possible (the sum of PointsIfCorrect).
struct EvaluationTotals {
  std::int32_t correctCount = 0;
  std::int32_t totalPoints = 0;
  std::int32_t possiblePoints = 0;
  void Add(const TInteractivityQuestion& question, const QuestionGrade& grade);
};

// "Puntaje:\r" + points + " de " + possible, as the score box shows it.
std::string ScoreText(const EvaluationTotals& totals);

}  // namespace lectorio::interactivity
