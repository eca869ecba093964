// What the lesson window does around a scene's task, offscreen with the clock
// driven by hand: wrong actions and their notice, failures and their
// message, the solution after it, a completed task, the time limit, keys
// handed to the task, the highlight frame and the pointer confinement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "LessonWindowFixture.h"
#include "base/DateTime.h"
#include "platform/Pointer.h"

namespace lectorio::player {
namespace {

// A task that lets the test act as the learner and see what the window
// asked of it. Its record carries what it should do and counts what
// happened; the window works on its own copy of the scene, so the test
// reaches the copy through the window.
class FakeTask : public interactivity::TKeyPressInteractivity {
 public:
  bool SolutionLetsGoOn = true;
  bool AllowNext = false;
  bool HandlesTimeOut = false;
  int SwallowKey = 0;  // a virtual-key code the task swallows
  int Resets = 0;
  int Solutions = 0;
  int TimeOuts = 0;
  std::vector<std::pair<int, int>> Keys;  // code and modifier byte
  std::string Typed;

  std::unique_ptr<TInteractivity> NewOfSameClass() const override { return std::make_unique<FakeTask>(); }
  void Assign(const TInteractivity& source) override {
    interactivity::TKeyPressInteractivity::Assign(source);
    if (auto* f = dynamic_cast<const FakeTask*>(&source)) {
      SolutionLetsGoOn = f->SolutionLetsGoOn;
      AllowNext = f->AllowNext;
      HandlesTimeOut = f->HandlesTimeOut;
      SwallowKey = f->SwallowKey;
    }
  }
};

class FakeSceneTask : public tasks::SceneTask {
 public:
  FakeSceneTask(FakeTask& record, tasks::TaskHost& host) : SceneTask(host), r_(record) {}
  tasks::TaskStart Start() override {
    tasks::TaskStart start;
    start.nextEnabled = r_.AllowNext;
    return start;
  }
  void ResetAfterError() override { ++r_.Resets; }
  bool ShowSolution() override {
    ++r_.Solutions;
    return r_.SolutionLetsGoOn;
  }
  void KeyDown(int& key, std::uint8_t shift) override {
    r_.Keys.emplace_back(key, shift);
    if (key == r_.SwallowKey) key = 0;
  }
  bool KeyPress(QChar c) override {
    r_.Typed += QString(c).toStdString();
    return false;
  }
  bool TimeOut() override {
    if (r_.HandlesTimeOut) ++r_.TimeOuts;
    return r_.HandlesTimeOut;
  }

