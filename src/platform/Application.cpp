#include "platform/Application.h"

#include <QWidget>

#include "platform/MessageBoxes.h"
#include "platform/X11Screen.h"

namespace lectorio::platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Lectorio"));
  setApplicationDisplayName(QStringLiteral("Lectorio"));
  CloseX11Probe();  // the application is connected now
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportException(std::current_exception());
    return false;
  }
}

void Application::ReportException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // the program's own errors carry their message as what()
    ShowErrorBox(std::string(e.what()));
  } catch (...) {
    ShowErrorBox(std::string("Error desconocido."));
  }
}

void BringToFront(QWidget* window) {
  if (window && QGuiApplication::platformName() != QLatin1String("offscreen")) window->raise();
}

}  // namespace lectorio::platform
