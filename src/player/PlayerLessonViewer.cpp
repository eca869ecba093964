#include "player/PlayerLessonViewer.h"

#include <QEventLoop>

#include "base/Text1252.h"
#include "catalogue/CourseModel.h"
#include "platform/AnimationPlayer.h"
#include "platform/Application.h"
#include "platform/ErrorLog.h"
#include "platform/MessageBoxes.h"
#include "platform/VirtualDisplay.h"
#include "player/LessonViewer.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"

namespace lectorio::player {

using namespace lectorio::document;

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

}  // namespace

catalogue::LessonViewOutcome PlayerLessonViewer::ViewLesson(TLeccion& lesson, int startScene, bool showVoiceButton,
                                                            const std::string& lessonId, const std::string& moduleId,
                                                            bool reportViewing) {
  // a lesson with movies gets the movie player ready first: its page and
  // Ruffle start in the background while the window is made and the first
  // scenes are read
  if (HoldsMovies(lesson)) platform::PrepareMoviePlayback();
  auto* viewer = new TfrmLessonViewer(lesson, startScene, showVoiceButton);
  // A tracked course reports each viewing the catalogue asks to: its start
  // now, its end and the scenes seen when the window has closed.
  const catalogue::TCurso* course = catalogue::CurrentCourse.get();
  const bool reported = reportViewing && course && course->ServerTracking;
  std::string viewingId;
  if (reported) {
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
  if (reported) {
    THttpClient& client = SharedHttpClient();
    const ServerReply end = EndLesson(client, course->BaseUrl, viewingId, viewer->fCompleted,
                                      viewer->fFirstSceneShown, viewer->fLastSceneReached);
    // the learner hears of a viewing the server did not keep (a session
    // that expired, a server that went away): the catalogue still shows it
    if (!end.carried) {
      std::string why = Win1252ToUtf8(end.errorMessage);
      platform::LogFailure("reporting the end of a viewing", kViewingNotStored, why);
      platform::ShowErrorBox(std::string(kViewingNotStored) + (why.empty() ? std::string() : "\r" + why));
    }
  }
  return outcome;
}

}  // namespace lectorio::player
