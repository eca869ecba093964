#pragma once
// The player of Flash movies (Flash resources and the drag-and-drop video
// task). What the scene and the task set and call:
//
//   create          on a panel it fills
//   SetMenu         off: no context menu
//   SetMovie        the temporary file's full path: the movie is loaded
//   Stop / Play     stand still on the current frame / run from it
//   SetScale        "noScale": the movie keeps its own size in the panel
//   SetQuality      1, set together with "noScale"
//   SetLoop         off: the movie stops on its last frame
//   SetAlignMode    15
//   GotoFrame       frame number, 0 for the first
//   CurrentFrame    the frame shown now
//   TotalFrames     the number of frames of the movie
//   TargetProperty  target "/", property 8 (width) or 9 (height): the
//                   movie's own size as text, with a point as separator
//
// Two players answer to it. The web player (WebAnimationPlayer.h) plays the
// movie with Ruffle, when the program was built with the web engine and
// prepared for it (PrepareAnimationRuntime). The empty player has no Flash
// runtime: the movie is not drawn and its panel stays empty (what lies
// beneath shows through), but the header of the file gives the real frame
// count, frame rate and size, and the frames are counted along as the movie
// "plays", so a scene or a task that uses the player keeps working. The web
// player falls back to the empty player's behaviour for what it cannot play.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace lectorio::platform {

class AnimationPlayer {
 public:
  virtual ~AnimationPlayer() = default;
  virtual void SetMenu(bool on) = 0;
  virtual void SetMovie(const QString& path) = 0;
  virtual void Stop() = 0;
  virtual void Play() = 0;
  virtual void SetScale(const QString& mode) = 0;
  virtual void SetQuality(int quality) = 0;
  virtual void SetLoop(bool on) = 0;
  virtual void SetAlignMode(int mode) = 0;
  virtual void GotoFrame(int frame) = 0;
  virtual int CurrentFrame() const = 0;
  virtual int TotalFrames() const = 0;
  virtual QString TargetProperty(const QString& target, int property) const = 0;
  // Whether the movie is on the screen, or never will be (the empty player
  // at once; a player that starts its movie in the background once it
  // plays it or gave up).
  virtual bool Shown() const { return true; }
};

// Property numbers of TargetProperty.
inline constexpr int kPropertyWidth = 8;
inline constexpr int kPropertyHeight = 9;

// Makes a player filling the panel; the caller owns it, and its widget goes
// with it. Goes through the factory below when one is installed.
std::unique_ptr<AnimationPlayer> CreateAnimationPlayer(QWidget* panel);

// Replaces the way players are made (tests); an empty function restores the
// default player.
using AnimationPlayerFactory = std::function<std::unique_ptr<AnimationPlayer>(QWidget* panel)>;
void SetAnimationPlayerFactory(AnimationPlayerFactory factory);

// Gets the program ready to play Flash movies for real (Ruffle in a web
// view, platform/WebAnimationPlayer.h): sets what the web engine needs
// before the application object exists, so call it in main() before the
// QApplication. The web player itself is a module loaded the first time a
// player is made on a screen (with the OpenGL context it shares); a
// program that makes players must export its symbols
// (lectorio_web_player_host in CMake). From then on CreateAnimationPlayer makes web players (or
// empty ones: with one warning when the Ruffle folder is missing, silently
// on the offscreen platform, where a web view draws nothing). Without
// the call, or in a build without the web engine, players are the empty
// one. Returns whether the program was built with the web engine.
bool PrepareAnimationRuntime();

// Gets the web player ready for the movies to come, when a lesson that holds
// some opens: loads its module and the web engine, and starts a page with
// Ruffle in the background, where a movie of one frame plays so that
// Ruffle's code is compiled and its first player made before a scene needs
// one. Does nothing where movies do not play for real (no call to
// PrepareAnimationRuntime, the offscreen platform, no Ruffle).
void PrepareMoviePlayback();

namespace detail {
// What the web player's module offers the program.
struct WebPlayerEntries {
  AnimationPlayer* (*make)(QWidget* panel);
  void (*prepare)();
};
// The player PrepareAnimationRuntime installs as the default.
void SetRuntimeAnimationPlayerFactory(AnimationPlayerFactory factory);
// Lets the next player try again to load the web player's module when the
// last try failed (tests); a loaded module stays.
void ForgetFailedWebPlayerLoad();
}  // namespace detail

// What the header of a Flash movie file says. Uncompressed ("FWS") and
// zlib-compressed ("CWS") movies are read; anything else is not valid.
struct MovieHeader {
  bool valid = false;
  int version = 0;
  double width = 0;      // pixels (the file stores twentieths of a pixel)
  double height = 0;
  double frameRate = 0;  // frames per second
  int frameCount = 0;
};
MovieHeader ReadMovieHeader(const QByteArray& fileStart);
MovieHeader ReadMovieHeaderFromFile(const QString& path);

// The player without a Flash runtime: an empty, see-through panel. The
// timeline runs on the program's clock (platform/Clock.h).
class EmptyAnimationPlayer : public AnimationPlayer {
 public:
  explicit EmptyAnimationPlayer(QWidget* panel);
  ~EmptyAnimationPlayer() override;

  void SetMenu(bool on) override;
  void SetMovie(const QString& path) override;
  void Stop() override;
  void Play() override;
  void SetScale(const QString& mode) override { scale_ = mode; }
  void SetQuality(int quality) override { quality_ = quality; }
  void SetLoop(bool on) override { loop_ = on; }
  void SetAlignMode(int mode) override { alignMode_ = mode; }
  void GotoFrame(int frame) override;
  int CurrentFrame() const override { return frame_; }
  int TotalFrames() const override;
  QString TargetProperty(const QString& target, int property) const override;

  bool Menu() const { return menu_; }
  QString Movie() const { return movie_; }
  bool IsPlaying() const { return playing_; }
  QString Scale() const { return scale_; }
  int Quality() const { return quality_; }
  bool Loop() const { return loop_; }
  int AlignMode() const { return alignMode_; }
  const MovieHeader& Header() const { return header_; }
  // The empty panel (null once its parent has gone).
  QWidget* Panel() const;

 private:
  void ScheduleNextFrame();
  void NextFrame();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool menu_ = true;
  QString movie_;
  bool playing_ = false;
  QString scale_ = QStringLiteral("showAll");
  int quality_ = 1;
  bool loop_ = true;
  int alignMode_ = 0;
  int frame_ = 0;
  MovieHeader header_;
};

}  // namespace lectorio::platform
