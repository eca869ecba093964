#pragma once
// Questions: the lesson questions stored in a scene, and the evaluative
// questionnaires the catalogue builds in memory from what the server sends.
// Only the texts, the answers and one byte per question are stored; points,
// click areas and pictures exist only for evaluative questionnaires.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "base/Rect.h"
#include "document/Interactivity.h"
#include "interactivity/StoredInteractivity.h"

namespace lectorio::interactivity {

class TQuestionsInteractivity;

class TInteractivityQuestionAnswer {
 public:
  // A lesson answer carries its mark as the first character of the text ("1"
  // for correct, another digit for wrong) and Correct false; an evaluative
  // answer carries the mark in Correct and no digit.
  std::string Text;
  bool Correct = false;

  bool operator==(const TInteractivityQuestionAnswer&) const = default;
  // The text, and Correct (which a lesson record does not carry).
  void Fields(document::RecordVisitor& visitor);
};

class TInteractivityQuestion {
 public:
  explicit TInteractivityQuestion(TQuestionsInteractivity* owner = nullptr) : Owner(owner) {}
  TInteractivityQuestion(const TInteractivityQuestion&) = delete;
  TInteractivityQuestion& operator=(const TInteractivityQuestion&) = delete;

  std::string QuestionText;
  std::uint8_t StoredByte = 0;  // kept, not interpreted
  std::string Explanation;
  std::vector<TInteractivityQuestionAnswer> Answers;
  // Evaluative questionnaires only; never stored in a lesson.
  std::int32_t PointsIfCorrect = 0;
  std::int32_t PointsIfWrong = 0;
  bool ClickQuestion = false;  // answered by clicking a point of QuestionPicture
  TRect CorrectArea;           // picture pixels, borders included
  Picture QuestionPicture;     // a JPEG, or empty
  TQuestionsInteractivity* Owner = nullptr;  // not owned

  TInteractivityQuestionAnswer& AddAnswer(const std::string& text, bool correct);
  // Null outside 0..count-1.
  TInteractivityQuestionAnswer* AnswerAt(int index);
  const TInteractivityQuestionAnswer* AnswerAt(int index) const;
  int AnswerCount() const { return static_cast<int>(Answers.size()); }
  void ClearAnswers() { Answers.clear(); }

  // Question text, a one-byte answer count and the answer texts (read with
  // Correct false; at most 255 are written), the stored byte, the
  // explanation; then the fields of evaluative questionnaires, kept in
  // memory only.
  void Fields(document::RecordVisitor& visitor);
  // Every field but the owner link; the answers become copies.
  void Assign(const TInteractivityQuestion& source) { document::CopyFields(source, *this); }
  // Every field but the owner link.
  bool operator==(const TInteractivityQuestion& other) const { return document::SameFields(*this, other); }
};

// Type code 8: questions shown one after the other (lesson questions) or all
// together and graded (evaluative questionnaires).
class TQuestionsInteractivity : public TStoredInteractivity<TQuestionsInteractivity> {
 public:
  TQuestionsInteractivity() = default;
  TQuestionsInteractivity(const TQuestionsInteractivity&) = delete;
  TQuestionsInteractivity& operator=(const TQuestionsInteractivity&) = delete;

  std::vector<std::unique_ptr<TInteractivityQuestion>> Questions;  // in display order
  bool Evaluative = false;    // not stored: lesson questions are never evaluative
  std::string EvaluationId;   // not stored; the server's questionnaire identifier

  // Appends a question owned by this interactivity.
  TInteractivityQuestion& AddQuestion();
  // Null outside 0..count-1.
  TInteractivityQuestion* QuestionAt(int index);
  const TInteractivityQuestion* QuestionAt(int index) const;
  int QuestionCount() const { return static_cast<int>(Questions.size()); }
  void ClearQuestions() { Questions.clear(); }

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::Questions; }
  const char* ClassName() const override { return "TQuestionsInteractivity"; }
  // A 32-bit question count and the questions; Evaluative and EvaluationId
  // are kept in memory only. Assign replaces the questions by copies of the
  // source's.
  void Fields(document::RecordVisitor& visitor) override;
};

}  // namespace lectorio::interactivity
