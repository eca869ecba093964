#include "platform/MediaPlayer.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "platform/Modules.h"

namespace lectorio::platform {

namespace {

MediaPlayerFactory& Factory() {
  static MediaPlayerFactory factory;
  return factory;
}

}  // namespace

void ConfigureMediaBackend() {
  // Qt reads this when the first multimedia object is made.
  setenv("QT_MEDIA_BACKEND", "gstreamer", 1);
  // GStreamer's automatic audio sink tries every sink it knows; the OpenAL
  // one prints its failures on a machine without sound and can abort the
  // process at exit. The PulseAudio and ALSA sinks cover every desktop, so
  // that one is never chosen (unless the user ranks the features himself).
  if (!std::getenv("GST_PLUGIN_FEATURE_RANK")) setenv("GST_PLUGIN_FEATURE_RANK", "openalsink:NONE", 1);
}

namespace {

using MakeFunction = MediaPlayer* (*)(QWidget*);

// The real players live in a module of their own (MediaPlayerModule.cpp),
// loaded the first time one is made: Qt Multimedia, GStreamer's bindings
// and the sound server's libraries are not loaded at every start. Without
// it, players play nothing.
bool gLoadTried = false;
MakeFunction gMake = nullptr;

MakeFunction LoadMediaModule() {
  if (gLoadTried) return gMake;
  gLoadTried = true;
  gMake = reinterpret_cast<MakeFunction>(LoadModuleEntry(ModuleFile("LECTORIO_MEDIA_MODULE", LECTORIO_MEDIA_MODULE),
                                                         "lectorio_make_media_player",
                                                         "Videos and sounds do not play", "media player"));
  return gMake;
}

}  // namespace

std::unique_ptr<MediaPlayer> CreateMediaPlayer(QWidget* panel) {
  if (Factory()) return Factory()(panel);
  if (MakeFunction make = LoadMediaModule()) return std::unique_ptr<MediaPlayer>(make(panel));
  return std::make_unique<StillMediaPlayer>(panel);
}

void SetMediaPlayerFactory(MediaPlayerFactory factory) { Factory() = std::move(factory); }

void detail::ForgetMediaModuleLoad() {
  gLoadTried = false;
  gMake = nullptr;
}

StillMediaPlayer::StillMediaPlayer(QWidget* panel) {
  if (panel) (new VideoSurface(panel))->show();  // the panel's child, gone with it
}

// ---------------------------------------------------------------------------
// VideoSurface

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
  setContextMenuPolicy(Qt::DefaultContextMenu);
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
}

VideoSurface::~VideoSurface() = default;

bool VideoSurface::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void VideoSurface::ShowFrame(const QImage& frame) {
  if (frame.isNull()) return;
  frame_ = frame;
  ++frames_;
  update();
}

void VideoSurface::Clear() {
  frame_ = QImage();
  frames_ = 0;
  update();
}

void VideoSurface::SetStretchToFit(bool on) {
  if (stretch_ == on) return;
  stretch_ = on;
  update();
}

QImage VideoSurface::LatestFrame() const { return frame_; }

QRect VideoSurface::FrameRect() const {
  const QSize natural = frame_.size();
  if (natural.isEmpty() || rect().isEmpty()) return {};
  QSize shown = natural;
  if (stretch_ || natural.width() > width() || natural.height() > height())
    shown = natural.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void VideoSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QRect target = FrameRect();
  if (target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame_);
}

}  // namespace lectorio::platform
