// The typing task against a fake window, with the clock driven by hand:
// wrong keys shown but not counted by the window, the attempts limit, the
// solution typing the remaining letters, the space kept from the window,
// and a definition that cannot be read.
#include <gtest/gtest.h>

#include <QApplication>

#include "FakeHost.h"
#include "interactivity/EditorKinds.h"
#include "platform/MessageBoxes.h"
#include "tasks/TypingTask.h"

namespace lectorio::tasks {
namespace {

using test::FakeHost;
using test::ManualTime;

// Builds a typing exercise as stored bytes, has a task read it back, and checks the counters and
// highlights that the fake host gathers. The exercise gets one black letter picture per byte of
// its text, 12 pixels apart, so plain ASCII gives one letter per character. The fixture fills the
// record and the scene's limit, then makes, builds and starts the task, so a test begins with keys
// or the solution. Tests that wait advance a ManualTime created before the fixture.
Bytes Exercise(const char* text) {
  screens::ImageTextEditDocument d;
  d.Width = 300;
  d.Height = 40;
  d.Text = text;
  d.Background = Picture::FromImageAsBmp(RgbaImage::Filled(300, 40, 250, 250, 230));
  for (int i = 0; text[i]; ++i) {
    screens::TZorImageTextEditItem letter;
    letter.Left = 10 + 12 * i;
    letter.Width = 10;
    letter.LetterPicture = Picture::FromImageAsBmp(RgbaImage::Filled(10, 16, 0, 0, 0));
    d.Letters.push_back(letter);
  }
  return d.ToBytes();
}

struct TypingFixture {
  explicit TypingFixture(const Bytes& data, int maxAttempts = 3) {
    record.Left = 100;
    record.Top = 200;
    record.EditorData = data;
    host.CurrentScene().MaxAttempts = maxAttempts;
    task = std::make_unique<TypingTask>(record, host);
    task->Build();
    task->Start();
  }
  // Each key must be reported as handled, the wrong ones and those typed at an empty exercise
  // included.
  void Type(const QString& text) {
    for (QChar c : text) EXPECT_TRUE(task->KeyPress(c));
  }
  // Asks isHidden rather than isVisible, because Qt calls a widget visible only when its ancestors
  // are shown too.
  int Shown() const {
    int n = 0;
    for (int i = 0; i < task->Edit()->LetterCount(); ++i) n += task->Edit()->Letter(i)->isHidden() ? 0 : 1;
    return n;
  }
  FakeHost host;
  interactivity::TTextWriteInteractivity record;
  // Declared last, so it is destroyed first, while the host and the record still exist.
  std::unique_ptr<TypingTask> task;
};

TEST(TypingTask, PlacedAtTheTaskAsLargeAsItsPicture) {
  TypingFixture f(Exercise("Ana Ruiz"));
  EXPECT_EQ(f.task->Edit()->geometry(), QRect(100, 200, 300, 40));
  EXPECT_EQ(f.task->Edit()->ErrorLimit, 3);
  int space = 32;
  // KeyDown takes the key by reference and sets it to 0 to keep it from the window.
  f.task->KeyDown(space, 0);
  EXPECT_EQ(space, 0) << "the space is the exercise's, not the window's";
  f.Type(QStringLiteral("ana ruiz"));
  EXPECT_EQ(f.host.succeeded, 1);
}

TEST(TypingTask, ThreeWrongKeysFailThenTheSolutionTypesTheRest) {
  ManualTime time;
  TypingFixture f(Exercise("Hola"));
  f.Type(QStringLiteral("ho"));
  f.Type(QStringLiteral("xy"));
  EXPECT_EQ(f.host.notices, 2) << "the notice, without counting an attempt";
  EXPECT_EQ(f.host.wrong, 0);
  EXPECT_TRUE(f.host.failed.empty());
  // With a limit of 3, x and y each gave a notice; z, the third wrong key, fails the task instead
  // of giving another.
  f.Type(QStringLiteral("z"));
  EXPECT_EQ(f.host.failed, std::vector<bool>{false});
  EXPECT_EQ(f.host.notices, 2);
  // False means the solution is still running: success arrives later, through the clock.
  EXPECT_FALSE(f.task->ShowSolution());
  EXPECT_EQ(f.host.highlights.back().rect, TRect::FromBounds(100, 200, 300, 40));
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
  // Two letters were typed and the solution shows the third at once; the fourth needs 100 ms.
  EXPECT_EQ(f.Shown(), 3);
  time.Advance(100);
  EXPECT_EQ(f.Shown(), 4);
  // Success comes 3100 ms after the last letter: 100 + 2999 is one short, and the next millisecond
  // completes it.
  time.Advance(100 + 2999);
  EXPECT_EQ(f.host.succeeded, 0);
  time.Advance(1);
  EXPECT_EQ(f.host.succeeded, 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(TypingTask, ADefinitionThatCannotBeReadLeavesAnEmptyExercise) {
  ManualTime time;
  int boxes = 0;
  platform::SetMessageBoxHook([&](platform::BoxKind, const QString&, const QString&) { ++boxes; });
  for (Bytes data : {Bytes{}, Bytes{'E', 'E', 'S', '1', '4', 1, 2}, Bytes{'X', 'Y', 'Z'}}) {
    TypingFixture f(data);
    f.Type(QStringLiteral("abc"));
    EXPECT_EQ(f.host.succeeded, 0);
    EXPECT_EQ(f.task->Edit()->LetterCount(), 0);
    // the solution has nothing to type; the task still ends
    EXPECT_FALSE(f.task->ShowSolution());
    time.Advance(3000);
    EXPECT_EQ(f.host.succeeded, 1);
  }
  EXPECT_EQ(boxes, 2) << "the streams that do not begin with EES are said so in a box; the damaged one is logged";
  // The hook holds a reference to the local counter, so it must be removed before the test
  // returns.
  platform::SetMessageBoxHook({});
}

}  // namespace
}  // namespace lectorio::tasks
