/*
 * Runs the typing exercise on child widgets: one hidden view for each letter and a caret above
 * them. The length of input_ is the position that the parts share: KeyPress judges a key against
 * the text there and shows that letter, and the caret is placed by it. The caret and the solution
 * each run on a one-shot timer that every step starts again. Completion and wrong keys go out
 * through callbacks.
 */
#include "screens/ImageTextEditControl.h"

#include <QPainter>

#include "base/Text1252.h"
#include "platform/ErrorLog.h"
#include "platform/MessageBoxes.h"
#include "platform/PictureImages.h"
#include "screens/InteractiveForm.h"
#include "screens/ScreenErrors.h"

namespace lectorio::screens {

namespace {

constexpr int kCaretIntervalMs = 500;  // the interval of a new control
constexpr int kSolutionStepMs = 100;

// One letter: its picture at the control's top left, hidden until typed.
class LetterView : public QWidget {
 public:
  explicit LetterView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void SetPicture(QPixmap pixmap) {
    pixmap_ = std::move(pixmap);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!pixmap_.isNull()) QPainter(this).drawPixmap(0, 0, pixmap_);
  }

 private:
  QPixmap pixmap_;
};

// The character in the code page, as the stored text holds it; 0 for one
// the code page does not have.
char Stored(QChar key) {
  const std::string bytes = Utf8ToWin1252(QString(key).toStdString());
  // Anything but exactly one byte counts as absent. KeyPress refuses the 0 even where the text
  // itself holds one.
  return bytes.size() == 1 ? bytes[0] : '\0';
}

}  // namespace

TZorImageTextEdit::TZorImageTextEdit(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("escrituraSobreImagen"));
  // Qt no longer clears the control before painting, so paintEvent has to fill the whole
  // rectangle, also where the background picture does not reach.
  setAttribute(Qt::WA_OpaquePaintEvent);
  caret_ = new QWidget(this);
  caret_->setObjectName(QStringLiteral("cursorDeEscritura"));
  caret_->setAutoFillBackground(true);
  QPalette black = caret_->palette();
  black.setColor(QPalette::Window, Qt::black);
  caret_->setPalette(black);
  caret_->setAttribute(Qt::WA_TransparentForMouseEvents);
  caret_->hide();
}

TZorImageTextEdit::~TZorImageTextEdit() = default;

void TZorImageTextEdit::LoadFromStream(MemoryStream& stream) {
  ImageTextEditDocument doc;
  try {
    doc.LoadFromStream(stream);
  } catch (const UnrecognisedFormatError& e) {
    // a stream that is not of this kind changes nothing
    platform::LogCaught("reading an image text", e);
    platform::ShowErrorBox(std::string(e.Message()));
    return;
  }
  // Resized before the letters are made, since each takes its height from the control.
  resize(std::max(0, doc.Width), std::max(0, doc.Height));
  text_ = doc.Text;
  background_ = platform::PixmapOfPicture(doc.Background);
  promptHeight_ = doc.PromptHeight;
  CaseSensitive = doc.CaseSensitive;
  // QPointer does not own the views, so they are deleted by hand. The emptied list also makes the
  // next AddLetter start the caret timer.
  for (auto& letter : letters_) delete letter.data();
  letters_.clear();
  for (const TZorImageTextEditItem& item : doc.Letters) {
    AddLetter();
    auto* view = static_cast<LetterView*>(letters_.back().data());
    view->SetPicture(platform::PixmapOfPicture(item.LetterPicture));
    // Replaces the provisional place given by AddLetter. No height is stored, so a letter gets
    // that of the control.
    view->setGeometry(item.Left, item.Top, std::max(0, item.Width), height());
  }
  update();
}

void TZorImageTextEdit::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  while (letters_.size() < text_.size()) AddLetter();
  // Surplus letters go from the end, so the others keep their pictures and places.
  while (letters_.size() > text_.size()) {
    delete letters_.back().data();
    letters_.pop_back();
  }
}

void TZorImageTextEdit::AddLetter() {
  auto* view = new LetterView(this);
  if (letters_.empty() || !letters_.back()) {
    view->setGeometry(0, 0, 10, height());
    StartCaretTimer();
  } else {
    // QRect::right() is the last pixel inside, so adding 2 leaves a gap of one: after a letter at
    // 0 with width 10, right() is 9 and the next starts at 11.
    const QRect last = letters_.back()->geometry();
    view->setGeometry(last.right() + 2, 0, last.width(), height());
  }
  letters_.emplace_back(view);
  // A new child lies on top of its siblings, so the caret is lifted above it again.
  if (caret_) caret_->raise();
}