 private:
  FakeTask& r_;
};

class TaskFeedback : public LessonWindow {
 protected:
  void SetUp() override {
    LessonWindow::SetUp();
    tasks::SetSceneTaskFactory([](TInteractivity& record, tasks::TaskHost& host) -> std::unique_ptr<tasks::SceneTask> {
      if (auto* fake = dynamic_cast<FakeTask*>(&record)) return std::make_unique<FakeSceneTask>(*fake, host);
      return nullptr;
    });
  }
  void TearDown() override {
    tasks::SetSceneTaskFactory({});
    LessonWindow::TearDown();
  }
  // A lesson of `scenes` scenes, each with a fake task.
  FakeTask& AddTaskScene() {
    TEscena& s = AddScene();
    auto task = std::make_unique<FakeTask>();
    FakeTask& ref = *task;
    s.Interactivity = std::move(task);
    return ref;
  }
  FakeTask& Task() { return dynamic_cast<FakeTask&>(*viewer_->CurrentScene().Interactivity); }
  void Advance(int ms) {
    clock_.Advance(ms);
    Pump();
  }
  void WrongAction() {
    viewer_->CountWrongAction();
    Pump();
  }
  QPoint PointerInWindow() const { return viewer_->mapFromGlobal(QCursor::pos()); }
  static QPoint SiguienteSpot(const TfrmLessonViewer& v) { return {v.btSiguiente->x() + 28, v.pnlNavigator->y() + 28}; }
  static QPoint SalirSpot(const TfrmLessonViewer& v) { return {v.btSalir->x() + 28, v.pnlNavigator->y() + 28}; }
};

const QString kAttemptsExceeded = QStringLiteral("      Se han excedido los intentos disponibles para completar la tarea");
const QString kTimeExceeded = QStringLiteral("         Se ha excedido el tiempo disponible para completar la tarea");

TEST_F(TaskFeedback, WrongActionsShowTheNoticeUntilTheAttemptsRunOut) {
  struct Case {
    int maxAttempts;
    std::vector<bool> failureAfter;  // per wrong action: failure message (true) or notice
  };
  const Case cases[] = {
      {3, {false, false, true, false, false, true}},  // the count starts again after a failure
      {1, {true, true}},
      {0, {false, false, false, false}},   // 0 or less: unlimited attempts
      {-2, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxAttempts);
    delete viewer_;
    lesson_.Clear();
    AddTaskScene();
    AddScene();
    lesson_.SceneAt(0)->MaxAttempts = c.maxAttempts;
    Open();
    for (std::size_t i = 0; i < c.failureAfter.size(); ++i) {
      SCOPED_TRACE(i);
      WrongAction();
      ASSERT_TRUE(viewer_->MessageShown());
      if (c.failureAfter[i]) {
        EXPECT_FALSE(viewer_->NoticeShown());
        EXPECT_EQ(viewer_->MessageText(), kAttemptsExceeded);
        EXPECT_EQ(viewer_->fWrongActions, 0);
      } else {
        EXPECT_TRUE(viewer_->NoticeShown());
        EXPECT_EQ(viewer_->MessageText(), QStringLiteral(" ACCIÓN INCORRECTA"));
      }
    }
  }
}

TEST_F(TaskFeedback, NoticeSitsInTheSceneCornerAboveTheNavigator) {
  struct Case {
    int mode;
    int corner;
    QRect bounds;
  };
  const Case cases[] = {
      {0, 0, {0, 524, 240, 26}},   {0, 1, {560, 524, 240, 26}}, {0, 2, {0, 0, 240, 26}},
      {0, 3, {560, 0, 240, 26}},   {0, 9, {0, 0, 240, 26}},     {1, 0, {0, 678, 240, 26}},
      {1, 1, {784, 678, 240, 26}}, {1, 3, {784, 0, 240, 26}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " corner " + std::to_string(c.corner));
    delete viewer_;
    lesson_.Clear();
    lesson_.ScreenMode = static_cast<std::uint8_t>(c.mode);
    AddTaskScene();
    lesson_.SceneAt(0)->ErrorCorner = static_cast<std::uint8_t>(c.corner);
    Open();
    WrongAction();
    ASSERT_TRUE(viewer_->NoticeShown());
    EXPECT_EQ(viewer_->MessagePanel()->geometry(), c.bounds);
    EXPECT_EQ(viewer_->MessagePanel()->parentWidget(), viewer_->pnlCurso);
  }
}

TEST_F(TaskFeedback, ClosingTheNoticeResetsTheTaskButNeverShowsTheSolution) {
  AddTaskScene();
  AddScene();
  Open();
  WrongAction();
  Advance(1999);
  EXPECT_TRUE(viewer_->NoticeShown());
  Advance(1);
  EXPECT_FALSE(viewer_->MessageShown()) << "the notice closes after two seconds";
  EXPECT_EQ(Task().Resets, 1);
  EXPECT_EQ(Task().Solutions, 0);
  EXPECT_FALSE(viewer_->btSiguiente->isEnabled());

  // a key closes it at once and reaches nothing else
  WrongAction();
  QTest::keyClick(viewer_, Qt::Key_A);
  EXPECT_FALSE(viewer_->MessageShown());
  Pump();
  EXPECT_EQ(Task().Resets, 2);
  EXPECT_EQ(Task().Solutions, 0);
  EXPECT_TRUE(Task().Keys.empty());
  EXPECT_TRUE(Task().Typed.empty());
}

TEST_F(TaskFeedback, FailureMessageCoversTheScreenAndClosesFourWays) {
  enum Way { Timer, PanelClick, StripClick, Key };
  for (Way way : {Timer, PanelClick, StripClick, Key}) {
    SCOPED_TRACE(way);
    delete viewer_;
    lesson_.Clear();
    AddTaskScene();
    AddScene();
    lesson_.SceneAt(0)->MaxAttempts = 1;
    Open();
    WrongAction();
    ASSERT_EQ(viewer_->MessageText(), kAttemptsExceeded);
    QWidget* panel = viewer_->MessagePanel();
    // 700 wide at 50,250, or grown to the text and centred on the scene area
    EXPECT_EQ(panel->x(), 50);
    EXPECT_EQ(panel->width(), 700);
    EXPECT_GE(panel->height(), 50);
    EXPECT_EQ(panel->y(), panel->height() == 50 ? 250 : (550 - panel->height()) / 2);
    // the dimming strips and the panel cover the whole window, navigator included
    const auto strips = viewer_->findChildren<QWidget*>(QStringLiteral("franjaAtenuada"));
    ASSERT_EQ(strips.size(), 4);
    QRegion covered(panel->geometry());
    for (QWidget* s : strips) covered += QRect(s->mapTo(viewer_, QPoint(0, 0)), s->size());
    EXPECT_EQ(covered, QRegion(viewer_->rect()));
    switch (way) {
      case Timer:
        Advance(29999);
        EXPECT_TRUE(viewer_->MessageShown());
        Advance(1);
        break;
      case PanelClick: QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5)); break;
      case StripClick: QTest::mouseClick(strips.front(), Qt::LeftButton, {}, QPoint(1, 1)); break;
      case Key: QTest::keyClick(viewer_, Qt::Key_Space); break;
    }
    Pump();
    EXPECT_FALSE(viewer_->MessageShown());
    EXPECT_TRUE(viewer_->findChildren<QWidget*>(QStringLiteral("franjaAtenuada")).isEmpty());
    EXPECT_EQ(Task().Solutions, 1);
    EXPECT_TRUE(viewer_->btSiguiente->isEnabled()) << "the solution lets the learner go on";
  }
}

