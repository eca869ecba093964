#include "player/LessonViewer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "base/FileNames.h"
#include "base/Text1252.h"
#include "catalogue/CourseModel.h"
#include "interactivity/QuestionKinds.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "interactivity/KeyNames.h"
#include "platform/AnimationPlayer.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/Keys.h"
#include "platform/TempFiles.h"
#include "platform/MessageBoxes.h"
#include "platform/Messages.h"
#include "platform/Pointer.h"
#include "platform/VirtualDisplay.h"
#include "player/FeedbackPanels.h"
#include "player/GlossaryWindows.h"
#include "player/SceneBuilder.h"
#include "player/NavigatorPictures.h"
#include "screens/InteractiveForm.h"
#include "screens/TexturePanel.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {

using namespace lectorio::document;

QEvent::Type EventTypeOf(WindowMessage message) { return static_cast<QEvent::Type>(static_cast<int>(QEvent::User) + static_cast<int>(message)); }

namespace {

// Whether the lesson shows Flash movies: a Flash resource, or a drag task's
// movie.
bool HoldsMovies(const TLeccion& lesson) {
  for (const auto& resource : lesson.Resources())
    if (resource && resource->ResourceType() == ResourceTypes::Flash) return true;
  for (const auto& scene : lesson.Scenes())
    if (scene->Interactivity && scene->Interactivity->TypeCode() == InteractivityCodes::DragAndDropVideo) return true;
  return false;
}

QString FromStored(const std::string& s) { return QString::fromStdString(Win1252ToUtf8(s)); }

// The stored name of a resource whose content the scene writes to a media
// file of its own (video, Flash, sound); null for any other.
const std::string* MediaFileName(const TRecurso* r) {
  if (const auto* video = dynamic_cast<const TRecursoVideo*>(r)) return &video->FileName;
  if (const auto* flash = dynamic_cast<const TRecursoFlash*>(r)) return &flash->FileName;
  if (const auto* sound = dynamic_cast<const TRecursoSonido*>(r)) return &sound->FileName;
  return nullptr;
}

// The scene area paints its colour itself rather than through an opaque
// background fill: when a new scene's controls are shown, the area and its
// controls are then drawn once together from the window, where an opaque
// area would be drawn with its controls and each control drawn again.
class SceneStage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* e) override { QPainter(this).fillRect(e->rect(), palette().window()); }
};

}  // namespace

TfrmLessonViewer::TfrmLessonViewer(TLeccion& lesson, int startScene, bool showVoiceButton, QWidget* parent)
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
  if (TEscena* s = lesson.SceneAt(startScene)) fScene.Assign(*s);

  pnlCurso = new SceneStage(this);
  pnlCurso->setObjectName(QStringLiteral("pnlCurso"));
  pnlNavigator = new QFrame(this);
  pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
  pnlNavigator->setFrameShape(QFrame::Panel);
  pnlNavigator->setFrameShadow(QFrame::Sunken);
  pnlNavigator->setAutoFillBackground(true);
  QPalette nav = pnlNavigator->palette();
  nav.setColor(QPalette::Window, QColor(192, 192, 192));
  pnlNavigator->setPalette(nav);
  imgLogo = new QLabel(pnlNavigator);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  lblTitulo = new QLabel(pnlNavigator);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setAlignment(Qt::AlignCenter);
  lblTitulo->setWordWrap(true);
  lblTitulo->setTextFormat(Qt::PlainText);
  lblTitulo->setStyleSheet(QStringLiteral("color: #800000; background: transparent;"));

  auto makeButton = [this](const char* name, const char* hint) {
    auto* b = new QToolButton(pnlNavigator);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  btAudio = makeButton("btAudio", "Voz");
  btTexto = makeButton("btTexto", "Texto");
  btGlosario = makeButton("btGlosario", "Glosario");
  btInicio = makeButton("btInicio", "Inicio");
  btAnterior = makeButton("btAnterior", "Anterior");
  btSiguiente = makeButton("btSiguiente", "Siguiente");
  btSalir = makeButton("btSalir", "Salir");
  btAudio->setCheckable(true);
  btTexto->setCheckable(true);
  connect(btAudio, &QToolButton::clicked, this, [this] { btAudioClick(); });
  connect(btTexto, &QToolButton::clicked, this, [this] { btTextoClick(); });
  connect(btGlosario, &QToolButton::clicked, this, [this] { btGlosarioClick(); });
  connect(btInicio, &QToolButton::clicked, this, [this] { btInicioClick(); });
  connect(btAnterior, &QToolButton::clicked, this, [this] { btAnteriorClick(); });
  connect(btSiguiente, &QToolButton::clicked, this, [this] { btSiguienteClick(); });
  connect(btSalir, &QToolButton::clicked, this, [this] { btSalirClick(); });
  if (!platform::CursorSlot(platform::kMiniCursorSlot))
    platform::SetCursorSlot(platform::kMiniCursorSlot, platform::MiniRingCursor());
  qApp->installEventFilter(this);
}

