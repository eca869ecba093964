// The typing exercise at run time, with the clock driven by hand: letters
// shown as they are typed, case, wrong keys against the limit, the caret,
// the solution, and streams that make no sense.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/Errors.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "screens/ImageTextEditControl.h"

namespace lectorio::screens {
namespace {

Picture Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Picture::FromImageAsBmp(RgbaImage::Filled(w, h, r, g, b));
}

// "Hola" on a 200x40 form, one 10-pixel letter every 12 pixels from 20.
ImageTextEditDocument Hola(bool caseSensitive = false, const char* text = "Hola") {
  ImageTextEditDocument d;
  d.Width = 200;
  d.Height = 40;
  // The string's byte length sets how many letters are laid out, so an empty text gives a form
  // without letter pictures. For "Hola" the left edges are 20, 32, 44 and 56, which the caret
  // checks below rely on.
  d.Text = text;
  d.Background = Solid(200, 40, 240, 240, 220);
  d.PromptHeight = 16;
  d.PromptSpeed = 250;  // stored, but a new control blinks every 500 ms
  d.CaseSensitive = caseSensitive;
  for (int i = 0; i < static_cast<int>(std::string(text).size()); ++i) {
    TZorImageTextEditItem letter;
    letter.Left = 20 + 12 * i;
    letter.Top = 10;
    letter.Width = 10;
    letter.LetterPicture = Solid(10, 18, 0, 0, 0);
    d.Letters.push_back(letter);
  }
  return d;
}

class Typing : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock);
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
  }
  // The control goes first, while the clock and the message hook it may use are still installed.
  // The hook captures this fixture and the clock is a member of it, so both have to be taken out
  // before the fixture is destroyed.
  void TearDown() override {
    edit.reset();
    platform::SetMessageBoxHook({});
    platform::SetClock(nullptr);
  }
  // Replaces any control from an earlier call, but leaves the three counters as they are, so a
  // test that loads more than once has to account for them. The events are connected after the
  // stream is read, so the counters record only what happens after loading.
  TZorImageTextEdit& Load(const ImageTextEditDocument& doc, int errorLimit = 3) {
    edit = std::make_unique<TZorImageTextEdit>();
    MemoryStream stream(doc.ToBytes());
    edit->LoadFromStream(stream);
    edit->ErrorLimit = errorLimit;
    edit->OnDone = [this] { ++done; };
    edit->OnKeyError = [this] { ++keyErrors; };
    edit->OnErrorLimit = [this] { ++limits; };
    edit->show();
    return *edit;
  }
  void Type(const QString& text) {
    for (QChar c : text) edit->KeyPress(c);
  }
  int Shown() const {
    int n = 0;
    // isHidden() tells whether the letter itself is hidden, without depending on whether its
    // parent window is visible.
    for (int i = 0; i < edit->LetterCount(); ++i) n += edit->Letter(i)->isHidden() ? 0 : 1;
    return n;
  }
  platform::ManualClock clock;
  std::unique_ptr<TZorImageTextEdit> edit;
  int done = 0, keyErrors = 0, limits = 0;
  QStringList boxes;
};

TEST_F(Typing, AnyCaseCompletesAndShowsTheLetters) {
  TZorImageTextEdit& e = Load(Hola());
  EXPECT_EQ(e.size(), QSize(200, 40));
  EXPECT_EQ(e.LetterCount(), 4);
  EXPECT_EQ(Shown(), 0);
  Type(QStringLiteral("ho"));
  EXPECT_EQ(Shown(), 2);
  // When case does not matter the input is reported in capitals: "ho" reads back as "HO", neither
  // as typed nor as stored in "Hola".
  EXPECT_EQ(e.InputText(), "HO");
  Type(QStringLiteral("LA"));
  EXPECT_EQ(e.InputText(), "HOLA");
  EXPECT_EQ(done, 1);
  Type(QStringLiteral("x"));
  EXPECT_EQ(keyErrors, 0) << "a finished exercise takes no more keys";
  EXPECT_EQ(done, 1);
}

TEST_F(Typing, CaseSensitiveWantsTheExactLetter) {
  TZorImageTextEdit& e = Load(Hola(true));
  Type(QStringLiteral("h"));
  EXPECT_EQ(keyErrors, 1);
  EXPECT_EQ(Shown(), 0);
  // The wrong "h" did not move the position, so the whole word still has to be typed from its
  // first letter.
  Type(QStringLiteral("Hola"));
  EXPECT_EQ(e.InputText(), "Hola");
  EXPECT_EQ(done, 1);
}

