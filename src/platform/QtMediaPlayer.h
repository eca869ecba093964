#pragma once
// The real media player, on Qt Multimedia with the GStreamer back-end. It is
// built into the media module (MediaPlayerModule.cpp), which the program
// loads the first time it makes a player (CreateMediaPlayer), and into the
// tests of the player itself.
#include "platform/MediaPlayer.h"

namespace lectorio::platform {

// The real player, with what it is doing for those who need to know
// (tests, diagnostics); the lesson window uses only MediaPlayer.
class QtMediaPlayer : public MediaPlayer {
 public:
  explicit QtMediaPlayer(QWidget* panel);
  ~QtMediaPlayer() override;

  void SetStretchToFit(bool on) override;
  void SetUiMode(const QString& mode) override;
  void SetEnableContextMenu(bool on) override;
  void SetAutoStart(bool on) override;
  void SetURL(const QString& path) override;
  void Play() override;
  void Stop() override;
  bool Shown() const override;

  bool StretchToFit() const;
  QString UiMode() const { return uiMode_; }
  bool EnableContextMenu() const { return contextMenu_; }
  bool AutoStart() const { return autoStart_; }
  QString URL() const { return url_; }

  enum class State { Stopped, Playing, Paused };
  State PlaybackState() const;
  bool IsPlaying() const { return PlaybackState() == State::Playing; }
  // Milliseconds into the file.
  qint64 Position() const;
  // The file was opened and can be played (or is playing, or ended).
  bool IsLoaded() const;
  // The file could not be opened or decoded.
  bool HasError() const;
  QString ErrorText() const;
  // Sound goes to an audio device; false when the machine has none and the
  // sound is decoded and dropped at the pace of the clock instead.
  bool HasAudioDevice() const;
  // The widget the video is drawn in; null for a sound player.
  VideoSurface* Surface() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with the calls queued on the media thread
  bool stretch_ = false;
  QString uiMode_ = QStringLiteral("full");
  bool contextMenu_ = true;
  bool autoStart_ = true;
  QString url_;
};

}  // namespace lectorio::platform
