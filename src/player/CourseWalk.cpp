#include "player/CourseWalk.h"

#include <QApplication>
#include <QDir>
#include <QImage>
// Mouse input goes in as the window system delivers it: to the window,
// which hands it to whatever control lies under the point.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>
#include <QWindow>

#include "base/Text1252.h"
#include "document/Interactivity.h"
#include "platform/Clock.h"
#include "player/DrivenLesson.h"

namespace lectorio::player {

namespace {

// A scene waits for the learner this many steps at most before the walk
// gives up on it (a timed scene waits on its own clock meanwhile).
constexpr int kMaxIdleSteps = 120;
// A task that goes on by itself may take this long before the walk gives up.
constexpr std::int64_t kMaxBusyMilliseconds = 60000;
// A scene's movies may take this long to come on the screen before its
// picture is taken without them (a movie's page falls back sooner).
constexpr std::int64_t kMaxShowMilliseconds = 30000;
// What an action left is pictured this much later, once drawn (a web
// view's frame comes a little after the call that asked for it).
constexpr int kActionPictureDelayMilliseconds = 250;
// A scene that plays a movie is pictured again this much later.
constexpr std::int64_t kSecondPictureMilliseconds = 1000;
// A picture waits this long at most for its window to be painted.
constexpr int kPaintWaitMilliseconds = 5000;

// Waits until a widget's window is on the screen and the widget has been
// painted, then calls `done` once that paint pass is over (the widget's
// controls are painted after it, and the window's picture goes to the
// screen at its end); after `limit` milliseconds it calls `done` anyway.
class PaintWait : public QObject {
 public:
  PaintWait(QObject* owner, QWidget& widget, int limit, std::function<void()> done)
      : QObject(owner), widget_(&widget), done_(std::move(done)) {
    widget.installEventFilter(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Finish(); });
    timer_.start(limit);
    widget.update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint && !painted_ && OnScreen()) {
      painted_ = true;
      QTimer::singleShot(0, this, [this] { Finish(); });
    }
    return false;
  }

 private:
  bool OnScreen() const {
    const QWindow* window = widget_ ? widget_->window()->windowHandle() : nullptr;
    return window && window->isExposed();
  }
  void Finish() {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    if (widget_) widget_->removeEventFilter(this);
    deleteLater();
    done_();
  }
  QPointer<QWidget> widget_;
  std::function<void()> done_;
  QTimer timer_;
  bool painted_ = false;
  bool finished_ = false;
};

// The walk's learner: mouse input at a point of the scene area, through the
// window, reaches the control that lies there; keys and text go to the
// control with the focus.
class WalkLearner : public tasks::Learner {
 public:
  explicit WalkLearner(DrivenLesson& window) : w_(window) {}
  // The pointer comes from beside the point, as a hand brings it (the
  // window system reports no move to where the pointer already is).
  void MoveTo(QPoint scenePoint) override {
    QTest::mouseMove(&w_.Stage(), scenePoint - QPoint(1, 0));
    QTest::mouseMove(&w_.Stage(), scenePoint);
  }
  void Click(QPoint scenePoint, Qt::MouseButton button) override {
    QTest::mouseClick(&w_.Stage(), button, Qt::NoModifier, scenePoint);
  }
  void DoubleClick(QPoint scenePoint) override {
    QTest::mouseDClick(&w_.Stage(), Qt::LeftButton, Qt::NoModifier, scenePoint);
  }
  void Press(QPoint scenePoint, Qt::MouseButton button) override {
    QTest::mousePress(&w_.Stage(), button, Qt::NoModifier, scenePoint);
  }
  void DragTo(QPoint scenePoint) override {
    QTest::mouseMove(&w_.Stage(), scenePoint);
    QApplication::processEvents();
  }
  void Release(QPoint scenePoint, Qt::MouseButton button) override {
    QTest::mouseRelease(&w_.Stage(), button, Qt::NoModifier, scenePoint);
  }
  void PressKey(int qtKey, Qt::KeyboardModifiers modifiers) override {
    QTest::keyClick(KeyTarget(), static_cast<Qt::Key>(qtKey), modifiers);
  }
  void Type(const QString& text) override { QTest::keyClicks(KeyTarget(), text); }

