// The stored record of the questions kind, pinned by bytes written by hand.
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "interactivity/QuestionKinds.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {
namespace {

// Two questions. The first, "Capital?", has three answers ("1París",
// "0Roma", "0Lima"), stored byte 7 and explanation "Francia"; the second,
// "Q2", has no answer, stored byte 255 and an empty explanation.
constexpr const char* kQuestionsHex =
    "02 00 00 00"
    "08 00 00 00 43 61 70 69 74 61 6c 3f"
    "03"
    "06 00 00 00 31 50 61 72 ed 73"
    "05 00 00 00 30 52 6f 6d 61"
    "05 00 00 00 30 4c 69 6d 61"
    "07"
    "07 00 00 00 46 72 61 6e 63 69 61"
    "02 00 00 00 51 32"
    "00"
    "ff"
    "00 00 00 00";

TEST(QuestionsRecord, HasAOneByteAnswerCountAndAnswersReadAsNotCorrect) {
  auto q = ReadRecord<TQuestionsInteractivity>(kQuestionsHex, kNewestVersion);
  ASSERT_EQ(q->QuestionCount(), 2);

  const TInteractivityQuestion* first = q->QuestionAt(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->QuestionText, "Capital?");
  ASSERT_EQ(first->AnswerCount(), 3);
  EXPECT_EQ(first->AnswerAt(0)->Text, "1Par\xEDs");
  EXPECT_EQ(first->AnswerAt(1)->Text, "0Roma");
  EXPECT_EQ(first->AnswerAt(2)->Text, "0Lima");
  for (const auto& answer : first->Answers) EXPECT_FALSE(answer.Correct);
  EXPECT_EQ(first->StoredByte, 7);
  EXPECT_EQ(first->Explanation, "Francia");
  EXPECT_EQ(first->Owner, q.get());

  // No answers: the stored byte comes straight after the count.
  const TInteractivityQuestion* second = q->QuestionAt(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->QuestionText, "Q2");
  EXPECT_EQ(second->AnswerCount(), 0);
  EXPECT_EQ(second->StoredByte, 255);
  EXPECT_EQ(second->Explanation, "");

  // Nothing evaluative is stored.
  EXPECT_FALSE(q->Evaluative);
  EXPECT_EQ(q->EvaluationId, "");

  EXPECT_EQ(WrittenHex(*q), Hex(kQuestionsHex));
}

TEST(QuestionsRecord, AccessorsGiveNothingOutsideTheLists) {
  TQuestionsInteractivity q;
  auto& question = q.AddQuestion();
  question.AddAnswer("1S\xED", false);
  EXPECT_EQ(q.QuestionAt(0), &question);
  EXPECT_EQ(q.QuestionAt(1), nullptr);
  EXPECT_EQ(q.QuestionAt(-1), nullptr);
  EXPECT_NE(question.AnswerAt(0), nullptr);
  EXPECT_EQ(question.AnswerAt(1), nullptr);
  EXPECT_EQ(question.AnswerAt(-1), nullptr);
  question.ClearAnswers();
  EXPECT_EQ(question.AnswerCount(), 0);
  q.ClearQuestions();
  EXPECT_EQ(q.QuestionCount(), 0);
}

TEST(QuestionsRecord, ReadingReplacesTheQuestionsItHeld) {
  TQuestionsInteractivity q;
  q.AddQuestion().QuestionText = "old";
  q.AddQuestion().AddAnswer("0x", false);
  MemoryStream s(test::HexBytes("01 00 00 00  01 00 00 00 41  01 02 00 00 00 31 42  00  00 00 00 00"));
  q.ReadFromStream(s, kNewestVersion);
  ASSERT_EQ(q.QuestionCount(), 1);
  EXPECT_EQ(q.QuestionAt(0)->QuestionText, "A");
  ASSERT_EQ(q.QuestionAt(0)->AnswerCount(), 1);
  EXPECT_EQ(q.QuestionAt(0)->AnswerAt(0)->Text, "1B");
}

TEST(QuestionsRecord, MoreThan255AnswersAreWrittenAsTheFirst255) {
  // The count is one byte; the record written must still read back.
  TQuestionsInteractivity q;
  auto& question = q.AddQuestion();
  for (int i = 0; i < 256; ++i) question.AddAnswer("0" + std::to_string(i), false);
  Bytes bytes = Written(q);
  EXPECT_EQ(bytes[4 + 4], 255);  // after the question count and the empty text
  MemoryStream s(bytes);
  TQuestionsInteractivity back;
  back.ReadFromStream(s, kNewestVersion);
  EXPECT_TRUE(s.AtEnd());
  ASSERT_EQ(back.QuestionCount(), 1);
  ASSERT_EQ(back.QuestionAt(0)->AnswerCount(), 255);
  EXPECT_EQ(back.QuestionAt(0)->AnswerAt(254)->Text, "0254");
}

}  // namespace
}  // namespace lectorio::interactivity
