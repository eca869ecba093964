#pragma once
// The base of every task kind a scene can carry. The lesson document only
// needs the stored side (read, write, copy); the kinds themselves live in the
// interactivity library, which installs the factory that turns a stored type
// code into an object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Colour.h"
#include "base/Errors.h"
#include "base/MemoryStream.h"
#include "base/Rect.h"
#include "document/FieldVisitor.h"

namespace lectorio::document {

constexpr const char* kInvalidAssignmentMessage = "Asignacion invalida";

// The type codes of the scene record.
namespace InteractivityCodes {
constexpr std::uint8_t None = 0;
constexpr std::uint8_t Control = 1;
constexpr std::uint8_t Clic = 2;
constexpr std::uint8_t TwoClic = 3;
constexpr std::uint8_t List = 4;
constexpr std::uint8_t NumEditor = 5;
constexpr std::uint8_t TextEditor = 6;
constexpr std::uint8_t TextWrite = 7;
constexpr std::uint8_t Questions = 8;
constexpr std::uint8_t MultiEditor = 9;
constexpr std::uint8_t KeyPress = 10;
constexpr std::uint8_t DragAndDropVideo = 11;
constexpr std::uint8_t Last = 11;
}  // namespace InteractivityCodes

class TEscena;

// What a running task reaches of the lesson window that shows it. The
// window hands itself to the scene's task when the scene is shown.
class InteractivityViewer {
 public:
  virtual ~InteractivityViewer() = default;
  // The window's working copy of the scene shown.
  virtual TEscena& CurrentScene() = 0;
  // A frame of the colour that converges on the rectangle (window
  // coordinates), with a caption (Windows-1252) under it unless empty.
  virtual void ShowHighlight(const TRect& rect, TColor colour, const std::string& caption) = 0;
  virtual void HideHighlight() = 0;
  // Keeps the mouse pointer inside the rectangle (window coordinates) until
  // released or the scene ends.
  virtual void ClipPointer(const TRect& rect) = 0;
  virtual void ReleasePointer() = 0;
  // The scene's time limit starts again and the wrong actions count from 0.
  virtual void RestartTimeLimit() = 0;
  // The task is completed, or failed (time or attempts exceeded).
  virtual void PostTaskDone() = 0;
  virtual void PostTaskFailed(bool timeExceeded) = 0;
  // A name for a file of the scene (extension with its dot), removed when
  // the scene ends; nothing creates the file.
  virtual std::string NewTempFile(const std::string& extension) = 0;
};

class TInteractivity {
 public:
  virtual ~TInteractivity() = default;

  // Set by the window that shows the scene: success posts its task-done
  // message, an error counts a wrong action, and a time-out handler, when
  // a kind sets one, replaces the window's own handling of the time limit.
  std::function<void()> OnSuccess;
  std::function<void()> OnError;
  std::function<void()> OnTimeOut;
  InteractivityViewer* Viewer = nullptr;  // not owned

  virtual void NotifySuccess() {
    if (OnSuccess) OnSuccess();
  }
  virtual void NotifyError() {
    if (OnError) OnError();
  }
  // Back to waiting for the learner, after a notice or a failure message.
  virtual void ResetAfterError() {}
  // The learner chose an option on an interactive screen of the scene.
  virtual void ScreenOptionChosen(const std::string& screenName, const std::string& option) {}
  // A key (Windows virtual-key code) with the stored modifier byte (bit 0
  // Shift, bit 1 Alt, bit 2 Ctrl); set the key to 0 to swallow it.
  virtual void KeyDown(int& key, std::uint8_t shift) {}
  // A typed character (Windows-1252); set it to 0 to swallow it.
  virtual void KeyPress(char& character) {}
  // Guides the learner to the right action after a failure; true when the
  // window may then let the learner go on.
  virtual bool ShowSolution() { return true; }
  // Whether Next is enabled while the task is pending, for the kinds the
  // window has no rule for.
  virtual bool NextAllowed() { return false; }
  // The window's working scene; null while no window shows the task.
  TEscena* CurrentScene() const { return Viewer ? &Viewer->CurrentScene() : nullptr; }

  virtual std::uint8_t TypeCode() const = 0;
  virtual const char* ClassName() const = 0;
  // Reads the kind's record; fields are gated on LessonFileVersion.
  virtual void ReadFromStream(MemoryStream& stream) = 0;
  // Writes the kind's record in the newest layout.
  virtual void WriteToStream(MemoryStream& stream) const = 0;
  // Copies every stored field from an interactivity of the same class; any
  // other class throws LectorioError("Asignacion invalida").
  virtual void Assign(const TInteractivity& source) = 0;
  // A new object of exactly this class with its defaults.
  virtual std::unique_ptr<TInteractivity> NewOfSameClass() const = 0;
  // Visits every stored field by its stored name, in record order (for the
  // tool's JSON). Kinds that have not described their fields visit nothing.
  virtual void VisitFields(FieldVisitor& visitor) {}
};

// Throws the error of an assignment between different classes.
[[noreturn]] void ThrowInvalidAssignment(const TInteractivity& target, const TInteractivity& source);

using InteractivityFactory = std::function<std::unique_ptr<TInteractivity>(std::uint8_t code)>;

// Installed once by the interactivity library (InstallInteractivityKinds).
void SetInteractivityFactory(InteractivityFactory factory);
// The object for a stored type code, or null for a code no kind has. Throws
// LectorioError when no factory was installed.
std::unique_ptr<TInteractivity> CreateInteractivity(std::uint8_t code);

}  // namespace lectorio::document
