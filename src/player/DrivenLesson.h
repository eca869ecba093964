#pragma once
// The lesson window as something outside it drives it, the course walk
// above all: what scene is shown and whether it runs, its task and whether
// that is done, the navigator's Siguiente and Salir. Input goes to the
// window's widgets as events; nothing here changes the scene by itself
// except TaskSucceeded, the message a completed task sends.
#include <QAbstractButton>
#include <QWidget>

#include "tasks/SceneTask.h"

namespace lectorio::player {

class DrivenLesson {
 public:
  virtual ~DrivenLesson() = default;

  // The window, and the area the scene's controls lie on.
  virtual QWidget& Window() = 0;
  virtual QWidget& Stage() = 0;
  virtual QAbstractButton& NextButton() = 0;
  virtual QAbstractButton& ExitButton() = 0;

  // The scene shown (from 0) and how many the lesson has.
  virtual int ShownSceneIndex() const = 0;
  virtual int LessonSceneCount() const = 0;
  // How many scenes have started since the window opened.
  virtual int StartedScenes() const = 0;
  // The scene shown has started and not yet been torn down.
  virtual bool SceneRunning() const = 0;
  // A timed scene waits to go on by itself.
  virtual bool Waiting() const = 0;
  // The scene's movies and the task's are on the screen, or never will be.
  virtual bool MediaShown() const = 0;
  // One of the scene's players is a movie.
  virtual bool PlaysMovie() const = 0;
  // A notice or message panel is shown (it closes by itself).
  virtual bool MessageShown() const = 0;
  // The task of the scene shown (null for none), and whether it was done.
  virtual tasks::SceneTask* Task() const = 0;
  virtual bool TaskDone() const = 0;
  // The lesson was completed in this viewing.
  virtual bool LessonCompleted() const = 0;
  // The message a completed task sends.
  virtual void TaskSucceeded() = 0;
};

}  // namespace lectorio::player
