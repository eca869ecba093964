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

#include "catalogue/CatalogueWindow.h"
#include "document/Lesson.h"
#include "platform/Clock.h"
#include "player/HighlightFrame.h"
#include "player/PictureCache.h"
#include "screens/TexturePanel.h"
#include "tasks/SceneTask.h"
#include "tasks/TaskHost.h"

namespace lectorio {
class TQzHtmlLabel2;
class TCanvas;
}

namespace lectorio::player {

using screens::AlphaOfOpacity;
using screens::TEZTexturePanel;

// Draws lesson image n for an "img" user item of a text, or "[Img.Falta]" in
// red Arial 7 when the lesson has no such image.
void DrawLessonImage(const document::TLeccion& lesson, const std::string& id, const std::string& type,
                     TCanvas& canvas, const lectorio::TRect& rect);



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

// A player of the scene: a video, a sound (a sound resource or the audio of
// a spoken text) or an animation. The window starts them by kind when the
// scene starts and stops them when it is torn down.
class SceneMedia {
 public:
  enum Kind { Video = 0, Sound = 1, Animation = 2 };
  virtual ~SceneMedia() = default;
  virtual Kind MediaKind() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool Playing() const = 0;
  // Whether what it shows is on the screen, or never will be (a movie whose
  // page is still starting is not, nor a video before its first frame).
  virtual bool Shown() const { return true; }
};

class TfrmLessonViewer : public QWidget, public tasks::TaskHost {
 public:
  TfrmLessonViewer(document::TLeccion& lesson, int startScene, bool showVoiceButton, QWidget* parent = nullptr);
  ~TfrmLessonViewer() override;

  // Controls.
  QWidget* pnlCurso;
  QFrame* pnlNavigator;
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
  tasks::SceneTask* Task() const { return task_.get(); }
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
  // Gives a text label of the lesson its link and picture handlers.
  void ConnectLessonLabel(TQzHtmlLabel2& label);

  void Post(WindowMessage message, int lParam = 0);
  // The services the tasks and the feedback use.
  void PointAtNext();
  void PointAtExit();
  void StartWaitTimer(std::int64_t milliseconds);
  void StopWaitTimer();
  void StartTimeLimit(std::int64_t milliseconds);
  void StopTimeLimit();
  void ShowMessagePanel(const QString& text);
  bool MessageShown() const { return fMessagePanel != nullptr; }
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

  // What the tasks reach of the window.
  void ShowHighlight(const lectorio::TRect& rect, TColor colour, const std::string& caption) override;
  void HideHighlight() override;
  void ClipPointer(const lectorio::TRect& rect) override;
  void ReleasePointer() override;
  void RestartTimeLimit() override;
  void TaskSucceeded() override { Post(msgTaskDone); }
  // When the scene does not wait for Siguiente, a second passes first.
  void TaskDoneAfterPause() override;
  void TaskFailed(bool timeExceeded) override { Post(msgTaskFailed, timeExceeded ? 1 : 0); }
  QWidget* ScreenControl(const std::string& screenName) override;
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
  // Text with "[%ESCENA%]", "[%ESCENAS%]", "[%FECHA%]" and "[%NOMBRE_LECCION%]" filled in.
  QString ExpandPlaceholders(const QString& text) const;
  // How many pictures the window has decoded so far.
  int PictureDecodes() const { return pictures_.Decodes(); }
  // The same, for the scene at sceneIndex.
  QString ExpandPlaceholders(const QString& text, int sceneIndex) const;
  // How long a scene runs before the texts, pictures and media files of the
  // scene expected next are made ahead (PrepareNextScene), in milliseconds.
  static constexpr int kAheadDelay = 50;
  // Media files larger than this are written by the build, letting events
  // run, rather than ahead.
  static constexpr std::size_t kMediaAheadBytes = std::size_t(4) << 20;
  // A name for a media file of this scene; the file is removed when the
  // scene is torn down.
  QString NewTempFile(const QString& extension);
  // A media resource's content written to a new temporary file with the
  // extension of its stored file name; the file's name. Empty when no file
  // could be made or written (no temporary folder, a full disk): the failure
  // is logged and the scene goes on without that medium.
  QString MediaFileOf(const document::TRecurso& resource, const std::string& storedFileName);
  // As MediaFileOf for bytes of the scene's own (a spoken text's sound).
  QString MediaFileOf(const Bytes& content, const QString& extension);