 private:
  QWidget* KeyTarget() {
    QWidget* focus = w_.Window().focusWidget();
    return focus ? focus : &w_.Window();
  }
  DrivenLesson& w_;
};

// Types a text into a field a character at a time, each as the key event
// that carries it.
void TypeInto(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
  }
}

}  // namespace

void SignInForWalk(catalogue::TfrmLectoriologin& login, std::ostream& out) {
  QPointer<catalogue::TfrmLectoriologin> window(&login);
  QTimer::singleShot(0, &login, [window, &out] {
    if (!window) return;
    const QString user = qEnvironmentVariable("LECTORIO_WALK_USER");
    const QString password = qEnvironmentVariable("LECTORIO_WALK_PASSWORD");
    if (user.isEmpty()) {
      out << "  ingreso: falta LECTORIO_WALK_USER\n" << std::flush;
      QTest::mouseClick(window->btSalir, Qt::LeftButton);
      return;
    }
    if (window->pnlProxy->isVisible()) {
      // the proxy asks for its own user (LECTORIO_WALK_PROXY_USER and
      // LECTORIO_WALK_PROXY_PASSWORD)
      window->edtProxyUser->clear();
      QTest::mouseClick(window->edtProxyUser, Qt::LeftButton);
      TypeInto(window->edtProxyUser, qEnvironmentVariable("LECTORIO_WALK_PROXY_USER"));
      QTest::mouseClick(window->edtProxyPass, Qt::LeftButton);
      TypeInto(window->edtProxyPass, qEnvironmentVariable("LECTORIO_WALK_PROXY_PASSWORD"));
    }
    QTest::mouseClick(window->edtUsuario, Qt::LeftButton);
    TypeInto(window->edtUsuario, user);
    QTest::mouseClick(window->edtPassword, Qt::LeftButton);
    TypeInto(window->edtPassword, password);
    out << "  ingreso: " << user.toStdString() << "\n" << std::flush;
    QTest::mouseClick(window->btIngresar, Qt::LeftButton);
    // the check has run (the server asked meanwhile); refused, the walk leaves
    if (window && window->isVisible() && !window->fAccepted) {
      out << "  ingreso rechazado\n" << std::flush;
      if (window->btSalir->isEnabled()) QTest::mouseClick(window->btSalir, Qt::LeftButton);
      else window->close();
    }
  });
}

CourseWalk::CourseWalk(catalogue::TfrmLectorio& catalogue, PlayerLessonViewer& viewer, QString shotDir, int stepMs,
                       std::ostream& out)
    : catalogue_(catalogue), shotDir_(std::move(shotDir)), out_(out) {
  timer_.setInterval(std::max(stepMs, 1));
  connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
  viewer.OnWindowShown = [this](DrivenLesson& w) {
    window_ = &w.Window();
    lesson_ = &w;
    seenStarts_ = 0;
    doneFor_ = -1;
    actions_ = 0;
    shots_ = 0;
    idleSteps_ = 0;
    busySince_ = -1;
  };
}

void CourseWalk::Start() {
  // the lessons, and the evaluative questionnaires a course server added
  for (catalogue::CatalogueNode* node : catalogue_.Tree().AllNodes())
    if ((node->NodeKind >= catalogue::NodeKinds::Lesson && node->NodeKind <= catalogue::NodeKinds::LessonCompleted) ||
        node->NodeKind == catalogue::NodeKinds::EvaluativeQuestionnaire)
      lessons_.push_back(node);
  if (!shotDir_.isEmpty()) QDir().mkpath(shotDir_);
  // the catalogue as the learner first sees it, its chapters opened (with a
  // server, the lesson states and the questionnaires), once it is on the
  // screen
  catalogue_.Contenidos->expandAll();
  Save(catalogue_, QStringLiteral("catalogo-inicio.png"), [this] {
    out_ << "Recorrido del curso: " << lessons_.size() << " lecciones\n" << std::flush;
    // a catalogue with nothing to play (an index that could not be read) is
    // no course walked
    if (lessons_.empty()) {
      out_ << "  no hay lecciones que recorrer\n" << std::flush;
      failed_ = true;
    }
    timer_.start();
  });
}

