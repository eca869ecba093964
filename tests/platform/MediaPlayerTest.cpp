// The media player on Qt Multimedia with the GStreamer back-end: real video
// and sound files, made here with ffmpeg, reach a playing state on the
// offscreen platform with no audio device, and stop as at a scene change.
// Also the video surface's drawing and the player's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtTest/QTest>
#include <alsa/asoundlib.h>
#include <gmock/gmock.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/MediaPlayer.h"
#include "platform/Messages.h"
#include "platform/QtMediaPlayer.h"
#include "platform/TempFiles.h"
#include "support/LectorioWarnings.h"
#include "support/TestSupport.h"

namespace lectorio::platform {
namespace {

namespace fs = std::filesystem;

// As main does: before any multimedia object of the process.
const bool kBackendChosen = (ConfigureMediaBackend(), true);

// Every wait is bounded; none of them measures speed.
constexpr int kPatience = 10000;

using test::HaveFfmpeg;

// Makes a media file with ffmpeg from the given inputs and codec options.
void MakeMedia(const fs::path& out, const std::string& inputsAndCodecs) {
  const auto result = test::RunFfmpeg(out, inputsAndCodecs);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_GT(fs::file_size(out), 0u);
}

// A pure red picture with a tone, five seconds: long enough to be caught
// playing, and a colour that tells a drawn frame from black.
const std::string kRedVideo = "-f lavfi -i color=c=red:size=160x120:rate=25 -f lavfi -i sine=frequency=440 -t 5";
const std::string kTone = "-f lavfi -i sine=frequency=440 -t 5";

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool IsBlack(const QColor& c) { return c.red() < 16 && c.green() < 16 && c.blue() < 16; }

// The settings the lesson window gives every player, before the file.
void SetUpAsTheLessonDoes(MediaPlayer& player) {
  player.SetStretchToFit(true);
  player.SetUiMode(QStringLiteral("none"));
  player.SetEnableContextMenu(false);
  player.SetAutoStart(false);
}

struct Format {
  const char* name;
  const char* extension;
  const char* codecs;
};
std::string FormatName(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }
void PrintTo(const Format& f, std::ostream* out) { *out << f.name << " (" << f.codecs << ")"; }

// ---------------------------------------------------------------------------
// Videos

class VideoFormats : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no video can be made for the test";
  }
};

