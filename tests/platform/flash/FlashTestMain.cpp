// The main of the web player's tests. Web pages are drawn on a real X
// server: a private Xvfb started here (the offscreen platform does not
// draw web views), with the web engine made ready before the application
// object exists. Listing the tests needs neither.
#include <gtest/gtest.h>

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AnimationPlayer.h"
#include "platform/WebAnimationPlayer.h"
#include "platform/flash/FlashTestSupport.h"

namespace {

pid_t gServer = 0;

// Starts Xvfb on a free display; returns its number, -1 when it cannot.
int StartVirtualDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  gServer = child;
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Xvfb writes the display number and a newline once it listens
  while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
    char buffer[16];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) return -1;
  return std::atoi(number.c_str());
}

void StopVirtualDisplay() {
  if (gServer <= 0) return;
  ::kill(gServer, SIGTERM);
  ::waitpid(gServer, nullptr, 0);
  gServer = 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  const int display = StartVirtualDisplay();
  if (display < 0) {
    StopVirtualDisplay();
    lectorio::test::SetFlashUnavailable("no Xvfb to draw web pages on");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else {
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  if (!lectorio::platform::PrepareAnimationRuntime()) lectorio::test::SetFlashUnavailable("built without the web engine");
  // The web engine is linked into this suite, so it starts with the
  // application and needs the shared contexts from the start; the program
  // loads it later and makes the shared context then.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  int status;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
    // the pages kept for the next movie go before the application: a page
    // left when it ends holds the web engine's teardown up
    lectorio::platform::ReleaseWebPlayerPages();
    lectorio::test::ReleaseFlashPages();
  }
  StopVirtualDisplay();
  return status;
}
