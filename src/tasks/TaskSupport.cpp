/*
 * Converts stored fonts, colours and rectangles to their Qt forms, recognises and presses confirm
 * keys, and types a solution into a field by itself. SolutionTyping is a small state machine: Step
 * runs once from the constructor and then from one-shot timers, with typed_ and afterMs_ recording
 * how far it has come.
 */
#include "tasks/TaskSupport.h"

#include <QApplication>
#include <algorithm>

#include "base/Text1252.h"
#include "interactivity/Judging.h"
#include "interactivity/KeyNames.h"
#include "platform/Keys.h"
#include "platform/PictureImages.h"
#include "tasks/SceneTask.h"
#include "tasks/ScreenOptionTask.h"
#include "platform/Fonts.h"
#include "platform/Pointer.h"
#include "richtext/QtRenderHost.h"

namespace lectorio::tasks {

QColor QColorOf(TColor colour) { return platform::ToQColor(colour); }

QFont FontOf(const document::TFontDescription& font) {
  // The size is kept within 1 to 400, so a stored 0 becomes 1 and 900 becomes 400.
  QFont f = platform::CourseFont(QString::fromStdString(Win1252ToUtf8(font.Name)), std::clamp(font.Size, 1, 400),
                                 false, font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  return f;
}

// {10, 20, 110, 60} becomes a QRect at 10, 20 of 100 by 40. Its own right() is then 109, which is
// why the way back uses width and height.
QRect QRectOf(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

TRect TRectOf(const QRect& r) { return TRect::FromBounds(r.x(), r.y(), r.width(), r.height()); }

QLineEdit* MakeEntryField(QWidget* parent, const document::TFuente& font, const TRect& bounds) {
  auto* field = new QLineEdit(parent);
  field->setFrame(false);
  field->setFont(FontOf(font.Font));
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, QColorOf(font.BackColor));
  palette.setColor(QPalette::Text, QColorOf(font.Font.Color));
  field->setPalette(palette);
  field->setGeometry(QRectOf(bounds));
  field->show();
  return field;
}

bool TakeConfirmKey(const interactivity::TConfirmation& confirmation, int& key, std::uint8_t shift) {
  // The range test comes before the cast to 16 bits; without it 0x1000D would be cut to 0x000D and
  // taken for another key. A key already swallowed (0) never confirms.
  if (key <= 0 || key > 0xFFFF || !interactivity::IsConfirmKey(confirmation, static_cast<std::uint16_t>(key), shift))
    return false;
  key = 0;
  return true;
}

bool PressKeyNamed(Learner& learner, const std::string& name) {
  const int code = interactivity::KeyCodeOfName(name);
  if (code == 0) return false;
  const std::uint8_t shift = interactivity::ShiftOfName(name);
  // Only the Shift bit takes part in choosing the Qt key, while the whole modifier byte goes into
  // the modifiers.
  learner.PressKey(platform::QtKeyOf(code, shift & interactivity::kShiftModifier), platform::ModifiersOf(shift));
  return true;
}

bool Confirm(TaskHost& host, Learner& learner, const interactivity::TConfirmation& confirmation) {
  const interactivity::ConfirmKeys keys = interactivity::EffectiveConfirmKeys(confirmation);
  // The second key is tried only when the first name has no key, so at most one key is pressed.
  if (PressKeyNamed(learner, keys.first) || PressKeyNamed(learner, keys.second)) return true;
  if (confirmation.ConfirmOption.empty()) return false;
  auto* screen = dynamic_cast<screens::TInteractiveForm*>(host.ScreenControl(confirmation.ConfirmScreen));
  return screen && StepTowardsOption(*screen, learner, confirmation.ConfirmOption);
}

SolutionTyping::SolutionTyping(QLineEdit* field, QString text, int stepMs, int afterMs, std::function<void()> done,
                               bool pauseAfterLast)
    : field_(field),
      text_(std::move(text)),
      stepMs_(stepMs),
      afterMs_(afterMs),
      pauseAfterLast_(pauseAfterLast),
      done_(std::move(done)) {
  // The first character appears before the constructor returns. With an empty text and no afterMs,
  // `done` also runs in here, before the caller holds the object.
  Step();
}

void SolutionTyping::Step() {
  timer_.reset();
  // When the field has gone the typing ends without calling `done`.
  if (!field_) return;
  if (typed_ < text_.size()) {
    ++typed_;
    field_->setText(text_.left(typed_));
    field_->setCursorPosition(typed_);
    // For "ab" with stepMs 100 and afterMs 500, the characters come at 0 and 100 ms and `done` at
    // 700 ms, or at 600 ms without pauseAfterLast.
    if (typed_ < text_.size() || pauseAfterLast_) {
      timer_ = platform::TheClock().StartOneShot(stepMs_, [this] { Step(); });
      return;
    }
  }
  if (afterMs_ > 0) {
    const int wait = afterMs_;
    // Cleared so that the next Step goes on to `done` instead of waiting again.
    afterMs_ = 0;
    timer_ = platform::TheClock().StartOneShot(wait, [this] { Step(); });
    return;
  }
  if (done_) done_();
}

// Qt keeps override cursors on a stack, so each one set needs exactly one restore; constructor and
// destructor form that pair.
HiddenPointer::HiddenPointer() { QApplication::setOverrideCursor(Qt::BlankCursor); }
HiddenPointer::~HiddenPointer() { QApplication::restoreOverrideCursor(); }

}  // namespace lectorio::tasks
