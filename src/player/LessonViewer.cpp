/*
 * Runs a lesson one scene at a time, from building the scene to leaving it. ShowScene builds the
 * stage and the task and posts msgStartScene, which StartScene answers by setting the scene going.
 * Tasks, timers and panels report back through posted messages that HandleMessage turns into a
 * move, a panel or a change of the navigator. MoveTo is the way from one scene to another: it
 * clears the old scene, copies the new one into fScene and calls ShowScene. While building_ is
 * set, moves are put off and closing is refused.
 */
#include "player/LessonViewer.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <string>

#include "base/Errors.h"
#include "base/Text1252.h"
#include "catalogue/CourseModel.h"
#include "interactivity/KeyNames.h"
#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/Cursors.h"
#include "platform/ErrorLog.h"
#include "platform/Keys.h"
#include "platform/PictureImages.h"
#include "platform/Pointer.h"
#include "platform/StoredText.h"
#include "platform/VirtualDisplay.h"
#include "player/FeedbackPanels.h"
#include "player/GlossaryWindows.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {

using namespace lectorio::document;

// Each message gets its own event type: its number is added to QEvent::User, where Qt's range for
// application events begins.
QEvent::Type EventTypeOf(WindowMessage message) { return static_cast<QEvent::Type>(static_cast<int>(QEvent::User) + static_cast<int>(message)); }