TfrmLessonViewer::~TfrmLessonViewer() {
  qApp->removeEventFilter(this);
  ClearScene();
  DropWaiting();  // the next scene's texts and files made ahead
}

QSize TfrmLessonViewer::StageSize() const { return fLesson.ScreenMode == 1 ? QSize(1024, 768) : QSize(800, 600); }
int TfrmLessonViewer::NavigatorHeight() const { return fLesson.ScreenMode == 1 ? 64 : 50; }

void TfrmLessonViewer::SetButtonLook(QToolButton* b, int picture) {
  static const std::pair<QToolButton* TfrmLessonViewer::*, NavigatorButton> kinds[] = {
      {&TfrmLessonViewer::btAudio, NavigatorButton::Audio},         {&TfrmLessonViewer::btTexto, NavigatorButton::Texto},
      {&TfrmLessonViewer::btGlosario, NavigatorButton::Glosario},   {&TfrmLessonViewer::btInicio, NavigatorButton::Inicio},
      {&TfrmLessonViewer::btAnterior, NavigatorButton::Anterior},   {&TfrmLessonViewer::btSiguiente, NavigatorButton::Siguiente},
      {&TfrmLessonViewer::btSalir, NavigatorButton::Salir},
  };
  const bool large = fLesson.ScreenMode == 1;
  for (const auto& [member, kind] : kinds) {
    if (this->*member != b) continue;
    QIcon icon;
    icon.addPixmap(NavigatorButtonPicture(kind, large, picture == 1), QIcon::Normal);
    icon.addPixmap(NavigatorButtonPicture(kind, large, true), QIcon::Disabled);
    b->setIcon(icon);
    b->setIconSize(large ? QSize(73, 64) : QSize(57, 50));
  }
}

void TfrmLessonViewer::PrepareWindow() {
  const QSize display = platform::CurrentDisplayMode();
  fSavedScreenWidth = display.width();
  fSavedScreenHeight = display.height();
  fVoiceOn = true;
  fTextOn = true;
  btAudio->setChecked(false);
  btTexto->setChecked(false);
  const bool large = fLesson.ScreenMode == 1;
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
  const int bw = large ? 73 : 57, bh = large ? 60 : 46;
  const int lefts800[] = {406, 462, 518, 574, 630, 686, 743};
  const int lefts1024[] = {513, 586, 659, 732, 805, 878, 951};
  QToolButton* buttons[] = {btAudio, btTexto, btGlosario, btInicio, btAnterior, btSiguiente, btSalir};
  for (int i = 0; i < 7; ++i) {
    buttons[i]->setGeometry(large ? lefts1024[i] : lefts800[i], 2, bw, bh);
    SetButtonLook(buttons[i], 0);
  }
  btAudio->setVisible(fShowVoiceButton);
  const int logoWidth = large ? (fShowVoiceButton ? 511 : 584) : (fShowVoiceButton ? 404 : 461);
  imgLogo->setGeometry(0, 0, logoWidth, large ? 64 : 50);
  imgLogo->setScaledContents(true);
  imgLogo->setPixmap(fLesson.Logo.Empty() ? BuiltInLogo(large, fShowVoiceButton) : screens::PixmapOfPicture(fLesson.Logo));
  lblTitulo->setGeometry(large ? 114 : 89, 5, large ? (fShowVoiceButton ? 400 : 473) : (fShowVoiceButton ? 313 : 370),
                         large ? 38 : 30);
  QFont titleFont = platform::CourseFont(QStringLiteral("Tahoma"), large ? 12 : 10, false, true);
  lblTitulo->setFont(titleFont);
  lblTitulo->raise();
}

