#pragma once
// The lesson window: one scene at a time on the scene area, the navigator
// bar below it, and the window messages that drive the scene cycle.
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/Lesson.h"
#include "player/DrivenLesson.h"
#include "platform/Clock.h"
#include "player/HighlightFrame.h"
#include "player/NavigatorBar.h"
#include "player/SceneMedia.h"
#include "player/SceneStage.h"
#include "screens/TexturePanel.h"
#include "tasks/SceneTask.h"
#include "tasks/TaskHost.h"

namespace lectorio::player {

using screens::AlphaOfOpacity;
using screens::TEZTexturePanel;

// The window messages the lesson window posts to itself.
enum WindowMessage : int {
  msgShowScene = 0x0401,
  msgStartScene = 0x0402,
  msgNextScene = 0x0403,
  msgTaskDone = 0x0405,
  msgTaskFailed = 0x0406,
  msgMessageClosed = 0x0407,
  msgWrongAction = 0x0408,
};

QEvent::Type EventTypeOf(WindowMessage message);

class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(WindowMessage message, int lParam) : QEvent(EventTypeOf(message)), Message(message), LParam(lParam) {}
  WindowMessage Message;
  int LParam;
};

class TfrmLessonViewer : public QWidget, public tasks::TaskHost, public DrivenLesson {
 public:
  TfrmLessonViewer(document::TLeccion& lesson, int startScene, bool showVoiceButton, QWidget* parent = nullptr);
  ~TfrmLessonViewer() override;

  // Controls. The buttons, the logo and the title are the navigator's.
  SceneStage* pnlCurso;
  NavigatorBar* pnlNavigator;
  QLabel* imgLogo;
  QLabel* lblTitulo;
  QToolButton* btAudio;
  QToolButton* btTexto;
  QToolButton* btGlosario;
  QToolButton* btInicio;
  QToolButton* btAnterior;
  QToolButton* btSiguiente;
  QToolButton* btSalir;

  // State the catalogue and the server reports read.
  int fSceneIndex;
  int fFirstSceneShown;
  int fLastSceneReached;
  bool fCompleted = false;
  bool fShowVoiceButton;
  bool fVoiceOn = true;
  bool fTextOn = true;
  int fWrongActions = 0;
  int fSavedScreenWidth = 0;
  int fSavedScreenHeight = 0;

  document::TEscena& CurrentScene() override { return fScene; }
  QWidget* SceneArea() override { return pnlCurso; }
  // The task of the scene shown; null for a scene without one.
  tasks::SceneTask* Task() const override { return task_.get(); }
  document::TLeccion& Lesson() { return fLesson; }

  void PrepareWindow();
  void FormShow();
  void ShowScene();
  void StartScene();
  // Tears the scene down. Given the scene that comes next, a picture that
  // it places again, the same resource at the same bounds and visibility,
  // keeps its control for that scene's build: nothing to make or to paint
  // again there.
  void ClearScene(const document::TEscena* next = nullptr);
  void btInicioClick();
  void btAnteriorClick();
  void btSiguienteClick();
  void btAudioClick();
  void btTextoClick();
  void btGlosarioClick();
  void btSalirClick();
  // Whether the window may close now (only while Salir is enabled), and what
  // closing does: the display as it was, the scene torn down.
  bool FormCloseQuery() const;
  void FormClose();
  void FlowBoxClick(int targetSceneIndex);
  // Handles a key as the window's key preview does; true when consumed
  // (the interactivity may have swallowed it).
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Handles a typed character after its key; true when consumed.
  bool FormKeyPress(QChar character);
  void GlossaryLinkClicked(const QString& href);

  void Post(WindowMessage message, int lParam = 0);
  // The services the tasks and the feedback use.
  void PointAtNext();
  void PointAtExit();
  void StartWaitTimer(std::int64_t milliseconds);
  void StopWaitTimer();
  void StartTimeLimit(std::int64_t milliseconds);
  void StopTimeLimit();
  void ShowMessagePanel(const QString& text);
  bool MessageShown() const override { return fMessagePanel != nullptr; }
  bool NoticeShown() const { return fMessagePanel != nullptr && fMessageIsNotice; }
  // The text of the panel shown, without its markup.
  QString MessageText() const;
  QWidget* MessagePanel() const { return fMessagePanel.data(); }
  void ErrorMessageClick();
  void CountWrongAction() override;
  void ShowWrongActionNotice() override;
  void ReportFailure(bool timeExceeded);
  void StartMessageTimer(int milliseconds);
  void StopMessageTimer();
  void AdvanceAfterSuccess();
  // What screen readers are told when a scene starts: "Escena N de M" and
  // the first text the scene shows.
  QString SceneAnnouncement() const;