void CourseWalk::SavePending() {
  if (pendingPicture_.widget) Save(*pendingPicture_.widget, pendingPicture_.name);
  pendingPicture_ = {};
}

void CourseWalk::Step() {
  SavePending();
  if (finished_ || picturesWaiting_ > 0) return;
  if (inLesson_) {
    if (window_) StepLesson(*lesson_);
    return;
  }
  StepCatalogue();
}

void CourseWalk::StepCatalogue() {
  if (catalogue_.Busy()) return;
  if (next_ >= lessons_.size()) {
    Finish();
    return;
  }
  catalogue::CatalogueNode* node = lessons_[next_++];
  catalogue_.Contenidos->setCurrentItem(catalogue_.ItemOf(node));  // as a click on it would
  run_ = LessonRun{Win1252ToUtf8(node->Caption)};
  if (node->NodeKind == catalogue::NodeKinds::EvaluativeQuestionnaire && node->Parent())
    run_.title += " (" + Win1252ToUtf8(node->Parent()->Caption) + ")";
  window_ = nullptr;
  lesson_ = nullptr;
  inLesson_ = true;
  // Visualizar returns when the lesson window has closed; the steps inside
  // the lesson run meanwhile from the step timer, which cannot fire while
  // its own handler runs: the click goes through a timer of its own.
  QTimer::singleShot(0, this, [this] {
    catalogue_.btVisualizarClick();
    inLesson_ = false;
    LessonEnded();
  });
}

void CourseWalk::LessonEnded() {
  if (run_.scenesShown == 0) {
    out_ << "  " << run_.title << ": no se pudo abrir\n" << std::flush;
    failed_ = true;
    return;
  }
  out_ << "  " << run_.title << ": " << run_.scenesShown << " escenas mostradas, " << run_.tasksSolved
       << " tareas resueltas, " << run_.tasksStoodIn << " tareas dadas por hechas, " << (run_.completed ? "completada" : "sin completar")
       << (run_.stuck ? " (detenida)" : "") << "\n"
       << std::flush;
  if (!run_.completed) failed_ = true;
}

