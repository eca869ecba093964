#pragma once
// What a scene's task reaches of the lesson window that shows it. The
// window implements it; each kind's tests implement it with a fake.
#include <QWidget>
#include <cstdint>
#include <string>

#include "base/Colour.h"
#include "base/Rect.h"
#include "document/Lesson.h"

namespace lectorio::tasks {

class TaskHost {
 public:
  virtual ~TaskHost() = default;

  // The window's working copy of the scene shown.
  virtual document::TEscena& CurrentScene() = 0;
  // The scene area, parent of every control of the task (scene pixels).
  virtual QWidget* SceneArea() = 0;
  // Registers a control of the task: the window releases it when the scene
  // ends, and lists it by the order of registration.
  virtual void AddInteractivityControl(QWidget* control) = 0;
  // The interactive screen of the scene built from the screen resource of
  // that name; null when there is none.
  virtual QWidget* ScreenControl(const std::string& screenName) = 0;

  // Outcomes: the task is completed (at once, or after the pause the window
  // makes when the scene does not wait for Siguiente); a wrong action,
  // counted against the scene's attempts; the task failed (time or attempts
  // exceeded); the wrong-action notice alone, for kinds that count their
  // errors themselves.
  virtual void TaskSucceeded() = 0;
  virtual void TaskDoneAfterPause() = 0;
  virtual void CountWrongAction() = 0;
  virtual void TaskFailed(bool timeExceeded) = 0;
  virtual void ShowWrongActionNotice() = 0;

  // Guidance: a frame of the colour that converges on the rectangle (scene
  // pixels), with a caption (Windows-1252) under it unless empty; the
  // pointer kept inside a rectangle until released or the scene ends.
  virtual void ShowHighlight(const TRect& rect, TColor colour, const std::string& caption) = 0;
  virtual void HideHighlight() = 0;
  virtual void ClipPointer(const TRect& rect) = 0;
  virtual void ReleasePointer() = 0;
  // The scene's time limit starts again and the wrong actions count from 0.
  virtual void RestartTimeLimit() = 0;
  // A name for a file of the scene (extension with its dot) in the
  // program's private folder, removed when the scene ends.
  virtual std::string NewTempFile(const std::string& extension) = 0;
  // Salir enabled again (a task that kept the learner in the scene lets go).
  virtual void EnableExit() = 0;
  // The course server's address, ending in "/", that commands are appended
  // to; empty when the course has none.
  virtual std::string ServerBaseUrl() = 0;
};

}  // namespace lectorio::tasks
