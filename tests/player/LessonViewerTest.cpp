// The lesson window, offscreen, with the clock driven by hand: the navigator,
// navigation, keys, the voice and text switches, the scene build and the
// scene cycle of scenes without a task.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/PointerKinds.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "platform/VirtualDisplay.h"
#include "player/LessonViewer.h"
#include "LessonWindowFixture.h"
#include "richtext/QzHtmlLabel2.h"
#include "screens/ScreenContentCodecImpl.h"
#include "screens/TexturePanel.h"

namespace lectorio::player {
namespace {

using namespace lectorio::document;

// One lesson with a single scene serves the four cases. The window is opened anew for each, since
// mode and voice are given before it is built, and the geometry is compared in pixels.
TEST_F(LessonWindow, NavigatorLayoutInBothModesAndBothVoiceStates) {
  struct Case {
    int mode;
    bool voice;
    QRect curso, navigator, titulo, audio, salir;
    int logoWidth;
  };
  // The panels fill the window height: 550 + 50 = 600 in mode 0 and 704 + 64 = 768 in mode 1.
  // Without voice, the audio button's width goes to the title and the logo: 313 + 57 = 370 and 404
  // + 57 = 461 in mode 0, 400 + 73 = 473 and 511 + 73 = 584 in mode 1.
  const Case cases[] = {
      {0, true, {0, 0, 800, 550}, {0, 550, 800, 50}, {89, 5, 313, 30}, {406, 2, 57, 46}, {743, 2, 57, 46}, 404},
      {0, false, {0, 0, 800, 550}, {0, 550, 800, 50}, {89, 5, 370, 30}, {}, {743, 2, 57, 46}, 461},
      {1, true, {0, 0, 1024, 704}, {0, 704, 1024, 64}, {114, 5, 400, 38}, {513, 2, 73, 60}, {951, 2, 73, 60}, 511},
      {1, false, {0, 0, 1024, 704}, {0, 704, 1024, 64}, {114, 5, 473, 38}, {}, {951, 2, 73, 60}, 584},
  };
  AddScene();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.voice ? " with Voz" : " without Voz"));
    lesson_.ScreenMode = static_cast<std::uint8_t>(c.mode);
    // Open() overwrites viewer_ without freeing the window it held, so the previous one has to go
    // first. On the first pass the pointer is null and the delete does nothing; TearDown frees the
    // last window.
    delete viewer_;
    Open(0, c.voice);
    EXPECT_EQ(viewer_->size(), c.mode ? QSize(1024, 768) : QSize(800, 600));
    EXPECT_EQ(viewer_->pnlCurso->geometry(), c.curso);
    EXPECT_EQ(viewer_->pnlNavigator->geometry(), c.navigator);
    EXPECT_EQ(viewer_->lblTitulo->geometry(), c.titulo);
    EXPECT_EQ(viewer_->imgLogo->width(), c.logoWidth);
    EXPECT_EQ(viewer_->btSalir->geometry(), c.salir);
    EXPECT_EQ(viewer_->btAudio->isVisible(), c.voice);
    if (c.voice) EXPECT_EQ(viewer_->btAudio->geometry(), c.audio);
    // The text switch keeps its x with and without the voice button, so the expected value depends
    // on the mode alone.
    EXPECT_EQ(viewer_->btTexto->x(), c.mode ? 586 : 462);
  }
}

TEST_F(LessonWindow, OneSceneLessonHasNoNavigation) {
  AddScene();
  Open();
  EXPECT_FALSE(viewer_->btInicio->isEnabled());
  EXPECT_FALSE(viewer_->btAnterior->isEnabled());
  EXPECT_FALSE(viewer_->btSiguiente->isEnabled());
  EXPECT_TRUE(viewer_->fCompleted) << "the last scene without a task points at Salir and completes the lesson";
  EXPECT_FALSE(viewer_->btGlosario->isEnabled()) << "no glossary entries";
}

TEST_F(LessonWindow, AnteriorSkipsScenesWithoutBackStopButNeverSceneZero) {
  for (int i = 0; i < 5; ++i) AddScene();
  // Scenes 0, 2 and 3 are no back stops, while 1 and 4 keep the default. From 4 the way back
  // passes 3 and 2 and lands on 1; from 1 it reaches 0 although that scene carries the same mark.
  lesson_.SceneAt(0)->BackStop = false;
  lesson_.SceneAt(2)->BackStop = false;
  lesson_.SceneAt(3)->BackStop = false;
  Open(4);
  EXPECT_EQ(viewer_->fFirstSceneShown, 4);
  viewer_->btAnteriorClick();
  EXPECT_EQ(viewer_->fSceneIndex, 1) << "3 and 2 are passed over";
  viewer_->btAnteriorClick();
  EXPECT_EQ(viewer_->fSceneIndex, 0) << "scene 0 is never skipped";
  // The two bounds move apart: the first scene shown drops from 4 to 0, while the last one reached
  // stays at 4 when the learner goes back.
  EXPECT_EQ(viewer_->fFirstSceneShown, 0);
  EXPECT_EQ(viewer_->fLastSceneReached, 4);
  EXPECT_FALSE(viewer_->btAnterior->isEnabled());
  EXPECT_FALSE(viewer_->btInicio->isEnabled());
}