TEST_P(VideoFormats, PlaysIntoThePanelAndStopsAtSceneChange) {
  const Format& f = GetParam();
  test::ScratchDir scratch;
  const fs::path file = scratch / (std::string("video") + f.extension);
  ASSERT_NO_FATAL_FAILURE(MakeMedia(file, kRedVideo + " " + f.codecs));

  QWidget panel;
  panel.resize(320, 240);  // twice the video's size
  panel.show();
  auto made = CreateMediaPlayer(&panel);
  auto* player = dynamic_cast<QtMediaPlayer*>(made.get());
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->Surface(), nullptr);
  EXPECT_EQ(player->Surface()->parentWidget(), &panel);
  EXPECT_EQ(player->Surface()->geometry(), panel.rect());
  SetUpAsTheLessonDoes(*player);
  player->SetURL(Q(file));
  EXPECT_EQ(player->URL(), Q(file));

  // held ready, not started: automatic start is off
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->IsLoaded() || player->HasError(); }, kPatience));
  ASSERT_FALSE(player->HasError()) << player->ErrorText().toStdString();
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(IsBlack(panel.grab().toImage().pixelColor(160, 120))) << "black before the first frame";

  player->Play();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return player->IsPlaying() && player->Position() > 0 && player->Surface()->FramesReceived() > 0; },
      kPatience))
      << "playing " << player->IsPlaying() << " position " << player->Position() << " frames "
      << player->Surface()->FramesReceived() << " error " << player->ErrorText().toStdString();
  const qint64 early = player->Position();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() > early; }, kPatience)) << "the position moves on";

  // the frame is drawn stretched over the whole panel
  const QImage shot = panel.grab().toImage();
  EXPECT_TRUE(IsRed(shot.pixelColor(160, 120))) << shot.pixelColor(160, 120).name().toStdString();
  EXPECT_TRUE(IsRed(shot.pixelColor(4, 4))) << shot.pixelColor(4, 4).name().toStdString();
  EXPECT_EQ(player->Surface()->FrameRect(), panel.rect());
  EXPECT_EQ(player->Surface()->LatestFrame().size(), QSize(160, 120));

  // the scene changes, well into the video
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() > 1500; }, kPatience));
  const qint64 playedTo = player->Position();
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->PlaybackState(), QtMediaPlayer::State::Stopped);
  // back at the start, not paused where it was (an MPEG program stream
  // counts its start from the first time stamp in it, not from zero)
  QTest::qWait(300);
  const qint64 stoppedAt = player->Position();
  EXPECT_LT(stoppedAt, playedTo - 500);
  const int framesAtStop = player->Surface()->FramesReceived();
  QTest::qWait(300);
  EXPECT_EQ(player->PlaybackState(), QtMediaPlayer::State::Stopped);
  EXPECT_EQ(player->Position(), stoppedAt) << "nothing moves while stopped";
  EXPECT_LE(player->Surface()->FramesReceived(), framesAtStop + 1);

  // the video goes with its player
  QPointer<QWidget> surface = player->Surface();
  made.reset();
  EXPECT_TRUE(surface.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    MediaPlayer, VideoFormats,
    ::testing::Values(Format{"Mp4H264", ".mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac"},
                      Format{"OggTheora", ".ogv", "-c:v libtheora -c:a libvorbis"},
                      Format{"AviMpeg4", ".avi", "-c:v msmpeg4 -c:a libmp3lame"},
                      Format{"AsfWmv", ".wmv", "-c:v wmv2 -c:a wmav2"},
                      Format{"MpegProgramStream", ".mpg", "-c:v mpeg1video -c:a mp2"}),
    FormatName);

// ---------------------------------------------------------------------------
// Sounds

class SoundFormats : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no sound can be made for the test";
  }
};

TEST_P(SoundFormats, PlaysWithoutAnyWidgetStopsAndStartsAgain) {
  const Format& f = GetParam();
  test::ScratchDir scratch;
  const fs::path file = scratch / (std::string("sound") + f.extension);
  ASSERT_NO_FATAL_FAILURE(MakeMedia(file, kTone + " " + f.codecs));

  auto made = CreateMediaPlayer(nullptr);
  auto* player = dynamic_cast<QtMediaPlayer*>(made.get());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Surface(), nullptr) << "a sound player shows nothing";
  SetUpAsTheLessonDoes(*player);
  player->SetURL(Q(file));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->IsLoaded() || player->HasError(); }, kPatience));
  ASSERT_FALSE(player->HasError()) << player->ErrorText().toStdString();
  EXPECT_FALSE(player->IsPlaying());

  // played, stopped and played again, as the voice switch does
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->IsPlaying() && player->Position() > 0; }, kPatience))
        << "audio device: " << player->HasAudioDevice() << " error " << player->ErrorText().toStdString();
    const qint64 early = player->Position();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() > early; }, kPatience));
    EXPECT_LT(player->Position(), 5000) << "not run to the end at once";
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    QTest::qWait(200);
    EXPECT_EQ(player->Position(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(MediaPlayer, SoundFormats,
                         ::testing::Values(Format{"Mp3", ".MP3", "-c:a libmp3lame"},
                                           Format{"Wav", ".wav", "-c:a pcm_s16le"},
                                           Format{"Wma", ".wma", "-c:a wmav2"},
                                           Format{"OggVorbis", ".ogg", "-c:a libvorbis"}),
                         FormatName);

// ---------------------------------------------------------------------------
// Settings and failures

class MediaPlayerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no media can be made for the test";
  }
  test::ScratchDir scratch_;
};

TEST_F(MediaPlayerFiles, AutomaticStartPlaysAsSoonAsTheFileIsSet) {
  const fs::path file = scratch_ / "tone.wav";
  ASSERT_NO_FATAL_FAILURE(MakeMedia(file, kTone));
  QtMediaPlayer player(nullptr);
  EXPECT_TRUE(player.AutoStart()) << "on until the lesson turns it off";
  player.SetURL(Q(file));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.IsPlaying() && player.Position() > 0; }, kPatience));
  player.Stop();
}

