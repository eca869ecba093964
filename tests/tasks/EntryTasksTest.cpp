// The list, key-press, text and number tasks against a fake window: what
// confirms them, how entries compare, the number field and its display
// format, the solutions that type themselves on the clock, and records that
// make no sense.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "FakeHost.h"
#include "interactivity/EditorKinds.h"
#include "interactivity/PointerKinds.h"
#include "tasks/EntryTasks.h"
#include "tasks/KeyPressTask.h"
#include "tasks/ListTask.h"

namespace lectorio::tasks {
namespace {

using test::FakeHost;
using test::ManualTime;

constexpr int kEnter = 13, kTab = 9;
constexpr std::uint8_t kShift = 1, kCtrl = 4;

// A key as the window hands it to the task; true when the task swallowed it.
bool Key(SceneTask& task, int code, std::uint8_t shift = 0) {
  // KeyDown takes the code by reference and sets it to 0 when the task has used the key, so it
  // needs a variable of its own here. A code of 0 passed in would read as swallowed whatever the
  // task did.
  int key = code;
  task.KeyDown(key, shift);
  return key == 0;
}

// The option is dereferenced, so it must not be null. An empty one leaves the screen name empty
// too, so that screen and option are either both set or both blank.
void SetConfirmation(interactivity::TConfirmation& c, const char* key1, const char* key2, const char* option = "") {
  c.ConfirmKey1 = key1;
  c.ConfirmKey2 = key2;
  c.ConfirmOption = option;
  c.ConfirmScreen = *option ? "Pantalla" : "";
}

// --- list ---

struct ListFixture {
  // The record is filled before the task is built on it. CorrectIndex counts from zero, so 1 makes
  // "dos" the answer, and Pick takes rows by the same count.
  ListFixture(const char* key1, const char* key2, const char* option = "") {
    record.Items = {"uno", "dos", "tres"};
    record.CorrectIndex = 1;
    record.ListBounds = {100, 100, 299, 199};
    SetConfirmation(record, key1, key2, option);
    task = std::make_unique<ListTask>(record, host);
    task->Build();
    task->Start();
  }
  // visualItemRect answers in the viewport's coordinates, so the click goes to the viewport and
  // not to the list widget, whose frame would shift the point.
  void Pick(int row) {
    QListWidget* list = task->List();
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  // Host and record are declared before the task because members are destroyed in reverse order:
  // the task, which was given both, goes first.
  FakeHost host;
  interactivity::TListInteractivity record;
  std::unique_ptr<ListTask> task;
};

TEST(ListTask, PlacedAsTheRecordSays) {
  ListFixture f("Enter", "Ninguna");
  // With both edges counted, 100 to 299 is 299 - 100 + 1 = 200 wide, and 100 to 199 is 100 high.
  EXPECT_EQ(f.task->List()->geometry(), QRect(100, 100, 200, 100)) << "bounds are inclusive";
  EXPECT_EQ(f.task->List()->count(), 3);
  EXPECT_EQ(f.task->List()->item(2)->text(), QStringLiteral("tres"));
}

TEST(ListTask, WithAConfirmKeyOnlyTheKeyJudges) {
  ListFixture f("Enter", "Ninguna");
  f.Pick(1);
  EXPECT_EQ(f.host.succeeded, 0) << "picking does nothing yet";
  EXPECT_FALSE(Key(*f.task, kTab)) << "not a confirm key: left to the list";
  // The wrong entry is judged when Enter comes and counted once. The task then goes on, so the
  // later pick of row 1 can still succeed.
  f.Pick(2);
  EXPECT_TRUE(Key(*f.task, kEnter));
  EXPECT_EQ(f.host.wrong, 1);
  EXPECT_FALSE(Key(*f.task, kEnter, kCtrl)) << "Ctrl+Enter is not Enter";
  f.Pick(1);
  EXPECT_TRUE(Key(*f.task, kEnter));
  EXPECT_EQ(f.host.succeeded, 1);
}

TEST(ListTask, WithoutConfirmationTheCorrectEntryCompletesAtOnce) {
  ListFixture f("Ninguna", "Ninguna");
  // With both keys "Ninguna" and no option, the selection itself is what completes the task. Rows
  // 0 and 2 leave both counters alone.
  f.Pick(0);
  f.Pick(2);
  EXPECT_EQ(f.host.wrong, 0) << "a wrong pick is not judged";
  EXPECT_EQ(f.host.succeeded, 0);
  f.Pick(1);
  EXPECT_EQ(f.host.succeeded, 1);
  EXPECT_FALSE(Key(*f.task, kEnter));
}

TEST(ListTask, AScreenOptionConfirms) {
  ListFixture f("Ninguna", "Ninguna", "Aceptar");
  f.Pick(1);
  EXPECT_EQ(f.host.succeeded, 0) << "an option confirms, so a pick alone does not";
  // Screen and option must both match. The first call has the wrong screen, the second the wrong
  // option, and the sum of the two counters shows that neither was judged as right or as wrong.
  f.task->ScreenOptionChosen("Otra", "Aceptar");
  f.task->ScreenOptionChosen("Pantalla", "Cancelar");
  EXPECT_EQ(f.host.succeeded + f.host.wrong, 0);
  f.task->ScreenOptionChosen("Pantalla", "Aceptar");
  EXPECT_EQ(f.host.succeeded, 1);
}

TEST(ListTask, RecordsWithoutConfirmStringsAreConfirmedByEnter) {
  // Empty key strings are not the same as "Ninguna": empty ones fall back to Enter, whereas
  // "Ninguna" twice leaves the list without a key and makes a pick complete at once.
  ListFixture f("", "");
  f.Pick(1);
  EXPECT_EQ(f.host.succeeded, 0);
  EXPECT_TRUE(Key(*f.task, kEnter));
  EXPECT_EQ(f.host.succeeded, 1);
}

TEST(ListTask, SolutionFramesTheCorrectEntryAndAnyClickCompletes) {
  ListFixture f("Enter", "Ninguna");
  EXPECT_TRUE(f.task->ShowSolution());
  ASSERT_EQ(f.host.highlights.size(), 1u);
  const TRect entry = f.host.highlights[0].rect;
  EXPECT_EQ(f.host.highlights[0].caption, "");
  EXPECT_EQ(entry.Left, 100);
  EXPECT_GT(entry.Top, 100) << "the second entry, below the first";
  ASSERT_EQ(f.host.clips.size(), 1u);
  // The pointer is confined to a slightly smaller box than the highlight, 3 in from the sides and
  // 2 from top and bottom. A left edge of 100 therefore gives a clip starting at 103.
  EXPECT_EQ(f.host.clips[0], (TRect{entry.Left + 3, entry.Top + 2, entry.Right - 3, entry.Bottom - 2}));
  // Row 0 is not the answer, yet the click completes the task once the solution is shown. The fake
  // host just records the clip, so the simulated click can land outside it.
  f.Pick(0);
  EXPECT_EQ(f.host.succeeded, 1);
}

TEST(ListTask, EmptyListsAndIndexesOutOfRangeNeverFail) {
  // The record has no items here, so 3 and 1000000 lie past the end of the list and -1 lies before
  // its start.
  for (int correct : {-1, 3, 1000000}) {
    SCOPED_TRACE(correct);
    FakeHost host;
    interactivity::TListInteractivity record;
    record.CorrectIndex = correct;
    SetConfirmation(record, "Enter", "Ninguna");
    ListTask task(record, host);
    task.Build();
    task.Start();
    EXPECT_TRUE(Key(task, kEnter));
    // nothing selected is index -1: it is the answer only when the record says -1
    EXPECT_EQ(host.succeeded, correct == -1 ? 1 : 0);
    // There is no entry to frame, but the solution still reports true, as it does for a list with
    // entries.
    EXPECT_TRUE(task.ShowSolution());
  }
}

// --- key press ---

TEST(KeyPressTask, TheKeyWithExactlyItsModifiers) {
  // One pressed key with its modifier bits, and what the task must make of it: the two counters,
  // and whether the key is kept from the window.
  struct Case {
    int key;
    std::uint8_t shift;
    int succeeded, wrong;
    bool swallowed;
  };
  // The record asks for Tab with Shift. The modifiers are compared for equality, so Tab alone is
  // wrong and so is Tab with Shift and Ctrl. Codes 16 to 18 pass unjudged, since otherwise holding
  // Shift on the way to Shift+Tab would already count as a wrong action.
  const Case cases[] = {
      {kTab, kShift, 1, 0, true},  {kTab, 0, 0, 1, true},  {kTab, kShift | kCtrl, 0, 1, true},
      {16, kShift, 0, 0, false},   {17, kCtrl, 0, 0, false}, {18, 2, 0, 0, false},  // modifiers alone
      {65, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    FakeHost host;
    interactivity::TKeyPressInteractivity record;
    record.KeyCode = kTab;
    record.ShiftState = kShift;
    KeyPressTask task(record, host);
    EXPECT_EQ(Key(task, c.key, c.shift), c.swallowed);
    EXPECT_EQ(host.succeeded, c.succeeded);
    EXPECT_EQ(host.wrong, c.wrong);
  }
}

TEST(KeyPressTask, TheSolutionCompletesAtOnce) {
  FakeHost host;
  interactivity::TKeyPressInteractivity record;
  KeyPressTask task(record, host);
  // The completion happens inside the call, with no clock to advance, and the false result goes
  // with it, as in the text task's solution.
  EXPECT_FALSE(task.ShowSolution());
  EXPECT_EQ(host.succeeded, 1);
}

// --- text ---

struct TextCase {
  const char* typed;
  bool caseSensitive;
  bool matches;
};

// Each TextCase runs as a test of its own against the answer "Casa", with Enter as the confirm
// key.
class TextEntry : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextEntry, ConfirmedByEnter) {
  const TextCase& c = GetParam();
  FakeHost host;
  interactivity::TTextEditorInteractivity record;
  record.CorrectText = "Casa";
  record.CaseSensitive = c.caseSensitive;
  record.EditBounds = {100, 100, 300, 130};
  SetConfirmation(record, "Enter", "Ninguna");
  TextEntryTask task(record, host);
  task.Build();
  task.Start();
  // The characters go straight to the field here, past the task's KeyPress. The test is about the
  // comparison and not about filtering characters.
  QTest::keyClicks(task.Field(), QString::fromUtf8(c.typed));
  EXPECT_EQ(host.succeeded, 0) << "nothing is judged before Enter";
  EXPECT_TRUE(Key(task, kEnter));
  // The two counters exclude each other: a match adds one success and no wrong action, a mismatch
  // the reverse.
  EXPECT_EQ(host.succeeded, c.matches ? 1 : 0);
  EXPECT_EQ(host.wrong, c.matches ? 0 : 1);
}

// Case counts when the record says so and not otherwise. The last two rows fix that nothing else
// is forgiven: a trailing space is not trimmed away, and the beginning of the answer is not
// enough.
INSTANTIATE_TEST_SUITE_P(Casa, TextEntry,
                         ::testing::Values(TextCase{"Casa", false, true}, TextCase{"CASA", false, true},
                                           TextCase{"casa", false, true}, TextCase{"Casa", true, true},
                                           TextCase{"casa", true, false}, TextCase{"CASA", true, false},
                                           TextCase{"Casa ", false, false}, TextCase{"Cas", false, false}));

TEST(TextEntryTask, WithoutConfirmationTheMatchCompletesAsItIsTyped) {
  FakeHost host;
  interactivity::TTextEditorInteractivity record;
  // Record strings hold Windows-1252 bytes, and F3 is the o with an acute accent. The escape ends
  // there because the n that follows is not a hexadecimal digit.
  record.CorrectText = "Canci\xF3n";
  record.EditBounds = {100, 100, 300, 130};
  SetConfirmation(record, "Ninguna", "Ninguna");
  TextEntryTask task(record, host);
  task.Build();
  // Five of the seven letters are in, which is not yet a match. The capitals that follow include
  // an accented one, so ignoring case has to work beyond plain ASCII too.
  QTest::keyClicks(task.Field(), QStringLiteral("CANCI"));
  EXPECT_EQ(host.succeeded, 0);
  QTest::keyClicks(task.Field(), QStringLiteral("ÓN"));
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_EQ(host.wrong, 0);
  // control characters but backspace stay out of the field
  EXPECT_TRUE(task.KeyPress(QChar(27)));
  EXPECT_FALSE(task.KeyPress(QChar(8)));
  EXPECT_FALSE(task.KeyPress(QChar('a')));
}

TEST(TextEntryTask, TheSolutionTypesItselfThenCompletes) {
  // Declared first, so the manual clock is in place before the task exists and is taken away after
  // the task has been destroyed.
  ManualTime time;
  FakeHost host;
  interactivity::TTextEditorInteractivity record;
  record.CorrectText = "Hola";
  record.EditBounds = {100, 100, 300, 130};
  SetConfirmation(record, "Ninguna", "Ninguna");
  TextEntryTask task(record, host);
  task.Build();
  EXPECT_FALSE(task.ShowSolution()) << "Siguiente comes with the completion";
  EXPECT_EQ(host.highlights.back().rect, record.EditBounds);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
  // The first letter is there as soon as the solution starts. The others follow 100 ms apart, so
  // "Ho" stands at 100 and "Hola" at 300.
  EXPECT_EQ(task.Field()->text(), QStringLiteral("H"));
  time.Advance(100);
  EXPECT_EQ(task.Field()->text(), QStringLiteral("Ho"));
  time.Advance(200);
  EXPECT_EQ(task.Field()->text(), QStringLiteral("Hola"));
  EXPECT_EQ(host.succeeded, 0) << "the typed solution is not the learner's entry";
  // After the last letter comes one more typing step of 100 ms and then a pause of 3000. Counted
  // from the start, 300 + 100 + 2999 = 3399 is still too early and 3400 completes.
  time.Advance(100 + 2999);
  EXPECT_EQ(host.succeeded, 0);
  time.Advance(1);
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is shown again";
}

// --- number ---

class NumberEntry : public ::testing::Test {
 protected:
  // The Spanish locale gives a decimal comma and a grouping point, which the expected texts rely
  // on. The default is shared by the whole process, so TearDown puts the C locale back for the
  // tests that follow.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // Each call overwrites the fixture's one record and builds a new task on it. The caller owns the
  // task, which ends with the test body, before host and record do.
  std::unique_ptr<NumberEntryTask> Make(double value, const char* format, const char* key1, const char* key2) {
    record.CorrectValue = value;
    record.DisplayFormat = format;
    record.EditBounds = {100, 100, 300, 130};
    SetConfirmation(record, key1, key2);
    auto task = std::make_unique<NumberEntryTask>(record, host);
    task->Build();
    task->Start();
    return task;
  }
  // Typing as the learner does: each character through the task first, as
  // the window's key handling hands it on, then into the field.
  void Type(NumberEntryTask& task, const QString& text) {
    for (QChar c : text) {
      // True from KeyPress means the task has dealt with the character itself. Typing it as well
      // would put it in twice, or let in one that the task keeps out.
      if (!task.KeyPress(c)) QTest::keyClicks(task.Field(), QString(c));
    }
  }
  FakeHost host;
  interactivity::TNumEditorInteractivity record;
};

TEST_F(NumberEntry, PointAndCommaBothEnterTheLearnersDecimalSeparator) {
  for (const char* typed : {"3,5", "3.5"}) {
    SCOPED_TRACE(typed);
    // Both turns of the loop share the host, so without the reset the second would start with the
    // first one's success already counted.
    host.ResetCounts();
    auto task = Make(3.5, "0.00", "Enter", "Ninguna");
    task->Field()->setFocus();
    Type(*task, QString::fromLatin1(typed));
    // The text stays as typed while the learner is editing. The format 0.00 would make it "3,50".
    EXPECT_EQ(task->Field()->text(), QStringLiteral("3,5"));
    // Value may hold nothing, so the assertion stops the test before the next line dereferences
    // it.
    ASSERT_TRUE(task->Value());
    EXPECT_EQ(*task->Value(), 3.5);
    EXPECT_EQ(host.succeeded, 0);
    EXPECT_TRUE(Key(*task, kEnter));
    EXPECT_EQ(host.succeeded, 1);
  }
}

TEST_F(NumberEntry, OnlyANumberGetsIntoTheField) {
  auto task = Make(12, "", "Enter", "Ninguna");
  task->Field()->setFocus();
  // Letters are dropped, and so are the second comma and a minus that is not at the front. Of the
  // eight characters, 1, 2, the first comma and 4 remain. The minus of "-7" comes first and is
  // accepted.
  Type(*task, QStringLiteral("1a2,,4-x"));
  EXPECT_EQ(task->Field()->text(), QStringLiteral("12,4"));
  task->Field()->clear();
  Type(*task, QStringLiteral("-7"));
  EXPECT_EQ(task->Field()->text(), QStringLiteral("-7"));
  EXPECT_TRUE(Key(*task, kEnter));
  EXPECT_EQ(host.wrong, 1) << "3.4 or -7 against 12";
}

TEST_F(NumberEntry, WithoutConfirmationTheValueCompletesTheMomentItIsThere) {
  auto task = Make(3.5, "0.0", "Ninguna", "Ninguna");
  task->Field()->setFocus();
  Type(*task, QStringLiteral("3"));
  EXPECT_EQ(host.succeeded, 0);
  Type(*task, QStringLiteral(",4"));
  EXPECT_EQ(host.succeeded, 0);
  // The field holds "3,4", a wrong value that was not counted. Backspace leaves "3,", and the 5
  // then makes 3.5, which completes without any key.
  QTest::keyClick(task->Field(), Qt::Key_Backspace);
  Type(*task, QStringLiteral("5"));
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_EQ(host.wrong, 0);
}

TEST_F(NumberEntry, OutOfTheFieldTheValueShowsInItsDisplayFormat) {
  auto task = Make(1250.5, "#,##0.00", "Tab", "Ninguna");
  task->Field()->setFocus();
  Type(*task, QStringLiteral("1250,5"));
  // The signal stands in for leaving the field. The format is written with a comma for grouping
  // and a point for decimals, but the text follows the locale, so 1250.5 shows as "1.250,50".
  emit task->Field()->editingFinished();
  EXPECT_EQ(task->Field()->text(), QStringLiteral("1.250,50"));
  // The formatted text must read back as the same number: the grouping point may not be taken for
  // a decimal one, or Tab would judge another value.
  EXPECT_EQ(*task->Value(), 1250.5);
  EXPECT_TRUE(Key(*task, kTab));
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_FALSE(Key(*task, kTab, kShift)) << "Shift+Tab is not Tab";
}

TEST_F(NumberEntry, TheSolutionTypesTheFormattedValueEvery600Milliseconds) {
  ManualTime time;
  auto task = Make(12, "", "Enter", "Ninguna");
  EXPECT_FALSE(task->ShowSolution());
  // 12,00 in five steps
  const QString steps[] = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("12,"), QStringLiteral("12,0"),
                           QStringLiteral("12,00")};
  // The first character shows before the clock moves, and each of the five steps lasts 600 ms,
  // 3000 in all. Another 3000 pass before the task completes, 6000 ms after the start.
  for (const QString& step : steps) {
    EXPECT_EQ(task->Field()->text(), step);
    time.Advance(599);
    EXPECT_EQ(task->Field()->text(), step);
    time.Advance(1);
  }
  EXPECT_EQ(host.succeeded, 0);
  time.Advance(2999);
  EXPECT_EQ(host.succeeded, 0);
  time.Advance(1);
  EXPECT_EQ(host.succeeded, 1) << "three seconds after the last character's pause";
}

TEST_F(NumberEntry, FormatsThatCannotBeUsedShowAsTwoDecimals) {
  // None of these is rejected and none stops the task. Each shows 7 as "7,00", the same two
  // decimals that an empty format gives, and the value can still be confirmed.
  for (const char* format : {"abc", "0.0.0", "##%", "\xFF"}) {
    SCOPED_TRACE(format);
    host.ResetCounts();
    auto task = Make(7, format, "Enter", "Ninguna");
    task->Field()->setText(QStringLiteral("7"));
    emit task->Field()->editingFinished();
    EXPECT_EQ(task->Field()->text(), QStringLiteral("7,00"));
    EXPECT_TRUE(Key(*task, kEnter));
    EXPECT_EQ(host.succeeded, 1);
  }
}

}  // namespace
}  // namespace lectorio::tasks