TEST_F(LessonWindow, PreviousAndNextIndexesChooseTheScene) {
  for (int i = 0; i < 5; ++i) AddScene();
  // The path is 0 to 3 by NextIndex, 3 to 1 by PreviousIndex, then 1 to 2 because scene 1 has no
  // index set. Scene 2 can be told from 3 here, so a stale NextIndex would show.
  lesson_.SceneAt(0)->NextIndex = 3;
  lesson_.SceneAt(3)->PreviousIndex = 1;
  Open();
  viewer_->btSiguienteClick();
  EXPECT_EQ(viewer_->fSceneIndex, 3);
  viewer_->btAnteriorClick();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  viewer_->btSiguienteClick();
  EXPECT_EQ(viewer_->fSceneIndex, 2) << "-1 means the neighbour";
  viewer_->btInicioClick();
  EXPECT_EQ(viewer_->fSceneIndex, 0);
}

TEST_F(LessonWindow, ArrowKeysOnTaskScenesAndScenesWithoutATask) {
  AddScene();
  AddScene(true);
  AddScene(true);
  // Scene 0 gets the kind without a task, and 1 and 2 have click tasks. The test opens on 1 so
  // that both directions can be tried from a task scene.
  lesson_.SceneAt(0)->Interactivity = std::make_unique<interactivity::TNoInteractivity>();
  Open(1);
  EXPECT_FALSE(viewer_->FormKeyDown(Qt::Key_Left, Qt::NoModifier)) << "a task scene needs Ctrl";
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  EXPECT_FALSE(viewer_->FormKeyDown(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier)) << "Ctrl alone";
  // Enabled by hand, so that the refusal of the Right key below comes from the pending task and
  // not from a disabled button.
  viewer_->btSiguiente->setEnabled(true);
  EXPECT_FALSE(viewer_->FormKeyDown(Qt::Key_Right, Qt::NoModifier)) << "never forward while a task is pending";
  // The return value tells whether the key was used: false in the refused cases above, true where
  // the scene changes.
  EXPECT_TRUE(viewer_->FormKeyDown(Qt::Key_Left, Qt::ControlModifier));
  EXPECT_EQ(viewer_->fSceneIndex, 0);
  EXPECT_TRUE(viewer_->FormKeyDown(Qt::Key_Right, Qt::NoModifier)) << "a scene without a task moves on";
  EXPECT_EQ(viewer_->fSceneIndex, 1);
}

// As the player shows it: the lesson window inside a black backdrop that
// fills the screen, the keys going to the backdrop.
TEST_F(LessonWindow, InItsBackdropTheWindowSeesEveryKeyAndDecidesOnClosing) {
  AddScene().Interactivity = std::make_unique<interactivity::TNoInteractivity>();
  AddScene();
  // A size that differs from the lesson's 800 by 600, so that the last display check can tell a
  // restored mode from one left as the lesson set it.
  platform::SetDisplayMode(640, 480);
  // Built by hand instead of with Open(), which would show the window on its own before the
  // backdrop exists. The players made here are not recorded in media_.
  viewer_ = new TfrmLessonViewer(lesson_, 0, true);
  viewer_->SetMediaFactory([](SceneMedia::Kind kind, const QString& file, QWidget*) {
    return std::make_unique<WatchedMedia>(kind, file);
  });
  viewer_->PrepareWindow();
  auto stage = std::make_unique<platform::StageWindow>(viewer_);
  stage->ShowOnScreen();
  viewer_->show();
  Pump();
  QTest::keyClick(stage.get(), Qt::Key_Right);
  EXPECT_EQ(viewer_->fSceneIndex, 1) << "the key reached the lesson window";
  // closing the backdrop asks the lesson window
  viewer_->btSalir->setEnabled(false);
  // close() returns false when the close event is refused. The backdrop must then stay visible and
  // the display must keep the lesson's mode, as a half-done close would leave the lesson running
  // in the wrong resolution.
  EXPECT_FALSE(stage->close());
  EXPECT_TRUE(stage->isVisible());
  EXPECT_EQ(platform::CurrentDisplayMode(), QSize(800, 600));
  viewer_->btSalir->setEnabled(true);
  viewer_->btSalir->click();
  Pump();
  EXPECT_FALSE(stage->isVisible()) << "Salir closes the backdrop";
  EXPECT_EQ(platform::CurrentDisplayMode(), QSize(640, 480)) << "the display as it was";
  EXPECT_EQ(viewer_->PlacementControl(0), nullptr);
  // The backdrop is a local of this test and is destroyed before TearDown runs, so a pointer left
  // here would be deleted a second time.
  viewer_ = nullptr;  // goes with the backdrop
}