TEST_F(TaskFeedback, ALongMessageGrowsThePanelAndCentresIt) {
  AddTaskScene();
  Open();
  viewer_->ShowMessagePanel(QString(QStringLiteral("Una explicaci\u00f3n larga. ")).repeated(30));
  QWidget* panel = viewer_->MessagePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_GT(panel->height(), 100);
  EXPECT_EQ(panel->y(), (viewer_->pnlCurso->height() - panel->height()) / 2);
  auto* label = panel->findChild<QWidget*>(QStringLiteral("etiquetaMensaje"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->height(), panel->height() - 20) << "the label keeps 10 pixels above and below";
  EXPECT_EQ(label->y(), 10);
}

TEST_F(TaskFeedback, AfterAFailureTheSolutionDecidesWhetherTheLearnerGoesOn) {
  struct Case {
    int scenes;
    bool letsGoOn;
    bool nextEnabled, completed;
  };
  const Case cases[] = {{2, true, true, false}, {2, false, false, false}, {1, true, false, true}, {1, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scenes) + (c.letsGoOn ? " going on" : " staying"));
    delete viewer_;
    lesson_.Clear();
    AddTaskScene().SolutionLetsGoOn = c.letsGoOn;
    if (c.scenes == 2) AddScene();
    lesson_.SceneAt(0)->MaxAttempts = 1;
    Open();
    QCursor::setPos(viewer_->mapToGlobal(QPoint(100, 100)));
    WrongAction();
    Advance(30000);
    EXPECT_EQ(Task().Solutions, 1);
    EXPECT_EQ(viewer_->btSiguiente->isEnabled(), c.nextEnabled);
    EXPECT_EQ(viewer_->fCompleted, c.completed);
    if (c.nextEnabled) EXPECT_EQ(PointerInWindow(), SiguienteSpot(*viewer_));
    if (c.completed) EXPECT_EQ(PointerInWindow(), SalirSpot(*viewer_));
  }
}

TEST_F(TaskFeedback, TimeLimitFailsTheTaskUnlessTheTaskHandlesIt) {
  struct Case {
    double limitDays;
    int ms;
  };
  // a limit of 25 hours runs for one hour: the day part does not count
  for (const auto& c : {Case{5.0 / 86400, 5000}, Case{25.0 / 24, 3600000}}) {
    SCOPED_TRACE(c.ms);
    delete viewer_;
    lesson_.Clear();
    AddTaskScene();
    AddScene();
    lesson_.SceneAt(0)->TimeLimit = c.limitDays;
    Open();
    Advance(c.ms - 1);
    EXPECT_FALSE(viewer_->MessageShown());
    Advance(1);
    EXPECT_EQ(viewer_->MessageText(), kTimeExceeded);
  }

  // a task with its own time-out handler gets the time-out instead
  delete viewer_;
  lesson_.Clear();
  AddTaskScene();
  lesson_.SceneAt(0)->TimeLimit = 2.0 / 86400;
  Open();
  Task().HandlesTimeOut = true;
  Advance(2000);
  EXPECT_EQ(Task().TimeOuts, 1);
  EXPECT_FALSE(viewer_->MessageShown());

  // restarting the limit starts the time again and forgets the wrong actions
  WrongAction();
  EXPECT_EQ(viewer_->fWrongActions, 1);
  Advance(1000);
  viewer_->RestartTimeLimit();
  EXPECT_EQ(viewer_->fWrongActions, 0);
  Advance(1999);
  EXPECT_EQ(Task().TimeOuts, 1);
  Advance(1);
  EXPECT_EQ(Task().TimeOuts, 2);
}

