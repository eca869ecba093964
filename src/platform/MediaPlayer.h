#pragma once
// The media player of video and sound resources and of the audio of spoken
// texts. The lesson window only ever hands it a temporary file and then
// plays and stops it; the interface below is all it uses, in this order:
//
//   create            on a panel it fills (video), or with no panel (sound:
//                     nothing is shown, the sound still plays)
//   SetStretchToFit   on: the video is scaled to the panel
//   SetUiMode         "none": no controls, no status bar
//   SetEnableContextMenu  off: right-clicks do nothing
//   SetAutoStart      off: setting the file does not start playback
//   SetURL            the temporary file's full path: opened and held ready
//   Play / Stop       from the scene start, the scene tear-down and the
//                     voice switch
//
// Nobody checks whether a call worked: a file that cannot be played shows
// nothing and reports nothing.
//
// Real players (QtMediaPlayer.h) run on Qt Multimedia with the GStreamer
// back-end, in a module loaded the first time a player is made; a program
// that makes them exports its symbols (lectorio_module_host in CMake). Call
// ConfigureMediaBackend() in main before any multimedia object exists.
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace lectorio::platform {

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  virtual void SetStretchToFit(bool on) = 0;
  virtual void SetUiMode(const QString& mode) = 0;
  virtual void SetEnableContextMenu(bool on) = 0;
  virtual void SetAutoStart(bool on) = 0;
  virtual void SetURL(const QString& path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Whether the video is on its panel (its first frame drawn), or never will
  // be (no panel, no file, a file without video or that cannot be played):
  // making the player and opening its file go on after the scene is shown.
  virtual bool Shown() const { return true; }
};

// Makes a player: with a panel, for video, drawn in a child widget that
// fills the panel and goes with it; without one, for sound only. The caller
// owns the player. Goes through the factory below when one is installed.
// When the module of real players cannot be loaded (one warning says why),
// players are still ones: nothing plays.
std::unique_ptr<MediaPlayer> CreateMediaPlayer(QWidget* panel);

// A player that plays nothing and opens no device, for programs that only
// draw scenes: with a panel it puts a black video surface in it, as a video
// looks before its first frame.
class StillMediaPlayer : public MediaPlayer {
 public:
  explicit StillMediaPlayer(QWidget* panel = nullptr);
  void SetStretchToFit(bool) override {}
  void SetUiMode(const QString&) override {}
  void SetEnableContextMenu(bool) override {}
  void SetAutoStart(bool) override {}
  void SetURL(const QString&) override {}
  void Play() override {}
  void Stop() override {}
};

// Replaces the way players are made (tests of the lesson window count calls
// instead of playing); an empty function restores the real players.
using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>(QWidget* panel)>;
void SetMediaPlayerFactory(MediaPlayerFactory factory);

namespace detail {
// The next player loads the media module again, from the file named then
// (tests of a module that cannot be loaded).
void ForgetMediaModuleLoad();
}  // namespace detail

// Chooses the GStreamer back-end of Qt Multimedia (the other one crashes
// when there is no audio device). Must run before the first multimedia
// object of the process is made; main calls it first thing.
void ConfigureMediaBackend();

// The widget a video is drawn in: the latest frame, scaled into the widget
// (keeping its proportions, centred) when stretching, at its own size
// (shrunk only when it does not fit) otherwise; black around it and before
// the first frame. Made as a child of a panel, it keeps filling the panel.
class VideoSurface : public QWidget {
 public:
  explicit VideoSurface(QWidget* parent = nullptr);
  ~VideoSurface() override;

  void ShowFrame(const QImage& frame);
  // Forgets the frame shown: black again.
  void Clear();
  void SetStretchToFit(bool on);
  bool StretchToFit() const { return stretch_; }
  // Frames received since made or cleared, and the latest one (null before
  // the first).
  int FramesReceived() const { return frames_; }
  QImage LatestFrame() const;
  // Where the latest frame is drawn inside the widget (empty without one).
  QRect FrameRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool stretch_ = false;
  int frames_ = 0;
  QImage frame_;
};

}  // namespace lectorio::platform