// The term window is modal: while it is open the scene's timers go on and
// may change the scene, label and all, under the link that opened it.
TEST_F(LessonWindow, ASceneChangeWhileATermIsShownLeavesNothingBehind) {
  // The entry's number, 1, is what the link's href names; the presenter receives the term found
  // under it.
  lesson_.Glossary.AddEntry(1, "Ventana", "Un marco");
  auto& text = AddResource<TRecursoTextoLibre>();
  text.Text = "<a href=\"1\">ventana ventana ventana</a>";
  TEscena& s0 = AddScene();
  auto timed = std::make_unique<interactivity::TNoInteractivity>();
  timed->AdvanceAfterTime = true;
  s0.Interactivity = std::move(timed);
  // TimeLimit is a fraction of a day, so 1 / 86400 is one second, the same 1000 ms that the
  // presenter lets pass below.
  s0.TimeLimit = 1.0 / 86400;
  s0.WaitForNext = false;
  Place(s0, text, QRect(10, 10, 300, 60));
  AddScene();
  Open();
  QStringList shown;
  // This runs inside the label's handling of the click, as a modal window would. Advancing the
  // clock ends the wait, and pumping lets the scene change happen before control returns to the
  // label that was clicked.
  viewer_->SetGlossaryPresenter([&](const QString& term, const QString&) {
    shown << term;
    clock_.Advance(1000);  // the wait ends while the term is on screen
    Pump();
  });
  auto* label = viewer_->PlacementControl(0)->findChild<TQzHtmlLabel2*>();
  ASSERT_NE(label, nullptr);
  // The label may be gone when this returns, so nothing below touches it; the checks read the
  // recorded term and the scene index.
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(8, 8));
  Pump();
  EXPECT_EQ(shown, QStringList{QStringLiteral("Ventana")});
  EXPECT_EQ(viewer_->fSceneIndex, 1) << "the timed scene went on meanwhile";
}

TEST_F(LessonWindow, SiguienteAtTheLastSceneStaysThere) {
  AddScene();
  TEscena& last = AddScene();
  auto timed = std::make_unique<interactivity::TNoInteractivity>();
  timed->AdvanceAfterTime = true;
  // Keeps Siguiente usable during the wait; without it the button would be disabled and the click
  // below would prove nothing.
  timed->NextEnabled = true;
  last.Interactivity = std::move(timed);
  last.TimeLimit = 10.0 / 86400;
  Open(1);
  ASSERT_TRUE(viewer_->btSiguiente->isEnabled()) << "the timed scene allows Siguiente";
  viewer_->btSiguiente->click();
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  EXPECT_EQ(viewer_->fLastSceneReached, 1);
  // The clock has not moved, so the ten seconds are still running. A click that ended or dropped
  // the wait would show here even though the scene index is unchanged.
  EXPECT_TRUE(viewer_->Waiting()) << "the scene shown goes on as it was";
}

TEST_F(LessonWindow, TabNeverMovesTheFocusBetweenTheSceneControls) {
  AddScene();
  Open();
  auto* first = new QLineEdit(viewer_->pnlCurso);
  auto* second = new QLineEdit(viewer_->pnlCurso);
  // Both fields are registered as task controls, as a scene's own would be, so the window's key
  // handling applies to them.
  viewer_->AddInteractivityControl(first);
  viewer_->AddInteractivityControl(second);
  first->show();
  second->show();
  // A widget has the keyboard focus only in an active window, so without this step the assertion
  // below could fail before Tab is tried.
  viewer_->activateWindow();
  first->setFocus();
  Pump();
  ASSERT_TRUE(first->hasFocus());
  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_TRUE(first->hasFocus()) << "Tab";
  second->setFocus();
  // Qt reports Shift+Tab as a key of its own, Key_Backtab, so it has to be tested apart from Tab.
  // It starts from the second field, where going back would have somewhere to go.
  QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(second->hasFocus()) << "back-tab";
}

TEST_F(LessonWindow, AKeyWhileAMessageIsShownOnlyClosesIt) {
  AddScene();
  AddScene();
  Open();
  // The lesson has no glossary entries, so number 7 is well formed but not found, which gives the
  // message.
  viewer_->GlossaryLinkClicked(QStringLiteral("7"));
  ASSERT_TRUE(viewer_->MessageShown());
  EXPECT_EQ(viewer_->MessageText(), QStringLiteral("No se ha encontrado la información solicitada."));
  // True means the key was used up by the message. The same key without a message would go on to
  // scene 1, which is why the lesson has two scenes.
  EXPECT_TRUE(viewer_->FormKeyDown(Qt::Key_Right, Qt::NoModifier));
  EXPECT_EQ(viewer_->fSceneIndex, 0) << "the key did not move on";
  Pump();
  EXPECT_FALSE(viewer_->MessageShown());
  // a target that is not a number is an error of the link, not a message
  EXPECT_THROW(viewer_->GlossaryLinkClicked(QStringLiteral("x")), LectorioError);
  EXPECT_FALSE(viewer_->MessageShown());
  // and the message closes by itself after 30 s
  viewer_->GlossaryLinkClicked(QStringLiteral("99"));
  ASSERT_TRUE(viewer_->MessageShown());
  // The limit is tested from both sides: after 29999 ms the message is still there, and one more
  // millisecond makes the 30000.
  clock_.Advance(29999);
  Pump();
  EXPECT_TRUE(viewer_->MessageShown());
  clock_.Advance(1);
  Pump();
  EXPECT_FALSE(viewer_->MessageShown());
}

