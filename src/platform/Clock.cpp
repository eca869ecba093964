/*
 * Runs actions after a delay and counts milliseconds, either on Qt's event loop or on a number
 * moved by hand. TheClock() gives the installed clock, or a real one built on first need. The
 * manual clock keeps its waiting actions in a map, and its timer handles hold only a key into that
 * map.
 */
#include "platform/Clock.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace lectorio::platform {

namespace {

class QtTimer : public OneShotTimer {
 public:
  QtTimer(int ms, std::function<void()> action) : timer_(new QTimer) {
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, [this, action = std::move(action)] {
      action();
    });
    timer_->start(ms);
  }
  ~QtTimer() override { delete timer_; }
  void Cancel() override { timer_->stop(); }
  bool Pending() const override { return timer_->isActive(); }

 private:
  QTimer* timer_;
};

class RealClock : public Clock {
 public:
  RealClock() { elapsed_.start(); }
  std::int64_t TickCount() const override { return elapsed_.elapsed(); }
  std::unique_ptr<OneShotTimer> StartOneShot(int ms, std::function<void()> action) override {
    return std::make_unique<QtTimer>(ms, std::move(action));
  }
  void Wait(int ms) override {
    QEventLoop loop;
    // A negative wait counts as 0, and the quit still arrives through the loop.
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
  }

 private:
  QElapsedTimer elapsed_;
};

Clock*& Installed() {
  static Clock* clock = nullptr;
  return clock;
}

}  // namespace

Clock& TheClock() {
  static RealClock real;
  return Installed() ? *Installed() : real;
}

// Only the pointer is kept, so the clock must live until another is set.
void SetClock(Clock* clock) { Installed() = clock; }

void ManualClock::Wait(int ms) {
  QCoreApplication::processEvents();
  Advance(ms);
}

class ManualClock::Timer : public OneShotTimer {
 public:
  Timer(ManualClock* clock, std::pair<std::int64_t, std::uint64_t> key) : clock_(clock), key_(key) {}
  // Reaches into the clock's map, so the handle must be destroyed before its clock.
  ~Timer() override { Cancel(); }
  void Cancel() override { clock_->timers_.erase(key_); }
  bool Pending() const override { return clock_->timers_.count(key_) != 0; }

 private:
  ManualClock* clock_;
  std::pair<std::int64_t, std::uint64_t> key_;
};

std::unique_ptr<OneShotTimer> ManualClock::StartOneShot(int ms, std::function<void()> action) {
  // Two 50 ms timers started at 100 get the keys (150, 0) and (150, 1), and so run in start order.
  auto key = std::make_pair(now_ + std::max(0, ms), nextId_++);
  timers_.emplace(key, std::move(action));
  return std::make_unique<Timer>(this, key);
}

void ManualClock::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  // The first timer is looked up anew each round, because an action may start or cancel others. In
  // Advance(100) from 0, a timer due at 30 that starts one of 40 ms sees it run at 70.
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto it = timers_.begin();
    now_ = it->first.first;
    auto action = std::move(it->second);
    timers_.erase(it);  // discarded before its action runs
    action();
  }
  now_ = std::max(now_, target);  // an action may have moved time on itself
}

}  // namespace lectorio::platform
