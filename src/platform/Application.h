#pragma once
// The application object with the top-level error handler of the event loop:
// an exception that leaves an event handler is shown in an error box and the
// program goes on.
#include <QApplication>
#include <string_view>

namespace lectorio::platform {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  // What the handler does with an exception that reached it (also used by
  // code that catches on purpose and then reports as the handler would):
  // the detail goes to the log, under `where`, and the message to a box.
  static void ReportException(std::exception_ptr error, std::string_view where = "an event handler");
};

// Brings a top-level window to the front (nothing to do without a window
// system, where asking only makes noise).
void BringToFront(QWidget* window);

}  // namespace lectorio::platform
