#include "platform/QtMediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <alsa/asoundlib.h>

#include <type_traits>

#include "platform/Messages.h"

namespace lectorio::platform {

// Each player lives on a thread of its own: with the GStreamer back-end,
// stopping, seeking or destroying a player that has a video sink waits for
// the sink's thread, 0.3 to 1 s, and making one and opening its file take
// milliseconds. On the player's thread that work holds up neither the windows
// nor the next scene's players: only the queries below wait for it. Frames
// reach the surface through queued signals, and a player's calls keep their
// order because they all run on its one thread.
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

void SilentSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

// The sound library prints its complaints (no card, no server) itself; it
// comes with the players, and is silenced with the first one, when the
// program has asked for quiet.
void QuietSoundLibrary() {
  static const bool done = [] {
    if (LibraryMessagesQuiet()) snd_lib_error_set_handler(SilentSoundLibraryError);
    return true;
  }();
  (void)done;
}

// Runs `f` on the player's thread later, in the order of the calls.
template <typename F>
void LaterOnMediaThread(QObject* context, F f) {
  QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

}  // namespace

// What the media thread works on. The player's own fields are set and read
// on that thread only; the caller's thread keeps the surface.
struct QtMediaPlayer::Impl {
  QObject* owner = nullptr;  // on the media thread: parent of the Qt objects below
  QMediaPlayer* player = nullptr;
  QAudioOutput* audio = nullptr;
  QVideoSink* sink = nullptr;
  QPointer<VideoSurface> surface;
  bool hasAudioDevice = false;
};

QtMediaPlayer::QtMediaPlayer(QWidget* panel) : impl_(std::make_shared<Impl>()) {
  QuietSoundLibrary();
  Impl& d = *impl_;
  d.owner = new QObject;
  d.owner->moveToThread(NewMediaThread());
  if (panel) {
    d.surface = new VideoSurface(panel);
    d.surface->show();
  }
  LaterOnMediaThread(d.owner, [impl = impl_, video = panel != nullptr] {
    Impl& d = *impl;
    d.player = new QMediaPlayer(d.owner);
    // Sound always goes through an audio output, even on a machine without
    // an audio device: GStreamer's automatic audio sink then falls back to a
    // sink that drops the samples at the pace of the clock, so playback still
    // moves on (without any audio output a file with only sound fails to play).
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    d.hasAudioDevice = !device.isNull();
    d.audio = d.hasAudioDevice ? new QAudioOutput(device, d.owner) : new QAudioOutput(d.owner);
    d.player->setAudioOutput(d.audio);
    if (!video) return;
    d.sink = new QVideoSink(d.owner);
    d.player->setVideoSink(d.sink);
    // A frame is converted here and handed to the surface on the surface's
    // thread, which alone looks at it: the surface may have gone with its
    // panel, the player with its scene.
    QObject::connect(d.sink, &QVideoSink::videoFrameChanged, d.owner,
                     [weak = std::weak_ptr<Impl>(impl)](const QVideoFrame& frame) {
                       if (!frame.isValid()) return;
                       QMetaObject::invokeMethod(
                           QCoreApplication::instance(),
                           [weak, image = frame.toImage()] {
                             if (const auto impl = weak.lock(); impl && impl->surface) impl->surface->ShowFrame(image);
                           },
                           Qt::QueuedConnection);
                     });
  });
  SetStretchToFit(false);
}

QtMediaPlayer::~QtMediaPlayer() {
  delete impl_->surface.data();  // the video goes with its player
  // Stopped and released on the media thread, without waiting for it.
  LaterOnMediaThread(impl_->owner, [impl = impl_] {
    impl->player->stop();
    delete impl->player;  // before the outputs it uses
    delete impl->owner;
    QThread::currentThread()->quit();
  });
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
  const bool start = autoStart_ && !path.isEmpty();
  LaterOnMediaThread(impl_->owner, [impl = impl_, path, start] {
    impl->player->stop();
    impl->player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    if (start) impl->player->play();
  });
}

void QtMediaPlayer::Play() {
  LaterOnMediaThread(impl_->owner, [impl = impl_] {
    if (!impl->player->source().isEmpty()) impl->player->play();
  });
}

void QtMediaPlayer::Stop() {
  LaterOnMediaThread(impl_->owner, [impl = impl_] { impl->player->stop(); });
}

bool QtMediaPlayer::Shown() const {
  if (!impl_->surface || impl_->surface->FramesReceived() > 0 || url_.isEmpty()) return true;
  return OnMediaThread(impl_->owner, [impl = impl_] {
    const QMediaPlayer& player = *impl->player;
    if (player.error() != QMediaPlayer::NoError) return true;
    switch (player.mediaStatus()) {
      case QMediaPlayer::InvalidMedia:
      case QMediaPlayer::EndOfMedia:
        return true;
      case QMediaPlayer::LoadedMedia:
      case QMediaPlayer::BufferingMedia:
      case QMediaPlayer::BufferedMedia:
        return !player.hasVideo();
      default:
        return false;
    }
  });
}

QtMediaPlayer::State QtMediaPlayer::PlaybackState() const {
  switch (OnMediaThread(impl_->owner, [impl = impl_] { return impl->player->playbackState(); })) {
    case QMediaPlayer::PlayingState:
      return State::Playing;
    case QMediaPlayer::PausedState:
      return State::Paused;
    default:
      return State::Stopped;
  }
}

qint64 QtMediaPlayer::Position() const {
  return OnMediaThread(impl_->owner, [impl = impl_] { return impl->player->position(); });
}

bool QtMediaPlayer::IsLoaded() const {
  switch (OnMediaThread(impl_->owner, [impl = impl_] { return impl->player->mediaStatus(); })) {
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
  return OnMediaThread(impl_->owner, [impl = impl_] { return impl->player->error() != QMediaPlayer::NoError; });
}

QString QtMediaPlayer::ErrorText() const {
  return OnMediaThread(impl_->owner, [impl = impl_] { return impl->player->errorString(); });
}

bool QtMediaPlayer::HasAudioDevice() const {
  // known once the player is made on its thread
  return OnMediaThread(impl_->owner, [impl = impl_] { return impl->hasAudioDevice; });
}

VideoSurface* QtMediaPlayer::Surface() const { return impl_->surface.data(); }

}  // namespace lectorio::platform
