#pragma once
// Work that the learner does not see, put off until the window has painted
// what changed: on two cores it would otherwise compete with that painting.
#include <functional>

class QObject;
class QWidget;

namespace lectorio::platform {

// Runs `work` on the window's thread right after the window's next paint, or
// after `longestMs` if the window does not paint by then (hidden, or nothing
// changed). What is asked for one window runs in the order it was asked for.
// Nothing runs if `context` goes first, or the window does.
void AfterNextPaint(QWidget* window, QObject* context, std::function<void()> work, int longestMs = 100);

}  // namespace lectorio::platform
