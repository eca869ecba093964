#pragma once
// A scene's task as the learner meets it: the controls of its kind on the
// scene area, what it does with the learner's keys and characters, its
// answer to a time-out, how it goes back to waiting after a notice, and the
// solution it shows after a failure. One object for each scene shown, made
// by MakeSceneTask from the scene's stored record, the only place that
// tells the kinds apart.
#include <QChar>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/Interactivity.h"
#include "tasks/TaskHost.h"

namespace lectorio::tasks {

// How the window settles its navigator when the scene is shown.
struct TaskStart {
  // A scene with nothing to wait for: the window points at Siguiente (or at
  // Salir, which completes the lesson on its last scene).
  bool free = false;
  // Siguiente while the task is pending; with `nextAsPlaced`, as the scene's
  // place in the lesson set it (enabled but on the last scene).
  bool nextEnabled = false;
  bool nextAsPlaced = false;
  // Salir while the task is pending.
  bool exitEnabled = true;
  // A scene that completes by itself after this many milliseconds (0: no
  // such wait).
  std::int64_t waitMilliseconds = 0;
  // Whether the scene's time limit watches the task.
  bool timeLimit = true;

  static TaskStart Free() { return {true, false, false, true, 0, false}; }
};

// A learner's hands, for the course walk: input events at a point of the
// scene area (reaching whatever control lies there) and keys to the control
// that has the focus.
class Learner {
 public:
  virtual ~Learner() = default;
  virtual void MoveTo(QPoint scenePoint) = 0;
  virtual void Click(QPoint scenePoint, Qt::MouseButton button = Qt::LeftButton) = 0;
  virtual void DoubleClick(QPoint scenePoint) = 0;
  // A drag: the button pressed at a point, the pointer moved with it held,
  // the button released.
  virtual void Press(QPoint scenePoint, Qt::MouseButton button) = 0;
  virtual void DragTo(QPoint scenePoint) = 0;
  virtual void Release(QPoint scenePoint, Qt::MouseButton button) = 0;
  virtual void PressKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) = 0;
  virtual void Type(const QString& text) = 0;
};

class SceneTask {
 public:
  explicit SceneTask(TaskHost& host) : host_(host) {}
  virtual ~SceneTask() = default;
  SceneTask(const SceneTask&) = delete;
  SceneTask& operator=(const SceneTask&) = delete;

  // Builds the kind's controls on the scene area, at the place of the
  // scene's interactivity layer in the stacking order.
  virtual void Build() {}
  // The navigator's start; the task brings its controls forward and takes
  // the focus where it types.
  virtual TaskStart Start() = 0;
  // The scene has started (its texts shown, its media playing).
  virtual void SceneStarted() {}
  // A scene whose record says there is no task: the arrow keys move between
  // scenes.
  virtual bool WithoutTask() const { return false; }
  // A key (Windows virtual-key code, modifier byte: bit 0 Shift, bit 1 Alt,
  // bit 2 Ctrl) before the window's own keys; set it to 0 to swallow it.
  virtual void KeyDown(int& key, std::uint8_t shift) {}
  // A typed character after its key; true when the task took it.
  virtual bool KeyPress(QChar character) { return false; }
  // The scene's time limit ran out; true when the task answered it itself.
  virtual bool TimeOut() { return false; }
  // Back to waiting for the learner, after a notice or a failure message.
  virtual void ResetAfterError() {}
  // Guides the learner to the right action after a failure; true when the
  // window may then let the learner go on.
  virtual bool ShowSolution() { return true; }
  // The learner chose an option on an interactive screen of the scene.
  virtual void ScreenOptionChosen(const std::string& screenName, const std::string& option) {}
  // Performs the task as a learner would, through input events; false for a
  // kind that cannot be performed that way.
  virtual bool ActAsLearner(Learner& learner) { return false; }
  // How many actions ActAsLearner may need, from the start or from the
  // task's last going on by itself (a walk gives up after that many).
  virtual int LearnerActionsNeeded() const { return 6; }
  // The task shows the outcome of the learner's last action and goes on by
  // itself on the clock; there is nothing for the learner to do meanwhile.
  virtual bool Busy() const { return false; }
  // The task wants nothing more of the learner although it reports no
  // completion (a questionnaire whose result is stored): Salir is next.
  virtual bool Settled() const { return false; }
  // Whether the task's own pictures and movies are on the screen, or never
  // will be (a movie whose page is still starting is not).
  virtual bool Shown() const { return true; }

 protected:
  TaskHost& host_;
};

// The task of a stored record (never null for a record).
std::unique_ptr<SceneTask> MakeSceneTask(document::TInteractivity& record, TaskHost& host);

// Replaces how tasks are made (tests of the window use tasks of their own);
// the factory may return null to leave a record to the real kinds. An empty
// function restores the real kinds alone.
using SceneTaskFactory = std::function<std::unique_ptr<SceneTask>(document::TInteractivity&, TaskHost&)>;
void SetSceneTaskFactory(SceneTaskFactory factory);

}  // namespace lectorio::tasks
