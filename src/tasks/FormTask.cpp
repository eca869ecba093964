/*
 * Leads the learner through a form one field at a time. Build makes the container and activates
 * field 0; Accept then covers the finished field and activates the next, or reports success after
 * the last. current_ indexes the record's editors, fields_ and covers_ alike, and the field
 * controls are made only when their turn comes. solving_ stops judging while the program puts an
 * answer in, and completed_ closes the form to further input. Editor() doesn't check current_, so
 * callers first make sure that a field is active.
 */
#include "tasks/FormTask.h"

#include "base/Text1252.h"
#include "interactivity/Judging.h"
#include "interactivity/KeyNames.h"
#include "tasks/EntryTasks.h"
#include "tasks/ScreenOptionTask.h"

namespace lectorio::tasks {

namespace {

using interactivity::TMultiEditorInteractivityNum;
using interactivity::TMultiEditorInteractivityText;

// The casts to the number and text editor types rest on this test: kind 1 is a number, and every
// other kind is handled as text.
bool IsNumber(const interactivity::TMultiEditorInteractivityEditor& e) { return e.KindByte() == 1; }

// Here an empty name is no key; "Ninguna" is not in the key table either.
bool KeyIs(const std::string& name, int key, std::uint8_t shift) {
  // The range is checked before the cast to 16 bits, which would otherwise turn 0x10041 into 0x41
  // and match a different key.
  return !name.empty() && key > 0 && key <= 0xFFFF &&
         interactivity::KeyMatchesName(static_cast<std::uint16_t>(key), shift, name);
}

}  // namespace

FormTask::FormTask(const interactivity::TMultiEditorInteractivity& record, TaskHost& host)
    : SceneTask(host), record_(record), decimal_(LearnersDecimalSeparator()), group_(LearnersGroupSeparator()) {}

FormTask::~FormTask() = default;

void FormTask::Build() {
  // Without editors current_ stays -1 and there is no container; the other methods then find no
  // field and do nothing.
  if (record_.Editors.empty()) return;
  container_ = new QWidget(host_.SceneArea());
  container_->setObjectName(QStringLiteral("formulario"));
  container_->setGeometry(host_.SceneArea()->rect());
  if (!record_.ConfirmScreen.empty()) {
    if (QWidget* screen = host_.ScreenControl(record_.ConfirmScreen)) {
      // setParent moves a widget to the new parent's origin and hides it, so the geometry is read
      // first, then set again, and the screen is shown anew.
      const QRect at = screen->geometry();
      screen->setParent(container_);
      screen->setGeometry(at);
      screen->show();
    }
  }
  container_->show();
  container_->raise();
  host_.AddInteractivityControl(container_);
  // Both lists get their full size before Activate writes into them by index; slots of fields not
  // yet reached hold null.
  fields_.resize(record_.Editors.size());
  covers_.resize(record_.Editors.size());
  Activate(0);
}

TaskStart FormTask::Start() {
  TaskStart start;
  start.nextAsPlaced = record_.Editors.empty();  // nothing to wait for
  if (QLineEdit* field = Field(current_)) field->setFocus();
  return start;
}

const interactivity::TMultiEditorInteractivityEditor& FormTask::Editor() const {
  return *record_.Editors[static_cast<std::size_t>(current_)];
}

QLineEdit* FormTask::Field(int index) const {
  // Also covers current_ being -1. A null result can mean a bad index, a field not yet made or one
  // already destroyed.
  if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
  return fields_[static_cast<std::size_t>(index)].data();
}

bool FormTask::Covered(int index) const {
  return index >= 0 && index < static_cast<int>(covers_.size()) && covers_[static_cast<std::size_t>(index)];
}

void FormTask::Activate(int index) {
  // Set first, because Editor() below reads it.
  current_ = index;
  const auto& editor = Editor();
  QLineEdit* field = MakeEntryField(container_, editor.EditorFont, editor.EditorBounds);
  field->setObjectName(QStringLiteral("campoDeFormulario"));
  if (IsNumber(editor)) field->setAlignment(Qt::AlignRight);
  fields_[static_cast<std::size_t>(index)] = field;
  // Each field's handler keeps its own index, so a change in a field that is no longer the current
  // one is ignored.
  QObject::connect(field, &QLineEdit::textChanged, field, [this, index] {
    if (index != current_ || solving_ || completed_) return;
    if (WithoutConfirmation() && Matches()) Accept();
  });
  field->setFocus();
}

bool FormTask::WithoutConfirmation() const {
  // Fields before the last have only the mid keys to confirm them; the last has two keys and the
  // screen option, and all three must be empty for it to complete on a match.
  if (!IsLast()) return record_.MidKey1.empty() && record_.MidKey2.empty();
  return record_.ConfirmOption.empty() && record_.LastKey1.empty() && record_.LastKey2.empty();
}

bool FormTask::Matches() const {
  QLineEdit* field = Field(current_);
  if (!field) return false;
  if (IsNumber(Editor())) {
    const auto value = interactivity::ParseNumber(field->text().toStdString(), decimal_, group_);
    return value && *value == static_cast<const TMultiEditorInteractivityNum&>(Editor()).CorrectValue;
  }
  const auto& text = static_cast<const TMultiEditorInteractivityText&>(Editor());
  return interactivity::TextMatches(Utf8ToWin1252(field->text().toStdString()), text.CorrectText,
                                    text.CaseSensitive);
}

QString FormTask::AnswerText() const {
  if (IsNumber(Editor())) {
    const auto& number = static_cast<const TMultiEditorInteractivityNum&>(Editor());
    return QString::fromLatin1(interactivity::FormatNumber(number.CorrectValue, number.DisplayFormat, decimal_, group_));
  }
  return QString::fromStdString(Win1252ToUtf8(static_cast<const TMultiEditorInteractivityText&>(Editor()).CorrectText));
}

void FormTask::Cover(int index) {
  QLineEdit* field = Field(index);
  // ShowSolution may already have covered the field that is accepted later, so a second call must
  // not lay another cover on it.
  if (!field || Covered(index)) return;
  // a see-through cover of the field's size takes the pointer; the field
  // takes no more keys
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::NoFocus);
  auto* cover = new QWidget(container_);
  cover->setObjectName(QStringLiteral("cubierta"));
  cover->setGeometry(field->geometry());
  cover->show();
  cover->raise();
  covers_[static_cast<std::size_t>(index)] = cover;
}