TEST_F(MediaPlayerFiles, WithAutomaticStartOffNothingPlaysUntilAsked) {
  const fs::path file = scratch_ / "tone.wav";
  ASSERT_NO_FATAL_FAILURE(MakeMedia(file, kTone));
  QtMediaPlayer player(nullptr);
  player.SetAutoStart(false);
  player.SetURL(Q(file));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.IsLoaded(); }, kPatience));
  QTest::qWait(300);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Position(), 0);
}

TEST_F(MediaPlayerFiles, AFileThatCannotBePlayedShowsNothingAndRaisesNothing) {
  const fs::path file = scratch_ / "broken.mp4";
  test::WriteFileText(file, std::string(4096, 'x'));
  QWidget panel;
  panel.resize(100, 80);
  panel.show();
  QtMediaPlayer player(&panel);
  SetUpAsTheLessonDoes(player);
  EXPECT_NO_THROW(player.SetURL(Q(file)));
  EXPECT_NO_THROW(player.Play());
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.HasError(); }, kPatience));
  EXPECT_EQ(player.Surface()->FramesReceived(), 0);
  EXPECT_TRUE(IsBlack(panel.grab().toImage().pixelColor(50, 40)));
  EXPECT_NO_THROW(player.Stop());
}

TEST_F(MediaPlayerFiles, ThePanelMayGoBeforeItsPlayer) {
  const fs::path file = scratch_ / "video.mp4";
  ASSERT_NO_FATAL_FAILURE(MakeMedia(file, kRedVideo + " -c:v libx264 -pix_fmt yuv420p -c:a aac"));
  auto panel = std::make_unique<QWidget>();
  panel->resize(160, 120);
  panel->show();
  QtMediaPlayer player(panel.get());
  player.SetURL(Q(file));  // automatic start on
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.IsPlaying() && player.Position() > 0; }, kPatience));
  panel.reset();
  EXPECT_EQ(player.Surface(), nullptr);
  QTest::qWait(200);  // frames keep coming with nowhere to go
  EXPECT_TRUE(player.IsPlaying());
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
}

TEST(MediaPlayer, TheBackEndIsGStreamer) {
  ASSERT_TRUE(kBackendChosen);
  EXPECT_STREQ(std::getenv("QT_MEDIA_BACKEND"), "gstreamer");
  QtMediaPlayer player(nullptr);
  player.IsLoaded();  // a query waits for the player to be made on its thread, which loads the back-end
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray loaded = maps.readAll();
  EXPECT_TRUE(loaded.contains("libgstreamermediaplugin")) << "the GStreamer plugin of Qt Multimedia is loaded";
  EXPECT_FALSE(loaded.contains("libffmpegmediaplugin"));
}

// A fresh process that asks the sound library for a device it does not
// have: the library prints its complaint unless it has been silenced.
void AskTheSoundLibraryForAMissingDevice(bool quiet) {
  if (quiet) QuietLibraryMessages();
  QtMediaPlayer player(nullptr);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "lectorio_no_such_device", SND_PCM_STREAM_PLAYBACK, 0) == 0) snd_pcm_close(pcm);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(MediaPlayerDeathTest, TheSoundLibrarysComplaintsAreSilencedWithTheFirstPlayer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // fresh processes: the silencing lasts for the process
  EXPECT_EXIT(AskTheSoundLibraryForAMissingDevice(false), ::testing::ExitedWithCode(0),
              ::testing::HasSubstr("lectorio_no_such_device"))
      << "without quiet the library tells";
  EXPECT_EXIT(AskTheSoundLibraryForAMissingDevice(true), ::testing::ExitedWithCode(0),
              ::testing::Not(::testing::HasSubstr("lectorio_no_such_device")));
}

