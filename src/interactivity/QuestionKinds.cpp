/*
 * Holds a questionnaire's questions and their answers, and lists the fields of each level for a
 * RecordVisitor. The questionnaire hands its questions to the visitor as a list, and a question
 * does the same with its answers. Assign and the comparisons work from these lists too, so a field
 * missing from them is neither copied nor compared.
 */
#include "interactivity/QuestionKinds.h"

#include "interactivity/FieldLists.h"

namespace lectorio::interactivity {

namespace {
// Question text (length), answer count, stored byte, explanation (length).
constexpr std::size_t kLeastQuestionBytes = 4 + 1 + 1 + 4;
// An answer is at least its text's length.
constexpr std::size_t kLeastAnswerBytes = 4;
}  // namespace

// --- TInteractivityQuestion ---

TInteractivityQuestionAnswer& TInteractivityQuestion::AddAnswer(const std::string& text, bool correct) {
  // Answers are held by value: a later AddAnswer may move them, which leaves earlier references
  // and AnswerAt pointers dangling.
  Answers.push_back({text, correct});
  return Answers.back();
}

TInteractivityQuestionAnswer* TInteractivityQuestion::AnswerAt(int index) {
  // The range test must come before the cast, which would turn -1 into a huge index.
  return index >= 0 && index < AnswerCount() ? &Answers[static_cast<std::size_t>(index)] : nullptr;
}

const TInteractivityQuestionAnswer* TInteractivityQuestion::AnswerAt(int index) const {
  return index >= 0 && index < AnswerCount() ? &Answers[static_cast<std::size_t>(index)] : nullptr;
}

void TInteractivityQuestionAnswer::Fields(RecordVisitor& v) {
  v.String("Text", Text);
  v.Bool32("Correct", Correct, Since::NotStored());
}

// Owner is not listed, so a question that is assigned to keeps its own link.
void TInteractivityQuestion::Fields(RecordVisitor& v) {
  v.String("QuestionText", QuestionText);
  AnswerFieldList answers(*this);
  v.List("Answers", answers, {ListLayout::Count::UInt8, kLeastAnswerBytes, "question answers"});
  v.UInt8("StoredByte", StoredByte);
  v.String("Explanation", Explanation);
  // Evaluative questionnaires only.
  v.Int32("PointsIfCorrect", PointsIfCorrect, Since::InMemory());
  v.Int32("PointsIfWrong", PointsIfWrong, Since::InMemory());
  v.Bool32("ClickQuestion", ClickQuestion, Since::InMemory());
  v.Rect("CorrectArea", CorrectArea, Since::InMemory());
  v.Picture("QuestionPicture", QuestionPicture, Since::InMemory());
}

// --- TQuestionsInteractivity ---

TInteractivityQuestion& TQuestionsInteractivity::AddQuestion() {
  // Each question has its own allocation, so references to it survive later additions, until the
  // question is removed.
  Questions.push_back(std::make_unique<TInteractivityQuestion>(this));
  return *Questions.back();
}

TInteractivityQuestion* TQuestionsInteractivity::QuestionAt(int index) {
  return index >= 0 && index < QuestionCount() ? Questions[static_cast<std::size_t>(index)].get() : nullptr;
}

const TInteractivityQuestion* TQuestionsInteractivity::QuestionAt(int index) const {
  return index >= 0 && index < QuestionCount() ? Questions[static_cast<std::size_t>(index)].get() : nullptr;
}

void TQuestionsInteractivity::Fields(RecordVisitor& v) {
  QuestionFieldList questions(*this);
  // A question with empty texts and no answers still takes 10 bytes, so 3 questions need at least
  // 30.
  v.List("Questions", questions, {ListLayout::Count::Int32, kLeastQuestionBytes, "questions"});
  v.Bool32("Evaluative", Evaluative, Since::InMemory());
  v.String("EvaluationId", EvaluationId, Since::InMemory());
}

}  // namespace lectorio::interactivity
