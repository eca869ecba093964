#pragma once
// The typing exercise at run time: the picture of a form with a picture of
// every letter of the expected text at its place. A letter shows once the
// learner has typed it; a blinking caret marks the place of the next one;
// wrong keys are counted, and the control tells of completion, of a single
// wrong key and of too many wrong keys in a row.
//
// The caret blinks on the program's clock, every 500 ms (the interval of a
// new control; a stored PromptSpeed does not change it), on the same thread
// as everything else.
#include <QChar>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "screens/ImageTextEdit.h"

namespace lectorio::screens {

class TZorImageTextEdit : public QWidget {
 public:
  explicit TZorImageTextEdit(QWidget* parent = nullptr);
  ~TZorImageTextEdit() override;

  // Reads an "EES" stream. One that does not begin with "EES" shows "El
  // formato del archivo no es reconocido" and changes nothing; any other
  // fault is thrown as it comes from the reader.
  void LoadFromStream(MemoryStream& stream);

  bool CaseSensitive = false;
  int ErrorLimit = 0;  // wrong keys in a row that end the exercise (0: never)
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // What has been typed right so far (upper case when not case sensitive).
  const std::string& InputText() const { return input_; }
  int ErrorCount() const { return errors_; }
  const QPixmap& Background() const { return background_; }

  std::function<void()> OnErrorLimit;
  std::function<void()> OnKeyError;
  std::function<void()> OnDone;

  // Judges a typed character (Windows-1252 text: the character must be in
  // the code page).
  void KeyPress(QChar key);
  // Shows the letters not yet typed, one every 100 ms on the clock; then
  // `done`. What was typed and the events stay as they were.
  void TypeSolution(std::function<void()> done = {});

  int LetterCount() const { return static_cast<int>(letters_.size()); }
  QWidget* Letter(int index) const;
  QWidget* Caret() const { return caret_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddLetter();
  void StartCaretTimer();
  void CaretTick();
  void PlaceCaretAt(int letter);
  void SolutionStep();

  std::string text_;
  std::string input_;
  int errors_ = 0;
  int promptHeight_ = 15;
  QPixmap background_;
  std::vector<QPointer<QWidget>> letters_;
  QPointer<QWidget> caret_;
  std::unique_ptr<platform::OneShotTimer> caretTimer_;
  bool caretRunning_ = false;
  int solutionNext_ = -1;
  std::function<void()> solutionDone_;
  std::unique_ptr<platform::OneShotTimer> solutionTimer_;
};

}  // namespace lectorio::screens
