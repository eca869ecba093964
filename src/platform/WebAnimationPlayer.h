#pragma once
// The animation player that really plays Flash movies: Ruffle (a Flash
// emulator written for web pages) in a web view filling the panel.
//
// The movie is not loaded by itself: a controller movie, written at run time
// with the movie's own size, frame rate and background, loads it into a
// child clip and lets the page go to a frame, read the frame shown, play,
// stop and stop at the end (platform/SwfWriter.h). The web page (in the
// process's private temporary folder, platform/TempFiles.h) hosts Ruffle and
// the C++ side drives it with short scripts. Nothing waits for the page: the
// frame shown is polled every few tens of milliseconds and the getters answer
// from what was polled last (or, right after GotoFrame, from the frame asked
// for).
//
// Pages are the program's, not the players': a page with Ruffle loaded (and
// compiled) is lent to a player, which shows it in a web view of its own
// panel and puts its movie in it; when the player lets go, the movie is taken
// out and the page waits, silent, for the next movie (PrepareWebPlayer makes
// one ahead). A page that failed, whose process ended or that stopped
// answering is closed instead. The view is opaque, filled with the movie's
// own background until the movie draws: a see-through web view is composed
// above every control of its window on a real display, whatever their
// order, which would hide the task's markers, the highlight frame and the
// notices drawn over a movie. Until the page has drawn the new movie the
// view waits beside the panel, out of sight (a page draws only for a view on
// the screen, and until then it shows its last picture, the last movie's).
//
// ActionScript 3 movies (and LZMA-compressed ones, whose header cannot be
// read here) cannot be driven by the controller: they play by themselves in
// Ruffle. Their frame count, size and rate come from Ruffle; the frame shown
// is counted on the clock at the movie's rate, GotoFrame moves only that
// count, and Stop/Play pause and resume the whole movie.
//
// What does not play falls back to the empty player's answers (from the
// file's header, frames counted on the clock) and an empty panel:
//   - a file that is not a Flash movie, or cannot be read: no page at all;
//   - a movie Ruffle cannot load, a page that fails or whose process ends:
//     the page is dropped, with one warning on the "lectorio" category;
//   - a page that has not answered in time (Ruffle not started after the
//     load timeout, or a script running for long): the view is hidden while
//     it does not answer, and comes back, at the frame reached meanwhile,
//     when it answers again.
// Until the movie runs in the page, the getters answer from the file's
// header, and the frame stays where it was put.
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/AnimationPlayer.h"

namespace lectorio::platform {

class WebAnimationPlayer : public AnimationPlayer {
 public:
  explicit WebAnimationPlayer(QWidget* panel);
  ~WebAnimationPlayer() override;

  void SetMenu(bool on) override;
  void SetMovie(const QString& path) override;
  void Stop() override;
  void Play() override;
  void SetScale(const QString& mode) override;
  void SetQuality(int quality) override;
  void SetLoop(bool on) override;
  void SetAlignMode(int mode) override;
  void GotoFrame(int frame) override;
  int CurrentFrame() const override;
  int TotalFrames() const override;
  QString TargetProperty(const QString& target, int property) const override;
  bool Shown() const override;

  enum class State {
    NoMovie,   // nothing loaded yet
    Loading,   // the page is on its way
    Running,   // the page plays the movie and answers
    Fallback,  // the empty player answers (see above)
  };
  State CurrentState() const;
  // Whether the movie is driven through the controller (false: played by
  // itself, ActionScript 3).
  bool Controlled() const;
  bool IsPlaying() const;
  // The web view (null before the page is made and after it was dropped).
  QWidget* View() const;
  // Why the player fell back, empty when it did not.
  QString FallbackReason() const;

  // How long a page may take to start the movie, and to answer a poll once
  // running, before the player falls back (milliseconds).
  static void SetTimeouts(int loadMilliseconds, int answerMilliseconds);

 private:
  void Release(bool destroying = false);
  void StartPage();
  void Open();
  void Poll();
  void OnAnswer(const QVariantMap& answer, std::uint64_t sentAfter);
  void FallBack(const QString& reason, bool recoverable);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The folder of the unpacked Ruffle package: LECTORIO_RUFFLE_DIR from the
// environment, else the installed program's own copy (in its data folder),
// else the one the build unpacked.
QString RuffleFolder();

// Starts a page with Ruffle in the background for the movies to come, where
// there is none yet, and plays a movie of one frame in it so that Ruffle is
// compiled and ready (PrepareMoviePlayback).
void PrepareWebPlayer();

// Closes the pages that wait for a movie (tests start from none; the program
// keeps its pages to its end, Ruffle compiled once).
void ReleaseWebPlayerPages();

// The pages the program keeps, lent to players or waiting for one.
int WebPlayerPages();

// The player the program makes for a panel: the web player, or the empty
// one (with one warning per folder) when Ruffle is not in its folder.
std::unique_ptr<AnimationPlayer> MakeWebOrEmptyPlayer(QWidget* panel);

}  // namespace lectorio::platform