TEST_F(TaskFeedback, CompletedTaskMovesOnOrWaitsForSiguiente) {
  // WaitForNext false: the next scene follows at once
  AddTaskScene();
  AddTaskScene();
  AddTaskScene();
  lesson_.SceneAt(0)->WaitForNext = false;
  Open();
  EXPECT_FALSE(viewer_->btSiguiente->isEnabled());
  viewer_->TaskSucceeded();
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1);

  // WaitForNext true: Siguiente is enabled and the pointer is put on it,
  // released from a confinement first
  viewer_->ClipPointer(lectorio::TRect{10, 10, 60, 60});
  EXPECT_TRUE(platform::PointerConfinement().has_value());
  viewer_->TaskSucceeded();
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  EXPECT_TRUE(viewer_->btSiguiente->isEnabled());
  EXPECT_FALSE(viewer_->fPointerClipped);
  EXPECT_FALSE(platform::PointerConfinement().has_value());
  EXPECT_EQ(PointerInWindow(), SiguienteSpot(*viewer_));
  EXPECT_FALSE(viewer_->fCompleted);

  // the task of the last scene completes the lesson
  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(viewer_->fSceneIndex, 2);
  viewer_->TaskSucceeded();
  Pump();
  EXPECT_TRUE(viewer_->fCompleted);
  EXPECT_EQ(PointerInWindow(), SalirSpot(*viewer_));
}

TEST_F(TaskFeedback, KeysAndCharactersReachTheTask) {
  AddScene();
  AddTaskScene().SwallowKey = 37;
  Open(1);
  QTest::keyClick(viewer_, Qt::Key_F5, Qt::ShiftModifier);
  QTest::keyClick(viewer_, Qt::Key_X);
  // (the Shift key itself comes first, as a key of its own)
  const auto& keys = Task().Keys;
  EXPECT_NE(std::find(keys.begin(), keys.end(), std::make_pair(116, 1)), keys.end())
      << "F5 with Shift, in the stored key numbering";
  EXPECT_EQ(keys.back(), std::make_pair(88, 0));
  EXPECT_EQ(Task().Typed, "x");
  // a key the task swallows does not move the lesson back, even with Ctrl
  QTest::keyClick(viewer_, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  // keys without a code of their own (punctuation, letters of other
  // alphabets) still reach the focused control
  auto* edit = new QLineEdit(viewer_->pnlCurso);
  viewer_->AddInteractivityControl(edit);
  edit->show();
  viewer_->activateWindow();
  edit->setFocus();
  const std::pair<Qt::Key, QString> typed[] = {{Qt::Key_A, "a"},      {Qt::Key_Comma, ","},
                                               {Qt::Key_B, "b"},      {Qt::Key_Period, "."},
                                               {Qt::Key_Ntilde, "ñ"}, {Qt::Key_Minus, "-"}};
  for (const auto& [key, text] : typed) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text(), QStringLiteral("a,b.ñ-"));
  Task().SwallowKey = 0;
  QTest::keyClick(viewer_, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(viewer_->fSceneIndex, 0);
}

TEST_F(TaskFeedback, EditorTasksDropControlCharactersAndTypingTasksTakeTheSpace) {
  struct Case {
    std::unique_ptr<TInteractivity> (*make)();
    Qt::Key key;
    bool consumed;
  };
  const Case cases[] = {
      {[]() -> std::unique_ptr<TInteractivity> { return std::make_unique<interactivity::TTextEditorInteractivity>(); },
       Qt::Key_Escape, true},
      {[]() -> std::unique_ptr<TInteractivity> { return std::make_unique<interactivity::TNumEditorInteractivity>(); },
       Qt::Key_Escape, true},
      {[]() -> std::unique_ptr<TInteractivity> { return std::make_unique<interactivity::TTextEditorInteractivity>(); },
       Qt::Key_A, false},
      {[]() -> std::unique_ptr<TInteractivity> { return std::make_unique<interactivity::TTextWriteInteractivity>(); },
       Qt::Key_Space, true},
  };
  for (const auto& c : cases) {
    delete viewer_;
    lesson_.Clear();
    AddScene().Interactivity = c.make();
    SCOPED_TRACE(lesson_.SceneAt(0)->Interactivity->ClassName());
    Open();
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QTest::keyToAscii(c.key) ? QString(QChar(QTest::keyToAscii(c.key))) : QString());
    EXPECT_EQ(QApplication::sendEvent(viewer_, &press) && press.isAccepted(), c.consumed);
  }
}

