/*
 * Presents questions, answers and multi-editor fields through one list interface, so a record
 * visitor can count, walk, clear and rebuild them without knowing their containers. Items are
 * created empty by class name or by stored kind byte and then filled through VisitItemFields. The
 * adapters hold no items themselves; changes go straight to the task or question they refer to.
 */
#include "interactivity/FieldLists.h"

#include <memory>
#include <stdexcept>

namespace lectorio::interactivity {

namespace {

void CheckIndex(const char* list, std::size_t index, std::size_t count) {
  // An index equal to the count is already out of range: with three editors, index 3 throws
  // "Editors: no item 3".
  if (index >= count) throw std::out_of_range(std::string(list) + ": no item " + std::to_string(index));
}

}  // namespace

// --- questions ---

std::size_t QuestionFieldList::Count() const { return task_.Questions.size(); }

std::string QuestionFieldList::ClassOf(std::size_t index) const {
  CheckIndex("Questions", index, Count());
  return kQuestionClass;
}

void QuestionFieldList::VisitItemFields(std::size_t index, document::RecordVisitor& visitor) {
  CheckIndex("Questions", index, Count());
  task_.Questions[index]->Fields(visitor);
}

void QuestionFieldList::Clear() { task_.ClearQuestions(); }

// An unknown class name adds nothing and returns false, so the caller must not visit a new item
// then.
bool QuestionFieldList::Append(const std::string& className) {
  if (className != kQuestionClass) return false;
  task_.AddQuestion();
  return true;
}

// The kind byte is ignored because this list holds a single class.
bool QuestionFieldList::AppendStored(std::uint8_t) { return Append(kQuestionClass); }

// --- answers ---

std::size_t AnswerFieldList::Count() const { return question_.Answers.size(); }

std::string AnswerFieldList::ClassOf(std::size_t index) const {
  CheckIndex("Answers", index, Count());
  return kAnswerClass;
}

void AnswerFieldList::VisitItemFields(std::size_t index, document::RecordVisitor& visitor) {
  CheckIndex("Answers", index, Count());
  question_.Answers[index].Fields(visitor);
}

void AnswerFieldList::Clear() { question_.ClearAnswers(); }

bool AnswerFieldList::Append(const std::string& className) {
  if (className != kAnswerClass) return false;
  question_.AddAnswer("", false);
  return true;
}

bool AnswerFieldList::AppendStored(std::uint8_t) { return Append(kAnswerClass); }

// --- multi-editor fields ---

std::size_t MultiEditorFieldList::Count() const { return task_.Editors.size(); }

std::string MultiEditorFieldList::ClassOf(std::size_t index) const {
  CheckIndex("Editors", index, Count());
  // Virtual call, so the name follows the actual field kind.
  return task_.Editors[index]->ClassName();
}

void MultiEditorFieldList::VisitItemFields(std::size_t index, document::RecordVisitor& visitor) {
  CheckIndex("Editors", index, Count());
  task_.Editors[index]->Fields(visitor);
}

std::uint8_t MultiEditorFieldList::KindByteOf(std::size_t index) const {
  CheckIndex("Editors", index, Count());
  return task_.Editors[index]->KindByte();
}

// Destroys the fields too, so references obtained from AddTextEditor or AddNumEditor become
// invalid.
void MultiEditorFieldList::Clear() { task_.Editors.clear(); }

// Accepts the plain field class as well, which neither AppendStored nor AppendCopyOf does.
bool MultiEditorFieldList::Append(const std::string& className) {
  if (className == kMultiEditorTextClass) {
    task_.AddTextEditor();
  } else if (className == kMultiEditorNumClass) {
    task_.AddNumEditor();
  } else if (className == kMultiEditorFieldClass) {
    // Built here with the task as owner, since the task's own add methods cover just the text and
    // number kinds.
    task_.Editors.push_back(std::make_unique<TMultiEditorInteractivityEditor>(&task_));
  } else {
    return false;
  }
  return true;
}

// Any byte but 0 and 1 adds nothing: stored kinds 0, 255, 1 yield two fields, so positions in
// Editors can differ from those in the record.
bool MultiEditorFieldList::AppendStored(std::uint8_t kindByte) {
  if (kindByte == kMultiEditorTextKind) {
    task_.AddTextEditor();
  } else if (kindByte == kMultiEditorNumKind) {
    task_.AddNumEditor();
  } else {
    return false;
  }
  return true;
}

// The plain class is refused before Append is reached, so copying a text, a plain and a number
// field leaves two fields.
bool MultiEditorFieldList::AppendCopyOf(const std::string& className) {
  return className != kMultiEditorFieldClass && Append(className);
}

}  // namespace lectorio::interactivity
