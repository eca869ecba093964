#pragma once
// One clock for every wait of the program: one-shot timers and the
// millisecond tick. The real clock runs on the event loop; the manual clock
// lets tests move time by hand and never sleep.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace lectorio::platform {

class OneShotTimer {
 public:
  virtual ~OneShotTimer() = default;
  // Stops the timer; its action will not run.
  virtual void Cancel() = 0;
  virtual bool Pending() const = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start.
  virtual std::int64_t TickCount() const = 0;
  // Runs the action once after the delay. Destroying the returned timer
  // cancels it.
  virtual std::unique_ptr<OneShotTimer> StartOneShot(int milliseconds, std::function<void()> action) = 0;
  // Lets pending events run for the time given (timers that come due
  // included), then returns.
  virtual void Wait(int milliseconds) = 0;
};

// The process's clock: the real one unless a test installed another.
Clock& TheClock();
void SetClock(Clock* clock);  // null: the real clock again

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  std::int64_t TickCount() const override { return now_; }
  std::unique_ptr<OneShotTimer> StartOneShot(int milliseconds, std::function<void()> action) override;
  // Runs the pending events, then moves time forward by the wait.
  void Wait(int milliseconds) override;
  // Moves time forward, running every timer that comes due, in order.
  void Advance(std::int64_t milliseconds);
  int PendingTimers() const { return static_cast<int>(timers_.size()); }

 private:
  class Timer;
  friend class Timer;
  std::int64_t now_ = 0;
  std::uint64_t nextId_ = 0;
  // due time and start order -> action
  std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> timers_;
};

}  // namespace lectorio::platform
