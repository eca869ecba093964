// The rules of the questions without a window: lesson answers and their
// marks, the grading of one evaluative question, and an evaluation's totals.
#include <gtest/gtest.h>

#include <cstdint>

#include "interactivity/Grading.h"

namespace lectorio::interactivity {
namespace {

// The first character is cut off and read as the mark: 1 means correct, while 0 and 9 both mean
// wrong. A lone "1" is still a correct answer, with empty text.
TEST(LessonAnswers, TheFirstDigitIsTheMark) {
  struct Case {
    const char* stored;
    std::optional<LessonAnswer> read;
  };
  const Case cases[] = {
      {"1Par\xEDs", LessonAnswer{"Par\xEDs", true}},
      {"0Roma", LessonAnswer{"Roma", false}},
      {"9Lima", LessonAnswer{"Lima", false}},
      {"1", LessonAnswer{"", true}},
      {"Madrid", std::nullopt},  // no mark: it cannot be shown
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = ReadLessonAnswer(c.stored);
    ASSERT_EQ(read.has_value(), c.read.has_value()) << c.stored;
    // The check above has shown that both sides agree on having a value, so this test guards both
    // from being dereferenced when empty.
    if (!read) continue;
    EXPECT_EQ(read->shown, c.read->shown);
    EXPECT_EQ(read->correct, c.read->correct);
  }
}

// Answers a and c are the correct ones. Leaving out c or adding b loses the question and gives -1
// instead of 4. An empty list counts as nothing checked, and a fourth entry, which has no answer
// to belong to, is ignored.
TEST(GradeOneQuestion, ChoicesMustBeExactlyTheCorrectOnes) {
  TInteractivityQuestion q;
  q.AddAnswer("a", true);
  q.AddAnswer("b", false);
  q.AddAnswer("c", true);
  q.PointsIfCorrect = 4;
  q.PointsIfWrong = -1;
  struct Case {
    std::vector<bool> checked;
    bool correct;
  };
  for (const Case& c : {Case{{true, false, true}, true}, Case{{true, false, false}, false},
                        Case{{true, true, true}, false}, Case{{}, false}, Case{{true, false, true, true}, true}}) {
    const QuestionGrade g = Grade(q, {c.checked, std::nullopt});
    EXPECT_EQ(g.correct, c.correct);
    EXPECT_EQ(g.points, c.correct ? 4 : -1);
  }
  // a question with no answers: nothing to get wrong
  TInteractivityQuestion empty;
  EXPECT_TRUE(Grade(empty, {}).correct);
}

// The area covers x from 10 to 30 and y from 20 to 40, ends included: (30,20) hits, while (31,20)
// and (10,19) miss by one.
TEST(GradeOneQuestion, AClickMustHitTheAreaBordersIncluded) {
  TInteractivityQuestion q;
  q.ClickQuestion = true;
  q.CorrectArea = {10, 20, 30, 40};
  struct Case {
    std::optional<TPoint> click;
    bool correct;
  };
  for (const Case& c : {Case{TPoint{10, 40}, true}, Case{TPoint{30, 20}, true}, Case{TPoint{20, 30}, true},
                        Case{TPoint{31, 20}, false}, Case{TPoint{10, 19}, false}, Case{TPoint{9, 40}, false},
                        Case{std::nullopt, false}}) {
    // This question has no answers, which would count as correct if it were graded by choices, so
    // the wrong rows prove that the click decides.
    EXPECT_EQ(Grade(q, {{}, c.click}).correct, c.correct)
        << (c.click ? std::to_string(c.click->X) + "," + std::to_string(c.click->Y) : "no click");
  }
}

// Two correct questions earn 2 + 3 = 5, and the missed third adds nothing. The possible points
// count all three: 2 + 3 + 5 = 10.
TEST(Evaluation, TotalsAndTheScoreText) {
  EvaluationTotals totals;
  const int pointsIfCorrect[] = {2, 3, 5};
  const bool right[] = {true, true, false};
  for (int i = 0; i < 3; ++i) {
    TInteractivityQuestion q;
    q.AddAnswer("s\xED", true);
    q.PointsIfCorrect = pointsIfCorrect[i];
    totals.Add(q, Grade(q, {{right[i]}, std::nullopt}));
  }
  EXPECT_EQ(totals.correctCount, 2);
  EXPECT_EQ(totals.totalPoints, 5);
  EXPECT_EQ(totals.possiblePoints, 10);
  EXPECT_EQ(ScoreText(totals), "Puntaje:\r5 de 10");
}

TEST(Evaluation, PointsFromTheServerThatWouldOverflowStopAtTheEnds) {
  EvaluationTotals totals;
  TInteractivityQuestion q;
  q.PointsIfCorrect = INT32_MAX;
  q.PointsIfWrong = INT32_MIN;
  // The grades are written by hand to reach the limits. The first Add lands exactly on INT32_MAX;
  // the second would pass it, which is undefined behaviour for a plain signed sum, so the total
  // must be held at the end.
  totals.Add(q, {true, INT32_MAX});
  totals.Add(q, {true, INT32_MAX});
  EXPECT_EQ(totals.totalPoints, INT32_MAX);
  EXPECT_EQ(totals.possiblePoints, INT32_MAX);
  EvaluationTotals wrong;
  wrong.Add(q, {false, INT32_MIN});
  wrong.Add(q, {false, INT32_MIN});
  EXPECT_EQ(wrong.totalPoints, INT32_MIN);
  EXPECT_EQ(wrong.correctCount, 0);
}

}  // namespace
}  // namespace lectorio::interactivity