TEST(MediaPlayer, SettingsAreKeptAndTheContextMenuSwitchDecidesWhoSeesARightClick) {
  struct Panel : QWidget {
    int menus = 0;
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
  } panel;
  panel.resize(100, 100);
  panel.show();
  QtMediaPlayer player(&panel);
  // as made: the settings of a fresh player
  EXPECT_FALSE(player.StretchToFit());
  EXPECT_TRUE(player.EnableContextMenu());
  EXPECT_TRUE(player.AutoStart());
  EXPECT_TRUE(player.URL().isEmpty());

  auto rightClick = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10));
    QApplication::sendEvent(player.Surface(), &event);
  };
  rightClick();
  EXPECT_EQ(panel.menus, 1) << "with the menu on, the click reaches the panel";

  SetUpAsTheLessonDoes(player);
  EXPECT_TRUE(player.StretchToFit());
  EXPECT_TRUE(player.Surface()->StretchToFit());
  EXPECT_EQ(player.UiMode(), QStringLiteral("none"));
  EXPECT_FALSE(player.EnableContextMenu());
  EXPECT_FALSE(player.AutoStart());
  rightClick();
  EXPECT_EQ(panel.menus, 1) << "with the menu off, a right-click does nothing";

  // no file: playing does nothing
  player.Play();
  QTest::qWait(50);
  EXPECT_FALSE(player.IsPlaying());
}

TEST(MediaPlayer, TheFactoryCanBeReplacedAndRestored) {
  struct Fake : StillMediaPlayer {
    QWidget* panel;
    explicit Fake(QWidget* p) : panel(p) {}
  };
  QWidget panel;
  QWidget* seen = nullptr;
  SetMediaPlayerFactory([&](QWidget* p) {
    seen = p;
    return std::make_unique<Fake>(p);
  });
  auto fake = CreateMediaPlayer(&panel);
  EXPECT_NE(dynamic_cast<Fake*>(fake.get()), nullptr);
  EXPECT_EQ(seen, &panel);
  SetMediaPlayerFactory({});
  auto real = CreateMediaPlayer(nullptr);
  EXPECT_NE(dynamic_cast<QtMediaPlayer*>(real.get()), nullptr);
}

// The real players come from a module; one that cannot be loaded (missing,
// or a file that is no module) leaves players that play nothing, with one
// warning, not one a player.
TEST(MediaPlayer, AModuleThatCannotBeLoadedLeavesStillPlayers) {
  QWidget panel;
  test::ScratchDir dir;
  test::WriteFileText(dir / "lectorio-media.so", "not a library");
  for (const std::string& module : {(dir / "missing.so").string(), (dir / "lectorio-media.so").string()}) {
    SCOPED_TRACE(module);
    detail::ForgetMediaModuleLoad();
    test::EnvironmentScope env;
    env.Set("LECTORIO_MEDIA_MODULE", module);
    test::LectorioWarnings warnings;
    for (QWidget* on : {&panel, static_cast<QWidget*>(nullptr)}) {
      auto made = CreateMediaPlayer(on);
      ASSERT_NE(made, nullptr);
      EXPECT_NE(dynamic_cast<StillMediaPlayer*>(made.get()), nullptr);
      made->SetURL(QStringLiteral("/nowhere.mp4"));
      made->Play();  // nothing happens, nothing breaks
    }
    ASSERT_EQ(warnings.Texts().size(), 1);
    EXPECT_TRUE(warnings.Texts().first().contains(QStringLiteral("media player")));
  }
  detail::ForgetMediaModuleLoad();
  auto loaded = CreateMediaPlayer(nullptr);
  EXPECT_NE(dynamic_cast<QtMediaPlayer*>(loaded.get()), nullptr) << "loaded again";
  // the sound library's threads settle before the player goes and before
  // the process ends (torn down in the middle, its locks crashed the exit)
  QTest::qWait(50);
  loaded.reset();
  QTest::qWait(50);
}

// ---------------------------------------------------------------------------
// The video surface, with frames made by hand

