#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <mutex>

#include <xcb/xcb.h>

namespace lectorio::platform {

namespace {

const char* const kLiveRegionName = "regionAnuncios";
// How long an announcement's region stays for screen readers to read its
// name (they ask for it after the event reaches them).
constexpr int kRegionLifeMilliseconds = 5000;

class LiveRegion : public QWidget {
 public:
  explicit LiveRegion(QWidget* owner) : QWidget(owner) {
    setObjectName(QString::fromLatin1(kLiveRegionName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // one pixel at the corner, never painted: nothing on screen changes
    setGeometry(0, 0, 1, 1);
  }
};

class LiveRegionAccessible : public QAccessibleWidget {
 public:
  explicit LiveRegionAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = false;
    return s;
  }
};

QAccessibleInterface* LiveRegionFactory(const QString&, QObject* object) {
  if (auto* region = dynamic_cast<LiveRegion*>(object)) return new LiveRegionAccessible(region);
  return nullptr;
}

}  // namespace

namespace {
bool observed = false;
AnnouncementObserver& Observer() {
  static AnnouncementObserver observer;
  return observer;
}
}  // namespace

void SetAnnouncementObserver(AnnouncementObserver observer) { Observer() = std::move(observer); }

bool AccessibilityListening() { return observed || QAccessible::isActive(); }

void SetAccessibilityObserved(bool on) { observed = on; }

QWidget* LiveRegionOf(const QWidget* owner) {
  if (!owner) return nullptr;
  const QObjectList& children = owner->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto* region = dynamic_cast<LiveRegion*>(*it)) return region;
  return nullptr;
}

void Announce(QWidget* owner, const QString& text) {
  if (!owner || text.trimmed().isEmpty() || !AccessibilityListening()) return;
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(LiveRegionFactory); });
  // a region of its own for each text: texts announced one after the other
  // in one turn are each read with their own words, not all with the last
  auto* region = new LiveRegion(owner);
  region->setAccessibleName(text.trimmed());
  region->raise();
  region->show();
  QAccessibleEvent alert(region, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
  QTimer::singleShot(kRegionLifeMilliseconds, region, &QObject::deleteLater);
  if (Observer()) Observer()(region, region->accessibleName());
}

namespace {

// Without a window manager the X server alone decides the input focus, and
// it ignores a request stamped earlier than its last change of focus, which
// a window closing just before makes likely: a window that did not become
// active is given the focus once it is on the screen, stamped "now". What
// the X server says counts, not the toolkit's idea of the active window,
// which a modal box closing may leave set on a window without the focus.
void GiveX11Focus(QPointer<QWidget> top, int triesLeft) {
  if (!top || !top->isVisible()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  QWindow* handle = top->windowHandle();
  if (!x11 || !handle) return;
  if (!handle->isExposed()) {
    if (triesLeft > 0) QTimer::singleShot(50, top, [top, triesLeft] { GiveX11Focus(top, triesLeft - 1); });
    return;
  }
  xcb_connection_t* c = x11->connection();
  const auto window = static_cast<xcb_window_t>(handle->winId());
  if (xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
    const bool has = focus->focus == window;
    free(focus);
    if (has) return;
  }
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  xcb_flush(c);
}

}  // namespace

void TakeKeyboardFocus(QWidget* window, QWidget* first) {
  if (!window) return;
  QWidget* top = window->window();
  if (!top->isVisible()) return;
  top->raise();
  top->activateWindow();
  QWidget* target = top->focusWidget() ? top->focusWidget() : first;
  if (target) target->setFocus(Qt::ActiveWindowFocusReason);
  else top->setFocus(Qt::ActiveWindowFocusReason);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    QPointer<QWidget> held(top);
    QTimer::singleShot(100, top, [held] { GiveX11Focus(held, 40); });
  }
}

}  // namespace lectorio::platform