TEST_F(TaskFeedback, SettlingFollowsTheKindOfTask) {
  // kinds the window has no rule for ask the task
  for (bool allow : {false, true}) {
    delete viewer_;
    lesson_.Clear();
    AddTaskScene().AllowNext = allow;
    AddScene();
    Open();
    EXPECT_EQ(viewer_->btSiguiente->isEnabled(), allow);
  }
  // a multi-editor without fields leaves Siguiente alone; with one it is disabled
  for (int fields : {0, 1}) {
    delete viewer_;
    lesson_.Clear();
    auto task = std::make_unique<interactivity::TMultiEditorInteractivity>();
    if (fields) task->AddTextEditor();
    AddScene().Interactivity = std::move(task);
    AddScene();
    Open();
    EXPECT_EQ(viewer_->btSiguiente->isEnabled(), fields == 0);
  }
  // scenes without a task and screen-option tasks build no layer
  for (auto code : {InteractivityCodes::None, InteractivityCodes::Control, InteractivityCodes::Clic}) {
    delete viewer_;
    lesson_.Clear();
    AddScene().Interactivity = CreateInteractivity(code);
    Open();
    EXPECT_EQ(viewer_->InteractivityControl(0) != nullptr, code == InteractivityCodes::Clic) << int(code);
  }
}

TEST_F(TaskFeedback, HighlightFrameConvergesOnTheTarget) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    delete viewer_;
    lesson_.Clear();
    lesson_.ScreenMode = static_cast<std::uint8_t>(mode);
    AddTaskScene();
    Open();
    const lectorio::TRect target{100, 120, 300, 200};
    const auto start = clock_.TickCount();
    // after the first of the twenty steps the bars come from the edges of
    // the scene area (547 and 797 in 800x600, 701 and 1021 in 1024x768):
    // 1/20 of the way from there
    QRect afterFirstStep[4];
    auto look = clock_.StartOneShot(5, [&] {
      for (int i = 0; i < 4; ++i) afterFirstStep[i] = viewer_->HighlightBar(i)->geometry();
    });
    viewer_->ShowHighlight(target, clBlue, "");
    if (mode == 0) {
      EXPECT_EQ(afterFirstStep[0], QRect(5, 6, 770, 3));
      EXPECT_EQ(afterFirstStep[1], QRect(5, 530, 770, 3));
      EXPECT_EQ(afterFirstStep[3], QRect(772, 6, 3, 527));
    } else {
      EXPECT_EQ(afterFirstStep[0], QRect(5, 6, 983, 3));
      EXPECT_EQ(afterFirstStep[1], QRect(5, 676, 983, 3));
      EXPECT_EQ(afterFirstStep[3], QRect(985, 6, 3, 673));
    }
    EXPECT_EQ(clock_.TickCount() - start, 200) << "twenty steps of 10 ms";
    // the frame lies just outside the target, 3 pixels thick
    EXPECT_EQ(viewer_->HighlightBar(0)->geometry(), QRect(97, 117, 206, 3));
    EXPECT_EQ(viewer_->HighlightBar(1)->geometry(), QRect(97, 200, 206, 3));
    EXPECT_EQ(viewer_->HighlightBar(2)->geometry(), QRect(97, 117, 3, 86));
    EXPECT_EQ(viewer_->HighlightBar(3)->geometry(), QRect(300, 117, 3, 86));
    EXPECT_EQ(viewer_->HighlightBar(0)->palette().color(QPalette::Window), QColor(Qt::blue));
    EXPECT_EQ(viewer_->HighlightCaption(), nullptr);
    viewer_->HideHighlight();
    EXPECT_EQ(viewer_->HighlightBar(0), nullptr);
  }
}

