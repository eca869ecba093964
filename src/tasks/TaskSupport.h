#pragma once
// What the task kinds share on screen: colours, fonts and rectangles of the
// stored records, the pointer shape of a stored cursor number, and an entry
// field that types a solution by itself on the program's clock.
#include <QCursor>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "base/Colour.h"
#include "base/Rect.h"
#include "document/Fuente.h"
#include "interactivity/Confirmation.h"
#include "platform/Clock.h"

namespace lectorio::tasks {

QColor QColorOf(TColor colour);
// A record's font: face (Arial and "SansSerif" as the course fonts map
// them), points, colour left to the caller, bold, italic, underline.
QFont FontOf(const document::TFontDescription& font);
// A rectangle whose Right and Bottom lie just outside it.
QRect QRectOf(const TRect& r);
TRect TRectOf(const QRect& r);


// A borderless entry field at the rectangle with the record's font and
// background colour, shown.
QLineEdit* MakeEntryField(QWidget* parent, const document::TFuente& font, const TRect& bounds);

class Learner;
// Whether the key confirms an entry of the list, text and number tasks; it
// is swallowed (set to 0) when it does.
bool TakeConfirmKey(const interactivity::TConfirmation& confirmation, int& key, std::uint8_t shift);

// Presses the key of a stored key name ("Enter", "Shift+Tab"...) as a
// learner; false for a name without a key.
bool PressKeyNamed(Learner& learner, const std::string& name);

class TaskHost;
// Confirms an entry as a learner: its confirm key, else one action towards
// its option on its screen. False when it has neither.
bool Confirm(TaskHost& host, Learner& learner, const interactivity::TConfirmation& confirmation);

// Types a text into a field one character at a time on the clock: the first
// k characters for k = 1..length, the caret at the end, `stepMs` after each
// one (but the last, without `pauseAfterLast`); then `afterMs` more, and
// `done`. Stops when destroyed or when the field goes.
class SolutionTyping {
 public:
  SolutionTyping(QLineEdit* field, QString text, int stepMs, int afterMs, std::function<void()> done,
                 bool pauseAfterLast = true);

 private:
  void Step();
  QPointer<QLineEdit> field_;
  QString text_;
  int stepMs_, afterMs_;
  bool pauseAfterLast_;
  std::function<void()> done_;
  int typed_ = 0;
  std::unique_ptr<platform::OneShotTimer> timer_;
};

// The pointer hidden while a solution types itself; shown again when the
// object goes.
class HiddenPointer {
 public:
  HiddenPointer();
  ~HiddenPointer();
  HiddenPointer(const HiddenPointer&) = delete;
  HiddenPointer& operator=(const HiddenPointer&) = delete;
};

}  // namespace lectorio::tasks
