// Real tasks in the lesson window, driven by mouse and keys: wrong actions
// against the attempts, the failure and the solution, the time limit, and
// completion at the last scene.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "LessonWindowFixture.h"
#include "base/DateTime.h"
#include "interactivity/EditorKinds.h"
#include "platform/Pointer.h"

namespace lectorio::player {
namespace {

// Each test builds its scenes first, sets their limits, then calls Open and acts as the learner,
// with ClickScene or key events going in and the message, the buttons and TaskDone read back. Time
// passes only by Advance, which moves the fixture's clock and then pumps events, so the limits are
// checked to the millisecond. Clicks and keys also need a Pump before their effects are read. A
// failed task is closed by dismissing its message, after which the way on must be open.
class TasksInWindow : public LessonWindow {
 protected:
  interactivity::TClicInteractivity& AddClickScene(int maxAttempts) {
    TEscena& s = AddScene();
    auto click = std::make_unique<interactivity::TClicInteractivity>();
    click->Box = {300, 200, 400, 260};
    // Taken before the move: the scene then owns the task, and the object itself stays where it
    // is, so the reference holds as long as the scene keeps it.
    auto& ref = *click;
    s.Interactivity = std::move(click);
    s.MaxAttempts = maxAttempts;
    return ref;
  }
  void ClickScene(QPoint at) {
    // The point is in the course panel's coordinates, as Box is: (50, 50) misses the box of
    // 300..400 by 200..260, and (350, 230) hits it.
    QTest::mouseClick(viewer_->pnlCurso, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
  }
  void Advance(int ms) {
    clock_.Advance(ms);
    Pump();
  }
};

// The leading blanks belong to the texts, since the tests compare them whole.
const QString kNotice = QStringLiteral(" ACCIÓN INCORRECTA");
const QString kAttemptsExceeded = QStringLiteral("      Se han excedido los intentos disponibles para completar la tarea");
const QString kTimeExceeded = QStringLiteral("         Se ha excedido el tiempo disponible para completar la tarea");

TEST_F(TasksInWindow, ThreeAttemptsGiveTwoNoticesThenTheFailureAndTheSolution) {
  AddClickScene(3);
  AddScene();
  Open();
  EXPECT_FALSE(viewer_->btSiguiente->isEnabled());
  for (int i = 0; i < 2; ++i) {
    ClickScene(QPoint(50, 50));
    EXPECT_EQ(viewer_->MessageText(), kNotice) << i;
    // The notice must have gone by itself before the next click, or the second round could pass on
    // the first one's text.
    Advance(2000);
    EXPECT_FALSE(viewer_->MessageShown());
  }
  ClickScene(QPoint(50, 50));
  EXPECT_EQ(viewer_->MessageText(), kAttemptsExceeded);
  viewer_->ErrorMessageClick();
  Pump();
  Advance(200);  // the frame closes in on the box
  // the solution: the box framed in red with what to do, the pointer kept in it
  ASSERT_NE(viewer_->HighlightBar(0), nullptr);
  // The bar is 3 pixels thick and lies outside the box: it starts at 300 - 3 and 200 - 3, and is 3
  // + 100 + 3 wide.
  EXPECT_EQ(viewer_->HighlightBar(0)->geometry(), QRect(297, 197, 106, 3));
  ASSERT_NE(viewer_->HighlightCaption(), nullptr);
  EXPECT_EQ(viewer_->HighlightCaption()->text(), QStringLiteral("[Haga clic dentro del cuadro]"));
  ASSERT_TRUE(platform::PointerConfinement().has_value());
  EXPECT_EQ(*platform::PointerConfinement(), QRect(viewer_->mapToGlobal(QPoint(300, 200)), QSize(100, 60)));
  EXPECT_TRUE(viewer_->btSiguiente->isEnabled());
  // the learner may still do it: the pointer is set free
  ClickScene(QPoint(350, 230));
  EXPECT_TRUE(viewer_->TaskDone());
  EXPECT_FALSE(platform::PointerConfinement().has_value());
}

TEST_F(TasksInWindow, UnlimitedAttemptsOnlyEverShowTheNotice) {
  // Zero means no limit, so six wrong clicks, twice what fails the task above, still bring only
  // the notice.
  AddClickScene(0);
  Open();
  for (int i = 0; i < 6; ++i) {
    ClickScene(QPoint(50, 50));
    EXPECT_EQ(viewer_->MessageText(), kNotice) << i;
  }
}

TEST_F(TasksInWindow, TheTimeLimitFiresOnce) {
  AddClickScene(3);
  AddScene();
  // The limit is a fraction of a day: 5 / 86400 is five seconds, so nothing shows at 4999 ms and
  // the next millisecond fires it.
  lesson_.SceneAt(0)->TimeLimit = 5.0 / 86400;
  Open();
  Advance(4999);
  EXPECT_FALSE(viewer_->MessageShown());
  Advance(1);
  EXPECT_EQ(viewer_->MessageText(), kTimeExceeded);
  viewer_->ErrorMessageClick();
  Pump();
  Advance(60000);
  EXPECT_FALSE(viewer_->MessageShown()) << "no second time-out";
  EXPECT_TRUE(viewer_->btSiguiente->isEnabled());
}

TEST_F(TasksInWindow, ATaskDoneAtTheLastSceneCompletesTheLesson) {
  AddScene();
  AddClickScene(3);
  // Opens at index 1, the last scene, so the finished task has no scene after it and the lesson
  // itself is complete.
  Open(1);
  EXPECT_FALSE(viewer_->fCompleted);
  ClickScene(QPoint(350, 230));
  EXPECT_TRUE(viewer_->fCompleted);
  EXPECT_TRUE(viewer_->btSalir->isEnabled());
}

TEST_F(TasksInWindow, ConfirmKeysGoThroughTheWindowToTheTask) {
  TEscena& s = AddScene();
  auto text = std::make_unique<interactivity::TTextEditorInteractivity>();
  // The capital matters here: "casa" is typed below and still accepted.
  text->CorrectText = "Casa";
  text->EditBounds = {100, 100, 300, 130};
  text->ConfirmKey1 = "Enter";
  text->ConfirmKey2 = "Ninguna";
  s.Interactivity = std::move(text);
  AddScene();
  Open();
  auto* field = viewer_->pnlCurso->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("casa"));
  QTest::keyClick(field, Qt::Key_Escape);  // a control character stays out
  EXPECT_EQ(field->text(), QStringLiteral("casa"));
  // The right text alone is not enough; the task waits for its confirm key, and Return counts as
  // "Enter".
  EXPECT_FALSE(viewer_->TaskDone());
  QTest::keyClick(field, Qt::Key_Return);
  Pump();
  EXPECT_TRUE(viewer_->TaskDone());
  EXPECT_TRUE(viewer_->btSiguiente->isEnabled());
}

}  // namespace
}  // namespace lectorio::player