TEST_F(LessonWindow, VoiceAndTextSwitches) {
  auto& sound = AddResource<TRecursoSonido>();
  sound.FileName = "voz.mp3";
  sound.Content.Write(Bytes(64, 1));
  auto& spoken = AddResource<TRecursoTextoSonido>();
  spoken.Text = "dicho";
  spoken.Sound.Write(Bytes(64, 2));
  auto& free = AddResource<TRecursoTextoLibre>();
  free.Text = "libre";
  TEscena& s0 = AddScene();
  Place(s0, sound);
  Place(s0, spoken);
  Place(s0, free);
  TEscena& s1 = AddScene();
  Place(s1, sound);
  Place(s1, spoken);
  Open();
  // The factory is called in placement order, so 0 is the sound and 1 the spoken text. The free
  // text makes no player.
  ASSERT_EQ(media_.size(), 2u);
  // The window owns the players and these are plain pointers to them, good for as long as scene 0
  // is shown.
  WatchedMedia* soundPlayer = media_[0];
  WatchedMedia* spokenPlayer = media_[1];
  EXPECT_TRUE(soundPlayer->Playing());
  EXPECT_TRUE(spokenPlayer->Playing());
  viewer_->btAudio->click();
  EXPECT_FALSE(viewer_->fVoiceOn);
  EXPECT_FALSE(soundPlayer->Playing()) << "sound resources stop at once";
  EXPECT_TRUE(spokenPlayer->Playing()) << "a spoken text's audio plays on until the next scene";
  viewer_->btTexto->click();
  EXPECT_FALSE(viewer_->PlacementControl(1)->isVisible()) << "spoken texts hide";
  EXPECT_TRUE(viewer_->PlacementControl(2)->isVisible()) << "free texts never do";
  // Drops the pointers to scene 0's players before the scene change can destroy them, and makes 0
  // and 1 stand for the players of the next scene.
  media_.clear();
  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(media_.size(), 2u);
  // With the voice off the players are still made, which the count above shows, but not started.
  // The spoken text that played on in scene 0 gets no such exception in scene 1.
  EXPECT_FALSE(media_[0]->Playing());
  EXPECT_FALSE(media_[1]->Playing()) << "the next scene starts with voice off for both";
  EXPECT_FALSE(viewer_->PlacementControl(1)->isVisible());
}

TEST_F(LessonWindow, TempFilesAreGoneAfterASceneChange) {
  auto& video = AddResource<TRecursoVideo>();
  video.FileName = "clip.mp4";
  video.Content.Write(Bytes(1000, 7));
  TEscena& s0 = AddScene();
  Place(s0, video);
  AddScene();
  Open();
  ASSERT_EQ(media_.size(), 1u);
  // The path is copied now, because the player may no longer exist when the file is looked for
  // after the scene change.
  const QString file = media_[0]->File();
  EXPECT_TRUE(file.endsWith(QStringLiteral(".mp4")));
  EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("zodl_")));
  EXPECT_EQ(QFileInfo(file).size(), 1000);
  EXPECT_TRUE(media_[0]->Playing());
  WatchedMedia* player = media_[0];
  viewer_->btSiguienteClick();
  // removed once the next scene is on the screen
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(file); }, 2000));
  (void)player;
}

// The scene area's controls on the screen.
int VisibleChildren(const QWidget& stage) {
  int n = 0;
  for (QObject* child : stage.children())
    if (auto* w = qobject_cast<QWidget*>(child)) n += w->isVisible();
  return n;
}

