#pragma once
// Pointer shapes from cursor files (platform/CursorFile.h) as QCursors.
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

namespace lectorio::platform {

class OneShotTimer;

// The pointer shape of a stored cursor number: the platform's standard
// shapes for the negative numbers (-2 the arrow, -3 the cross, -21 the
// pointing hand...), a slot of the program's cursor table for the positive
// ones; the arrow for anything else.
QCursor CursorOfNumber(int number);

// A pointer shape read from a cursor file's bytes; animated ones step their
// frames on the program's clock (platform::TheClock(), see
// platform/Clock.h) while shown on a widget.
class LoadedCursor {
 public:
  // Null when the bytes are not a cursor file, or a damaged one.
  static std::unique_ptr<LoadedCursor> FromBytes(const std::vector<std::uint8_t>& bytes);
  ~LoadedCursor();
  LoadedCursor(const LoadedCursor&) = delete;
  LoadedCursor& operator=(const LoadedCursor&) = delete;

  // The frame shown now, with its hot spot.
  const QCursor& Current() const;
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // Whether the sequence has more than one step.
  bool Animated() const { return sequence_.size() > 1; }

  // Shows the cursor on the widget (setCursor), from the first step of the
  // sequence, and, when animated, steps it on the clock until Detach, the
  // cursor's destruction or the widget's. Attaching to another widget
  // detaches from the first.
  void AttachTo(QWidget* widget);
  // Stops stepping; the widget keeps the frame it shows.
  void Detach();
  // The step of the sequence shown now (0 until attached).
  int CurrentStep() const { return step_; }

 private:
  LoadedCursor(std::vector<QCursor> frames, std::vector<int> sequence, std::vector<int> stepMilliseconds);
  void ScheduleNextStep();
  void NextStep();

  std::vector<QCursor> frames_;
  std::vector<int> sequence_;          // frame per step
  std::vector<int> stepMilliseconds_;  // time per step
  int step_ = 0;
  QPointer<QWidget> widget_;
  std::unique_ptr<OneShotTimer> timer_;
  // The timer whose action is running, or ran last: kept until the next
  // step so that a timer is never destroyed from its own action.
  std::unique_ptr<OneShotTimer> spentTimer_;
};

}  // namespace lectorio::platform