void TfrmLessonViewer::FormShow() {
  const QSize display = platform::CurrentDisplayMode();
  fSavedScreenWidth = display.width();
  fSavedScreenHeight = display.height();
  // the lesson's mode (only the size changes; an unknown mode keeps the display)
  const QSize wanted = fLesson.ScreenMode == 1 ? QSize(1024, 768) : fLesson.ScreenMode == 0 ? QSize(800, 600) : display;
  if (display != wanted) platform::SetDisplayMode(wanted.width(), wanted.height());
  Post(msgShowScene);
  title_ = FromStored(fLesson.Title);
  typed_ = 0;
  lblTitulo->clear();
  TypeTitle();
  btGlosario->setEnabled(fLesson.Glossary.EntryCount() > 0);
}

void TfrmLessonViewer::TypeTitle() {
  // one more character every 50 ms
  if (typed_ >= title_.size()) return;
  lblTitulo->setText(title_.left(++typed_));
  typingTimer_ = platform::TheClock().StartOneShot(50, [this] { TypeTitle(); });
}

void TfrmLessonViewer::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  FormShow();
}

void TfrmLessonViewer::Post(WindowMessage message, int lParam) {
  QCoreApplication::postEvent(this, new WindowMessageEvent(message, lParam));
}

bool TfrmLessonViewer::event(QEvent* e) {
  if (auto* message = dynamic_cast<const WindowMessageEvent*>(e)) {
    try {
      HandleMessage(*message);
    } catch (const std::exception& error) {
      // an error while handling a window message is logged; the window goes on
      qCWarning(platform::lcLectorio, "window message %d: %s", static_cast<int>(message->Message), error.what());
    } catch (...) {
      qCWarning(platform::lcLectorio, "window message %d: an unknown error", static_cast<int>(message->Message));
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
    case msgTaskDone:
      taskDone_ = true;
      StopWaitTimer();
      StopTimeLimit();
      AdvanceAfterSuccess();
      break;
    case msgTaskFailed:
      StopWaitTimer();
      ReportFailure(m.LParam == 1);
      break;
    case msgMessageClosed: {
      StopMessageTimer();
      const PanelKind closed = lastPanel_;
      lastPanel_ = PanelKind::None;
      RemoveMessagePanel();
      RepaintNavigator();
      update();
      if (task_) task_->ResetAfterError();
      // A notice, or a message that reports no failure ("not found" of a
      // link), only goes away: the task stays pending.
      if (closed != PanelKind::Failure) break;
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
  struct EndOfBuild {
    TfrmLessonViewer& w;
    ~EndOfBuild() {
      w.building_ = false;
      w.DropWaiting();  // what was kept or made ahead and this scene did not take
      // a build that failed shows the scene as far as it was built
      if (std::uncaught_exceptions() > 0) w.pnlCurso->setUpdatesEnabled(true);
    }
  } endOfBuild{*this};
  fFirstSceneShown = std::min(fFirstSceneShown, fSceneIndex);
  fLastSceneReached = std::max(fLastSceneReached, fSceneIndex);
  task_ = fScene.Interactivity ? tasks::MakeSceneTask(*fScene.Interactivity, *this) : nullptr;
  taskDone_ = false;
  QPalette pal = pnlCurso->palette();
  pal.setColor(QPalette::Window, ToQColor(fScene.BackgroundColor));
  pnlCurso->setPalette(pal);
  placementControls_.assign(static_cast<std::size_t>(fScene.PlacementCount()), nullptr);
  for (int i = 0; i < fScene.PlacementCount(); ++i) {
    if (i == fScene.InteractivityLayer) BuildTask();
    BuildPlacement(i);
  }
  const int count = fLesson.SceneCount();
  btInicio->setEnabled(count >= 2 && fSceneIndex > 0);
  btAnterior->setEnabled(fSceneIndex >= 1);
  btSiguiente->setEnabled(fSceneIndex < count - 1);
  if (fScene.InteractivityLayer == -1 || fScene.InteractivityLayer >= fScene.PlacementCount()) BuildTask();
  const tasks::TaskStart start = task_ ? task_->Start() : tasks::TaskStart::Free();
  SettleNavigator(start);
  fWrongActions = 0;
  if (start.timeLimit && fScene.TimeLimit > 0) StartTimeLimit(DateTimeToMilliseconds(fScene.TimeLimit));
  // re-assert the stay-on-top state (nothing to do without a window system)
  platform::BringToFront(window());
  Post(msgStartScene);
}

void TfrmLessonViewer::BuildPlacement(int index) {
  placementControls_[static_cast<std::size_t>(index)] = SceneBuilder(*this).Build(*fScene.PlacementAt(index));
}

void TfrmLessonViewer::BuildTask() {
  // the task's controls take the place in the stacking order that the
  // scene gives its interactivity layer (none below -1)
  if (fScene.InteractivityLayer < -1 || !task_) return;
  task_->Build();
}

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
  pnlCurso->setUpdatesEnabled(false);
  for (int i = 0; i < fScene.PlacementCount(); ++i) {
    TRecurso* r = fScene.PlacementAt(i)->Resource;
    QWidget* c = PlacementControl(i);
    if (!r || !c) continue;
    if (dynamic_cast<TRecursoTextoLibre*>(r)) c->show();
    else if (dynamic_cast<TRecursoTextoSonido*>(r)) c->setVisible(fTextOn);
  }
  for (auto& m : fMediaControls) {
    if (m->MediaKind() == SceneMedia::Sound && !fVoiceOn) continue;
    m->Play();
  }
  pnlCurso->setUpdatesEnabled(true);
  ++startedScenes_;
  sceneRunning_ = true;
  prepareTimer_ = platform::TheClock().StartOneShot(kAheadDelay, [this] { PrepareNextScene(); });
  // the questions are built now (an error there leaves the scene running)
  if (task_) task_->SceneStarted();
}

QWidget* TfrmLessonViewer::TakeWaiting(const TRecursoEscena& p, const QString& key) {
  for (auto waiting = waiting_.begin(); waiting != waiting_.end(); ++waiting) {
    if (waiting->resource != p.Resource || waiting->bounds != SceneBuilder::BoundsOf(p) || waiting->key != key) continue;
    QWidget* control = waiting->control.data();
    waiting_.erase(waiting);
    if (control) return control;
  }
  return nullptr;
}

void TfrmLessonViewer::DropWaiting() {
  for (WaitingControl& waiting : waiting_) delete waiting.control.data();
  waiting_.clear();
  for (ReadyFile& ready : readyFiles_) QFile::remove(ready.file);
  readyFiles_.clear();
}

void TfrmLessonViewer::PrepareNextScene() {
  prepareTimer_.reset();
  DropLeftTexts();
  DropWaiting();
  if (!sceneRunning_ || building_) return;
  TEscena* stored = fLesson.SceneAt(fSceneIndex);
  TEscena* expected = stored ? stored->NextScene() : nullptr;
  const int index = expected ? fLesson.IndexOfScene(expected) : fSceneIndex + 1;
  const TEscena* next = fLesson.SceneAt(index);
  if (!next) return;
  for (int i = 0; i < next->PlacementCount(); ++i) {
    const TRecursoEscena& p = *next->PlacementAt(i);
    if (const auto* media = MediaFileName(p.Resource)) {
      // written without letting events run, so nothing may change the scene
      // meanwhile; a large file would hold the window up: its build writes it
      if (p.Resource->ContentBytes().size() > kMediaAheadBytes) continue;
      const QString extension = QString::fromLatin1(TempFileExtension(*media, std::string()));
      const QString file = platform::MakeTempFileName(extension);
      try {
        p.Resource->SaveContentToFile(QFile::encodeName(file).toStdString());
        readyFiles_.push_back({p.Resource, extension, file});
      } catch (const std::exception&) {
        QFile::remove(file);  // the build writes it again, and says why it cannot
      }
      continue;
    }
    if (const auto* image = dynamic_cast<const TRecursoImagen*>(p.Resource)) {
      // decoded now, so that the build finds it in the cache
      try {
        pictures_.PixmapOf(image->Picture);
      } catch (const std::exception&) {
        // the build meets the same fault and deals with it
      }
      continue;
    }
    const auto* text = dynamic_cast<const TRecursoVisualTexto*>(p.Resource);
    if (!text) continue;
    const QString markup = ExpandPlaceholders(FromStored(text->Text), index);
    auto* panel = SceneBuilder::MakeTextPanel(*this, p, *text, markup);
    if (auto* label = panel->findChild<TQzHtmlLabel2*>()) label->LayOutAhead();
    waiting_.push_back({p.Resource, SceneBuilder::BoundsOf(p), markup, panel});
  }
}

void TfrmLessonViewer::DropLeftTexts() {
  for (QPointer<QWidget>& panel : leftTexts_) delete panel.data();
  leftTexts_.clear();
}

void TfrmLessonViewer::ClearScene(const TEscena* next) {
  sceneRunning_ = false;
  prepareTimer_.reset();  // what was made ahead so far waits for the build
  DropLeftTexts();           // the scene before the last one's, when its tidying did not run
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
  for (auto& m : fMediaControls) m->Stop();
  fMediaControls.clear();
  // the next scene's pictures that this one shows already, as it shows them
  std::vector<const TRecursoEscena*> again;
  if (next)
    for (int i = 0; i < next->PlacementCount(); ++i) {
      const TRecursoEscena* p = next->PlacementAt(i);
      if (p->Resource && p->Resource->ResourceType() == ResourceTypes::Imagen) again.push_back(p);
    }
  for (std::size_t i = 0; i < placementControls_.size(); ++i) {
    QWidget* control = placementControls_[i].data();
    if (!control) continue;
    const TRecursoEscena* mine = fScene.PlacementAt(static_cast<int>(i));
    const auto same = std::find_if(again.begin(), again.end(), [&](const TRecursoEscena* p) {
      return p->Resource == mine->Resource && SceneBuilder::BoundsOf(*p) == SceneBuilder::BoundsOf(*mine) &&
             p->Visible == mine->Visible && control->isVisibleTo(pnlCurso) == mine->Visible &&
             control->geometry() == SceneBuilder::BoundsOf(*mine);
    });
    if (same != again.end()) {
      again.erase(same);
      waiting_.push_back({mine->Resource, SceneBuilder::BoundsOf(*mine), PictureKey(mine->Visible), control});
      continue;
    }
    if (dynamic_cast<const TRecursoVisualTexto*>(mine->Resource)) {
      control->hide();
      leftTexts_.push_back(control);
      continue;
    }
    delete control;
  }
  placementControls_.clear();
  for (const QString& file : fTempFiles) QFile::remove(file);
  fTempFiles.clear();
  StopWaitTimer();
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
  ClearScene(next);
  fSceneIndex = index;
  if (next) fScene.Assign(*next);
  ShowScene();
}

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
  int i = fSceneIndex - 1;
  while (i > 0 && fLesson.SceneAt(i) && !fLesson.SceneAt(i)->BackStop) --i;
  MoveTo(i);
}

void TfrmLessonViewer::btInicioClick() { MoveTo(0); }

void TfrmLessonViewer::FlowBoxClick(int target) {
  if (target < 0 || target >= fLesson.SceneCount()) return;
  MoveTo(target);
}

void TfrmLessonViewer::btAudioClick() {
  fVoiceOn = !fVoiceOn;
  btAudio->setChecked(!fVoiceOn);  // pressed means switched off
  SetButtonLook(btAudio, fVoiceOn ? 0 : 1);
  ApplyVoice();
}

void TfrmLessonViewer::ApplyVoice() {
  // only sound resources follow at once; a spoken text's audio waits for the next scene
  for (int i = 0; i < fScene.PlacementCount(); ++i) {
    if (!dynamic_cast<TRecursoSonido*>(fScene.PlacementAt(i)->Resource)) continue;
    QWidget* c = PlacementControl(i);
    if (!c) continue;
    const int player = c->property("soundPlayer").toInt();
    if (player < 0 || player >= static_cast<int>(fMediaControls.size())) continue;
    if (fVoiceOn) fMediaControls[static_cast<std::size_t>(player)]->Play();
    else fMediaControls[static_cast<std::size_t>(player)]->Stop();
  }
}

void TfrmLessonViewer::btTextoClick() {
  fTextOn = !fTextOn;
  btTexto->setChecked(!fTextOn);
  SetButtonLook(btTexto, fTextOn ? 0 : 1);
  for (int i = 0; i < fScene.PlacementCount(); ++i)
    if (dynamic_cast<TRecursoTextoSonido*>(fScene.PlacementAt(i)->Resource))
      if (QWidget* c = PlacementControl(i)) c->setVisible(fTextOn);
}

void TfrmLessonViewer::btGlosarioClick() {
  TfrmGlosarySearch search(fLesson, this);
  search.exec();
}

// Salir closes the window the lesson is shown in: the backdrop that holds it
// when there is one.
void TfrmLessonViewer::btSalirClick() { window()->close(); }

bool TfrmLessonViewer::MediaShown() const {
  for (const auto& media : fMediaControls)
    if (!media->Shown()) return false;
  return !task_ || task_->Shown();
}

bool TfrmLessonViewer::FormCloseQuery() const { return btSalir->isEnabled() && !building_; }

void TfrmLessonViewer::FormClose() {
  if (platform::CurrentDisplayMode() != QSize(fSavedScreenWidth, fSavedScreenHeight))
    platform::SetDisplayMode(fSavedScreenWidth, fSavedScreenHeight);
  ClearScene();
  DropWaiting();  // the next scene's texts and files made ahead
}

void TfrmLessonViewer::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();  // refused while Salir is disabled
    return;
  }
  FormClose();
  e->accept();
}

