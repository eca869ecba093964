// The lesson window with real players on the real clock: a scene's video and
// sound, made here with ffmpeg, play from the window's temporary files on the
// offscreen platform with no audio device, stop when the scene changes, and
// the voice switch holds the sound back while the video plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "platform/MediaPlayer.h"
#include "platform/QtMediaPlayer.h"
#include "LessonWindowFixture.h"
#include "player/LessonViewer.h"
#include "screens/ScreenContentCodecImpl.h"
#include "support/TestSupport.h"

namespace lectorio::player {
namespace {

namespace fs = std::filesystem;
using namespace lectorio::document;
using platform::QtMediaPlayer;

// As main does: before any multimedia object of the process.
const bool kBackendChosen = (platform::ConfigureMediaBackend(), true);

// Every wait is bounded; none of them measures speed.
constexpr int kPatience = 20000;

// Five seconds each: far longer than any step of a test takes, so that
// neither ends by itself while it is being watched.
const std::string kRedVideo =
    "-f lavfi -i color=c=red:size=160x120:rate=25 -f lavfi -i sine=frequency=440 -t 5 "
    "-c:v libx264 -pix_fmt yuv420p -c:a aac";
const std::string kTone = "-f lavfi -i sine=frequency=660 -t 5 -c:a libmp3lame";

// Where the video goes on the scene area: twice the video's size.
const QRect kVideoBounds(40, 40, 320, 240);

using test::HaveFfmpeg;

Bytes MakeMedia(const fs::path& out, const std::string& inputsAndCodecs) {
  const auto result = test::RunFfmpeg(out, inputsAndCodecs);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.exitCode == 0 ? test::ReadFileBytes(out) : Bytes();
}

bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

std::string StateOf(const QtMediaPlayer& player) {
  switch (player.PlaybackState()) {
    case QtMediaPlayer::State::Playing: return "playing";
    case QtMediaPlayer::State::Paused: return "paused";
    case QtMediaPlayer::State::Stopped: return "stopped";
  }
  return "?";
}

// One player the window asked for. The test keeps the real player alive past
// the scene that made it, so that it can still be asked what it is doing
// after the window has let go of it.
struct WatchedPlayer {
  std::shared_ptr<QtMediaPlayer> real;
  QWidget* panel = nullptr;  // as handed over; compared, never used
  QString file;
  int plays = 0;
  int stops = 0;
  bool playingWhenLastStopped = false;
  bool released = false;
  int windowPaintsBefore = 0;  // the window's paints before the player was made
};

// What the window holds instead of the real player: every call goes through
// to it, and the calls that start and stop it are counted.
class ForwardingPlayer : public platform::MediaPlayer {
 public:
  explicit ForwardingPlayer(std::shared_ptr<WatchedPlayer> watched) : w_(std::move(watched)) {}
  ~ForwardingPlayer() override { w_->released = true; }
  void SetStretchToFit(bool on) override { w_->real->SetStretchToFit(on); }
  void SetUiMode(const QString& mode) override { w_->real->SetUiMode(mode); }
  void SetEnableContextMenu(bool on) override { w_->real->SetEnableContextMenu(on); }
  void SetAutoStart(bool on) override { w_->real->SetAutoStart(on); }
  void SetURL(const QString& path) override {
    w_->file = path;
    w_->real->SetURL(path);
  }
  void Play() override {
    ++w_->plays;
    w_->real->Play();
  }
  void Stop() override {
    ++w_->stops;
    w_->playingWhenLastStopped = w_->real->IsPlaying();
    w_->real->Stop();
  }
  bool Shown() const override { return w_->real->Shown(); }

 private:
  std::shared_ptr<WatchedPlayer> w_;
};

class LessonWindowMedia : public ::testing::Test, public LessonBuilding {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kBackendChosen);
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no media can be made for the test";
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    platform::SetMediaPlayerFactory([this](QWidget* panel) {
      auto watched = std::make_shared<WatchedPlayer>();
      watched->real = std::make_shared<QtMediaPlayer>(panel);
      watched->panel = panel;
      watched->windowPaintsBefore = windowPaints_;
      players_.push_back(watched);
      return std::make_unique<ForwardingPlayer>(watched);
    });
    videoBytes_ = MakeMedia(scratch_ / "clip.mp4", kRedVideo);
    soundBytes_ = MakeMedia(scratch_ / "tone.mp3", kTone);
    ASSERT_FALSE(videoBytes_.empty());
    ASSERT_FALSE(soundBytes_.empty());
  }

  void TearDown() override {
    delete viewer_;
    viewer_ = nullptr;
    players_.clear();  // the real players go last
    platform::SetMediaPlayerFactory({});
  }

  // Scene 0 with the video and the sound, scene 1 with nothing.
  void BuildLesson() {
    auto& video = AddResource<TRecursoVideo>();
    video.FileName = "C:\\Cursos\\clip.mp4";
    video.Content.Write(videoBytes_);
    auto& sound = AddResource<TRecursoSonido>();
    sound.FileName = "C:\\Cursos\\tono.mp3";
    sound.Content.Write(soundBytes_);
    TEscena& s0 = lesson_.AddScene();
    Place(s0, video, kVideoBounds);
    Place(s0, sound, QRect(0, 0, 32, 32));
    lesson_.AddScene();
  }