// A picture that the next scene places again as it is keeps its control:
// the same widget, in the next scene's stacking order; any difference (the
// resource, the bounds, the visibility) makes it again (a spare control
// the stage keeps hidden may serve), and what the next scene does not place
// goes from the screen.
TEST_F(LessonWindow, APicturePlacedAgainAsItIsKeepsItsControl) {
  auto& screen = AddResource<TRecursoImagen>();
  screen.Picture = Picture::FromImageAsJpeg(RgbaImage::Filled(40, 30, 200, 20, 20), 90);
  auto& other = AddResource<TRecursoImagen>();
  other.Picture = Picture::FromImageAsJpeg(RgbaImage::Filled(40, 30, 20, 200, 20), 90);
  auto& text = AddResource<TRecursoTextoLibre>();
  text.Text = "<p>Paso</p>";
  const QRect at(10, 10, 100, 50), elsewhere(200, 10, 100, 50);

  TEscena& s0 = AddScene();
  Place(s0, screen, at);         // 0: kept in scene 1
  Place(s0, other, at);          // 1: scene 1 places it elsewhere
  Place(s0, screen, elsewhere);  // 2: scene 1 places it hidden
  Place(s0, other, elsewhere);   // 3: not in scene 1
  TEscena& s1 = AddScene();
  Place(s1, text, at);           // 0: below the kept picture
  Place(s1, screen, at);         // 1
  Place(s1, other, QRect(300, 100, 100, 50));
  Place(s1, screen, elsewhere);
  s1.PlacementAt(3)->Visible = false;
  AddScene();  // 2: nothing
  Open();

  // QPointer turns null when its widget is deleted, so the old controls can be examined after the
  // scene change whichever way the stage disposed of them.
  std::vector<QPointer<QWidget>> first;
  for (int i = 0; i < 4; ++i) first.emplace_back(viewer_->PlacementControl(i));
  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(viewer_->fSceneIndex, 1);
  EXPECT_EQ(viewer_->PlacementControl(1), first[0].data()) << "the same picture at the same place";
  EXPECT_EQ(viewer_->PlacementControl(1)->geometry(), at);
  EXPECT_TRUE(viewer_->PlacementControl(1)->isVisible());
  // the others are gone from the screen: deleted, kept hidden as spares, or
  // serving another placement
  std::vector<QWidget*> now;
  for (int i = 0; i < 4; ++i) now.push_back(viewer_->PlacementControl(i));
  // Starts at 1 because control 0 is the kept picture, checked above. A reused spare passes if it
  // now serves one of scene 1's placements.
  for (int i = 1; i < 4; ++i) {
    QWidget* old = first[static_cast<std::size_t>(i)].data();
    EXPECT_TRUE(!old || old->isHidden() || std::find(now.begin(), now.end(), old) != now.end()) << "control " << i;
  }
  // The three are the text, the kept picture and the moved one; scene 1's fourth placement is
  // hidden and not counted.
  EXPECT_EQ(VisibleChildren(*viewer_->pnlCurso), 3) << "the three shown placements, nothing else";
  EXPECT_EQ(viewer_->PlacementControl(2)->geometry(), QRect(300, 100, 100, 50));
  EXPECT_FALSE(viewer_->PlacementControl(3)->isVisible());
  // the kept picture lies above the text placed before it, as a new one would
  const QObjectList order = viewer_->pnlCurso->children();
  EXPECT_GT(order.indexOf(viewer_->PlacementControl(1)), order.indexOf(viewer_->PlacementControl(0)));
  // and it is drawn: the picture's red in the middle of its place
  const QImage shot = viewer_->pnlCurso->grab().toImage();
  // The centre of the rectangle is the point (59, 34). The picture's red is 200 and the other
  // picture's 20, so 150 separates them and leaves room for JPEG loss.
  EXPECT_GT(shot.pixelColor(at.center()).red(), 150);

  QPointer<QWidget> kept = viewer_->PlacementControl(1);
  viewer_->btSiguienteClick();
  Pump();
  EXPECT_TRUE(kept.isNull() || kept->isHidden()) << "a scene without it lets it go";
  EXPECT_EQ(VisibleChildren(*viewer_->pnlCurso), 0);

  // a picture the learner's scene hid or moved is made again
  first.clear();
  viewer_->btInicioClick();
  Pump();
  ASSERT_EQ(viewer_->fSceneIndex, 0);
  QPointer<QWidget> hidden = viewer_->PlacementControl(0);
  // Hiding it by hand makes the control differ from its placement. If it were kept on the strength
  // of its resource and bounds alone, scene 1 would show nothing at this place.
  hidden->hide();
  viewer_->btSiguienteClick();
  Pump();
  EXPECT_TRUE(viewer_->PlacementControl(1)->isVisible());
  EXPECT_EQ(viewer_->PlacementControl(1)->geometry(), at);
}

// The scene area's hidden text panels: texts made ahead, or left to be
// deleted. (The panel class has no meta-object of its own, so a search by
// class would count every hidden control.)
int HiddenTextPanels(const QWidget& stage) {
  int n = 0;
  for (QObject* child : stage.children())
    if (auto* panel = dynamic_cast<screens::TEZTexturePanel*>(child)) n += panel->isHidden();
  return n;
}