void TfrmLessonViewer::ConnectLessonLabel(TQzHtmlLabel2& label) {
  label.SetOnLinkClicked([this](TMouseSender*, const std::string& href, bool& handled) {
    // A link names a glossary entry; it is never handed to the desktop,
    // found or not (a number is nothing to open). It is followed once the
    // label's own mouse handling has ended: the term window is modal, and
    // the scene (with the label) may change while it is open.
    handled = true;
    const QString target = QString::fromStdString(Win1252ToUtf8(href));
    QTimer::singleShot(0, this, [this, target] { GlossaryLinkClicked(target); });
  });
  ConnectLessonPictures(label, fLesson);
}

void DrawLessonImage(const TLeccion& lesson, const std::string& id, const std::string& type, TCanvas& canvas,
                     const lectorio::TRect& rect) {
  if (type != "img") return;
  bool ok = false;
  const int n = QString::fromStdString(id).trimmed().toInt(&ok);
  if (!ok) throw LectorioError("'" + Win1252ToUtf8(id) + "' no es un valor entero válido.", "an image id is not a number");
  if (const TLessonImagesItem* item = lesson.Images.FindByNumber(n)) {
    // the entry's picture at its natural size (an empty one draws nothing)
    if (!item->Picture.Empty()) canvas.DrawImage(rect.Left, rect.Top, item->Picture.Decode());
    return;
  }
  TFontSpec font;
  font.Face = "Arial";
  font.Size = 7;
  canvas.TextOut(rect.Left, rect.Top, "[Img.Falta]", font, clRed, clNone);
}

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
    glossaryPresenter_(FromStored(entry->Term), FromStored(entry->Definition));
    return;
  }
  TfrmGlosarioShow term(fLesson, FromStored(entry->Term), entry->Definition, ToQColor(fLesson.GlossaryFont.BackColor), this);
  term.exec();
}

