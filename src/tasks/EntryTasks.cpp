/*
 * Runs the tasks in which a learner types one answer into a field, and judges it either on each
 * change of the text or on a confirming key or screen option. Build makes the field and ties its
 * text changes to the subclass's Matches, which compares the text with the record. KeyDown and
 * ScreenOptionChosen lead to Judge, which reports to the host. ShowSolution types the answer into
 * the same field, with solving_ keeping that typing from being judged. Build has to run before the
 * field is used; until then the methods find it null.
 */
#include "tasks/EntryTasks.h"

#include <QLocale>

#include "base/Text1252.h"
#include "interactivity/Judging.h"

namespace lectorio::tasks {

namespace {

char LocaleChar(const QString& text, char fallback) {
  // A separator of several characters, or one outside Latin-1 (toLatin1 gives 0), can't be held in
  // a char, so the fallback stands in.
  if (text.size() != 1) return fallback;
  const char c = text.at(0).toLatin1();
  return c != 0 ? c : fallback;
}

// The records hold Windows-1252 text, so the learner's entry is brought to that code page before
// the two are compared.
std::string Stored(const QString& text) { return Utf8ToWin1252(text.toStdString()); }

}  // namespace

char LearnersDecimalSeparator() { return LocaleChar(QLocale().decimalPoint(), '.'); }

char LearnersGroupSeparator() {
  const char decimal = LearnersDecimalSeparator();
  // The fallback depends on the decimal separator so that the two differ: ',' for decimals gives
  // '.' for groups, anything else gives ','.
  return LocaleChar(QLocale().groupSeparator(), decimal == ',' ? '.' : ',');
}

bool TakeNumberKey(QLineEdit& field, QChar character, char decimal) {
  const ushort c = character.unicode();
  if (c < 32 && c != 8) return true;
  if (c == 8 || (c >= '0' && c <= '9')) return false;
  if (c == '-') return field.cursorPosition() != 0 || field.text().startsWith(QLatin1Char('-'));
  // The cast matters where char is signed: a separator above 127 would be negative and never equal
  // the unsigned character code.
  if (c == '.' || c == ',' || c == static_cast<unsigned char>(decimal)) {
    // either key enters the learner's decimal separator, once
    QString text = field.text();
    // Selected text is about to be replaced by the insert, so a separator inside it doesn't count.
    // With "1,5" wholly selected, a comma still goes in; with nothing selected it is swallowed.
    if (field.hasSelectedText()) text.remove(field.selectionStart(), field.selectedText().size());
    if (!text.contains(QLatin1Char(decimal))) field.insert(QString(QLatin1Char(decimal)));
    return true;
  }
  return true;  // anything else is not part of a number
}

// The confirmation and the font are kept as references into the record, which must outlive the
// task; only the bounds are copied.
EntryTask::EntryTask(const interactivity::TConfirmation& confirmation, const document::TFuente& font,
                     const TRect& bounds, TaskHost& host)
    : SceneTask(host), confirmation_(confirmation), font_(font), bounds_(bounds) {}

EntryTask::~EntryTask() = default;

void EntryTask::Build() {
  field_ = MakeEntryField(host_.SceneArea(), font_, bounds_);
  field_->setObjectName(QStringLiteral("campoDeTarea"));
  QObject::connect(field_, &QLineEdit::textChanged, field_, [this] {
    Changed();
    // the solution typing itself is not the learner's entry
    if (SolutionRunning() || succeeded_) return;
    if (interactivity::WithoutConfirmation(confirmation_) && Matches()) {
      // Set before the host is told, so that later changes of the text, such as a number being
      // reformatted when the field loses focus, don't report success again.
      succeeded_ = true;
      host_.TaskSucceeded();
    }
  });
  field_->raise();
  host_.AddInteractivityControl(field_);
}

TaskStart EntryTask::Start() {
  if (field_) field_->setFocus();
  return TaskStart{};
}

void EntryTask::Judge() {
  // A confirmation while the solution types itself would judge a half-typed answer, so it is
  // dropped.
  if (SolutionRunning()) return;
  if (Matches()) host_.TaskSucceeded();
  else host_.CountWrongAction();
}

void EntryTask::KeyDown(int& key, std::uint8_t shift) {
  if (TakeConfirmKey(confirmation_, key, shift)) Judge();
}

bool EntryTask::KeyPress(QChar character) { return character.unicode() < 32 && character.unicode() != 8; }

void EntryTask::ScreenOptionChosen(const std::string& screenName, const std::string& option) {
  if (interactivity::IsConfirmOption(confirmation_, screenName, option)) Judge();
}

bool EntryTask::ShowSolution() {
  if (!field_) return true;
  host_.ShowHighlight(TRectOf(field_->geometry()), clRed, "");
  hiddenPointer_ = std::make_unique<HiddenPointer>();
  // Raised before the typing object exists, so that no text change it makes is taken for the
  // learner's.
  solving_ = true;
  typing_ = std::make_unique<SolutionTyping>(field_, AnswerText(), SolutionStepMs(), 3000, [this] {
    // The flag and the pointer are restored before the host hears of the success, so whatever it
    // does next finds no solution running.
    solving_ = false;
    hiddenPointer_.reset();
    host_.TaskSucceeded();
  });
  return false;
}

bool EntryTask::ActAsLearner(Learner& learner) {
  if (!field_) return false;
  if (!Matches()) {
    field_->setFocus();
    // With everything selected, the typed answer replaces a wrong entry instead of being added to
    // it.
    field_->selectAll();
    learner.Type(TypedAnswer());
    if (interactivity::WithoutConfirmation(confirmation_)) return true;
  }
  return Confirm(host_, learner, confirmation_);
}

// --- text ---

TextEntryTask::TextEntryTask(const interactivity::TTextEditorInteractivity& record, TaskHost& host)
    : EntryTask(record, record.EditorFont, record.EditBounds, host), record_(record) {}

bool TextEntryTask::Matches() const {
  return field_ && interactivity::TextMatches(Stored(field_->text()), record_.CorrectText, record_.CaseSensitive);
}

QString TextEntryTask::AnswerText() const { return QString::fromStdString(Win1252ToUtf8(record_.CorrectText)); }

// --- number ---

NumberEntryTask::NumberEntryTask(const interactivity::TNumEditorInteractivity& record, TaskHost& host)
    : EntryTask(record, record.EditorFont, record.EditBounds, host),
      record_(record),
      decimal_(LearnersDecimalSeparator()),
      group_(LearnersGroupSeparator()) {}

void NumberEntryTask::Build() {
  // The base makes field_, so it has to run before the alignment and the connection below.
  EntryTask::Build();
  field_->setAlignment(Qt::AlignRight);
  // Out of the field, the value shows in the display format.
  QObject::connect(field_, &QLineEdit::editingFinished, field_, [this] {
    if (std::optional<double> value = Value())
      field_->setText(QString::fromLatin1(interactivity::FormatNumber(*value, record_.DisplayFormat, decimal_, group_)));
  });
}

bool NumberEntryTask::KeyPress(QChar character) {
  if (EntryTask::KeyPress(character)) return true;
  // only what goes into the field (the window hands on every character)
  if (!field_ || field_->window()->focusWidget() != field_) return false;
  return TakeNumberKey(*field_, character, decimal_);
}

std::optional<double> NumberEntryTask::Value() const {
  if (!field_) return std::nullopt;
  return interactivity::ParseNumber(field_->text().toStdString(), decimal_, group_);
}

bool NumberEntryTask::Matches() const {
  const std::optional<double> value = Value();
  // The comparison is exact, with no tolerance; text that doesn't parse gives no value and so
  // never matches.
  return value && *value == record_.CorrectValue;
}

QString NumberEntryTask::AnswerText() const {
  return QString::fromLatin1(interactivity::FormatNumber(record_.CorrectValue, record_.DisplayFormat, decimal_, group_));
}

}  // namespace lectorio::tasks

namespace lectorio::tasks {

QString NumberEntryTask::TypedAnswer() const {
  // digit grouping is the display format's, not the learner's to type
  QString typed = AnswerText();
  // A '.' grouping would be read as a decimal key: with ',' for decimals, "1.234,5" passed through
  // TakeNumberKey would end as "1,2345".
  typed.remove(QLatin1Char(group_));
  return typed;
}

}  // namespace lectorio::tasks