  // What the tasks reach of the window.
  void ShowHighlight(const lectorio::TRect& rect, TColor colour, const std::string& caption) override;
  void HideHighlight() override;
  void ClipPointer(const lectorio::TRect& rect) override;
  void ReleasePointer() override;
  void RestartTimeLimit() override;
  void TaskSucceeded() override { Post(msgTaskDone); }  // for the tasks and for a driver
  // When the scene does not wait for Siguiente, a second passes first.
  void TaskDoneAfterPause() override;
  void TaskFailed(bool timeExceeded) override { Post(msgTaskFailed, timeExceeded ? 1 : 0); }
  QWidget* ScreenControl(const std::string& screenName) override;
  // A file of the scene, removed when the scene is torn down.
  std::string NewTempFile(const std::string& extension) override;
  void EnableExit() override { btSalir->setEnabled(true); }
  // The course server's address; the course's own unless set here.
  std::string ServerBaseUrl() override;
  void SetServerBaseUrl(std::string url) { serverBaseUrl_ = std::move(url); }
  // The learner chose an option on an interactive screen of the scene.
  void ScreenItemClicked(const std::string& screenName, const std::string& option);
  bool fPointerClipped = false;
  // The four bars of the highlight frame (top, bottom, left, right) and its
  // caption; null when no frame is shown.
  QWidget* HighlightBar(int index) const;
  QLabel* HighlightCaption() const;
  void AddInteractivityControl(QWidget* control) override;
  QWidget* InteractivityControl(int index) const;
  // How many pictures the window has decoded so far.
  int PictureDecodes() const { return pnlCurso->PictureDecodes(); }
  // How long a scene runs before what the scene expected next needs is made
  // ahead (PrepareNextScene), in milliseconds.
  static constexpr int kAheadDelay = SceneStage::kAheadDelay;

  // How many scenes have started since the window opened, and whether a
  // timed scene is waiting to go on by itself.
  int StartedScenes() const override { return startedScenes_; }
  // The scene shown has started (texts shown, media started) and not yet
  // been torn down.
  bool SceneRunning() const override { return sceneRunning_; }
  bool Waiting() const override { return fWaitTimer != nullptr; }
  // Whether the scene's movies and the task's are on the screen, or never
  // will be.
  bool MediaShown() const override;
  // The task of the scene shown has been completed.
  bool TaskDone() const override { return taskDone_; }
  // The window as a driver sees it.
  QWidget& Window() override { return *this; }
  QWidget& Stage() override { return *pnlCurso; }
  QAbstractButton& NextButton() override { return *btSiguiente; }
  QAbstractButton& ExitButton() override { return *btSalir; }
  int ShownSceneIndex() const override { return fSceneIndex; }
  int LessonSceneCount() const override { return fLesson.SceneCount(); }
  bool LessonCompleted() const override { return fCompleted; }
  bool PlaysMovie() const override {
    for (const auto& media : MediaControls())
      if (media->MediaKind() == SceneMedia::Animation) return true;
    return false;
  }
  // What the scene build made, for the tests and the task kinds.
  QWidget* PlacementControl(int index) const { return pnlCurso->PlacementControl(index); }
  const std::vector<std::unique_ptr<SceneMedia>>& MediaControls() const { return pnlCurso->Media(); }
  // Makes the players of the scene (replaceable, so that tests can watch them).
  void SetMediaFactory(MediaFactory factory) { pnlCurso->SetMediaFactory(std::move(factory)); }
  // The glossary term window (replaceable by tests: term, definition).
  void SetGlossaryPresenter(std::function<void(const QString&, const QString&)> presenter) {
    glossaryPresenter_ = std::move(presenter);
  }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Tab and back-tab never move the focus between the scene's controls;
  // they only reach the key handling above.
  bool focusNextPrevChild(bool next) override { return false; }

 private:
  void HandleMessage(const WindowMessageEvent& message);
  void AnnounceScene();
  void MoveTo(int sceneIndex);
  void BuildTask();
  void SettleNavigator(const tasks::TaskStart& start);
  void RemoveMessagePanel();
  void RepaintNavigator();
  QSize StageSize() const;
  int NavigatorHeight() const;

  document::TLeccion& fLesson;
  document::TEscena fScene;
  std::unique_ptr<platform::OneShotTimer> prepareTimer_;
  // Makes ahead, while the scene runs, what the build of the scene expected
  // next takes (SceneStage::PrepareAhead).
  void PrepareNextScene();
  std::vector<QPointer<QWidget>> fInteractivityControls;
  std::unique_ptr<tasks::SceneTask> task_;
  bool taskDone_ = false;
  std::unique_ptr<platform::OneShotTimer> donePause_;
  std::unique_ptr<platform::OneShotTimer> fWaitTimer, fInteractivityErrorTimer, fErrorMessageTimer;
  QPointer<TEZTexturePanel> fMessagePanel;
  QString messageText_;
  bool fMessageIsNotice = false;
  // What the last panel shown was, until the message that it closed is
  // handled (a key may remove a notice before that).
  enum class PanelKind { None, Notice, Failure, Message } lastPanel_ = PanelKind::None;
  HighlightFrame highlight_{this};
  bool shownOnce_ = false;
  bool building_ = false;  // ShowScene is building the scene (a media file's wait lets events run)
  int startedScenes_ = 0;
  bool sceneRunning_ = false;  // a character handed on to the typing control
  std::function<void(const QString&, const QString&)> glossaryPresenter_;
  std::optional<std::string> serverBaseUrl_;
};

}  // namespace lectorio::player