bool TfrmLessonViewer::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (fMessagePanel) {
    StopMessageTimer();
    Post(msgMessageClosed);
    return true;
  }
  int vk = platform::VirtualKeyOf(key);
  const std::uint8_t shift = platform::ShiftByteOf(modifiers);
  const int pressed = vk;
  if (task_ && vk != 0) task_->KeyDown(vk, shift);
  const bool swallowed = pressed != 0 && vk == 0;
  const bool noTask = task_ && task_->WithoutTask();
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
      qCWarning(platform::lcLectorio, "key %d: %s", k->key(), error.what());
    } catch (...) {
      qCWarning(platform::lcLectorio, "key %d: an unknown error", k->key());
    }
    if (consumed) return true;
  } else if (mine && e->type() == QEvent::Wheel && isVisible()) {
    auto* wheel = static_cast<QWheelEvent*>(e);
    const int dy = wheel->angleDelta().y();
    try {
      if (dy != 0) FormKeyDown(dy < 0 ? Qt::Key_Down : Qt::Key_Up, wheel->modifiers());
    } catch (const std::exception& error) {
      qCWarning(platform::lcLectorio, "wheel: %s", error.what());
    } catch (...) {
      qCWarning(platform::lcLectorio, "wheel: an unknown error");
    }
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TfrmLessonViewer::PointAtNext() {
  platform::MovePointer(mapToGlobal(QPoint(btSiguiente->x() + 28, pnlNavigator->y() + 28)));
}

void TfrmLessonViewer::PointAtExit() {
  platform::MovePointer(mapToGlobal(QPoint(btSalir->x() + 28, pnlNavigator->y() + 28)));
  if (fCompleted || fSceneIndex == fLesson.SceneCount() - 1) fCompleted = true;
}

void TfrmLessonViewer::AdvanceAfterSuccess() {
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
  lastPanel_ = PanelKind::Failure;
}

void TfrmLessonViewer::ErrorMessageClick() {
  StopMessageTimer();
  Post(msgMessageClosed);
}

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
}