  // Opens the window at scene 0; `beforeShow` runs on the prepared window
  // before it is shown, that is before the first scene is built.
  void Open(const std::function<void(TfrmLessonViewer&)>& beforeShow = {}) {
    viewer_ = new TfrmLessonViewer(lesson_, 0, true);
    viewer_->PrepareWindow();
    viewer_->installEventFilter(&paintCounter_);
    if (beforeShow) beforeShow(*viewer_);
    viewer_->show();
  }

  // Waits for the scene's two players to be made and for the scene to start
  // (the video is started in any case; the sound, made after it, maybe not).
  void WaitForTheScene() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return players_.size() == 2 && players_[0]->plays > 0; }, kPatience))
        << players_.size() << " players made";
    ASSERT_NE(players_[0]->panel, nullptr) << "the video is made first, on its panel";
    ASSERT_EQ(players_[1]->panel, nullptr) << "the sound has no panel";
  }

  // Waits until the player plays and its position moves on: time really passes in it.
  static ::testing::AssertionResult PlaysOn(const WatchedPlayer& p) {
    QtMediaPlayer& real = *p.real;
    if (!QTest::qWaitFor([&] { return (real.IsPlaying() && real.Position() > 0) || real.HasError(); }, kPatience))
      return ::testing::AssertionFailure() << "not playing: " << StateOf(real) << ", loaded " << real.IsLoaded();
    if (real.HasError()) return ::testing::AssertionFailure() << "error " << real.ErrorText().toStdString();
    const qint64 early = real.Position();
    if (!QTest::qWaitFor([&] { return real.Position() > early; }, kPatience))
      return ::testing::AssertionFailure() << "the position stays at " << early;
    return ::testing::AssertionSuccess();
  }

  test::ScratchDir scratch_;
  Bytes videoBytes_, soundBytes_;
  // Counts the window's paints (its paint requests and exposures).
  struct PaintCounter : QObject {
    explicit PaintCounter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Expose) ++count_;
      return false;
    }
    int& count_;
  };
  int windowPaints_ = 0;
  PaintCounter paintCounter_{windowPaints_};
  TfrmLessonViewer* viewer_ = nullptr;
  std::vector<std::shared_ptr<WatchedPlayer>> players_;
};

// The scene's players are made once the window has painted it (setting up
// their decoders would hold the painting up); what the scene asked of them
// meanwhile (play) is done then.
TEST_F(LessonWindowMedia, TheScenesPlayersAreMadeOnceTheSceneIsPainted) {
  BuildLesson();
  Open();
  ASSERT_NO_FATAL_FAILURE(WaitForTheScene());
  for (const auto& p : players_) EXPECT_GT(p->windowPaintsBefore, 0) << "made before the window painted the scene";
  EXPECT_TRUE(PlaysOn(*players_[0]));
}

TEST_F(LessonWindowMedia, VideoAndSoundPlayFromTheirTempFilesAndStopAtSiguiente) {
  BuildLesson();
  Open();
  ASSERT_NO_FATAL_FAILURE(WaitForTheScene());
  WatchedPlayer& video = *players_[0];
  WatchedPlayer& sound = *players_[1];
  EXPECT_EQ(video.panel, viewer_->PlacementControl(0));

  // each player has its content in a file of its own, with the stored name's extension
  struct FileCase {
    const char* what;
    const WatchedPlayer& player;
    const char* extension;
    const Bytes& content;
  };
  for (const FileCase& c :
       {FileCase{"video", video, ".mp4", videoBytes_}, FileCase{"sound", sound, ".mp3", soundBytes_}}) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.player.file.endsWith(QLatin1String(c.extension))) << c.player.file.toStdString();
    EXPECT_EQ(c.player.real->URL(), c.player.file);
    ASSERT_TRUE(QFile::exists(c.player.file));
    EXPECT_TRUE(test::ReadFileBytes(c.player.file.toStdString()) == c.content)
        << "the file holds the content as stored";
  }
  EXPECT_NE(video.file, sound.file);

  // both play together, on the real clock, with no audio device needed
  EXPECT_TRUE(PlaysOn(video));
  EXPECT_TRUE(PlaysOn(sound));
  EXPECT_EQ(video.plays, 1);
  EXPECT_EQ(sound.plays, 1);
  EXPECT_TRUE(video.real->IsPlaying() && sound.real->IsPlaying());

  // the frames are drawn over the video's placement, stretched to fill it;
  // the window counts its media shown once there is a frame to see
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer_->MediaShown(); }, kPatience));
  ASSERT_NE(video.real->Surface(), nullptr);
  EXPECT_GT(video.real->Surface()->FramesReceived(), 0);
  EXPECT_EQ(video.real->Surface()->FrameRect(), QRect(QPoint(0, 0), kVideoBounds.size()));
  const QImage shot = viewer_->pnlCurso->grab().toImage();
  for (QPoint p :
       {kVideoBounds.center(), kVideoBounds.topLeft() + QPoint(3, 3), kVideoBounds.bottomRight() - QPoint(3, 3)})
    EXPECT_TRUE(IsRed(shot.pixelColor(p))) << p.x() << "," << p.y() << " " << shot.pixelColor(p).name().toStdString();
  EXPECT_FALSE(IsRed(shot.pixelColor(kVideoBounds.right() + 20, kVideoBounds.center().y()))) << "only inside it";

  // Siguiente: each player is stopped while it plays, then let go; the files
  // go once the next scene is painted
  viewer_->btSiguienteClick();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  for (const WatchedPlayer* p : {&video, &sound}) {
    SCOPED_TRACE(p == &video ? "video" : "sound");
    EXPECT_EQ(p->stops, 1);
    EXPECT_TRUE(p->playingWhenLastStopped) << "it was still playing when the scene changed";
    EXPECT_TRUE(p->released) << "the window keeps no player of a scene it left";
    EXPECT_EQ(StateOf(*p->real), "stopped");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(p->file); }, kPatience));
  }
  EXPECT_EQ(video.real->Surface(), nullptr) << "the video's drawing went with its placement";
  EXPECT_TRUE(viewer_->MediaControls().empty());

  // and they stay stopped: nothing of the old scene plays on in the new one
  // (the position is read once it has settled back at the start)
  QTest::qWait(300);
  const qint64 videoAt = video.real->Position(), soundAt = sound.real->Position();
  QTest::qWait(500);
  EXPECT_EQ(StateOf(*video.real), "stopped");
  EXPECT_EQ(StateOf(*sound.real), "stopped");
  EXPECT_EQ(video.real->Position(), videoAt);
  EXPECT_EQ(sound.real->Position(), soundAt);
  EXPECT_EQ(players_.size(), 2u) << "the empty scene makes no player";
}

