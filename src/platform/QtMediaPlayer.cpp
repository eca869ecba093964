#include "platform/QtMediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <type_traits>

namespace lectorio::platform {

// Each player lives on a thread of its own: with the GStreamer back-end,
// stopping or destroying a player that has a video sink waits for the
// sink's thread, 0.3 to 1 s. On the player's thread that wait holds up
// neither the windows nor the next scene's players; frames reach the surface
// through queued signals, and a player's calls keep their order because
// they all run on its one thread.
namespace {

// A thread for one player: it ends, and is deleted, once its player has been
// stopped and released.
QThread* NewMediaThread() {
  auto* thread = new QThread;
  thread->setObjectName(QStringLiteral("media"));
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return thread;
}

// Runs `f` on the player's thread and waits for its result.
template <typename F>
auto OnMediaThread(QObject* context, F f) {
  using R = decltype(f());
  if (QThread::currentThread() == context->thread()) return f();
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(context, std::move(f), Qt::BlockingQueuedConnection, &result);
    return result;
  }
}

}  // namespace

struct QtMediaPlayer::Impl {
  QObject* owner = nullptr;  // on the media thread: parent of the Qt objects below
  QMediaPlayer* player = nullptr;
  QAudioOutput* audio = nullptr;
  QVideoSink* sink = nullptr;
  QPointer<VideoSurface> surface;
  bool hasAudioDevice = false;
};

QtMediaPlayer::QtMediaPlayer(QWidget* panel) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.owner = new QObject;
  d.owner->moveToThread(NewMediaThread());
  if (panel) {
    d.surface = new VideoSurface(panel);
    d.surface->show();
  }
  const bool video = panel != nullptr;
  OnMediaThread(d.owner, [&d, video] {
    d.player = new QMediaPlayer(d.owner);
    // Sound always goes through an audio output, even on a machine without
    // an audio device: GStreamer's automatic audio sink then falls back to a
    // sink that drops the samples at the pace of the clock, so playback still
    // moves on (without any audio output a file with only sound fails to play).
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    d.hasAudioDevice = !device.isNull();
    d.audio = d.hasAudioDevice ? new QAudioOutput(device, d.owner) : new QAudioOutput(d.owner);
    d.player->setAudioOutput(d.audio);
    if (video) {
      d.sink = new QVideoSink(d.owner);
      d.player->setVideoSink(d.sink);
    }
  });
  if (d.sink) {
    // queued to the surface's thread; the surface may go with its panel
    // before the player goes
    QObject::connect(d.sink, &QVideoSink::videoFrameChanged, d.surface.data(),
                     [surface = d.surface.data()](const QVideoFrame& frame) {
                       if (frame.isValid()) surface->ShowFrame(frame.toImage());
                     });
  }
  SetStretchToFit(false);
}

QtMediaPlayer::~QtMediaPlayer() {
  delete impl_->surface.data();  // the video goes with its player
  // Stopped and released on the media thread, without waiting for it.
  QObject* owner = impl_->owner;
  QMediaPlayer* player = impl_->player;
  QMetaObject::invokeMethod(
      owner,
      [owner, player] {
        player->stop();
        delete player;  // before the outputs it uses
        delete owner;
        QThread::currentThread()->quit();
      },
      Qt::QueuedConnection);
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
  if (impl_->surface) impl_->surface->Clear();
  QMediaPlayer* player = impl_->player;
  const bool start = autoStart_ && !path.isEmpty();
  OnMediaThread(impl_->owner, [player, path, start] {
    player->stop();
    player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    if (start) player->play();
  });
}

void QtMediaPlayer::Play() {
  QMediaPlayer* player = impl_->player;
  OnMediaThread(impl_->owner, [player] {
    if (!player->source().isEmpty()) player->play();
  });
}

void QtMediaPlayer::Stop() {
  // not waited for: the next call or query runs after it on the media thread
  QMediaPlayer* player = impl_->player;
  QMetaObject::invokeMethod(impl_->owner, [player] { player->stop(); }, Qt::QueuedConnection);
}

QtMediaPlayer::State QtMediaPlayer::PlaybackState() const {
  QMediaPlayer* player = impl_->player;
  switch (OnMediaThread(impl_->owner, [player] { return player->playbackState(); })) {
    case QMediaPlayer::PlayingState:
      return State::Playing;
    case QMediaPlayer::PausedState:
      return State::Paused;
    default:
      return State::Stopped;
  }
}

qint64 QtMediaPlayer::Position() const {
  QMediaPlayer* player = impl_->player;
  return OnMediaThread(impl_->owner, [player] { return player->position(); });
}

bool QtMediaPlayer::IsLoaded() const {
  QMediaPlayer* player = impl_->player;
  switch (OnMediaThread(impl_->owner, [player] { return player->mediaStatus(); })) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
      return true;
    default:
      return false;
  }
}

bool QtMediaPlayer::HasError() const {
  QMediaPlayer* player = impl_->player;
  return OnMediaThread(impl_->owner, [player] { return player->error() != QMediaPlayer::NoError; });
}

QString QtMediaPlayer::ErrorText() const {
  QMediaPlayer* player = impl_->player;
  return OnMediaThread(impl_->owner, [player] { return player->errorString(); });
}

bool QtMediaPlayer::HasAudioDevice() const { return impl_->hasAudioDevice; }

VideoSurface* QtMediaPlayer::Surface() const { return impl_->surface.data(); }

}  // namespace lectorio::platform