void TfrmLessonViewer::ShowMessagePanel(const QString& text) {
  pnlCurso->setUpdatesEnabled(false);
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
}

void TfrmLessonViewer::ShowHighlight(const lectorio::TRect& r, TColor colour, const std::string& caption) {
  highlight_.Show(r, ToQColor(colour), FromStored(caption), StageSize(), pnlCurso->size(), NavigatorHeight());
}

void TfrmLessonViewer::HideHighlight() { highlight_.Hide(); }

QWidget* TfrmLessonViewer::HighlightBar(int index) const { return highlight_.Bar(index); }

QLabel* TfrmLessonViewer::HighlightCaption() const { return highlight_.Caption(); }

void TfrmLessonViewer::ClipPointer(const lectorio::TRect& r) {
  ReleasePointer();
  platform::ConfinePointer(QRect(mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Right - r.Left, r.Bottom - r.Top)));
  fPointerClipped = true;
}

void TfrmLessonViewer::ReleasePointer() {
  if (!fPointerClipped) return;
  platform::ReleasePointerConfinement();
  fPointerClipped = false;
}

std::string TfrmLessonViewer::NewTempFile(const std::string& extension) {
  return QFile::encodeName(NewTempFile(QString::fromStdString(extension))).toStdString();
}

void TfrmLessonViewer::AddInteractivityControl(QWidget* control) { fInteractivityControls.emplace_back(control); }