TEST_F(LessonWindow, TheNextScenesTextsAreMadeAheadWhileASceneRuns) {
  auto& text = AddResource<TRecursoTextoLibre>();
  text.Text = "<p>Escena [%ESCENA%] de [%ESCENAS%]</p>";
  auto& other = AddResource<TRecursoTextoLibre>();
  other.Text = "<p>Otra</p>";
  TEscena& s0 = AddScene();
  Place(s0, text, QRect(10, 10, 200, 40));
  TEscena& s1 = AddScene();
  Place(s1, text, QRect(10, 10, 200, 40));
  Place(s1, other, QRect(10, 60, 200, 40));
  TEscena& s2 = AddScene();
  Place(s2, other, QRect(10, 60, 200, 40));
  auto& picture = AddResource<TRecursoImagen>();
  picture.Picture = Picture::FromImageAsJpeg(RgbaImage::Filled(40, 30, 200, 20, 20), 90);
  Place(s1, picture, QRect(300, 10, 40, 30));
  Open();
  auto labelOf = [this](int i) { return viewer_->PlacementControl(i)->findChild<TQzHtmlLabel2*>(); };
  auto hiddenPanels = [this] { return HiddenTextPanels(*viewer_->pnlCurso); };
  ASSERT_EQ(hiddenPanels(), 0);
  // The work ahead waits for this delay after a scene is shown. Right after opening there is no
  // hidden panel, as the assertion above checks.
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  EXPECT_EQ(hiddenPanels(), 2) << "scene 1's two texts, made ahead";
  EXPECT_EQ(viewer_->PictureDecodes(), 1) << "and its picture decoded";

  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(viewer_->fSceneIndex, 1);
  // Still 1: the build used the picture decoded ahead instead of decoding it again.
  EXPECT_EQ(viewer_->PictureDecodes(), 1);
  EXPECT_TRUE(viewer_->PlacementControl(2)->isVisible());
  EXPECT_EQ(hiddenPanels(), 1) << "both taken; the last scene's text waits, hidden, to be deleted";
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(viewer_->PlacementControl(i)->isVisible());
    EXPECT_EQ(labelOf(i)->ParseCount(), 1) << "laid out ahead, not again when shown";
  }
  // Scene 0 shows the same resource, so the text must be filled in per scene: index 1 is shown as
  // 2, out of 3 scenes.
  EXPECT_EQ(labelOf(0)->Text(), "Escena 2 de 3") << "placeholders filled in for the scene it shows";
  EXPECT_EQ(viewer_->PlacementControl(1)->geometry(), QRect(10, 60, 200, 40));

  // a scene other than the expected one makes its own, and the ones made
  // ahead go
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  // The count is 1 as before, but it is another panel: scene 0's text was deleted and scene 2's
  // took its place.
  EXPECT_EQ(hiddenPanels(), 1) << "the last scene's text went, scene 2's text is made";
  viewer_->btInicioClick();
  Pump();
  ASSERT_EQ(viewer_->fSceneIndex, 0);
  // Scene 2's text made ahead is dropped at the change, since scene 0 cannot use it. Were it kept,
  // the count would be 3.
  EXPECT_EQ(hiddenPanels(), 2) << "scene 1's two texts, left to be deleted";
  EXPECT_EQ(labelOf(0)->Text(), "Escena 1 de 3");
  // leaving a scene before its tidying ran deletes what the one before left
  viewer_->btSiguienteClick();
  Pump();
  EXPECT_EQ(labelOf(0)->Text(), "Escena 2 de 3");
  // Scene 0's text is the one left. The two panels that scene 1 had left earlier are deleted by
  // this change, though the clock never reached scene 0's tidying, so quick paging does not pile
  // them up.
  EXPECT_EQ(hiddenPanels(), 1);
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  EXPECT_EQ(hiddenPanels(), 1) << "scene 2's text made ahead, nothing else";
}

// The pages of texts made ahead are bounded in bytes, not in texts (a page
// at pixel ratio 2 takes four times the memory): beyond the bound the build
// makes the rest, and the scene shows them all.
TEST_F(LessonWindow, TextsMadeAheadStopAtTheirBoundInBytes) {
  auto& text = AddResource<TRecursoTextoLibre>();
  text.Text = "<p>Un texto grande</p>";
  AddScene();
  TEscena& next = AddScene();
  const QRect full(0, 0, 800, 500);
  // For a text of 800 by 500 this gives 2 * 4 * 400000 = 3200000 bytes. The calculation assumes a
  // pixel ratio of 1; a larger ratio would need more bytes and fewer texts would fit.
  const std::int64_t pageBytes = 2 * 4 * std::int64_t(full.width()) * full.height();
  // The division rounds down, so a page that would fit only in part is not counted. Three texts
  // more than that are placed, to go past the bound.
  const int fit = static_cast<int>(SceneStage::kTextsAheadBytes / pageBytes);
  for (int i = 0; i < fit + 3; ++i) Place(next, text, full);
  Open();
  auto hiddenPanels = [this] { return HiddenTextPanels(*viewer_->pnlCurso); };
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  EXPECT_EQ(hiddenPanels(), fit) << "as many as fit in the bound at ratio " << viewer_->devicePixelRatioF();
  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(viewer_->fSceneIndex, 1);
  // The texts beyond the bound are made by the build, so the learner sees the same scene either
  // way.
  for (int i = 0; i < fit + 3; ++i) EXPECT_TRUE(viewer_->PlacementControl(i)->isVisible()) << i;
}

