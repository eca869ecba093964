#include "interactivity/QuestionKinds.h"

#include "base/StreamPrimitives.h"
#include "interactivity/FieldLists.h"
#include "interactivity/RecordFields.h"

namespace lectorio::interactivity {

namespace {
// Question text (length), answer count, stored byte, explanation (length).
constexpr std::size_t kLeastQuestionBytes = 4 + 1 + 1 + 4;
// An answer is at least its text's length.
constexpr std::size_t kLeastAnswerBytes = 4;
constexpr std::size_t kMaxStoredAnswers = 255;
}  // namespace

// --- TInteractivityQuestion ---

TInteractivityQuestionAnswer& TInteractivityQuestion::AddAnswer(const std::string& text, bool correct) {
  Answers.push_back({text, correct});
  return Answers.back();
}

TInteractivityQuestionAnswer* TInteractivityQuestion::AnswerAt(int index) {
  return index >= 0 && index < AnswerCount() ? &Answers[static_cast<std::size_t>(index)] : nullptr;
}

const TInteractivityQuestionAnswer* TInteractivityQuestion::AnswerAt(int index) const {
  return index >= 0 && index < AnswerCount() ? &Answers[static_cast<std::size_t>(index)] : nullptr;
}

void TInteractivityQuestion::ReadFromStream(MemoryStream& s) {
  QuestionText = ReadString(s);
  std::uint8_t count = ReadUInt8(s);
  CheckCountFits(s, count, kLeastAnswerBytes, "question answers");
  Answers.clear();
  for (int i = 0; i < count; ++i) AddAnswer(ReadString(s), false);
  StoredByte = ReadUInt8(s);
  Explanation = ReadString(s);
}

void TInteractivityQuestion::WriteToStream(MemoryStream& s) const {
  WriteString(s, QuestionText);
  std::size_t count = Answers.size() > kMaxStoredAnswers ? kMaxStoredAnswers : Answers.size();
  WriteUInt8(s, static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) WriteString(s, Answers[i].Text);
  WriteUInt8(s, StoredByte);
  WriteString(s, Explanation);
}

void TInteractivityQuestion::Assign(const TInteractivityQuestion& source) {
  if (&source == this) return;
  QuestionText = source.QuestionText;
  StoredByte = source.StoredByte;
  Explanation = source.Explanation;
  Answers = source.Answers;
  PointsIfCorrect = source.PointsIfCorrect;
  PointsIfWrong = source.PointsIfWrong;
  ClickQuestion = source.ClickQuestion;
  CorrectArea = source.CorrectArea;
  QuestionPicture = source.QuestionPicture;
}

bool TInteractivityQuestion::operator==(const TInteractivityQuestion& o) const {
  return QuestionText == o.QuestionText && StoredByte == o.StoredByte && Explanation == o.Explanation &&
         Answers == o.Answers && PointsIfCorrect == o.PointsIfCorrect && PointsIfWrong == o.PointsIfWrong &&
         ClickQuestion == o.ClickQuestion && CorrectArea == o.CorrectArea && QuestionPicture == o.QuestionPicture;
}

void TInteractivityQuestionAnswer::VisitFields(document::FieldVisitor& v) {
  v.Text("Text", Text);
  v.Bool("Correct", Correct);
}

void TInteractivityQuestion::VisitFields(document::FieldVisitor& v) {
  v.Text("QuestionText", QuestionText);
  AnswerFieldList answers(*this);
  v.List("Answers", answers);
  v.Byte("StoredByte", StoredByte);
  v.Text("Explanation", Explanation);
}

// --- TQuestionsInteractivity ---

TInteractivityQuestion& TQuestionsInteractivity::AddQuestion() {
  Questions.push_back(std::make_unique<TInteractivityQuestion>(this));
  return *Questions.back();
}

TInteractivityQuestion* TQuestionsInteractivity::QuestionAt(int index) {
  return index >= 0 && index < QuestionCount() ? Questions[static_cast<std::size_t>(index)].get() : nullptr;
}

const TInteractivityQuestion* TQuestionsInteractivity::QuestionAt(int index) const {
  return index >= 0 && index < QuestionCount() ? Questions[static_cast<std::size_t>(index)].get() : nullptr;
}

void TQuestionsInteractivity::ReadFromStream(MemoryStream& s) {
  // A negative count reads as no questions, as the stored loop runs no times.
  std::int32_t count = ReadInt32(s);
  CheckCountFits(s, count, kLeastQuestionBytes, "questions");
  ClearQuestions();
  for (std::int32_t i = 0; i < count; ++i) AddQuestion().ReadFromStream(s);
}

void TQuestionsInteractivity::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, static_cast<std::int32_t>(Questions.size()));
  for (const auto& question : Questions) question->WriteToStream(s);
}

void TQuestionsInteractivity::Assign(const document::TInteractivity& source) {
  const auto& other = SameClassOrThrow<TQuestionsInteractivity>(*this, source);
  if (&other == this) return;
  ClearQuestions();
  for (const auto& question : other.Questions) AddQuestion().Assign(*question);
  Evaluative = other.Evaluative;
  EvaluationId = other.EvaluationId;
}

std::unique_ptr<document::TInteractivity> TQuestionsInteractivity::NewOfSameClass() const {
  return std::make_unique<TQuestionsInteractivity>();
}

bool TQuestionsInteractivity::operator==(const TQuestionsInteractivity& other) const {
  if (Evaluative != other.Evaluative || EvaluationId != other.EvaluationId ||
      Questions.size() != other.Questions.size()) {
    return false;
  }
  for (std::size_t i = 0; i < Questions.size(); ++i) {
    if (!(*Questions[i] == *other.Questions[i])) return false;
  }
  return true;
}

void TQuestionsInteractivity::VisitFields(document::FieldVisitor& v) {
  QuestionFieldList questions(*this);
  v.List("Questions", questions);
}

}  // namespace lectorio::interactivity