void TfrmLessonViewer::TaskDoneAfterPause() {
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
  if (serverBaseUrl_) return *serverBaseUrl_;
  return catalogue::CurrentCourse ? catalogue::CurrentCourse->BaseUrl : std::string();
}

QWidget* TfrmLessonViewer::ScreenControl(const std::string& screenName) {
  for (int i = 0; i < fScene.PlacementCount(); ++i) {
    auto* screen = dynamic_cast<TRecursoPantalla*>(fScene.PlacementAt(i)->Resource);
    if (screen && screen->Name == screenName) {
      if (QWidget* control = PlacementControl(i)) return control;
    }
  }
  return nullptr;
}

void TfrmLessonViewer::ScreenItemClicked(const std::string& screenName, const std::string& option) {
  if (task_) task_->ScreenOptionChosen(screenName, option);
}

QWidget* TfrmLessonViewer::InteractivityControl(int index) const {
  if (index < 0 || index >= static_cast<int>(fInteractivityControls.size())) return nullptr;
  return fInteractivityControls[static_cast<std::size_t>(index)].data();
}

QWidget* TfrmLessonViewer::PlacementControl(int index) const {
  if (index < 0 || index >= static_cast<int>(placementControls_.size())) return nullptr;
  return placementControls_[static_cast<std::size_t>(index)].data();
}

QString TfrmLessonViewer::ExpandPlaceholders(const QString& text) const { return ExpandPlaceholders(text, fSceneIndex); }