  // How many scenes have started since the window opened, and whether a
  // timed scene is waiting to go on by itself.
  int StartedScenes() const { return startedScenes_; }
  // The scene shown has started (texts shown, media started) and not yet
  // been torn down.
  bool SceneRunning() const { return sceneRunning_; }
  bool Waiting() const { return fWaitTimer != nullptr; }
  // Whether the scene's movies and the task's are on the screen, or never
  // will be.
  bool MediaShown() const;
  // The task of the scene shown has been completed.
  bool TaskDone() const { return taskDone_; }
  // What the scene build made, for the tests and the task kinds.
  QWidget* PlacementControl(int index) const;
  const std::vector<std::unique_ptr<SceneMedia>>& MediaControls() const { return fMediaControls; }
  // Makes the players of the scene (replaceable, so that tests can watch them).
  using MediaFactory = std::function<std::unique_ptr<SceneMedia>(SceneMedia::Kind, const QString& file, QWidget* panel)>;
  void SetMediaFactory(MediaFactory factory) { mediaFactory_ = std::move(factory); }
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
  friend class SceneBuilder;
  void HandleMessage(const WindowMessageEvent& message);
  void MoveTo(int sceneIndex);
  void BuildPlacement(int index);
  void BuildTask();
  void SettleNavigator(const tasks::TaskStart& start);
  void RemoveMessagePanel();
  void RepaintNavigator();
  void SetButtonLook(QToolButton* button, int picture);
  void TypeTitle();
  void ApplyVoice();
  QSize StageSize() const;
  int NavigatorHeight() const;

  document::TLeccion& fLesson;
  document::TEscena fScene;
  std::vector<QPointer<QWidget>> placementControls_;
  std::vector<std::unique_ptr<SceneMedia>> fMediaControls;
  // The picture resources' pixmaps: 64 MB hold some twenty full screens of
  // 1024 x 768.
  PictureCache pictures_{std::int64_t(64) << 20};
  // Controls made before the build that places them: the last scene's
  // pictures that the next scene places again as they are (ClearScene), and
  // the text panels of the scene expected next, laid out and drawn on their
  // pages but not shown (PrepareNextScene). A build takes those of its
  // placements' resource, bounds and key (a picture's visibility, a text's
  // filled-in markup); the rest are deleted when it ends.
  struct WaitingControl {
    const document::TRecurso* resource;
    QRect bounds;
    QString key;
    QPointer<QWidget> control;
  };
  std::vector<WaitingControl> waiting_;
  // A waiting control for the placement, or null.
  QWidget* TakeWaiting(const document::TRecursoEscena& placement, const QString& key);
  static QString PictureKey(bool visible) { return visible ? QStringLiteral("shown") : QStringLiteral("hidden"); }
  // Media files of the scene expected next, written meanwhile as its build
  // would write them; a file its build takes becomes one of that scene's
  // temporary files, the others are removed when the build ends.
  struct ReadyFile {
    const document::TRecurso* resource;
    QString extension;
    QString file;
  };
  std::vector<ReadyFile> readyFiles_;
  // Deletes the waiting controls and removes the files written ahead.
  void DropWaiting();
  // The last scene's text panels, hidden, deleted while the scene after it
  // runs (or when the scene changes again first).
  std::vector<QPointer<QWidget>> leftTexts_;
  void DropLeftTexts();
  std::unique_ptr<platform::OneShotTimer> prepareTimer_;
  void PrepareNextScene();
  std::vector<QPointer<QWidget>> fInteractivityControls;
  std::unique_ptr<tasks::SceneTask> task_;
  bool taskDone_ = false;
  std::unique_ptr<platform::OneShotTimer> donePause_;
  std::vector<QString> fTempFiles;
  std::unique_ptr<platform::OneShotTimer> fWaitTimer, fInteractivityErrorTimer, fErrorMessageTimer, typingTimer_;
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
  MediaFactory mediaFactory_;
  std::function<void(const QString&, const QString&)> glossaryPresenter_;
  QString title_;
  int typed_ = 0;
  std::optional<std::string> serverBaseUrl_;
};

// What the learner is told when the server did not keep the report of a
// viewing (the server's or the transport's reason follows on a new line).
inline constexpr const char* kViewingNotStored =
    "No se ha podido registrar en el servidor el avance de esta lección: el catálogo lo muestra, pero el servidor "
    "no lo tiene. Si la sesión ha vencido, vuelva a ingresar al Lectorio.";

// The player as the catalogue calls it: opens the lesson window modally and
// reports how far the learner went, to the catalogue and, for a tracked
// course, to the course server.
class PlayerLessonViewer : public catalogue::LessonViewer {
 public:
  // Runs when a lesson window has been shown, before its first scene.
  std::function<void(TfrmLessonViewer&)> OnWindowShown;

  catalogue::LessonViewOutcome ViewLesson(document::TLeccion& lesson, int startScene, bool showVoiceButton,
                                          const std::string& lessonId, const std::string& moduleId) override;
};

}  // namespace lectorio::player