void CourseWalk::StepLesson(DrivenLesson& w) {
  // nothing to see or do while a scene is being torn down, built or started
  if (!w.SceneRunning()) return;
  if (w.StartedScenes() != seenStarts_) {
    // a new scene has started: its picture first, the learner's step next time
    seenStarts_ = w.StartedScenes();
    idleSteps_ = 0;
    actions_ = 0;
    shots_ = 0;
    busySince_ = -1;
    ++run_.scenesShown;
    pictureDue_ = true;
    secondPictureAt_ = -1;
    showWaitSince_ = platform::TheClock().TickCount();
    return;
  }
  const std::int64_t now = platform::TheClock().TickCount();
  const QString scene = QStringLiteral("leccion%1-escena%2").arg(next_).arg(w.ShownSceneIndex() + 1, 2, 10, QLatin1Char('0'));
  if (pictureDue_) {
    // the scene's picture once its movies are on the screen, as the
    // learner sees it before doing anything
    if (!w.MediaShown() && now - showWaitSince_ < kMaxShowMilliseconds) return;
    pictureDue_ = false;
    Save(w.Window(), scene + QStringLiteral(".png"));
    if (w.PlaysMovie()) secondPictureAt_ = now + kSecondPictureMilliseconds;
    return;
  }
  if (secondPictureAt_ >= 0) {
    // a moment later, the movie further on
    if (now < secondPictureAt_) return;
    secondPictureAt_ = -1;
    Save(w.Window(), scene + QStringLiteral("-despues.png"));
    return;
  }
  if (w.MessageShown()) return;  // a notice or message closes by itself
  tasks::SceneTask* task = w.Task();
  const bool lastScene = w.ShownSceneIndex() >= w.LessonSceneCount() - 1;
  if (w.TaskDone() && shots_ > 0 && doneFor_ != seenStarts_) {
    // the learner's actions completed the task
    doneFor_ = seenStarts_;
    ++run_.tasksSolved;
  }
  if (task && task->Settled() && doneFor_ != seenStarts_) {
    // a questionnaire graded and stored: done, the learner leaves by Salir
    doneFor_ = seenStarts_;
    ++run_.tasksSolved;
    run_.settled = true;
  }
  const bool pendingTask = task && !task->WithoutTask() && !w.TaskDone() && doneFor_ != seenStarts_;
  if (pendingTask && task->Busy()) {
    // the task shows what the last action did and goes on by itself (a
    // question's verdict): the next action may take as many again; the
    // wait is measured on the clock, whatever the step
    actions_ = 0;
    idleSteps_ = 0;
    if (busySince_ < 0) busySince_ = now;
    if (now - busySince_ > kMaxBusyMilliseconds) StopStuck(w);
    return;
  }
  busySince_ = -1;
  if (pendingTask && !(lastScene && w.LessonCompleted())) {
    // as a learner would: the right action at the task's own controls; the
    // kinds that cannot be done that way yet are announced done
    WalkLearner learner(w);
    if (actions_ >= task->LearnerActionsNeeded() || !task->ActAsLearner(learner)) {
      doneFor_ = seenStarts_;
      ++run_.tasksStoodIn;
      w.TaskSucceeded();
    } else {
      ++actions_;
      ++shots_;
      idleSteps_ = 0;
      // what the learner's action left on the screen (a menu opened, a
      // movie's frame...), once the window has drawn it
      // (or at the next step, if that comes first)
      pendingPicture_ = {QPointer<QWidget>(&w.Window()), scene + QStringLiteral("-paso%1.png").arg(shots_)};
      QTimer::singleShot(kActionPictureDelayMilliseconds, this, [this] { SavePending(); });
    }
  } else if (!lastScene && w.NextButton().isEnabled()) {
    w.NextButton().click();
  } else if (lastScene && !w.Waiting() && w.ExitButton().isEnabled()) {
    run_.completed = w.LessonCompleted() || run_.settled;
    w.ExitButton().click();
  } else if (++idleSteps_ > kMaxIdleSteps) {
    StopStuck(w);
  }
}

void CourseWalk::StopStuck(DrivenLesson& w) {
  out_ << "  " << run_.title << ": la escena " << (w.ShownSceneIndex() + 1) << " no avanza\n" << std::flush;
  run_.stuck = true;
  run_.completed = false;
  w.ExitButton().setEnabled(true);
  w.ExitButton().click();
}

void CourseWalk::Finish() {
  finished_ = true;
  timer_.stop();
  Save(catalogue_, QStringLiteral("catalogo.png"), [this] {
    out_ << (failed_ ? "Recorrido incompleto\n" : "Recorrido completo\n") << std::flush;
    // the learner leaves by Salir (a tracked course signs out then)
    QTest::mouseClick(catalogue_.btSalir, Qt::LeftButton);
    QCoreApplication::exit(Result());
  });
}

void CourseWalk::Save(QWidget& widget, const QString& name, std::function<void()> then) {
  const auto next = [then = std::move(then)] {
    if (then) then();
  };
  if (shotDir_.isEmpty()) {
    next();
    return;
  }
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    Grab(widget, name);
    next();
    return;
  }
  ++picturesWaiting_;
  QPointer<QWidget> target(&widget);
  new PaintWait(this, widget, kPaintWaitMilliseconds, [this, target, name, next] {
    --picturesWaiting_;
    if (target) Grab(*target, name);
    next();
  });
}

void CourseWalk::Grab(QWidget& widget, const QString& name) {
  const QString path = QDir(shotDir_).filePath(name);
  // a web view draws through the window system: on a real screen the
  // picture is the screen's, so that movies show in it
  QPixmap picture;
  if (QGuiApplication::platformName() != QLatin1String("offscreen") && widget.isVisible() && widget.screen()) {
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    picture = widget.screen()->grabWindow(0, at.x(), at.y(), widget.width(), widget.height());
  }
  if (picture.isNull()) picture = widget.grab();
  if (!picture.save(path)) out_ << "  no se pudo guardar " << path.toStdString() << "\n";
}

}  // namespace lectorio::player