TfrmLessonViewer::TfrmLessonViewer
(TLeccion& lesson, int startScene, bool showVoiceButton, QWidget* parent)
    : QWidget(parent),
      fSceneIndex(startScene),
      fFirstSceneShown(startScene),
      fLastSceneReached(startScene),
      fShowVoiceButton(showVoiceButton),
      fLesson(lesson),
      fScene(&lesson) {
  setObjectName(QStringLiteral("frmLessonViewer"));
  setWindowTitle(QStringLiteral("Visualización de la lección"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // fScene is a working copy filled by Assign; the links to next and previous scenes are looked up
  // on the scene stored in the lesson instead.
  if (TEscena* s = lesson.SceneAt(startScene)) fScene.Assign(*s);

  pnlCurso = new SceneStage(lesson, this);
  pnlCurso->setObjectName(QStringLiteral("pnlCurso"));
  pnlCurso->OnFlowBox = [this](int target) { FlowBoxClick(target); };
  pnlCurso->OnScreenOption = [this](const std::string& screen, const std::string& option) {
    ScreenItemClicked(screen, option);
  };
  pnlCurso->OnLink = [this](const QString& href) { GlossaryLinkClicked(href); };
  pnlNavigator = new NavigatorBar(lesson.ScreenMode == 1, this);
  imgLogo = pnlNavigator->imgLogo;
  lblTitulo = pnlNavigator->lblTitulo;
  btAudio = pnlNavigator->btAudio;
  btTexto = pnlNavigator->btTexto;
  btGlosario = pnlNavigator->btGlosario;
  btInicio = pnlNavigator->btInicio;
  btAnterior = pnlNavigator->btAnterior;
  btSiguiente = pnlNavigator->btSiguiente;
  btSalir = pnlNavigator->btSalir;
  connect(btAudio, &QToolButton::clicked, this, [this] { btAudioClick(); });
  connect(btTexto, &QToolButton::clicked, this, [this] { btTextoClick(); });
  connect(btGlosario, &QToolButton::clicked, this, [this] { btGlosarioClick(); });
  connect(btInicio, &QToolButton::clicked, this, [this] { btInicioClick(); });
  connect(btAnterior, &QToolButton::clicked, this, [this] { btAnteriorClick(); });
  connect(btSiguiente, &QToolButton::clicked, this, [this] { btSiguienteClick(); });
  connect(btSalir, &QToolButton::clicked, this, [this] { btSalirClick(); });
  if (!platform::CursorSlot(platform::kMiniCursorSlot))
    platform::SetCursorSlot(platform::kMiniCursorSlot, platform::MiniRingCursor());
  // The filter sits on the application, not on this widget, so that eventFilter sees keys
  // whichever child or backdrop has the focus.
  qApp->installEventFilter(this);
}

// The filter is taken off first so that no event reaches eventFilter while the scene is being torn
// down.
TfrmLessonViewer::~TfrmLessonViewer() {
  qApp->removeEventFilter(this);
  ClearScene();
  pnlCurso->DropWaiting();  // the next scene's texts and files made ahead
}

QSize TfrmLessonViewer::StageSize() const { return fLesson.ScreenMode == 1 ? QSize(1024, 768) : QSize(800, 600); }
int TfrmLessonViewer::NavigatorHeight() const { return fLesson.ScreenMode == 1 ? 64 : 50; }

void TfrmLessonViewer::PrepareWindow() {
  const QSize display = platform::CurrentDisplayMode();
  fSavedScreenWidth = display.width();
  fSavedScreenHeight = display.height();
  fVoiceOn = true;
  fTextOn = true;
  btAudio->setChecked(false);
  btTexto->setChecked(false);
  const bool large = fLesson.ScreenMode == 1;
  // In the two known modes the heights of stage and navigator add up to the window: 704 + 64 = 768
  // and 550 + 50 = 600.
  if (fLesson.ScreenMode > 1) {
    // an unknown mode keeps the design layout
    setFixedSize(790, 513);
    pnlCurso->setGeometry(0, 0, 790, 463);
    pnlNavigator->setGeometry(0, 463, 790, 50);
  } else {
    setFixedSize(StageSize());
    pnlCurso->setGeometry(0, 0, large ? 1024 : 800, large ? 704 : 550);
    pnlNavigator->setGeometry(0, large ? 704 : 550, large ? 1024 : 800, large ? 64 : 50);
  }
  pnlNavigator->Arrange(fShowVoiceButton, fLesson.Logo);
}

// Saves the display size just before changing it, since FormClose goes back to these values. The
// first scene is posted, not built here, so the show event returns before the build begins.
void TfrmLessonViewer::FormShow() {
  const QSize display = platform::CurrentDisplayMode();
  fSavedScreenWidth = display.width();
  fSavedScreenHeight = display.height();
  // the lesson's mode (only the size changes; an unknown mode keeps the display)
  const QSize wanted = fLesson.ScreenMode == 1 ? QSize(1024, 768) : fLesson.ScreenMode == 0 ? QSize(800, 600) : display;
  if (display != wanted) platform::SetDisplayMode(wanted.width(), wanted.height());
  Post(msgShowScene);
  pnlNavigator->TypeTitle(platform::FromStored(fLesson.Title));
  btGlosario->setEnabled(fLesson.Glossary.EntryCount() > 0);
}

void TfrmLessonViewer::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Qt sends a show event each time the window is shown again. A second FormShow would build the
  // scene anew and save the lesson's display size as the one to restore.
  if (shownOnce_) return;
  shownOnce_ = true;
  FormShow();
}

// The message is handled later, from the event loop, so a task or timer callback can post it and
// return before the handler deletes that task or timer. Qt owns the event once it is posted.
void TfrmLessonViewer::Post(WindowMessage message, int lParam) {
  QCoreApplication::postEvent(this, new WindowMessageEvent(message, lParam));
}

bool TfrmLessonViewer::event(QEvent* e) {
  if (auto* message = dynamic_cast<const WindowMessageEvent*>(e)) {
    // Exceptions are caught here because they must not pass through Qt's event loop.
    try {
      HandleMessage(*message);
    } catch (const std::exception& error) {
      // an error while handling a window message is logged; the window goes on
      platform::LogCaught("window message " + std::to_string(message->Message), error);
    } catch (...) {
      platform::LogCaughtUnknown("window message " + std::to_string(message->Message));
    }
    return true;
  }
  return QWidget::event(e);
}

void TfrmLessonViewer::HandleMessage(const WindowMessageEvent& m) {
  switch (m.Message) {
    case msgShowScene: ShowScene(); break;
    case msgStartScene: StartScene(); break;
    case msgNextScene: btSiguienteClick(); break;
    // Both timers stop before the move, so that neither can report a second result for a task that
    // is done.
    case msgTaskDone:
      taskDone_ = true;
      StopWaitTimer();
      StopTimeLimit();
      AdvanceAfterSuccess();
      break;
    case msgTaskFailed:
      StopWaitTimer();
      // LParam 1 means that the time ran out, 0 that the attempts did.
      ReportFailure(m.LParam == 1);
      break;
    case msgMessageClosed: {
      StopMessageTimer();
      // The kind is read before it is cleared, because the steps after the panel's removal depend
      // on it.
      const PanelKind closed = lastPanel_;
      lastPanel_ = PanelKind::None;
      RemoveMessagePanel();
      RepaintNavigator();
      update();
      if (task_) task_->ResetAfterError();
      // A notice, or a message that reports no failure ("not found" of a
      // link), only goes away: the task stays pending.
      if (closed != PanelKind::Failure) break;
      // After a failure Siguiente is opened only when there is no task or its ShowSolution returns
      // true; on false the navigator stays as it is.
      if (task_ && !task_->ShowSolution()) break;
      if (fSceneIndex < fLesson.SceneCount() - 1) {
        btSiguiente->setEnabled(true);
        PointAtNext();
      } else {
        PointAtExit();
      }
      break;
    }
    case msgWrongAction:
      // The old timer has to go first: StartMessageTimer does nothing while one runs, and the new
      // notice would then close at the old notice's time.
      StopMessageTimer();
      RemoveMessagePanel();
      RepaintNavigator();
      ShowWrongActionNotice();
      break;
  }
}

void TfrmLessonViewer::ShowScene() {
  QApplication::restoreOverrideCursor();
  building_ = true;
  // The destructor ends the build on every way out, an exception included. Without it building_
  // would stay set, and MoveTo would put off each move and the window would refuse to close.
  struct EndOfBuild {
    TfrmLessonViewer& w;
    ~EndOfBuild() {
      w.building_ = false;
      w.pnlCurso->EndBuild();  // what was kept or made ahead and this scene did not take
      // a build that failed shows the scene as far as it was built
      if (std::uncaught_exceptions() > 0) w.pnlCurso->setUpdatesEnabled(true);
    }
  } endOfBuild{*this};
  fFirstSceneShown = std::min(fFirstSceneShown, fSceneIndex);
  fLastSceneReached = std::max(fLastSceneReached, fSceneIndex);
  task_ = fScene.Interactivity ? tasks::MakeSceneTask(*fScene.Interactivity, *this) : nullptr;
  taskDone_ = false;
  pnlCurso->BeginBuild(fScene, fSceneIndex);
  // The task is built just before the placement its layer names. With layer 2 and five placements
  // the order is 0, 1, task, 2, 3, 4; a layer of -1 or of 5 and more puts it after them all.
  for (int i = 0; i < fScene.PlacementCount(); ++i) {
    if (i == fScene.InteractivityLayer) BuildTask();
    pnlCurso->BuildPlacement(i);
  }
  const int count = fLesson.SceneCount();
  btInicio->setEnabled(count >= 2 && fSceneIndex > 0);
  btAnterior->setEnabled(fSceneIndex >= 1);
  btSiguiente->setEnabled(fSceneIndex < count - 1);
  if (fScene.InteractivityLayer == -1 || fScene.InteractivityLayer >= fScene.PlacementCount()) BuildTask();
  // Start comes after the buttons were set by scene position, since SettleNavigator reads the
  // state of Siguiente and may override it.
  const tasks::TaskStart start = task_ ? task_->Start() : tasks::TaskStart::Free();
  SettleNavigator(start);
  fWrongActions = 0;
  if (start.timeLimit && fScene.TimeLimit > 0) StartTimeLimit(DateTimeToMilliseconds(fScene.TimeLimit));
  // re-assert the stay-on-top state (nothing to do without a window system)
  platform::BringToFront(window());
  // Posted, so the scene starts after this method has returned and building_ is false again.
  Post(msgStartScene);
}

void TfrmLessonViewer::BuildTask() {
  // the task's controls take the place in the stacking order that the
  // scene gives its interactivity layer (none below -1)
  if (fScene.InteractivityLayer < -1 || !task_) return;
  task_->Build();
}

// A free scene only gets the pointer placed on the button that leads on, which at the last scene
// also marks the lesson as completed. Otherwise the task's answer decides: a wait ends in
// msgTaskDone, nextAsPlaced keeps what ShowScene set, and a disabled Salir also makes
// FormCloseQuery refuse.
void TfrmLessonViewer::SettleNavigator(const tasks::TaskStart& start) {
  if (start.free) {
    if (btSiguiente->isEnabled()) PointAtNext();
    else PointAtExit();
    return;
  }
  if (start.waitMilliseconds > 0) StartWaitTimer(start.waitMilliseconds);
  if (!start.nextAsPlaced) btSiguiente->setEnabled(start.nextEnabled);
  if (!start.exitEnabled) btSalir->setEnabled(false);
}

void TfrmLessonViewer::StartScene() {
  if (sceneRunning_) return;  // a second start asked for before a move: the scene runs already
  pnlCurso->Start(fVoiceOn, fTextOn);
  ++startedScenes_;
  sceneRunning_ = true;
  // The next scene is made ahead only after a delay. ClearScene drops this timer, so a scene left
  // earlier prepares nothing.
  prepareTimer_ = platform::TheClock().StartOneShot(kAheadDelay, [this] { PrepareNextScene(); });
  // the questions are built now (an error there leaves the scene running)
  if (task_) task_->SceneStarted();
  AnnounceScene();
}

// Gives, for example, "Escena 3 de 12. " and the first text found. A placement counts when it is a
// label or holds one, and labels with nothing but white space are passed over.
QString TfrmLessonViewer::SceneAnnouncement() const {
  QString said = QStringLiteral("Escena %1 de %2").arg(fSceneIndex + 1).arg(fLesson.SceneCount());
  // the first text the scene shows, as it reads
  for (int i = 0; i < fScene.PlacementCount(); ++i) {
    QWidget* c = pnlCurso->PlacementControl(i);
    if (!c || !c->isVisibleTo(pnlCurso)) continue;
    auto* label = dynamic_cast<TQzHtmlLabel2*>(c);
    if (!label) label = c->findChild<TQzHtmlLabel2*>();
    if (!label) continue;
    const QString text = QString::fromStdString(Win1252ToUtf8(label->ReadingText().Text)).simplified();
    if (text.isEmpty()) continue;
    said += QStringLiteral(". ") + text;
    break;
  }
  return said;
}

void TfrmLessonViewer::AnnounceScene() {
  if (platform::AccessibilityListening()) platform::Announce(this, SceneAnnouncement());
}

// Picks the next scene by the same rule as btSiguienteClick, the stored link first and then the
// following index, so that what is made ahead fits the likely move. Older leftovers are dropped
// before the test, even when nothing new is prepared.
void TfrmLessonViewer::PrepareNextScene() {
  prepareTimer_.reset();
  pnlCurso->DropLeftTexts();
  pnlCurso->DropWaiting();
  if (!sceneRunning_ || building_) return;
  TEscena* stored = fLesson.SceneAt(fSceneIndex);
  TEscena* expected = stored ? stored->NextScene() : nullptr;
  const int index = expected ? fLesson.IndexOfScene(expected) : fSceneIndex + 1;
  if (const TEscena* next = fLesson.SceneAt(index)) pnlCurso->PrepareAhead(*next, index);
}

// Takes down the running scene. The timers and panels go before the task because their callbacks
// use it. `next` is handed to the stage so that Clear knows which scene follows; it is null when
// the window closes.
void TfrmLessonViewer::ClearScene(const TEscena* next) {
  sceneRunning_ = false;
  prepareTimer_.reset();  // what was made ahead so far waits for the build
  pnlCurso->DropLeftTexts();  // the scene before the last one's, when its tidying did not run
  pnlCurso->setUpdatesEnabled(false);
  StopTimeLimit();
  StopMessageTimer();
  // the navigator is drawn again only where a panel went: it shows through
  // the panel's strips; otherwise it is as it was
  const bool panelShown = !fMessagePanel.isNull();
  RemoveMessagePanel();
  lastPanel_ = PanelKind::None;
  if (panelShown) RepaintNavigator();
  HideHighlight();
  ReleasePointer();
  pnlCurso->Clear(next);
  StopWaitTimer();
  // The controls are held in QPointers, so one that was already deleted with its parent is null
  // here and is not deleted twice.
  for (auto& c : fInteractivityControls) delete c.data();
  fInteractivityControls.clear();
  task_.reset();
  donePause_.reset();
  // drawing resumes when the next scene starts (or its build fails)
}

void TfrmLessonViewer::MoveTo(int index) {
  // Siguiente can be enabled at the last scene (a timed scene that allows
  // it): there is no scene to go to, and the one shown stays
  if (index < 0 || index >= fLesson.SceneCount()) return;
  if (building_) {
    // a click or timer that ran during a media file's wait: the scene being
    // built is torn down once its build has ended
    QTimer::singleShot(0, this, [this, index] { MoveTo(index); });
    return;
  }
  TEscena* next = fLesson.SceneAt(index);
  // The order matters: ClearScene still works on the old scene, and ShowScene reads both
  // fSceneIndex and fScene, so they are set in between.
  ClearScene(next);
  fSceneIndex = index;
  if (next) fScene.Assign(*next);
  ShowScene();
}

// A stored link wins over the order of the lesson. Without one, the last scene asks for an index
// past the end, which MoveTo ignores.
void TfrmLessonViewer::btSiguienteClick() {
  TEscena* stored = fLesson.SceneAt(fSceneIndex);
  TEscena* next = stored ? stored->NextScene() : nullptr;
  MoveTo(next ? fLesson.IndexOfScene(next) : fSceneIndex + 1);
}

void TfrmLessonViewer::btAnteriorClick() {
  TEscena* stored = fLesson.SceneAt(fSceneIndex);
  if (TEscena* previous = stored ? stored->PreviousScene() : nullptr) {
    MoveTo(fLesson.IndexOfScene(previous));
    return;
  }
  // Goes back past the scenes without BackStop. From scene 5, when 4 and 3 lack it and 2 has it,
  // the move is to 2; when none has it, the search ends at 0. From scene 0 the index is -1 and
  // MoveTo ignores it.
  int i = fSceneIndex - 1;
  while (i > 0 && fLesson.SceneAt(i) && !fLesson.SceneAt(i)->BackStop) --i;
  MoveTo(i);
}

void TfrmLessonViewer::btInicioClick() { MoveTo(0); }

void TfrmLessonViewer::FlowBoxClick(int target) {
  if (target < 0 || target >= fLesson.SceneCount()) return;
  MoveTo(target);
}

// fVoiceOn outlives the scene: StartScene hands it to the stage again, so the choice holds for the
// scenes that follow. fTextOn works the same way.
void TfrmLessonViewer::btAudioClick() {
  fVoiceOn = !fVoiceOn;
  btAudio->setChecked(!fVoiceOn);  // pressed means switched off
  pnlNavigator->SetButtonLook(btAudio, fVoiceOn ? 0 : 1);
  pnlCurso->SetVoice(fVoiceOn);
}

void TfrmLessonViewer::btTextoClick() {
  fTextOn = !fTextOn;
  btTexto->setChecked(!fTextOn);
  pnlNavigator->SetButtonLook(btTexto, fTextOn ? 0 : 1);
  pnlCurso->ShowSpokenTexts(fTextOn);
}

void TfrmLessonViewer::btGlosarioClick() {
  TfrmGlosarySearch search(fLesson, this);
  search.exec();
}

// Salir closes the window the lesson is shown in: the backdrop that holds it
// when there is one.
void TfrmLessonViewer::btSalirClick() { window()->close(); }

bool TfrmLessonViewer::MediaShown() const {
  return pnlCurso->MediaShown() && (!task_ || task_->Shown());
}

// Closing during a build is refused because FormClose calls ClearScene, which would delete what
// ShowScene is still building.
bool TfrmLessonViewer::FormCloseQuery() const { return btSalir->isEnabled() && !building_; }

// Restores the display size saved by FormShow and clears the scene. It runs from closeEvent or,
// when a backdrop holds the window, from eventFilter.
void TfrmLessonViewer::FormClose() {
  if (platform::CurrentDisplayMode() != QSize(fSavedScreenWidth, fSavedScreenHeight))
    platform::SetDisplayMode(fSavedScreenWidth, fSavedScreenHeight);
  ClearScene();
  pnlCurso->DropWaiting();  // the next scene's texts and files made ahead
}

void TfrmLessonViewer::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();  // refused while Salir is disabled
    return;
  }
  FormClose();
  e->accept();
}

