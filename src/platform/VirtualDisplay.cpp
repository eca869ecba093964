#include "platform/VirtualDisplay.h"

#include "base/Pages.h"
#include "platform/X11Screen.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace lectorio::platform {

namespace {
QSize& DisplayMode() {
  static QSize mode;
  return mode;
}
}  // namespace

double StageScaleFor(QSize px) {
  if (px.width() <= 0 || px.height() <= 0) return 1.0;
  return std::max(1.0, std::min(px.width() / 1024.0, px.height() / 768.0));
}

double ConfigureDisplayScaling(int argc, char** argv) {
  double factor = 1.0;
  double ratio = 1.0;
  if (const char* forced = std::getenv("LECTORIO_SCALE"); forced && *forced) {
    factor = std::max(0.25, std::atof(forced));
  } else if (const auto x11 = ProbeX11Screen()) {
    // The X server asked directly: the application starts only once.
    ratio = x11->pixelRatio;
    factor = StageScaleFor(x11->pixels);
  } else {
    // A probe application only to read the screen; destroyed at once.
    int probeArgc = argc;
    auto probe = std::make_unique<QGuiApplication>(probeArgc, argv);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      ratio = screen->devicePixelRatio();
      QSize px = screen->size() * ratio;
      factor = StageScaleFor(px);
    }
  }
  // The desktop's own scaling is part of the factor already.
  qputenv("QT_SCALE_FACTOR", QByteArray::number(factor / ratio, 'f', 4));
  return factor;
}

QSize CurrentDisplayMode() {
  if (!DisplayMode().isValid()) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) DisplayMode() = screen->size();
  }
  return DisplayMode();
}

void SetDisplayMode(int width, int height) { DisplayMode() = QSize(width, height); }

StageWindow::StageWindow(QWidget* stage, QWidget* parent) : QWidget(parent), stage_(stage) {
  setWindowFlag(Qt::FramelessWindowHint);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  // the window paints its black itself (paintEvent), not Qt before it
  setAttribute(Qt::WA_OpaquePaintEvent);
  stage_->setParent(this);
}

void StageWindow::ShowOnScreen() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
  showFullScreen();
}

void StageWindow::paintEvent(QPaintEvent* event) {
  // A new screen buffer (the first paint, or after a change of size) is a
  // whole screen of fresh pages, all written by the fill below: they are
  // mapped in one call rather than faulted in one by one.
  if (QBackingStore* store = backingStore()) {
    if (auto* buffer = dynamic_cast<QImage*>(store->paintDevice()); buffer && buffer->constBits() != prefaulted_) {
      prefaulted_ = buffer->constBits();
      // constBits: bits() could detach the buffer from the screen's memory;
      // mapping the pages changes none of their bytes
      MapPagesForWriting(const_cast<uchar*>(buffer->constBits()), static_cast<std::size_t>(buffer->sizeInBytes()));
    }
  }
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
}

void StageWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QSize s = stage_->size();
  stage_->move(std::max(0, (width() - s.width()) / 2), std::max(0, (height() - s.height()) / 2));
}

}  // namespace lectorio::platform