QWidget* TZorImageTextEdit::Letter(int index) const {
  if (index < 0 || index >= LetterCount()) return nullptr;
  return letters_[static_cast<std::size_t>(index)].data();
}

void TZorImageTextEdit::StartCaretTimer() {
  caretRunning_ = true;
  caretTimer_ = platform::TheClock().StartOneShot(kCaretIntervalMs, [this] { CaretTick(); });
}

void TZorImageTextEdit::PlaceCaretAt(int letter) {
  QWidget* next = Letter(letter);
  if (!next || !caret_) return;
  // Centred on the control's height: with a height of 100 and a caret of 15 the top is 50 - 7 =
  // 43.
  caret_->setGeometry(next->x(), height() / 2 - promptHeight_ / 2, 2, std::max(0, promptHeight_));
}

void TZorImageTextEdit::CaretTick() {
  caretTimer_.reset();
  // Without letters the blinking ends here; AddLetter starts it again with the next first letter.
  if (letters_.empty() || !caret_) return;
  // Moved only while hidden, just before it shows. Once every letter is typed it keeps its last
  // place.
  if (caret_->isHidden() && input_.size() < letters_.size()) PlaceCaretAt(static_cast<int>(input_.size()));
  caret_->setVisible(caret_->isHidden());
  StartCaretTimer();
}

void TZorImageTextEdit::KeyPress(QChar key) {
  if (input_.size() >= text_.size()) return;  // finished
  const char next = text_[input_.size()];
  char typed = Stored(key);
  bool right;
  if (!CaseSensitive) {
    // Both sides are compared in upper case, and input_ takes that form: for the text "ab", a
    // typed "a" leaves "A" in it.
    typed = UpperCase1252(std::string(1, typed))[0];
    right = typed != '\0' && typed == UpperCase1252(std::string(1, next))[0];
  } else {
    right = typed != '\0' && typed == next;
  }
  if (right) {
    input_ += typed;
    // Letter gives null when there are fewer letters than characters; the typing then goes on
    // without a picture.
    if (QWidget* letter = Letter(static_cast<int>(input_.size()) - 1)) letter->show();
    errors_ = 0;
    // With CaseSensitive set the caret is left to CaretTick, which moves it the next time it
    // appears.
    if (!CaseSensitive && caret_) {
      // the caret moves at once to the next letter (after the last, right by
      // its width)
      caretTimer_.reset();
      if (QWidget* following = Letter(static_cast<int>(input_.size()))) {
        PlaceCaretAt(static_cast<int>(input_.size()));
      } else if (QWidget* last = Letter(static_cast<int>(input_.size()) - 1)) {
        caret_->move(caret_->x() + last->width(), caret_->y());
      }
      caret_->show();
      StartCaretTimer();
    }
    if (input_.size() >= text_.size()) {
      update();
      errors_ = 0;
      // The copy stays alive if the handler replaces OnDone, and nothing of the control is used
      // after the call.
      if (auto done = OnDone) done();
      return;
    }
  } else {
    ++errors_;
    // The count is at least 1 here, so a limit of 0 never matches. With a limit of 3 the third
    // wrong key in a row calls OnErrorLimit instead of OnKeyError.
    if (errors_ == ErrorLimit) {
      update();
      errors_ = 0;
      if (auto limit = OnErrorLimit) limit();
      return;
    }
    if (auto keyError = OnKeyError) keyError();
  }
  update();
}

void TZorImageTextEdit::TypeSolution(std::function<void()> done) {
  solutionDone_ = std::move(done);
  solutionNext_ = -1;
  const int count = std::min(LetterCount(), static_cast<int>(text_.size()));
  for (int i = 0; i < count; ++i) {
    // Starts at the first hidden letter. If none is hidden the index stays -1 and SolutionStep
    // calls `done` at once.
    if (Letter(i) && Letter(i)->isHidden()) {
      solutionNext_ = i;
      break;
    }
  }
  SolutionStep();
}

void TZorImageTextEdit::SolutionStep() {
  solutionTimer_.reset();
  const int count = std::min(LetterCount(), static_cast<int>(text_.size()));
  if (solutionNext_ < 0 || solutionNext_ >= count) {
    solutionNext_ = -1;
    if (auto done = solutionDone_) done();
    return;
  }
  if (QWidget* letter = Letter(solutionNext_)) letter->show();
  ++solutionNext_;
  // The end is noticed one step after the last letter: three letters show at 0, 100 and 200 ms and
  // `done` follows at 300 ms.
  solutionTimer_ = platform::TheClock().StartOneShot(kSolutionStepMs, [this] { SolutionStep(); });
}

void TZorImageTextEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (!background_.isNull()) p.drawPixmap(0, 0, background_);
}

}  // namespace lectorio::screens