void FormTask::Accept() {
  // Attempts and time are counted per field, so both start again with each accepted one.
  ownAttempts_ = 0;
  host_.RestartTimeLimit();
  if (QLineEdit* field = Field(current_); field && IsNumber(Editor())) {
    // out of the field, a number shows in its display format
    const auto& number = static_cast<const TMultiEditorInteractivityNum&>(Editor());
    if (auto value = interactivity::ParseNumber(field->text().toStdString(), decimal_, group_))
      field->setText(QString::fromLatin1(interactivity::FormatNumber(*value, number.DisplayFormat, decimal_, group_)));
  }
  if (!IsLast()) {
    Cover(current_);
    Activate(current_ + 1);
    return;
  }
  if (QLineEdit* field = Field(current_)) field->clearFocus();
  // Set before the host is told, so that keys, options or a time-out arriving from then on are
  // turned away.
  completed_ = true;
  host_.TaskSucceeded();
}

void FormTask::WrongConfirmation() {
  ++ownAttempts_;
  const int limit = host_.CurrentScene().MaxAttempts;
  // With MaxAttempts 3, the first and second wrong confirmations are counted as wrong actions; the
  // third makes ownAttempts_ 3, which is no longer below the limit, so the count is cleared and
  // the task fails.
  if (limit > 0 && ownAttempts_ < limit) {
    host_.CountWrongAction();
    return;
  }
  ownAttempts_ = 0;
  host_.TaskFailed(false);
}

void FormTask::KeyDown(int& key, std::uint8_t shift) {
  if (current_ < 0 || completed_) return;
  const std::string& first = IsLast() ? record_.LastKey1 : record_.MidKey1;
  const std::string& second = IsLast() ? record_.LastKey2 : record_.MidKey2;
  if (!KeyIs(first, key, shift) && !KeyIs(second, key, shift)) return;
  // The key is taken even while the solution is typing, though it isn't judged then.
  key = 0;
  if (solving_) return;
  if (Matches()) Accept();
  else WrongConfirmation();
}

