#include "platform/Application.h"

#include <QAccessible>
#include <QWidget>

#include "platform/ErrorLog.h"
#include "platform/MessageBoxes.h"
#include "platform/X11Screen.h"

namespace lectorio::platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Lectorio"));
  setApplicationDisplayName(QStringLiteral("Lectorio"));
  CloseX11Probe();  // the application is connected now
  // Qt connects its accessibility bridge to the session bus the first time
  // anything asks whether accessibility is on (the first item view made, or
  // the first window shown). Where no session bus runs, the bus library forks
  // to launch one. Asked here, that happens while the process is small and
  // has no other thread: the fork copies less, and stops no thread's work.
  (void)QAccessible::isActive();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportException(std::current_exception());
    return false;
  }
}

void Application::ReportException(std::exception_ptr error, std::string_view where) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    LogCaught(where, e);
    // the program's own errors carry their message as what()
    ShowErrorBox(std::string(e.what()));
  } catch (...) {
    LogCaughtUnknown(where);
    ShowErrorBox(std::string("Error desconocido."));
  }
}

void BringToFront(QWidget* window) {
  if (window && QGuiApplication::platformName() != QLatin1String("offscreen")) window->raise();
}

}  // namespace lectorio::platform
