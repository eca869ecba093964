/*
 * Turns a stored answer or a learner's response into a verdict and keeps the running score. Grade
 * changes no state; its result goes, with the same question, to EvaluationTotals::Add, and
 * ScoreText formats what has accumulated so far.
 */
#include "interactivity/Grading.h"

#include <algorithm>
#include <cstdint>

namespace lectorio::interactivity {

std::optional<LessonAnswer> ReadLessonAnswer(std::string_view stored) {
  // Other digits than 1 still give a text: "1Paris" reads as right, "0Rome" and "7Rome" both as
  // wrong.
  if (stored.empty() || stored[0] < '0' || stored[0] > '9') return std::nullopt;
  return LessonAnswer{std::string(stored.substr(1)), stored[0] == '1'};
}

QuestionGrade Grade(const TInteractivityQuestion& question, const QuestionResponse& response) {
  bool correct;
  if (question.ClickQuestion) {
    const TRect& a = question.CorrectArea;
    correct = response.click && response.click->X >= a.Left && response.click->X <= a.Right &&
              response.click->Y >= a.Top && response.click->Y <= a.Bottom;
  } else {
    correct = true;
    // The question's answers drive the loop, so surplus boxes are ignored and a question without
    // answers counts as correct.
    for (std::size_t i = 0; i < question.Answers.size(); ++i) {
      const bool checked = i < response.checked.size() && response.checked[i];
      if (checked != question.Answers[i].Correct) correct = false;
    }
  }
  return {correct, correct ? question.PointsIfCorrect : question.PointsIfWrong};
}

namespace {

// Points come from the server; sums that would leave 32 bits stop at the end.
std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
  // Widening first keeps the addition itself from overflowing.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void EvaluationTotals::Add(const TInteractivityQuestion& question, const QuestionGrade& grade) {
  // Grows for wrong answers too, so call this once per question graded.
  possiblePoints = SaturatedSum(possiblePoints, question.PointsIfCorrect);
  if (grade.correct) ++correctCount;
  totalPoints = SaturatedSum(totalPoints, grade.points);
}

std::string ScoreText(const EvaluationTotals& totals) {
  return "Puntaje:\r" + std::to_string(totals.totalPoints) + " de " + std::to_string(totals.possiblePoints);
}

}  // namespace lectorio::interactivity
