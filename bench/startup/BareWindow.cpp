// The reference of the start-up bench: a bare Qt program that shows one
// window of the catalogue's size, prints a line once it has painted it and
// ends.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
 protected:
  bool event(QEvent* e) override {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      // said when the paint pass is over, as the player does
      QMetaObject::invokeMethod(
          qApp,
          [] {
            std::printf("painted\n");
            std::fflush(stdout);
            QCoreApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return handled;
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.resize(800, 600);
  window.show();
  return app.exec();
}
