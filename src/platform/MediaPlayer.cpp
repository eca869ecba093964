#include "platform/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEvent>
#include <QImage>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdlib>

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
}

std::unique_ptr<MediaPlayer> CreateMediaPlayer(QWidget* panel) {
  if (Factory()) return Factory()(panel);
  return std::make_unique<QtMediaPlayer>(panel);
}

void SetMediaPlayerFactory(MediaPlayerFactory factory) { Factory() = std::move(factory); }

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

void VideoSurface::ShowFrame(const QVideoFrame& frame) {
  if (!frame.isValid()) return;
  frame_ = std::make_unique<QVideoFrame>(frame);
  ++frames_;
  update();
}

void VideoSurface::Clear() {
  frame_.reset();
  frames_ = 0;
  update();
}

void VideoSurface::SetStretchToFit(bool on) {
  if (stretch_ == on) return;
  stretch_ = on;
  update();
}

QImage VideoSurface::LatestFrame() const { return frame_ ? frame_->toImage() : QImage(); }

QRect VideoSurface::FrameRect() const {
  if (!frame_) return {};
  const QSize natural = frame_->size();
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
  const QImage image = frame_->toImage();
  if (image.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
}

// ---------------------------------------------------------------------------
// QtMediaPlayer

struct QtMediaPlayer::Impl {
  QObject owner;  // parent of the Qt objects below, and context of their connections
  QMediaPlayer* player = nullptr;
  QAudioOutput* audio = nullptr;
  QVideoSink* sink = nullptr;
  QPointer<VideoSurface> surface;
  bool hasAudioDevice = false;
};

QtMediaPlayer::QtMediaPlayer(QWidget* panel) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.player = new QMediaPlayer(&d.owner);

  // Sound always goes through an audio output, even on a machine without an
  // audio device: GStreamer's automatic audio sink then falls back to a sink
  // that drops the samples at the pace of the clock, so playback still moves
  // on (without any audio output a file with only sound fails to play).
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  d.hasAudioDevice = !device.isNull();
  d.audio = d.hasAudioDevice ? new QAudioOutput(device, &d.owner) : new QAudioOutput(&d.owner);
  d.player->setAudioOutput(d.audio);

  if (panel) {
    d.surface = new VideoSurface(panel);
    d.surface->show();
    d.sink = new QVideoSink(&d.owner);
    d.player->setVideoSink(d.sink);
    // the surface may go with its panel before the player goes
    QObject::connect(d.sink, &QVideoSink::videoFrameChanged, d.surface.data(),
                     [surface = d.surface.data()](const QVideoFrame& frame) { surface->ShowFrame(frame); });
  }
  SetStretchToFit(false);
}

QtMediaPlayer::~QtMediaPlayer() {
  impl_->player->stop();
  delete impl_->player;  // before the outputs it uses
  impl_->player = nullptr;
  delete impl_->surface.data();  // the video goes with its player
}

void QtMediaPlayer::SetStretchToFit(bool on) {
  if (impl_->surface) impl_->surface->SetStretchToFit(on);
  stretch_ = on;
}

bool QtMediaPlayer::StretchToFit() const { return stretch_; }

void QtMediaPlayer::SetUiMode(const QString& mode) {
  // The player never shows controls or a status bar, whatever the mode.
  uiMode_ = mode;
}

void QtMediaPlayer::SetEnableContextMenu(bool on) {
  contextMenu_ = on;
  // Off: a right-click on the video is swallowed, not passed to the panel.
  if (impl_->surface) impl_->surface->setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::PreventContextMenu);
}

void QtMediaPlayer::SetAutoStart(bool on) { autoStart_ = on; }

void QtMediaPlayer::SetURL(const QString& path) {
  url_ = path;
  impl_->player->stop();
  if (impl_->surface) impl_->surface->Clear();
  impl_->player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
  if (autoStart_ && !path.isEmpty()) impl_->player->play();
}

void QtMediaPlayer::Play() {
  if (!impl_->player->source().isEmpty()) impl_->player->play();
}

void QtMediaPlayer::Stop() { impl_->player->stop(); }

QtMediaPlayer::State QtMediaPlayer::PlaybackState() const {
  switch (impl_->player->playbackState()) {
    case QMediaPlayer::PlayingState:
      return State::Playing;
    case QMediaPlayer::PausedState:
      return State::Paused;
    default:
      return State::Stopped;
  }
}

qint64 QtMediaPlayer::Position() const { return impl_->player->position(); }

bool QtMediaPlayer::IsLoaded() const {
  switch (impl_->player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
      return true;
    default:
      return false;
  }
}

bool QtMediaPlayer::HasError() const { return impl_->player->error() != QMediaPlayer::NoError; }

QString QtMediaPlayer::ErrorText() const { return impl_->player->errorString(); }

bool QtMediaPlayer::HasAudioDevice() const { return impl_->hasAudioDevice; }

VideoSurface* QtMediaPlayer::Surface() const { return impl_->surface.data(); }

}  // namespace lectorio::platform