TEST_F(LessonWindow, TheNextScenesMediaFilesAreWrittenAheadAndNeverLeftBehind) {
  auto& clip = AddResource<TRecursoVideo>();
  clip.FileName = "clip.mp4";
  const QByteArray content("a clip of this test only: 7431");
  clip.Content.Write(Bytes(content.begin(), content.end()));
  // the files of this test in the program's temporary folder
  QString folder;
  // Takes folder by reference because it is set later, from the path of the first player; the
  // lambda gives a useful answer only after that. Comparing the contents keeps files of other
  // tests or programs with the same prefix out of the result.
  auto filesOfThisTest = [&content, &folder] {
    QStringList found;
    const QDir temp(folder);
    for (const QString& name : temp.entryList({QStringLiteral("zodl_*")}, QDir::Files)) {
      QFile f(temp.filePath(name));
      if (f.open(QIODevice::ReadOnly) && f.readAll() == content) found << name;
    }
    return found;
  };
  TEscena& s0 = AddScene();
  (void)s0;
  TEscena& s1 = AddScene();
  Place(s1, clip, QRect(10, 10, 160, 120));
  AddScene();
  Place(*lesson_.SceneAt(2), clip, QRect(10, 10, 160, 120));
  Open();
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  // Scene 0 has no media, so a player here could come only from the work ahead, which should write
  // files and make no players.
  EXPECT_TRUE(media_.empty()) << "nothing is played ahead";
  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(media_.size(), 1u);
  const QString first = media_[0]->File();
  folder = QFileInfo(first).absolutePath();
  EXPECT_TRUE(first.endsWith(QStringLiteral(".mp4")));
  QFile written(first);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), content);
  // Closed before the scene change has to delete it, as some platforms refuse to delete a file
  // that is open.
  written.close();

  // the file written ahead for scene 2, then not used: the learner went back
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  // Two files are at stake here: the one scene 1 plays and the one written for scene 2, which is
  // not shown after all.
  viewer_->btInicioClick();
  Pump();
  EXPECT_FALSE(QFile::exists(first)) << "the scene's own file goes with it";
  EXPECT_TRUE(filesOfThisTest().isEmpty()) << "and the one written for scene 2";
  // one more made ahead (scene 1's), removed when the window closes
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  EXPECT_EQ(filesOfThisTest().size(), 1);
  delete viewer_;
  // TearDown deletes viewer_ as well, so the pointer must be null after this early delete.
  viewer_ = nullptr;
  const QStringList left = filesOfThisTest();
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(LessonWindow, ALargeMediaFileIsWrittenByItsBuildNotAhead) {
  // One byte over the bound, the smallest size that must not be written ahead.
  const qint64 size = static_cast<qint64>(SceneStage::kMediaAheadBytes) + 1;
  auto& clip = AddResource<TRecursoVideo>();
  clip.FileName = "large.mp4";
  clip.Content.Write(Bytes(static_cast<std::size_t>(size), 7));
  AddScene();
  Place(AddScene(), clip, QRect(10, 10, 160, 120));
  // the program's temporary folder, where a file written ahead would be
  const QString probe = platform::MakeTempFileName(QStringLiteral(".probe"));
  const QDir folder = QFileInfo(probe).absoluteDir();
  // The probe is needed for its folder alone and is removed in case making the name also made the
  // file.
  QFile::remove(probe);
  auto largeFiles = [&] {
    int n = 0;
    // Counts by exact size, so smaller clips with the same prefix do not matter. Each match adds
    // 1.
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("zodl_*.mp4")}, QDir::Files)) n += f.size() == size;
    return n;
  };
  Open();
  clock_.Advance(TfrmLessonViewer::kAheadDelay);
  Pump();
  EXPECT_EQ(largeFiles(), 0) << "not written ahead";
  viewer_->btSiguienteClick();
  Pump();
  ASSERT_EQ(media_.size(), 1u);
  EXPECT_EQ(QFileInfo(media_[0]->File()).size(), size) << "written by the build";
}

TEST_F(LessonWindow, FlowBoxesAndPlaceholders) {
  auto& flow = AddResource<TRecursoCuadroFlujo>();
  flow.TargetSceneIndex = 2;
  auto& outside = AddResource<TRecursoCuadroFlujo>();
  // The lesson has three scenes, so 9 lies outside it, while the other box's target, 2, is the
  // last one.
  outside.TargetSceneIndex = 9;
  auto& text = AddResource<TRecursoTextoLibre>();
  text.Text = "Escena [%ESCENA%] de [%ESCENAS%]: [%NOMBRE_LECCION%]";
  // The escape ends before the n, which is no hex digit, so it is the single byte F3, the Latin-1
  // code of the accented o. The label's text below must hold the same byte, unconverted.
  lesson_.Title = "Mi lecci\xF3n";
  TEscena& s0 = AddScene();
  Place(s0, outside, QRect(0, 0, 50, 50));
  Place(s0, flow, QRect(100, 100, 50, 50));
  AddScene();
  TEscena& s2 = AddScene();
  Place(s2, text);
  Open();
  QTest::mouseClick(viewer_->PlacementControl(0), Qt::LeftButton);
  EXPECT_EQ(viewer_->fSceneIndex, 0) << "a target outside the lesson does nothing";
  QTest::mouseClick(viewer_->PlacementControl(1), Qt::LeftButton);
  EXPECT_EQ(viewer_->fSceneIndex, 2);
  Pump();
  auto* label = viewer_->PlacementControl(0)->findChild<TQzHtmlLabel2*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Html(), "Escena 3 de 3: Mi lecci\xF3n");
}