QVideoFrame SolidFrame(QSize size, QColor colour) {
  QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
  EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<uchar*>(frame.bits(0) + y * frame.bytesPerLine(0));
    for (int x = 0; x < size.width(); ++x) {
      line[4 * x + 0] = static_cast<uchar>(colour.blue());
      line[4 * x + 1] = static_cast<uchar>(colour.green());
      line[4 * x + 2] = static_cast<uchar>(colour.red());
      line[4 * x + 3] = 255;
    }
  }
  frame.unmap();
  return frame;
}

TEST(VideoSurface, BlackUntilTheFirstFrameAndAgainWhenCleared) {
  QWidget panel;
  panel.resize(64, 48);
  VideoSurface surface(&panel);
  panel.show();
  EXPECT_EQ(surface.FramesReceived(), 0);
  EXPECT_TRUE(surface.LatestFrame().isNull());
  EXPECT_TRUE(surface.FrameRect().isEmpty());
  const QImage before = surface.grab().toImage();
  for (QPoint p : {QPoint(0, 0), QPoint(32, 24), QPoint(63, 47)}) EXPECT_TRUE(IsBlack(before.pixelColor(p)));

  surface.ShowFrame(SolidFrame({64, 48}, Qt::green).toImage());
  EXPECT_EQ(surface.FramesReceived(), 1);
  EXPECT_EQ(surface.grab().toImage().pixelColor(32, 24), QColor(Qt::green));
  surface.ShowFrame(QImage());  // an empty frame is no frame
  EXPECT_EQ(surface.FramesReceived(), 1);

  surface.Clear();
  EXPECT_EQ(surface.FramesReceived(), 0);
  EXPECT_TRUE(IsBlack(surface.grab().toImage().pixelColor(32, 24)));
}

TEST(VideoSurface, WhereTheFrameIsDrawn) {
  struct Case {
    const char* what;
    QSize widget;
    QSize frame;
    bool stretch;
    QRect expected;
  };
  const Case cases[] = {
      {"stretched, same shape", {320, 240}, {160, 120}, true, {0, 0, 320, 240}},
      {"stretched, wider widget", {200, 100}, {40, 40}, true, {50, 0, 100, 100}},
      {"stretched, taller widget", {200, 200}, {40, 20}, true, {0, 50, 200, 100}},
      {"stretched, shrinks too", {100, 100}, {400, 200}, true, {0, 25, 100, 50}},
      {"own size, centred", {200, 200}, {40, 20}, false, {80, 90, 40, 20}},
      {"own size, too large", {100, 100}, {400, 200}, false, {0, 25, 100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VideoSurface surface;
    surface.resize(c.widget);
    surface.SetStretchToFit(c.stretch);
    surface.ShowFrame(SolidFrame(c.frame, Qt::blue).toImage());
    EXPECT_EQ(surface.FrameRect(), c.expected);
    const QImage shot = surface.grab().toImage();
    EXPECT_EQ(shot.pixelColor(c.expected.center()), QColor(Qt::blue));
    // black around the frame, where there is room
    if (c.expected.left() > 0) EXPECT_TRUE(IsBlack(shot.pixelColor(c.expected.left() - 1, c.expected.center().y())));
    if (c.expected.top() > 0) EXPECT_TRUE(IsBlack(shot.pixelColor(c.expected.center().x(), c.expected.top() - 1)));
  }
}

TEST(VideoSurface, KeepsFillingItsPanel) {
  QWidget panel;
  panel.resize(50, 40);
  VideoSurface surface(&panel);
  panel.show();
  EXPECT_EQ(surface.geometry(), QRect(0, 0, 50, 40));
  panel.resize(300, 120);
  EXPECT_EQ(surface.geometry(), QRect(0, 0, 300, 120));
}

// A scene change makes and drops players quickly: a player may be let go
// before its thread has made it, or while frames are on their way to a
// surface whose panel is gone. Each order is run a few times, since which
// thread is ahead differs from run to run.
TEST_F(MediaPlayerFiles, APlayerLetGoAtOnceOrAfterItsPanelLeavesNothingBehind) {
  const fs::path file = scratch_ / "video.mp4";
  ASSERT_NO_FATAL_FAILURE(MakeMedia(file, kRedVideo + " -c:v libx264 -pix_fmt yuv420p -c:a aac"));
  struct Case {
    const char* what;
    bool play;           // set the file and play before letting go
    bool panelFirst;     // the panel goes before the player
    int waitMs;          // how long the player plays before that
  };
  for (const Case& c : {Case{"as soon as made", false, false, 0}, Case{"as soon as it plays", true, false, 0},
                        Case{"its panel as soon as it plays", true, true, 0},
                        Case{"its panel while frames come", true, true, 300}}) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 3; ++round) {
      auto panel = std::make_unique<QWidget>();
      panel->resize(160, 120);
      panel->show();
      auto player = std::make_unique<QtMediaPlayer>(panel.get());
      SetUpAsTheLessonDoes(*player);
      if (c.play) {
        player->SetURL(Q(file));
        player->Play();
      }
      if (c.waitMs > 0) QTest::qWait(c.waitMs);
      if (c.panelFirst) {
        panel.reset();
        EXPECT_EQ(player->Surface(), nullptr);
        QTest::qWait(50);  // frames on their way find no surface
      }
      player.reset();
      QTest::qWait(20);
    }
  }
  // a new player still plays after all that
  QWidget panel;
  panel.resize(160, 120);
  panel.show();
  QtMediaPlayer player(&panel);
  player.SetURL(Q(file));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.Surface()->FramesReceived() > 0; }, kPatience));
}

