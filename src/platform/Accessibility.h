#pragma once
// What the program tells screen readers beyond its controls, and how a
// window that comes back takes the keyboard.
//
// Announcements go through live regions: children of the window that draw
// nothing, take no clicks and have the role of an alert, one per text
// announced, named by it, shown (which AT-SPI passes on as the alert
// showing) and gone a few seconds later.
#include <QString>
#include <QWidget>
#include <functional>

namespace lectorio::platform {

// Whether an assistive technology listens: Qt's bridge is on, or a test
// recording the events stands in for one (SetAccessibilityObserved).
bool AccessibilityListening();
void SetAccessibilityObserved(bool on);
// Called with the live region and the text at every announcement, after
// the accessibility events were posted (Qt passes them on only while its
// bridge is on, which the offscreen platform never is).
using AnnouncementObserver = std::function<void(QWidget* region, const QString& text)>;
void SetAnnouncementObserver(AnnouncementObserver observer);

// Says `text` to screen readers through a new live region of `owner`.
// Nothing is drawn. Does nothing while no assistive technology listens.
void Announce(QWidget* owner, const QString& text);
// The newest live region of `owner`, or null when there is none.
QWidget* LiveRegionOf(const QWidget* owner);

// A window shown again, or one the learner returns to, takes the keyboard:
// raised, made the active window (also without a window manager), and the
// focus back on whatever had it in the window, or on `first` when nothing
// had it yet.
void TakeKeyboardFocus(QWidget* window, QWidget* first = nullptr);

}  // namespace lectorio::platform