TEST_F(LessonWindow, InteractivityLayerPlacesTheTaskControls) {
  struct Case {
    int layer;
    int expectedPosition;  // among the scene area's children, from the bottom
  };
  // With two placements, layer 0 lies below both, 1 between them and 2 above both. Values outside
  // that range, here -1 and 7, also put the task on top, at position 2.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{-1, 2}, Case{2, 2}, Case{7, 2}}) {
    SCOPED_TRACE(c.layer);
    // The window goes before the lesson is cleared, because it was opened on that lesson and its
    // scenes.
    delete viewer_;
    viewer_ = nullptr;
    lesson_.Clear();
    auto& x = AddResource<TRecursoCuadroHint>();
    auto& y = AddResource<TRecursoCuadroHint>();
    TEscena& s = AddScene();
    // a click task, whose first control (the catcher of clicks outside its
    // box) the settling step leaves where the scene put it
    auto click = std::make_unique<interactivity::TClicInteractivity>();
    click->Box = TRect{200, 200, 260, 240};
    s.Interactivity = std::move(click);
    s.InteractivityLayer = c.layer;
    Place(s, x);
    Place(s, y);
    Open();
    QWidget* layer = viewer_->InteractivityControl(0);
    ASSERT_NE(layer, nullptr);
    // Children that are not widgets are left out, so the position counts controls alone: the two
    // placements and the task's control above, between or below them.
    std::vector<QWidget*> stack;
    for (QObject* o : viewer_->pnlCurso->children())
      if (auto* w = qobject_cast<QWidget*>(o)) stack.push_back(w);
    auto it = std::find(stack.begin(), stack.end(), layer);
    ASSERT_NE(it, stack.end());
    EXPECT_EQ(it - stack.begin(), c.expectedPosition);
  }
}

TEST_F(LessonWindow, TimedSceneWithoutATaskAdvancesByItself) {
  TEscena& s0 = AddScene();
  auto wait = std::make_unique<interactivity::TNoInteractivity>();
  wait->AdvanceAfterTime = true;
  wait->NextEnabled = false;
  s0.Interactivity = std::move(wait);
  s0.TimeLimit = 5.0 / 86400;  // five seconds
  s0.WaitForNext = false;
  AddScene();
  Open();
  EXPECT_FALSE(viewer_->btSiguiente->isEnabled()) << "disabled until the wait ends";
  // One millisecond short of the five seconds the scene must still stand; the next one completes
  // 5000 and it moves on.
  clock_.Advance(4999);
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 0);
  clock_.Advance(1);
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1) << "moved on by itself";
  EXPECT_TRUE(viewer_->fCompleted) << "the last scene has no task";
}

TEST_F(LessonWindow, ClosingIsRefusedWhileSalirIsDisabled) {
  AddScene();
  Open();
  viewer_->btSalir->setEnabled(false);
  EXPECT_FALSE(viewer_->close());
  viewer_->btSalir->setEnabled(true);
  EXPECT_TRUE(viewer_->close());
}

TEST_F(LessonWindow, TheLessonModeIsAskedForWhileTheWindowIsOpen) {
  AddScene();
  struct Case {
    int mode;
    QSize during;
  };
  // Mode 7 is not a known mode: the display then stays at the 640 by 480 it had, where 1 and 0 ask
  // for their own size.
  for (const auto& c : {Case{1, {1024, 768}}, Case{0, {800, 600}}, Case{7, {640, 480}}}) {
    SCOPED_TRACE(c.mode);
    platform::SetDisplayMode(640, 480);
    lesson_.ScreenMode = static_cast<std::uint8_t>(c.mode);
    delete viewer_;
    Open();
    EXPECT_EQ(platform::CurrentDisplayMode(), c.during);
    // The size found on opening is what closing goes back to, so it must be read before the
    // lesson's mode is set.
    EXPECT_EQ(QSize(viewer_->fSavedScreenWidth, viewer_->fSavedScreenHeight), QSize(640, 480));
    viewer_->btSalir->setEnabled(false);
    viewer_->close();
    EXPECT_EQ(platform::CurrentDisplayMode(), c.during) << "a refused close changes nothing";
    viewer_->btSalir->setEnabled(true);
    viewer_->close();
    EXPECT_EQ(platform::CurrentDisplayMode(), QSize(640, 480)) << "the display as it was";
  }
}

TEST_F(LessonWindow, TitleTypesOneCharacterEvery50Milliseconds) {
  lesson_.Title = "Hola";
  AddScene();
  Open();
  EXPECT_EQ(viewer_->lblTitulo->text(), QStringLiteral("H"));
  clock_.Advance(50);
  EXPECT_EQ(viewer_->lblTitulo->text(), QStringLiteral("Ho"));
  // Two intervals pass in one step and both characters must appear; a timer that fired once per
  // step would stop at "Hol". No events are pumped here, so the typing runs from the clock itself.
  clock_.Advance(100);
  EXPECT_EQ(viewer_->lblTitulo->text(), QStringLiteral("Hola"));
}

TEST(TexturePanelAlpha, OpacityRoundsHalfToEven) {
  struct Case {
    int opacity, alpha;
  };
  // The alpha is opacity * 255 / 100, and a half goes to the even neighbour: 50 gives 127.5 and so
  // 128, 30 gives 76.5 and so 76, 70 gives 178.5 and so 178. Rounding halves up would give 77 and
  // 179 for the last two.
  for (const Case& c : {Case{50, 128}, Case{100, 255}, Case{0, 0}, Case{30, 76}, Case{10, 26}, Case{70, 178}, Case{90, 230}})
    EXPECT_EQ(AlphaOfOpacity(c.opacity), c.alpha) << c.opacity;
}

}  // namespace
}  // namespace lectorio::player
