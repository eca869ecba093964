#include "platform/AfterPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace lectorio::platform {

namespace {

// A window's waiting work. It watches the window for its paint request: what
// is posted while the paint is under way is handled after it. A child of the
// window, it goes with it; it deletes itself once its work has run.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("lectorioPaintWatch"));
    window->installEventFilter(this);
  }

  void Add(QObject* context, std::function<void()> work, int longestMs) {
    works_.push_back({context, std::move(work)});
    if (!timer_) timer_ = startTimer(longestMs);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest && !posted_) {
      posted_ = true;
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    return false;
  }
  void customEvent(QEvent*) override { Run(); }
  void timerEvent(QTimerEvent*) override { Run(); }

 private:
  void Run() {
    // what the work asks for meanwhile waits for the next paint
    setObjectName(QString());
    parent()->removeEventFilter(this);
    killTimer(timer_);
    deleteLater();
    for (Work& w : works_)
      if (w.context && w.work) w.work();
  }

  struct Work {
    QPointer<QObject> context;
    std::function<void()> work;
  };
  std::vector<Work> works_;
  int timer_ = 0;
  bool posted_ = false;
};

}  // namespace

void AfterNextPaint(QWidget* window, QObject* context, std::function<void()> work, int longestMs) {
  if (!window) return;
  auto* watch = window->findChild<PaintWatch*>(QStringLiteral("lectorioPaintWatch"), Qt::FindDirectChildrenOnly);
  if (!watch) watch = new PaintWatch(window);
  watch->Add(context, std::move(work), longestMs);
}

}  // namespace lectorio::platform