TEST_F(Typing, WrongKeysInARowAgainstTheLimit) {
  struct Case {
    int limit;
    const char* keys;
    int keyErrors, limits;
  };
  // The key that reaches the limit raises OnErrorLimit instead of OnKeyError. With limit 3,
  // "xxxxx" gives errors for keys 1 and 2, the limit at key 3, then errors for keys 4 and 5: 4 and
  // 1. In "xhxx" the "h" clears the count, so the later two wrong keys reach only 2. With limit 1
  // each wrong key is a limit and none is a plain error.
  const Case cases[] = {
      {3, "xx", 2, 0}, {3, "xxx", 2, 1}, {3, "xxxxx", 4, 1},  // the count starts again after the limit
      {3, "xhxx", 3, 0},                                     // a right key in between
      {0, "xxxxxx", 6, 0},                                   // no limit
      {1, "xx", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    done = keyErrors = limits = 0;
    Load(Hola(), c.limit);
    Type(QString::fromLatin1(c.keys));
    EXPECT_EQ(keyErrors, c.keyErrors);
    EXPECT_EQ(limits, c.limits);
  }
}

TEST_F(Typing, TheCaretBlinksAtTheNextLetterOnTheClock) {
  TZorImageTextEdit& e = Load(Hola());
  QWidget* caret = e.Caret();
  EXPECT_TRUE(caret->isHidden());
  clock.Advance(499);
  EXPECT_TRUE(caret->isHidden());
  clock.Advance(1);
  EXPECT_FALSE(caret->isHidden()) << "every 500 ms, whatever the stored speed";
  // The caret stands at the left edge of the first letter, x = 20, and is centred in the height of
  // the form: 40 / 2 - 16 / 2 = 12. It is 2 pixels wide and as tall as the stored PromptHeight.
  EXPECT_EQ(caret->geometry(), QRect(20, 40 / 2 - 16 / 2, 2, 16));
  clock.Advance(500);
  EXPECT_TRUE(caret->isHidden());
  // The caret is in the hidden half of its blink here, so seeing it afterwards can only come from
  // the key, as the clock does not move.
  Type(QStringLiteral("h"));
  EXPECT_FALSE(caret->isHidden()) << "a right key shows it at the next letter at once";
  EXPECT_EQ(caret->x(), 32);
}

TEST_F(Typing, TheSolutionShowsTheRemainingLettersEvery100Milliseconds) {
  TZorImageTextEdit& e = Load(Hola());
  Type(QStringLiteral("ho"));
  int finished = 0;
  // The first missing letter appears within the call itself, the next at 100 ms, and the callback
  // runs one interval after the last letter, at 200 ms.
  e.TypeSolution([&] { ++finished; });
  EXPECT_EQ(Shown(), 3);
  clock.Advance(100);
  EXPECT_EQ(Shown(), 4);
  EXPECT_EQ(finished, 0);
  clock.Advance(100);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(e.InputText(), "HO") << "what was typed stays";
  EXPECT_EQ(done, 0) << "no event of the learner's";
}

TEST_F(Typing, StreamsThatMakeNoSense) {
  // not an exercise at all: the message, nothing changes
  edit = std::make_unique<TZorImageTextEdit>();
  MemoryStream wrong(Bytes{'S', 'C', 'R', '3', '3'});
  edit->LoadFromStream(wrong);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("El formato del archivo no es reconocido")});
  EXPECT_EQ(edit->LetterCount(), 0);
  // With no exercise loaded, a key press has to be harmless.
  edit->KeyPress(QChar('a'));
  // a damaged one throws to its caller
  Bytes cut = Hola().ToBytes();
  cut.resize(cut.size() - 20);
  MemoryStream damaged(cut);
  EXPECT_THROW(edit->LoadFromStream(damaged), LectorioError);
  // an empty text, letters outside the picture, fewer letters than characters
  ImageTextEditDocument odd = Hola(false, "");
  Load(odd);
  Type(QStringLiteral("a"));
  // None of the counters can go below zero, so a sum of 0 proves that no event was raised.
  EXPECT_EQ(done + keyErrors + limits, 0);
  odd = Hola();
  odd.Letters[3].Left = 5000;
  odd.Letters.pop_back();
  Load(odd);
  Type(QStringLiteral("hola"));
  // Completion follows the characters of the text, not the pictures: four right keys finish the
  // exercise although only three letters were stored.
  EXPECT_EQ(done, 1);
  edit->TypeSolution();
  // Runs the clock well past several letter intervals, so that anything the solution left
  // scheduled on the finished exercise would run inside the test.
  clock.Advance(1000);
}

}  // namespace
}  // namespace lectorio::screens
