// The form of several fields against a fake window, with the clock driven
// by hand: fields confirmed by their keys, "Ninguna" against an empty key,
// the form's own count of wrong confirmations, accepted fields frozen, the
// time limit, the solution, and a form without fields.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>

#include "FakeHost.h"
#include "interactivity/EditorKinds.h"
#include "tasks/FormTask.h"

namespace lectorio::tasks {
namespace {

using test::FakeHost;
using test::ManualTime;

constexpr int kEnter = 13, kTab = 9;

bool Key(SceneTask& task, int code, std::uint8_t shift = 0) {
  // A copy, because KeyDown changes its argument: 0 afterwards means the form used the key, and
  // any other value means it was left to the window.
  int key = code;
  task.KeyDown(key, shift);
  return key == 0;
}

class Form : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
  void TearDown() override {
    // The task is destroyed by hand while the Spanish locale is still the default. Left to the
    // fixture's own destruction, it would outlive the reset below.
    task.reset();
    QLocale::setDefault(QLocale::c());
  }
  // Nombre (Ana), Apellido (Ruiz), Importe (1250.5 as #,##0.00).
  FormTask& Make(const char* mid1, const char* mid2, const char* last1, const char* last2, int maxAttempts = 3) {
    // The mid keys confirm the fields before the last one, and the last keys confirm the final
    // field. The three editors are appended to the record, so a test that calls Make twice must
    // clear Editors in between.
    record.MidKey1 = mid1;
    record.MidKey2 = mid2;
    record.LastKey1 = last1;
    record.LastKey2 = last2;
    auto& nombre = record.AddTextEditor();
    nombre.CorrectText = "Ana";
    nombre.EditorBounds = {100, 100, 300, 124};
    auto& apellido = record.AddTextEditor();
    apellido.CorrectText = "Ruiz";
    apellido.EditorBounds = {100, 140, 300, 164};
    auto& importe = record.AddNumEditor();
    importe.CorrectValue = 1250.5;
    importe.DisplayFormat = "#,##0.00";
    importe.EditorBounds = {100, 180, 200, 204};
    // The limit of attempts belongs to the scene and not to the form's record, so it has to be set
    // on the host.
    host.CurrentScene().MaxAttempts = maxAttempts;
    task = std::make_unique<FormTask>(record, host);
    task->Build();
    task->Start();
    return *task;
  }
  void Type(const QString& text) {
    // Looked up once, before the first character. If a match moves the form on in the middle of
    // the text, the remaining characters still go to this field.
    QLineEdit* field = task->Field(task->Current());
    for (QChar c : text)
      if (!task->KeyPress(c)) QTest::keyClicks(field, QString(c));
  }
  FakeHost host;
  interactivity::TMultiEditorInteractivity record;
  std::unique_ptr<FormTask> task;
};

TEST_F(Form, TwoFieldsByTabTheLastByEnter) {
  FormTask& f = Make("Tab", "", "Enter", "");
  EXPECT_EQ(f.Container()->geometry(), host.SceneArea()->rect());
  // The right and bottom edges are not counted here: 100 to 300 is 200 wide and 100 to 124 is 24
  // high.
  EXPECT_EQ(f.Field(0)->geometry(), QRect(100, 100, 200, 24));
  EXPECT_EQ(f.Field(1), nullptr) << "a field appears when its turn comes";
  // Accepted although the answer is "Ana", since these editors leave case sensitivity at its
  // default.
  Type(QStringLiteral("ana"));
  EXPECT_FALSE(Key(f, kEnter)) << "not this field's key";
  EXPECT_TRUE(Key(f, kTab));
  EXPECT_EQ(f.Current(), 1);
  EXPECT_TRUE(f.Covered(0));
  EXPECT_TRUE(f.Field(0)->isReadOnly());
  EXPECT_EQ(host.restarts, 1) << "the time limit starts again for every field";
  Type(QStringLiteral("Ruiz"));
  EXPECT_TRUE(Key(f, kTab));
  EXPECT_EQ(f.Current(), 2);
  Type(QStringLiteral("1250,5"));
  // Tab confirmed the first two fields but is not a last key, so on the third field it passes
  // through unjudged and Enter has to do it.
  EXPECT_FALSE(Key(f, kTab));
  EXPECT_EQ(host.succeeded, 0);
  EXPECT_TRUE(Key(f, kEnter));
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_EQ(f.Field(2)->text(), QStringLiteral("1.250,50")) << "the accepted number in its display format";
  EXPECT_EQ(host.wrong, 0);
}

TEST_F(Form, WrongConfirmationsAreCountedByTheForm) {
  FormTask& f = Make("Tab", "", "Enter", "", 3);
  Type(QStringLiteral("Eva"));
  EXPECT_TRUE(Key(f, kTab));  // Tab with a wrong name
  EXPECT_EQ(host.wrong, 1);
  EXPECT_EQ(f.OwnAttempts(), 1);
  EXPECT_TRUE(Key(f, kTab));
  EXPECT_EQ(host.wrong, 2);
  // With a limit of 3, the first two wrong confirmations go to the host's counter. The third is
  // reported as a failure instead, with false because time was not the cause, and the form's own
  // count returns to 0 while the same field stays current.
  EXPECT_TRUE(Key(f, kTab));
  EXPECT_EQ(host.wrong, 2) << "the third is the failure";
  EXPECT_EQ(host.failed, std::vector<bool>{false});
  EXPECT_EQ(f.OwnAttempts(), 0);
  EXPECT_EQ(f.Current(), 0);
}

TEST_F(Form, EnterWithAWrongNumber) {
  FormTask& f = Make("Tab", "", "Enter", "");
  Type(QStringLiteral("Ana"));
  Key(f, kTab);
  Type(QStringLiteral("Ruiz"));
  Key(f, kTab);
  // 1250 is a valid number but not 1250.5, so the last field counts it as wrong instead of
  // finishing the form.
  Type(QStringLiteral("1250"));
  EXPECT_TRUE(Key(f, kEnter));
  EXPECT_EQ(host.wrong, 1);
  EXPECT_EQ(host.succeeded, 0);
}

TEST_F(Form, MaxAttemptsZeroFailsAtTheFirstWrongConfirmation) {
  FormTask& f = Make("Tab", "", "Enter", "", 0);
  Type(QStringLiteral("x"));
  EXPECT_TRUE(Key(f, kTab));
  // With no attempts allowed, the first wrong confirmation is already the failure, and the host's
  // counter is passed over.
  EXPECT_EQ(host.wrong, 0);
  EXPECT_EQ(host.failed, std::vector<bool>{false});
}

TEST_F(Form, EmptyMidKeysAcceptOnTypingButNingunaDoesNot) {
  {
    FormTask& f = Make("", "", "Enter", "");
    Type(QStringLiteral("Ana"));
    EXPECT_EQ(f.Current(), 1) << "empty mid keys: a matching field is accepted at once";
    EXPECT_TRUE(f.Field(1)->window()->focusWidget() == f.Field(1)) << "the focus moves on";
  }
  // Make appends its three fields again, so without this the second form would have six. The
  // counters are cleared for the same reason.
  record.Editors.clear();
  host.ResetCounts();
  {
    FormTask& f = Make("Ninguna", "Ninguna", "Enter", "");
    Type(QStringLiteral("Ana"));
    EXPECT_EQ(f.Current(), 0) << "\"Ninguna\" is a key name here, not the absence of keys";
    EXPECT_FALSE(Key(f, kTab));
  }
}

TEST_F(Form, TheTimeLimitFailsAndFillsTheField) {
  FormTask& f = Make("Tab", "", "Enter", "");
  Type(QStringLiteral("A"));
  // True says the form dealt with the timeout itself. The failure is recorded with true for time
  // exceeded, the partial "A" is replaced by the answer, and the limit starts again for the next
  // field.
  EXPECT_TRUE(f.TimeOut());
  EXPECT_EQ(host.failed, std::vector<bool>{true});
  EXPECT_EQ(f.Field(0)->text(), QStringLiteral("Ana"));
  EXPECT_EQ(f.Current(), 1) << "the field is accepted with its answer";
  EXPECT_EQ(host.restarts, 1);
}

TEST_F(Form, TheSolutionTypesTheCurrentField) {
  ManualTime time;
  FormTask& f = Make("Tab", "", "Enter", "");
  EXPECT_FALSE(f.ShowSolution());
  EXPECT_EQ(host.highlights.back().rect, (TRect{100, 100, 300, 124}));
  // The first letter takes 500 ms here and the others 100 each, so "A" stands at 500 and "Ana" at
  // 700.
  time.Advance(500);
  EXPECT_EQ(f.Field(0)->text(), QStringLiteral("A"));
  time.Advance(200);
  EXPECT_EQ(f.Field(0)->text(), QStringLiteral("Ana"));
  // the last keys are set: the field is frozen, waiting for its key
  EXPECT_TRUE(f.Covered(0));
  EXPECT_EQ(f.Current(), 0);
  // The time limit has already been restarted although the form still waits on the same field. The
  // key that follows just moves it on.
  EXPECT_EQ(host.restarts, 1);
  EXPECT_TRUE(Key(f, kTab));
  EXPECT_EQ(f.Current(), 1);
}

TEST_F(Form, WithoutLastKeysTheSolutionAcceptsTheField) {
  ManualTime time;
  FormTask& f = Make("Tab", "", "", "");
  f.ShowSolution();
  // The name is complete at 700 ms, and by 800 the field has been accepted and its highlight
  // removed. With no last keys set, no confirming key is waited for.
  time.Advance(500 + 300);
  EXPECT_EQ(f.Current(), 1);
  EXPECT_EQ(host.hidden, 1);
}

TEST_F(Form, AFormWithoutFields) {
  // Built directly on the empty record, since Make would add its three fields.
  FormTask f(record, host);
  f.Build();
  EXPECT_TRUE(f.Start().nextAsPlaced);
  EXPECT_EQ(f.Container(), nullptr);
  // The key is kept in a variable of the test so that its value can be compared: without a field
  // the form must hand it back unchanged.
  int key = kTab;
  f.KeyDown(key, 0);
  EXPECT_EQ(key, kTab);
  EXPECT_FALSE(f.TimeOut());
  EXPECT_FALSE(f.ShowSolution());
}

}  // namespace
}  // namespace lectorio::tasks