// ---------------------------------------------------------------------------
// A scene's media, from its files to the scene change

TEST_F(MediaPlayerFiles, ASceneChangeStopsItsMediaAndRemovesItsFiles) {
  RemoveTempFiles();
  const fs::path video = scratch_ / "v.mp4";
  const fs::path sound = scratch_ / "s.mp3";
  ASSERT_NO_FATAL_FAILURE(MakeMedia(video, kRedVideo + " -c:v libx264 -pix_fmt yuv420p -c:a aac"));
  ASSERT_NO_FATAL_FAILURE(MakeMedia(sound, kTone + " -c:a libmp3lame"));

  // as the scene build does: each content goes to a new temporary file
  const QString videoFile = NewTempFile(QStringLiteral(".mp4"));
  const QString soundFile = NewTempFile(QStringLiteral(".MP3"));
  fs::copy_file(video, videoFile.toStdString(), fs::copy_options::overwrite_existing);
  fs::copy_file(sound, soundFile.toStdString(), fs::copy_options::overwrite_existing);

  QWidget sceneArea;
  sceneArea.resize(800, 550);
  auto* panel = new QWidget(&sceneArea);
  panel->setGeometry(100, 50, 320, 240);
  sceneArea.show();
  std::vector<std::unique_ptr<MediaPlayer>> mediaControls;
  mediaControls.push_back(CreateMediaPlayer(panel));
  mediaControls.push_back(CreateMediaPlayer(nullptr));
  SetUpAsTheLessonDoes(*mediaControls[0]);
  SetUpAsTheLessonDoes(*mediaControls[1]);
  mediaControls[0]->SetURL(videoFile);
  mediaControls[1]->SetURL(soundFile);

  // the scene starts
  for (auto& m : mediaControls) m->Play();
  auto* v = dynamic_cast<QtMediaPlayer*>(mediaControls[0].get());
  auto* s = dynamic_cast<QtMediaPlayer*>(mediaControls[1].get());
  ASSERT_TRUE(v && s);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return v->IsPlaying() && s->IsPlaying() && v->Position() > 0 && s->Position() > 0 &&
               v->Surface()->FramesReceived() > 0;
      },
      kPatience));
  EXPECT_TRUE(IsRed(sceneArea.grab().toImage().pixelColor(260, 170)));

  // the scene is torn down
  for (auto& m : mediaControls) m->Stop();
  EXPECT_FALSE(v->IsPlaying());
  EXPECT_FALSE(s->IsPlaying());
  mediaControls.clear();
  delete panel;
  EXPECT_EQ(RemoveTempFiles(), 2);
  EXPECT_FALSE(QFile::exists(videoFile));
  EXPECT_FALSE(QFile::exists(soundFile));
}

}  // namespace
}  // namespace lectorio::platform