bool FormTask::KeyPress(QChar character) {
  const ushort c = character.unicode();
  if (c < 32 && c != 8) return true;
  QLineEdit* field = Field(current_);
  // The null test on the field comes before Editor(), which needs a valid current_. False lets the
  // character through to a text field or to whatever else has the focus.
  if (!field || current_ < 0 || !IsNumber(Editor()) || field->window()->focusWidget() != field) return false;
  return TakeNumberKey(*field, character, decimal_);
}

void FormTask::ScreenOptionChosen(const std::string& screenName, const std::string& option) {
  if (current_ < 0 || completed_ || solving_ || !IsLast()) return;
  if (screenName != record_.ConfirmScreen || option != record_.ConfirmOption || record_.ConfirmOption.empty()) return;
  // Only the last field can be confirmed by an option. A wrong answer here goes to the host's
  // count and leaves ownAttempts_ as it is.
  if (Matches()) Accept();
  else host_.CountWrongAction();
}

bool FormTask::TimeOut() {
  if (current_ < 0 || completed_) return false;
  // The failure is reported first; Accept then opens the next field with a fresh time limit, so if
  // field 2 of 3 runs out of time the learner goes on with field 3.
  host_.TaskFailed(true);
  if (QLineEdit* field = Field(current_)) {
    solving_ = true;  // the answer put in is not the learner's
    field->setText(AnswerText());
    solving_ = false;
  }
  Accept();
  return true;
}

bool FormTask::ShowSolution() {
  QLineEdit* field = Field(current_);
  if (!field || completed_) return false;
  // Judging stops from here on, so changes made during the half-second pause before the typing
  // aren't judged either.
  solving_ = true;
  hiddenPointer_ = std::make_unique<HiddenPointer>();
  host_.ShowHighlight(TRectOf(field->geometry()), clRed, "");
  const int stepMs = IsNumber(Editor()) ? 600 : 100;
  // The field is held by a QPointer because it may be destroyed before the timer fires.
  solutionPause_ = platform::TheClock().StartOneShot(500, [this, field = QPointer<QLineEdit>(field), stepMs] {
    if (!field) return;
    solutionPause_.reset();
    field->clear();
    typing_ = std::make_unique<SolutionTyping>(field, AnswerText(), stepMs, 0, [this] {
      solving_ = false;
      hiddenPointer_.reset();
      if (!IsLast() && record_.LastKey1.empty() && record_.LastKey2.empty()) {
        host_.HideHighlight();
        Accept();
      } else {
        // The field stays current with its answer in it, locked against editing and with attempts
        // and time started over. The confirming key or option then finds a match and accepts it.
        ownAttempts_ = 0;
        host_.RestartTimeLimit();
        Cover(current_);
        host_.HideHighlight();
      }
    }, false);
  });
  return false;
}

bool FormTask::ActAsLearner(Learner& learner) {
  QLineEdit* field = Field(current_);
  if (!field || completed_ || solving_) return false;
  if (!Matches()) {
    // A covered field takes no typing, so a wrong text in it can't be replaced.
    if (Covered(current_)) return false;
    field->setFocus();
    field->selectAll();
    QString typed = AnswerText();
    // The group separator could be taken for a decimal key while typing, so only the bare number
    // is typed.
    if (IsNumber(Editor())) typed.remove(QLatin1Char(group_));
    learner.Type(typed);
    if (WithoutConfirmation()) return true;
  }
  const std::string& first = IsLast() ? record_.LastKey1 : record_.MidKey1;
  const std::string& second = IsLast() ? record_.LastKey2 : record_.MidKey2;
  // The second key is tried only when the first is unnamed or couldn't be pressed.
  if ((!first.empty() && PressKeyNamed(learner, first)) || (!second.empty() && PressKeyNamed(learner, second)))
    return true;
  if (IsLast() && !record_.ConfirmOption.empty()) {
    // The cast gives null when the screen is missing or of another type, and the step then fails.
    auto* screen = dynamic_cast<screens::TInteractiveForm*>(host_.ScreenControl(record_.ConfirmScreen));
    return screen && StepTowardsOption(*screen, learner, record_.ConfirmOption);
  }
  return false;
}

}  // namespace lectorio::tasks