QString TfrmLessonViewer::ExpandPlaceholders(const QString& text, int sceneIndex) const {
  if (!text.contains(QLatin1String("[%"))) return text;
  QString out = text;
  out.replace(QStringLiteral("[%ESCENA%]"), QString::number(sceneIndex + 1));
  out.replace(QStringLiteral("[%ESCENAS%]"), QString::number(fLesson.SceneCount()));
  out.replace(QStringLiteral("[%FECHA%]"), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  out.replace(QStringLiteral("[%NOMBRE_LECCION%]"), FromStored(fLesson.Title));
  return out;
}

namespace {

// A new file of the scene written by `write`; empty, with the reason in the
// log, when it cannot be made or written. Nothing of the content goes to the
// log, only the file's name.
template <typename Write>
QString WrittenMediaFile(TfrmLessonViewer& window, const QString& extension, Write write) {
  QString file;
  try {
    file = window.NewTempFile(extension);
    write(file);
    return file;
  } catch (const LectorioError& e) {
    qCWarning(platform::lcLectorio, "a medium of the scene is left out: %s", e.Describe().c_str());
  } catch (const std::exception& e) {
    qCWarning(platform::lcLectorio, "a medium of the scene is left out: %s", e.what());
  }
  return {};
}

}  // namespace

QString TfrmLessonViewer::MediaFileOf(const TRecurso& resource, const std::string& storedFileName) {
  const QString extension = QString::fromLatin1(TempFileExtension(storedFileName, std::string()));
  for (auto ready = readyFiles_.begin(); ready != readyFiles_.end(); ++ready) {
    if (ready->resource != &resource || ready->extension != extension) continue;
    const QString file = ready->file;  // written while the last scene ran
    readyFiles_.erase(ready);
    fTempFiles.push_back(file);
    return file;
  }
  return WrittenMediaFile(*this, extension, [&resource](const QString& file) {
    resource.SaveContentToFile(QFile::encodeName(file).toStdString(), [] { QCoreApplication::processEvents(); });
  });
}

QString TfrmLessonViewer::MediaFileOf(const Bytes& content, const QString& extension) {
  return WrittenMediaFile(*this, extension, [&content](const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !out.flush())
      throw LectorioError("No se puede crear el archivo \"" + file.toStdString() + "\".",
                          out.errorString().toStdString());
  });
}

QString TfrmLessonViewer::NewTempFile(const QString& extension) {
  const QString name = platform::MakeTempFileName(extension);
  fTempFiles.push_back(name);
  return name;
}

namespace {

// A questionnaire graded and stored on the server reports no viewing.
bool IsEvaluative(const TEscena& scene) {
  auto* questions = dynamic_cast<const interactivity::TQuestionsInteractivity*>(scene.Interactivity.get());
  return questions && questions->Evaluative;
}

}  // namespace

catalogue::LessonViewOutcome PlayerLessonViewer::ViewLesson(TLeccion& lesson, int startScene, bool showVoiceButton,
                                                            const std::string& lessonId, const std::string& moduleId) {
  // a lesson with movies gets the movie player ready first: its page and
  // Ruffle start in the background while the window is made and the first
  // scenes are read
  if (HoldsMovies(lesson)) platform::PrepareMoviePlayback();
  auto* viewer = new TfrmLessonViewer(lesson, startScene, showVoiceButton);
  // A tracked course reports each viewing: its start now, its end and the
  // scenes seen when the window has closed.
  const catalogue::TCurso* course = catalogue::CurrentCourse.get();
  const bool tracked = course && course->ServerTracking;
  std::string viewingId;
  if (tracked && !IsEvaluative(viewer->CurrentScene())) {
    THttpClient& client = SharedHttpClient();
    viewingId = StartLesson(client, course->BaseUrl, client.LearnerId, lessonId, moduleId).viewingId;
  }
  viewer->PrepareWindow();
  platform::StageWindow window(viewer);
  window.setWindowFlag(Qt::WindowStaysOnTopHint);
  window.setWindowTitle(viewer->windowTitle());
  window.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  window.ShowOnScreen();
  viewer->show();
  if (OnWindowShown) OnWindowShown(*viewer);
  // Salir closes the backdrop; any other close of it asks the lesson window
  // first (refused while Salir is disabled)
  while (window.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  catalogue::LessonViewOutcome outcome{viewer->fCompleted, viewer->fLastSceneReached};
  if (tracked && !IsEvaluative(viewer->CurrentScene())) {
    THttpClient& client = SharedHttpClient();
    const ServerReply end = EndLesson(client, course->BaseUrl, viewingId, viewer->fCompleted,
                                      viewer->fFirstSceneShown, viewer->fLastSceneReached);
    // the learner hears of a viewing the server did not keep (a session
    // that expired, a server that went away): the catalogue still shows it
    if (!end.carried) {
      std::string why = Win1252ToUtf8(end.errorMessage);
      platform::ShowErrorBox(std::string(kViewingNotStored) + (why.empty() ? std::string() : "\r" + why));
    }
  }
  return outcome;
}

}  // namespace lectorio::player
