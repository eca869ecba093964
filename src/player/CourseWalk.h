#pragma once
// A walk through a whole course for demonstrations and smoke runs: every
// lesson of the catalogue in order, every scene of it from the first to the
// last through the window's own navigation, a picture of each scene, and the
// catalogue at the end. Scenes go on as a learner would make them go:
// Siguiente when it is enabled, Salir at the end. A task is done as a
// learner does it, through input events at its controls (a click in the
// box, the list entry and its confirm key, the typed answer, the key); a
// kind that cannot be done that way yet is announced done to the window
// (the message a completed task sends). The walk counts both.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "catalogue/CatalogueWindow.h"
#include "catalogue/LoginWindow.h"
#include "player/PlayerLessonViewer.h"

namespace lectorio::player {

class DrivenLesson;

class CourseWalk : public QObject {
 public:
  // `shotDir`: where the pictures go (made when missing; empty for none).
  // `stepMs`: the pause between two steps of the learner.
  CourseWalk(catalogue::TfrmLectorio& catalogue, PlayerLessonViewer& viewer, QString shotDir, int stepMs,
             std::ostream& out);

  // Starts on the event loop; ends the application with Result() when done.
  void Start();
  // 0 when every lesson was walked to its end and counted completed, 1
  // otherwise (and when the catalogue has no lesson to walk).
  int Result() const { return failed_ ? 1 : 0; }

 private:
  struct LessonRun {
    std::string title;
    int scenesShown = 0;
    int tasksSolved = 0;
    int tasksStoodIn = 0;
    bool completed = false;
    bool stuck = false;
    bool settled = false;  // a questionnaire whose result the server stored
  };
  void Step();
  void StepCatalogue();
  void StepLesson(DrivenLesson& lesson);
  // Leaves a lesson whose scene waits for ever.
  void StopStuck(DrivenLesson& lesson);
  void LessonEnded();
  void Finish();
  // Takes the picture `name` of `widget` as the learner sees it, then runs
  // `then`. On a screen the picture waits until the widget's window is
  // mapped and the widget has been painted since the call (or a few seconds
  // at most), and the walk's steps wait with it; offscreen it is drawn at
  // once.
  void Save(QWidget& widget, const QString& name, std::function<void()> then = {});
  void Grab(QWidget& widget, const QString& name);
  // Takes the picture an action left, if it is still to be taken.
  void SavePending();

  catalogue::TfrmLectorio& catalogue_;
  QString shotDir_;
  std::ostream& out_;
  QTimer timer_;
  std::vector<catalogue::CatalogueNode*> lessons_;
  std::size_t next_ = 0;
  bool inLesson_ = false;
  // the lesson window shown, and the same as its driver sees it (valid
  // while the window is)
  QPointer<QWidget> window_;
  DrivenLesson* lesson_ = nullptr;
  LessonRun run_;
  int seenStarts_ = 0;
  struct PendingPicture {
    QPointer<QWidget> widget;
    QString name;
  };
  PendingPicture pendingPicture_;
  bool pictureDue_ = false;          // the scene's picture is still to be taken
  std::int64_t showWaitSince_ = 0;   // since when the picture waits for movies
  std::int64_t secondPictureAt_ = -1;  // when a playing movie is pictured again
  int doneFor_ = -1;     // the scene start whose task was solved or announced done
  int actions_ = 0;      // actions made on the task since it last went on by itself
  int shots_ = 0;        // pictures of the learner's steps in the scene shown
  std::int64_t busySince_ = -1;  // when the task began going on by itself (-1: it does not)
  int idleSteps_ = 0;    // steps without anything to do in the same scene
  bool failed_ = false;
  bool finished_ = false;
  int picturesWaiting_ = 0;  // pictures waiting for their window to be painted
};

// The walk's sign-in: types the user and password of LECTORIO_WALK_USER and
// LECTORIO_WALK_PASSWORD into the login window (and, when the proxy panel
// shows, LECTORIO_WALK_PROXY_USER and LECTORIO_WALK_PROXY_PASSWORD) and
// presses Ingresar; when
// they are missing, or the login is refused, it leaves by Salir (and says
// so on `out`). The password is never printed.
void SignInForWalk(catalogue::TfrmLectoriologin& login, std::ostream& out);

}  // namespace lectorio::player
