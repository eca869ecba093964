#pragma once
// The nested lists of the task records: the questions of a questions task,
// the answers of a question and the fields of a multi-editor task. Each list
// works on the vector its owner keeps, so what a visitor clears or appends is
// the owner's own.
#include <cstddef>
#include <string>

#include "document/RecordFields.h"
#include "interactivity/EditorKinds.h"
#include "interactivity/QuestionKinds.h"

namespace lectorio::interactivity {

constexpr const char* kQuestionClass = "TInteractivityQuestion";
constexpr const char* kAnswerClass = "TInteractivityQuestionAnswer";

// Items of class "TInteractivityQuestion"; new ones are owned by the task.
class QuestionFieldList final : public document::RecordList {
 public:
  explicit QuestionFieldList(TQuestionsInteractivity& task) : task_(task) {}
  std::size_t Count() const override;
  std::string ClassOf(std::size_t index) const override;
  void VisitItemFields(std::size_t index, document::RecordVisitor& visitor) override;
  void Clear() override;
  bool Append(const std::string& className) override;
  bool AppendStored(std::uint8_t) override;

 private:
  TQuestionsInteractivity& task_;
};

// Items of class "TInteractivityQuestionAnswer"; a new one is an empty text
// and not correct.
class AnswerFieldList final : public document::RecordList {
 public:
  explicit AnswerFieldList(TInteractivityQuestion& question) : question_(question) {}
  std::size_t Count() const override;
  std::string ClassOf(std::size_t index) const override;
  void VisitItemFields(std::size_t index, document::RecordVisitor& visitor) override;
  void Clear() override;
  bool Append(const std::string& className) override;
  bool AppendStored(std::uint8_t) override;

 private:
  TInteractivityQuestion& question_;
};

// Items of class "TMultiEditorInteractivityText" (kind byte 0),
// "TMultiEditorInteractivityNum" (kind byte 1) or the plain
// "TMultiEditorInteractivityEditor" (written with kind byte 255, read as no
// field, and left out of copies). New fields are owned by the task and start
// with their class's caption.
class MultiEditorFieldList final : public document::RecordList {
 public:
  explicit MultiEditorFieldList(TMultiEditorInteractivity& task) : task_(task) {}
  std::size_t Count() const override;
  std::string ClassOf(std::size_t index) const override;
  void VisitItemFields(std::size_t index, document::RecordVisitor& visitor) override;
  void Clear() override;
  bool Append(const std::string& className) override;
  bool StoresKindBytes() const override { return true; }
  std::uint8_t KindByteOf(std::size_t index) const override;
  bool AppendStored(std::uint8_t kindByte) override;
  bool AppendCopyOf(const std::string& className) override;

 private:
  TMultiEditorInteractivity& task_;
};

}  // namespace lectorio::interactivity