// The link target is the number of an entry: " 12 " is trimmed and gives 12, while "abc" throws.
// An unknown number shows a plain message, whose closing leaves the task pending. A presenter,
// when set, takes the place of the modal window.
void TfrmLessonViewer::GlossaryLinkClicked(const QString& href) {
  bool ok = false;
  const int n = href.trimmed().toInt(&ok);
  if (!ok) throw LectorioError("'" + href.toStdString() + "' no es un valor entero válido.", "a link target is not a number");
  const TLessonGlossaryItem* entry = fLesson.Glossary.FindByNumber(n);
  if (!entry) {
    ShowMessagePanel(QStringLiteral("No se ha encontrado la información solicitada."));
    return;
  }
  if (glossaryPresenter_) {
    glossaryPresenter_(platform::FromStored(entry->Term), platform::FromStored(entry->Definition));
    return;
  }
  TfrmGlosarioShow term(fLesson, platform::FromStored(entry->Term), entry->Definition, platform::ToQColor(fLesson.GlossaryFont.BackColor), this);
  term.exec();
}

bool TfrmLessonViewer::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // While a panel is up, a key only closes it and does not reach the task or the navigator.
  if (fMessagePanel) {
    StopMessageTimer();
    Post(msgMessageClosed);
    return true;
  }
  int vk = platform::VirtualKeyOf(key);
  const std::uint8_t shift = platform::ShiftByteOf(modifiers);
  const int pressed = vk;
  // The task may set vk to 0 to claim the key. That is why the value is kept in `pressed`: a key
  // that had no code from the start does not count as swallowed.
  if (task_ && vk != 0) task_->KeyDown(vk, shift);
  const bool swallowed = pressed != 0 && vk == 0;
  const bool noTask = task_ && task_->WithoutTask();
  // 37 and 39 are the left and right arrow keys. Left works in a scene whose task reports
  // WithoutTask, or with Ctrl alone held; right has no such Ctrl way, so it cannot skip a pending
  // task.
  if (vk == 37 && btAnterior->isEnabled() && (noTask || shift == interactivity::kCtrlModifier)) {
    btAnteriorClick();
    return true;
  }
  if (vk == 39 && btSiguiente->isEnabled() && noTask) {
    btSiguienteClick();
    return true;
  }
  return swallowed;
}