TEST_F(TaskFeedback, HighlightCaptionStaysOnTheScene) {
  AddTaskScene();
  Open();
  struct Case {
    lectorio::TRect target;
    const char* where;
  };
  const Case cases[] = {
      {{300, 100, 400, 150}, "below"},
      {{300, 480, 400, 540}, "above"},   // would pass y 546 below the frame
      {{760, 100, 797, 150}, "left"},    // would pass x 796
      {{3, 100, 8, 150}, "right"},       // would start left of x 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    viewer_->ShowHighlight(c.target, clRed, "Pulse aqu\xED para continuar");
    QLabel* caption = viewer_->HighlightCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Pulse aquí para continuar"));
    const QRect r = caption->geometry();
    const QWidget* top = viewer_->HighlightBar(0);
    const QWidget* bottom = viewer_->HighlightBar(1);
    const std::string where = c.where;
    if (where == "below") {
      EXPECT_EQ(r.top(), bottom->y() + 3);
      EXPECT_EQ(r.left(), bottom->x() + bottom->width() / 2 - r.width() / 2) << "centred under the frame";
    }
    if (where == "above") EXPECT_EQ(r.bottom() + 1, top->y() - 2);
    if (where == "left") EXPECT_EQ(r.right() + 1, 796);
    if (where == "right") EXPECT_EQ(r.left(), 2);
  }
}

TEST_F(TaskFeedback, AFrameRemovedWhileItMovesStops) {
  AddTaskScene();
  Open();
  // a timer of the scene fires while the frame is still moving and removes it
  auto timer = clock_.StartOneShot(50, [this] { viewer_->HideHighlight(); });
  viewer_->ShowHighlight(lectorio::TRect{100, 100, 200, 200}, clRed, "texto");
  EXPECT_EQ(viewer_->HighlightBar(0), nullptr);
  EXPECT_EQ(viewer_->HighlightCaption(), nullptr);
  EXPECT_LT(clock_.TickCount(), 200) << "the removed frame stopped moving";
  timer.reset();

  // a new frame asked for meanwhile replaces the old one
  auto again = clock_.StartOneShot(30, [this] { viewer_->ShowHighlight(lectorio::TRect{10, 10, 50, 50}, clBlue, ""); });
  viewer_->ShowHighlight(lectorio::TRect{100, 100, 200, 200}, clRed, "");
  ASSERT_NE(viewer_->HighlightBar(0), nullptr);
  EXPECT_EQ(viewer_->HighlightBar(0)->geometry(), QRect(7, 7, 46, 3));
}

TEST_F(TaskFeedback, PointerConfinementEndsWithTheScene) {
  AddTaskScene();
  AddScene();
  Open();
  viewer_->ClipPointer(lectorio::TRect{100, 100, 200, 150});
  ASSERT_TRUE(platform::PointerConfinement().has_value());
  EXPECT_EQ(*platform::PointerConfinement(), QRect(viewer_->mapToGlobal(QPoint(100, 100)), QSize(100, 50)));
  EXPECT_TRUE(viewer_->fPointerClipped);
  // while confined the pointer cannot be put on Siguiente
  viewer_->PointAtNext();
  EXPECT_TRUE(QRect(100, 100, 100, 50).contains(PointerInWindow()));
  viewer_->ShowHighlight(lectorio::TRect{100, 100, 200, 150}, clRed, "");
  viewer_->btSiguienteClick();
  Pump();
  EXPECT_FALSE(platform::PointerConfinement().has_value());
  EXPECT_FALSE(viewer_->fPointerClipped);
  EXPECT_EQ(viewer_->HighlightBar(0), nullptr);
}

TEST_F(TaskFeedback, TheWindowProvidesTheRingCursor) {
  AddScene();
  Open();
  const auto ring = platform::CursorSlot(platform::kMiniCursorSlot);
  ASSERT_TRUE(ring.has_value());
  EXPECT_EQ(ring->hotSpot(), QPoint(15, 15));
  const QImage image = ring->bitmap().toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(image.pixelIndex(15, 15), 0) << "the centre is clear";
  EXPECT_EQ(image.pixelIndex(15 + 6, 15), 1) << "the ring";
  EXPECT_EQ(image.pixelIndex(0, 0), 0);
}

}  // namespace
}  // namespace lectorio::player