TEST_F(LessonWindowMedia, WithTheVoiceOffTheSoundWaitsWhileTheVideoPlays) {
  BuildLesson();
  // the learner switches the voice off before the scene starts
  Open([](TfrmLessonViewer& window) { window.btAudio->click(); });
  ASSERT_FALSE(viewer_->fVoiceOn);
  ASSERT_NO_FATAL_FAILURE(WaitForTheScene());
  WatchedPlayer& video = *players_[0];
  WatchedPlayer& sound = *players_[1];

  ASSERT_TRUE(PlaysOn(video));
  // watched for a good stretch of the video: the sound never starts
  bool soundPlayed = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        soundPlayed = soundPlayed || sound.real->IsPlaying();
        return video.real->Position() > 1500;
      },
      kPatience));
  EXPECT_FALSE(soundPlayed);
  EXPECT_EQ(sound.plays, 0);
  EXPECT_EQ(sound.real->Position(), 0);
  EXPECT_TRUE(QFile::exists(sound.file)) << "its file is there all the same";
  EXPECT_TRUE(sound.real->IsLoaded()) << "held ready for the voice switch";
  EXPECT_TRUE(video.real->IsPlaying());

  // the voice on again in the middle of the scene: the sound starts, the video plays on
  viewer_->btAudio->click();
  ASSERT_TRUE(viewer_->fVoiceOn);
  EXPECT_TRUE(PlaysOn(sound));
  EXPECT_EQ(sound.plays, 1);
  EXPECT_EQ(video.plays, 1);
  EXPECT_TRUE(video.real->IsPlaying());
}

// Bytes that are no video and no sound, as a damaged course carries them:
// the video's panel stays black, nothing is shown to the learner and the
// lesson goes on.
TEST_F(LessonWindowMedia, MediaThatCannotBePlayedLeaveABlackPanelAndTheLessonGoesOn) {
  videoBytes_ = Bytes(8192, 'x');
  soundBytes_ = Bytes(4096, 0x5A);
  BuildLesson();
  QStringList boxes;
  platform::SetMessageBoxHook([&boxes](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
  Open();
  ASSERT_NO_FATAL_FAILURE(WaitForTheScene());
  // whether the back-end calls the bytes an error or plays nothing of them is
  // its own affair; two seconds are long enough to have shown a frame
  QTest::qWaitFor([&] { return players_[0]->real->HasError() && players_[1]->real->HasError(); }, 2000);
  ASSERT_NE(players_[0]->real->Surface(), nullptr);
  EXPECT_EQ(players_[0]->real->Surface()->FramesReceived(), 0);
  // a video that will never show does not keep the window waiting for it
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer_->MediaShown(); }, kPatience));
  const QImage shot = viewer_->pnlCurso->grab().toImage();
  EXPECT_EQ(shot.pixelColor(kVideoBounds.center()), QColor(Qt::black));
  EXPECT_TRUE(viewer_->SceneRunning());
  EXPECT_TRUE(viewer_->btSiguiente->isEnabled());
  viewer_->btSiguienteClick();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  EXPECT_TRUE(players_[0]->released && players_[1]->released);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
  platform::SetMessageBoxHook({});
}

}  // namespace
}  // namespace lectorio::player