// Follows FormKeyDown for the same key, which has already posted msgMessageClosed when a panel is
// up. A notice is removed at once, but lastPanel_ stays, so the posted message still resets the
// task. Other panels wait for that message.
bool TfrmLessonViewer::FormKeyPress(QChar character) {
  if (fMessagePanel) {
    if (fMessageIsNotice) {
      RemoveMessagePanel();
      RepaintNavigator();
      update();
    } else {
      StopMessageTimer();
    }
    return true;
  }
  return task_ && task_->KeyPress(character);
}

bool TfrmLessonViewer::eventFilter(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  // A close of the backdrop the window is shown in is a close of the window.
  if (watched == window() && watched != this && e->type() == QEvent::Close) {
    if (!FormCloseQuery()) {
      e->ignore();
      return true;
    }
    FormClose();
    return false;
  }
  // Every key of the window the lesson is in comes here first, wherever
  // the focus is (the backdrop included).
  const bool mine = w && w->window() == window();
  if (mine && e->type() == QEvent::KeyPress && isVisible()) {
    auto* k = static_cast<QKeyEvent*>(e);
    // the key first, then the character it typed, as a key preview sees them
    bool consumed = false;
    try {
      consumed = FormKeyDown(k->key(), k->modifiers());
      const QString text = k->text();
      if (!text.isEmpty() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        consumed = FormKeyPress(text.at(0)) || consumed;
    } catch (const std::exception& error) {
      platform::LogCaught("key " + std::to_string(k->key()), error);
    } catch (...) {
      platform::LogCaughtUnknown("key " + std::to_string(k->key()));
    }
    if (consumed) return true;
  } else if (mine && e->type() == QEvent::Wheel && isVisible()) {
    auto* wheel = static_cast<QWheelEvent*>(e);
    const int dy = wheel->angleDelta().y();
    try {
      // A turn of the wheel acts as an arrow key: a delta of -120 is Down, 120 is Up. The event is
      // swallowed in either case, so no widget of the window scrolls by itself.
      if (dy != 0) FormKeyDown(dy < 0 ? Qt::Key_Down : Qt::Key_Up, wheel->modifiers());
    } catch (const std::exception& error) {
      platform::LogCaught("wheel", error);
    } catch (...) {
      platform::LogCaughtUnknown("wheel");
    }
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TfrmLessonViewer::PointAtNext() {
  // The button's x is relative to the navigator, which starts at the window's left edge, so only y
  // needs the navigator's own position. The pointer lands 28 pixels inside the button.
  platform::MovePointer(mapToGlobal(QPoint(btSiguiente->x() + 28, pnlNavigator->y() + 28)));
}

void TfrmLessonViewer::PointAtExit() {
  platform::MovePointer(mapToGlobal(QPoint(btSalir->x() + 28, pnlNavigator->y() + 28)));
  // Completion is marked only at the last scene and stays once set.
  if (fCompleted || fSceneIndex == fLesson.SceneCount() - 1) fCompleted = true;
}

void TfrmLessonViewer::AdvanceAfterSuccess() {
  // The pointer is freed first, or it could not be moved out of the task's rectangle to the
  // button.
  ReleasePointer();
  if (fSceneIndex < fLesson.SceneCount() - 1) {
    btSiguiente->setEnabled(true);
    if (fScene.WaitForNext) PointAtNext();
    else Post(msgNextScene);
  } else {
    // the task of the last scene done: the lesson is completed, as when a
    // last scene without a task is reached
    PointAtExit();
  }
}

// A timer that already runs is kept, and a time of zero or less starts none. The other two timers
// follow the same rule, so a new time needs a stop first.
void TfrmLessonViewer::StartWaitTimer(std::int64_t ms) {
  if (fWaitTimer || ms <= 0) return;
  fWaitTimer = platform::TheClock().StartOneShot(static_cast<int>(ms), [this] {
    StopWaitTimer();
    Post(msgTaskDone);
  });
}

void TfrmLessonViewer::StopWaitTimer() { fWaitTimer.reset(); }

void TfrmLessonViewer::StartTimeLimit(std::int64_t ms) {
  if (fInteractivityErrorTimer || ms <= 0) return;
  fInteractivityErrorTimer = platform::TheClock().StartOneShot(static_cast<int>(ms), [this] {
    StopTimeLimit();
    // A task whose TimeOut returns true deals with the end of the time itself, and no failure is
    // reported.
    if (task_ && task_->TimeOut()) return;
    Post(msgTaskFailed, 1);
  });
}

void TfrmLessonViewer::StopTimeLimit() { fInteractivityErrorTimer.reset(); }

void TfrmLessonViewer::RestartTimeLimit() {
  StopTimeLimit();
  StartTimeLimit(DateTimeToMilliseconds(fScene.TimeLimit));
  fWrongActions = 0;
}

void TfrmLessonViewer::StartMessageTimer(int ms) {
  if (fErrorMessageTimer || ms <= 0) return;
  fErrorMessageTimer = platform::TheClock().StartOneShot(ms, [this] {
    StopMessageTimer();
    Post(msgMessageClosed);
  });
}

void TfrmLessonViewer::StopMessageTimer() { fErrorMessageTimer.reset(); }

// With MaxAttempts 3 the first two wrong actions bring a notice and the third reports the failure
// and sets the count back to 0. A limit of 0 or less allows any number.
void TfrmLessonViewer::CountWrongAction() {
  ++fWrongActions;
  const int limit = fScene.MaxAttempts;
  if (limit <= 0 || fWrongActions < limit) {
    Post(msgWrongAction);
  } else {
    Post(msgTaskFailed, 0);
    fWrongActions = 0;
  }
}

void TfrmLessonViewer::ReportFailure(bool timeExceeded) {
  StopWaitTimer();
  StopTimeLimit();
  ShowMessagePanel(timeExceeded ? QStringLiteral("         Se ha excedido el tiempo disponible para completar la tarea")
                                : QStringLiteral("      Se han excedido los intentos disponibles para completar la tarea"));
  // Set after ShowMessagePanel, which stores PanelKind::Message. Without this line, closing the
  // panel would skip the solution and leave Siguiente as it was.
  lastPanel_ = PanelKind::Failure;
}

void TfrmLessonViewer::ErrorMessageClick() {
  StopMessageTimer();
  Post(msgMessageClosed);
}

// lastPanel_ is left alone on purpose of the callers' order: msgMessageClosed needs the kind even
// when the panel has already gone.
void TfrmLessonViewer::RemoveMessagePanel() {
  delete fMessagePanel.data();  // its dimming strips go with it
  fMessagePanel = nullptr;
  messageText_.clear();
  fMessageIsNotice = false;
}

void TfrmLessonViewer::RepaintNavigator() { pnlNavigator->repaint(); }

QString TfrmLessonViewer::MessageText() const { return messageText_; }

void TfrmLessonViewer::ShowWrongActionNotice() {
  pnlCurso->setUpdatesEnabled(false);
  RemoveMessagePanel();
  const int n = NavigatorHeight();
  const QSize screen = StageSize();
  QPoint at(0, 0);
  // The notice takes 240 by 26 pixels. At 800x600 with a navigator of 50, the lower corners have y
  // = 600 - 50 - 26 = 524 and the right ones x = 560. An unknown corner falls to the top left.
  switch (fScene.ErrorCorner) {
    case 0: at = {0, screen.height() - n - 26}; break;
    case 1: at = {screen.width() - 240, screen.height() - n - 26}; break;
    case 2: at = {0, 0}; break;
    case 3: at = {screen.width() - 240, 0}; break;
    default: break;
  }
  const QString text = QStringLiteral(" ACCIÓN INCORRECTA");
  TEZTexturePanel* panel = MakeNoticePanel(pnlCurso, at, text);
  pnlCurso->setUpdatesEnabled(true);
  fMessagePanel = panel;
  messageText_ = text;
  RepaintNavigator();
  fMessageIsNotice = true;
  lastPanel_ = PanelKind::Notice;
  StartMessageTimer(2000);
  platform::Announce(this, text);
}

void TfrmLessonViewer::ShowMessagePanel(const QString& text) {
  pnlCurso->setUpdatesEnabled(false);
  // Without this stop, the 2 seconds of an earlier notice would go on running and close the new
  // message, as StartMessageTimer keeps a running timer.
  StopMessageTimer();
  RemoveMessagePanel();
  RepaintNavigator();
  TEZTexturePanel* panel = MakeMessagePanel(this, pnlCurso, StageSize(), text, [this] { ErrorMessageClick(); });
  pnlCurso->setUpdatesEnabled(true);
  fMessagePanel = panel;
  messageText_ = text;
  fMessageIsNotice = false;
  lastPanel_ = PanelKind::Message;
  StartMessageTimer(30000);
  platform::Announce(this, text);
}

void TfrmLessonViewer::ShowHighlight(const lectorio::TRect& r, TColor colour, const std::string& caption) {
  // Show lets other events run for about 200 ms, so the scene may have changed by the time it
  // returns; ClearScene ends the animation through HideHighlight.
  highlight_.Show(r, platform::ToQColor(colour), platform::FromStored(caption), StageSize(), pnlCurso->size(), NavigatorHeight());
}

void TfrmLessonViewer::HideHighlight() { highlight_.Hide(); }

QWidget* TfrmLessonViewer::HighlightBar(int index) const { return highlight_.Bar(index); }

QLabel* TfrmLessonViewer::HighlightCaption() const { return highlight_.Caption(); }

// The rectangle is in window coordinates and is turned into screen coordinates here, so it holds
// for the window's position at the time of the call.
void TfrmLessonViewer::ClipPointer(const lectorio::TRect& r) {
  ReleasePointer();
  platform::ConfinePointer(QRect(mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Right - r.Left, r.Bottom - r.Top)));
  fPointerClipped = true;
}

void TfrmLessonViewer::ReleasePointer() {
  // The flag limits the release to a confinement that ClipPointer set.
  if (!fPointerClipped) return;
  platform::ReleasePointerConfinement();
  fPointerClipped = false;
}

std::string TfrmLessonViewer::NewTempFile(const std::string& extension) {
  return QFile::encodeName(pnlCurso->NewTempFile(QString::fromStdString(extension))).toStdString();
}

// The control is deleted by ClearScene at the latest. The order of the calls gives the index that
// InteractivityControl uses.
void TfrmLessonViewer::AddInteractivityControl(QWidget* control) { fInteractivityControls.emplace_back(control); }

void TfrmLessonViewer::TaskDoneAfterPause() {
  // With WaitForNext the scene does not move on by itself, so the result is posted without the
  // pause.
  if (fScene.WaitForNext) {
    Post(msgTaskDone);
    return;
  }
  // The pause runs on the clock; the scene may be left meanwhile, and the
  // pause goes with it.
  donePause_ = platform::TheClock().StartOneShot(1000, [this] {
    donePause_.reset();
    Post(msgTaskDone);
  });
}

std::string TfrmLessonViewer::ServerBaseUrl() {
  // A base address set on this window wins over that of the current course; with neither, the
  // result is empty.
  if (serverBaseUrl_) return *serverBaseUrl_;
  return catalogue::CurrentCourse ? catalogue::CurrentCourse->BaseUrl : std::string();
}

QWidget* TfrmLessonViewer::ScreenControl(const std::string& screenName) { return pnlCurso->ScreenControl(screenName); }

void TfrmLessonViewer::ScreenItemClicked(const std::string& screenName, const std::string& option) {
  if (task_) task_->ScreenOptionChosen(screenName, option);
}

// Null for an index out of range and also for a control that has been deleted since it was added.
QWidget* TfrmLessonViewer::InteractivityControl(int index) const {
  if (index < 0 || index >= static_cast<int>(fInteractivityControls.size())) return nullptr;
  return fInteractivityControls[static_cast<std::size_t>(index)].data();
}

}  // namespace lectorio::player
