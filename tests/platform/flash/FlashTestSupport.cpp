/*
 * Lets the web player's tests skip where movies cannot play, and gives them movie files, windows
 * and screen pictures. A reason recorded before the tests run is held for the whole process, and
 * REQUIRE_FLASH reads it back.
 */
#include "platform/flash/FlashTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QtTest/QTest>

#include "platform/TempFiles.h"
#include "platform/WebAnimationPlayer.h"
#include "support/TestSupport.h"

namespace lectorio::test {

namespace {
std::string& Reason() {
  static std::string reason;
  return reason;
}
}  // namespace

void SetFlashUnavailable(const std::string& reason) {
  // The first reason stays: with no Xvfb and no web engine, the tests report the missing Xvfb.
  if (Reason().empty()) Reason() = reason;
}

std::string FlashUnavailableReason() {
  if (!Reason().empty()) return Reason();
  const QString folder = platform::RuffleFolder();
  if (!QFileInfo(QDir(folder).filePath(QStringLiteral("ruffle.js"))).isFile())
    return "Ruffle is not unpacked in " + folder.toStdString() + " (scripts/install-deps.sh, then configure)";
  return {};
}

void ReleaseFlashPages() {
  // Sent explicitly because processEvents alone does not carry out deleteLater outside a running
  // event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

QString WriteMovieFile(const Bytes& movie, const QString& extension) {
  // The name is remembered by the process, so RemoveTempFiles deletes the movie later.
  const QString path = platform::NewTempFile(extension);
  WriteFileBytes(path.toStdString(), movie);
  return path;
}

QWidget* ShowPanel(int width, int height) {
  auto* panel = new QWidget;
  // Closing the panel deletes it, so a caller that deletes it itself must not close it first.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowFlag(Qt::FramelessWindowHint);
  panel->setGeometry(0, 0, width, height);
  panel->show();
  (void)QTest::qWaitForWindowExposed(panel, 5000);
  return panel;
}

QImage GrabPanel(QWidget* panel) {
  // the screen's copy: a web view draws through the window system
  QScreen* screen = panel->screen();
  const QPoint at = panel->mapToGlobal(QPoint(0, 0));
  return screen->grabWindow(0, at.x(), at.y(), panel->width(), panel->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace lectorio::test
