// The web player: movies made by the movie writer, played by Ruffle in a
// real web view on a virtual display. Every wait has a limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Messages.h"
#include "platform/SwfWriter.h"
#include "platform/TempFiles.h"
#include "platform/WebAnimationPlayer.h"
#include "platform/X11Screen.h"
#include "support/LectorioWarnings.h"

#include <QGuiApplication>
#include <QScreen>
#include "platform/flash/FlashTestSupport.h"
#include "support/TestSupport.h"

namespace lectorio::platform {
namespace {

using State = WebAnimationPlayer::State;
using test::GrabPanel;
using test::ShowPanel;
using test::WriteMovieFile;

constexpr int kStartLimit = 60000;  // Ruffle's first start compiles it
// The longest pause of the window's clock that is not a hold-up: longer than
// a loaded machine's own pauses (making a web view takes a while), shorter
// than the time-outs a window waiting on its page would sit out.
constexpr qint64 kHeldUp = 3000;
// The time-outs of the tests of pages that never answer: beyond kHeldUp.
constexpr int kShortTimeout = 4000;

// Where the blue square is in a picture (an empty rectangle: nowhere).
QRect SquareIn(const QImage& image) {
  QRect found;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) found |= QRect(x, y, 1, 1);
    }
  return found;
}

// The square of the 200 x 100 movie on a frame, shown at `scale` from `origin`.
QRect SquareAt(int frame, double scale = 1, QPoint origin = {}) {
  const swf::SquarePlace p = swf::MovingSquareAt(frame, 40, 200, 100);
  return QRect(origin.x() + static_cast<int>(std::lround(p.x * scale)), origin.y() + static_cast<int>(std::lround(p.y * scale)),
               static_cast<int>(std::lround(p.side * scale)), static_cast<int>(std::lround(p.side * scale)));
}

// Equal but for a pixel of rounding on each edge.
bool Near(const QRect& seen, const QRect& expected) {
  return std::abs(seen.left() - expected.left()) <= 1 && std::abs(seen.top() - expected.top()) <= 1 &&
         std::abs(seen.right() - expected.right()) <= 1 && std::abs(seen.bottom() - expected.bottom()) <= 1;
}

std::string Show(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Waits until the picture shows the square where it should (the screen
// follows the page a little behind).
bool ShowsSquare(QWidget* panel, const QRect& expected, QRect* seen) {
  bool ok = QTest::qWaitFor(
      [&] {
        *seen = SquareIn(GrabPanel(panel));
        return Near(*seen, expected);
      },
      5000);
  return ok;
}

// Counts the turns of the event loop's clock while a test waits: the longest
// gap tells whether anything held the window up.
class Heartbeat {
 public:
  Heartbeat() {
    clock_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.restart());
      ++beats_;
    });
    timer_.start();
  }
  qint64 LongestGap() const { return longest_; }
  int Beats() const { return beats_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
  int beats_ = 0;
};

// A panel shown on screen and a player on it, both gone with the fixture.
struct Stage {
  QWidget* panel;
  std::unique_ptr<WebAnimationPlayer> player;
  Stage(int width, int height) : panel(ShowPanel(width, height)), player(std::make_unique<WebAnimationPlayer>(panel)) {}
  ~Stage() {
    player.reset();
    delete panel;
    test::ReleaseFlashPages();
    RemoveTempFiles();
  }
  // As a Flash scene sets its player up: no menu, the movie, stopped, then
  // played.
  void Load(const Bytes& movie) {
    player->SetMenu(false);
    player->SetMovie(WriteMovieFile(movie));
    player->Stop();
  }
  bool WaitStarted(int limit = kStartLimit) {
    return QTest::qWaitFor([&] { return player->CurrentState() != State::Loading; }, limit);
  }
};

// Keeps the player's warnings for a test.
using Warnings = test::LectorioWarnings;

TEST(WebAnimationPlayer, PlaysAMovieFrameByFrame) {
  REQUIRE_FLASH();
  Stage stage(200, 100);
  WebAnimationPlayer& player = *stage.player;
  stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
  // until the page runs, the answers come from the file
  EXPECT_EQ(player.CurrentState(), State::Loading);
  EXPECT_EQ(player.TotalFrames(), 40);
  player.GotoFrame(20);
  EXPECT_EQ(player.CurrentFrame(), 20);

  ASSERT_TRUE(stage.WaitStarted());
  ASSERT_EQ(player.CurrentState(), State::Running) << player.FallbackReason().toStdString();
  EXPECT_TRUE(player.Controlled());
  EXPECT_EQ(player.TotalFrames(), 40);
  EXPECT_EQ(player.TargetProperty(QStringLiteral("/"), kPropertyWidth), QStringLiteral("200"));
  EXPECT_EQ(player.TargetProperty(QStringLiteral("/"), kPropertyHeight), QStringLiteral("100"));
  EXPECT_EQ(player.TargetProperty(QStringLiteral("/"), 3), QString());

  // the frame asked for before the page ran is the one shown, and stopped it stays
  QRect seen;
  EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(20), &seen)) << Show(seen);
  QTest::qWait(500);
  EXPECT_EQ(player.CurrentFrame(), 20);
  EXPECT_TRUE(Near(SquareIn(GrabPanel(stage.panel)), SquareAt(20)));

  // going to frames: answered at once, and the picture follows
  for (int frame : {5, 33, 0, 39}) {
    player.GotoFrame(frame);
    EXPECT_EQ(player.CurrentFrame(), frame);
    EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(frame), &seen)) << "frame " << frame << ": " << Show(seen);
    EXPECT_EQ(player.CurrentFrame(), frame) << "polled back from the page";
  }
  const QByteArray shots = qgetenv("LECTORIO_FLASH_SHOTS");

  // playing: the frame and the square move on; stopped, both stand
  player.GotoFrame(2);
  player.Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentFrame() >= 8; }, 10000)) << player.CurrentFrame();
  if (!shots.isEmpty()) GrabPanel(stage.panel).save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("flash-playing-1.png")));
  EXPECT_GT(SquareIn(GrabPanel(stage.panel)).left(), SquareAt(2).left());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentFrame() >= 25; }, 10000)) << player.CurrentFrame();
  if (!shots.isEmpty()) GrabPanel(stage.panel).save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("flash-playing-2.png")));
  player.Stop();
  const int stoodOn = player.CurrentFrame();
  QTest::qWait(300);  // the page's last word on where it stopped
  const int settled = player.CurrentFrame();
  EXPECT_LE(settled - stoodOn, 2);
  QTest::qWait(700);
  EXPECT_EQ(player.CurrentFrame(), settled);
  EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(settled), &seen)) << settled << ": " << Show(seen);

  // looping on (as loaded): past the last frame it starts again
  player.GotoFrame(36);
  player.Play();
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.CurrentFrame() < 30; }, 10000)) << player.CurrentFrame();
  EXPECT_TRUE(player.IsPlaying());

  // looping off: it stops on its last frame
  player.Stop();
  player.GotoFrame(30);
  player.SetLoop(false);
  player.SetAlignMode(15);
  player.Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentFrame() == 39; }, 10000)) << player.CurrentFrame();
  QTest::qWait(1000);
  EXPECT_EQ(player.CurrentFrame(), 39);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(39), &seen)) << Show(seen);
  // going to a frame past the end stays inside the movie
  player.GotoFrame(1000);
  EXPECT_EQ(player.CurrentFrame(), 39);
  player.GotoFrame(-3);
  EXPECT_EQ(player.CurrentFrame(), 0);
}

TEST(WebAnimationPlayer, SizesAndPlacesTheMovieAsTheSceneAsks) {
  REQUIRE_FLASH();
  struct Case {
    const char* scale;
    int align;
    double factor;
    QPoint origin;  // of the 200 x 100 movie in the 400 x 300 panel
  };
  const Case cases[] = {
      {"showAll", 0, 2, {0, 50}},    // as large as fits, centred
      {"noScale", 0, 1, {100, 100}},  // its own size, centred
      {"noScale", 15, 1, {0, 0}},     // its own size, top left
      {"noScale", 8 | 2, 1, {200, 200}},  // bottom right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + " " + std::to_string(c.align));
    Stage stage(400, 300);
    stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    stage.player->SetScale(QString::fromLatin1(c.scale));
    stage.player->SetQuality(1);
    stage.player->SetAlignMode(c.align);
    stage.player->GotoFrame(10);
    ASSERT_TRUE(stage.WaitStarted());
    ASSERT_EQ(stage.player->CurrentState(), State::Running);
    QRect seen;
    EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(10, c.factor, c.origin), &seen)) << Show(seen);
    // the movie's own size whatever the panel's
    EXPECT_EQ(stage.player->TargetProperty(QStringLiteral("/"), kPropertyWidth), QStringLiteral("200"));
  }
  // changed while the movie runs
  Stage stage(400, 300);
  stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
  stage.player->GotoFrame(10);
  ASSERT_TRUE(stage.WaitStarted());
  QRect seen;
  EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(10, 2, {0, 50}), &seen)) << Show(seen);
  stage.player->SetScale(QStringLiteral("noScale"));
  stage.player->SetAlignMode(15);
  EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(10), &seen)) << Show(seen);
  // the panel grows: the view with it
  stage.panel->resize(500, 400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return stage.player->View()->size() == QSize(500, 400); }, 5000));
}

TEST(WebAnimationPlayer, AnActionScript3MoviePlaysByItself) {
  REQUIRE_FLASH();
  Stage stage(200, 100);
  WebAnimationPlayer& player = *stage.player;
  stage.Load(swf::MakeMovingSquareMovie(40, 200, 100, true));
  player.Play();
  ASSERT_TRUE(stage.WaitStarted());
  ASSERT_EQ(player.CurrentState(), State::Running) << player.FallbackReason().toStdString();
  EXPECT_FALSE(player.Controlled());
  EXPECT_EQ(player.TotalFrames(), 40);
  EXPECT_EQ(player.TargetProperty(QStringLiteral("/"), kPropertyHeight), QStringLiteral("100"));
  // it runs: the square moves, and the count goes on at the movie's rate
  const QRect before = SquareIn(GrabPanel(stage.panel));
  EXPECT_TRUE(QTest::qWaitFor([&] { return SquareIn(GrabPanel(stage.panel)) != before; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.CurrentFrame() >= 5; }, 5000));
  // stopped: the picture and the count stand still
  player.Stop();
  const int stoodOn = player.CurrentFrame();
  QTest::qWait(300);
  const QRect still = SquareIn(GrabPanel(stage.panel));
  QTest::qWait(500);
  EXPECT_EQ(SquareIn(GrabPanel(stage.panel)), still);
  EXPECT_EQ(player.CurrentFrame(), stoodOn);
  // the count can be moved, the movie cannot
  player.GotoFrame(30);
  EXPECT_EQ(player.CurrentFrame(), 30);
  // looping off: the count stops at the end and the movie is paused there
  player.SetLoop(false);
  player.Play();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !player.IsPlaying(); }, 5000));
  EXPECT_EQ(player.CurrentFrame(), 39);
}

// A movie whose frames hold nothing the player can use.
Bytes DamagedTags() {
  Bytes movie = swf::MakeMovingSquareMovie(40, 200, 100);
  for (std::size_t i = 30; i < movie.size(); i += 3) movie[i] = static_cast<std::uint8_t>(0xF7 ^ i);
  return movie;
}

Bytes HeaderOnly() {
  const Bytes movie = swf::MakeMovingSquareMovie(40, 200, 100);
  return Bytes(movie.begin(), movie.begin() + 21);
}

Bytes CutCompressedStream() {
  // a zlib stream that stops half way
  Bytes movie = swf::MakeMovingSquareMovie(40, 200, 100);
  movie[0] = 'C';
  Bytes file(movie.begin(), movie.begin() + 8);
  const Bytes some = test::HexBytes("78 9c 63 60 60 60");  // the start of a stream
  file.insert(file.end(), some.begin(), some.end());
  return file;
}

TEST(WebAnimationPlayer, WhatDoesNotPlayFallsBackToTheEmptyPanel) {
  REQUIRE_FLASH();
  struct Case {
    const char* what;
    Bytes file;
    bool page;  // whether a page is tried at all
  };
  const Case cases[] = {
      {"a picture", test::HexBytes("89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52"), false},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, false},
      {"an empty file", Bytes{}, false},
      {"a compressed stream cut short", CutCompressedStream(), false},
      {"a header and nothing else", HeaderOnly(), true},
      {"tags overwritten", DamagedTags(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Warnings warnings;
    Heartbeat heartbeat;
    Stage stage(320, 180);
    stage.Load(c.file);
    stage.player->Play();
    if (!c.page) {
      EXPECT_EQ(stage.player->CurrentState(), State::Fallback);
      EXPECT_EQ(stage.player->View(), nullptr);
    }
    ASSERT_TRUE(stage.WaitStarted());
    QTest::qWait(500);
    if (stage.player->CurrentState() == State::Fallback) {
      // the empty player's answers: a movie of one frame the panel's size
      // unless its header says otherwise
      EXPECT_EQ(stage.player->View(), nullptr);
      EXPECT_EQ(warnings.Texts().size(), 1) << warnings.Texts().join(QLatin1Char('\n')).toStdString();
      const MovieHeader header = ReadMovieHeader(QByteArray(reinterpret_cast<const char*>(c.file.data()), static_cast<int>(c.file.size())));
      EXPECT_EQ(stage.player->TotalFrames(), header.valid ? header.frameCount : 1);
      EXPECT_EQ(stage.player->TargetProperty(QStringLiteral("/"), kPropertyWidth),
                header.valid ? QStringLiteral("200") : QStringLiteral("320"));
      EXPECT_TRUE(Near(SquareIn(GrabPanel(stage.panel)), QRect())) << "nothing drawn";
    } else {
      // what Ruffle could read of it plays
      EXPECT_EQ(stage.player->CurrentState(), State::Running);
      EXPECT_GE(stage.player->TotalFrames(), 1);
      EXPECT_LE(stage.player->TotalFrames(), 40);
    }
    // either way it keeps answering and moving within the movie
    stage.player->SetLoop(false);
    stage.player->GotoFrame(0);
    stage.player->Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.player->CurrentFrame() == stage.player->TotalFrames() - 1; }, 10000));
    EXPECT_LT(heartbeat.LongestGap(), kHeldUp) << "the window was held up";
  }
  // a file that is not there at all
  Warnings warnings;
  Stage stage(320, 180);
  stage.player->SetMovie(QStringLiteral("/nonexistent/movie.swf"));
  EXPECT_EQ(stage.player->CurrentState(), State::Fallback);
  EXPECT_EQ(stage.player->TotalFrames(), 1);
  EXPECT_EQ(stage.player->TargetProperty(QStringLiteral("/"), kPropertyHeight), QStringLiteral("180"));
  ASSERT_EQ(warnings.Texts().size(), 1);
  EXPECT_TRUE(warnings.Texts().first().contains(QStringLiteral("/nonexistent/movie.swf")));
}

// Writes a stand-in for Ruffle's script into a folder of its own.
QString FakeRuffle(const test::ScratchDir& dir, const char* script) {
  test::WriteFileText(dir / "ruffle.js", script);
  return QString::fromStdString(dir.Path().string());
}

TEST(WebAnimationPlayer, APageThatDoesNotStartTheMovieIsNotWaitedFor) {
  REQUIRE_FLASH();
  struct Case {
    const char* what;
    const char* script;
    State state;  // once given up on
  };
  const Case cases[] = {
      {"a load that never ends",
       "window.RufflePlayer = {newest() { return {createPlayer() {"
       "  const e = document.createElement('div');"
       "  e.ruffle = () => ({load: () => new Promise(() => {}), metadata: null});"
       "  return e; }}; }};",
       State::Fallback},
      {"a script that never ends", "for (;;) {}", State::Fallback},
      {"no player at all", "", State::Fallback},
  };
  WebAnimationPlayer::SetTimeouts(kShortTimeout, kShortTimeout);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    test::EnvironmentScope env;
    env.Set("LECTORIO_RUFFLE_DIR", FakeRuffle(dir, c.script).toStdString());
    Warnings warnings;
    Heartbeat heartbeat;
    Stage stage(200, 100);
    stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    stage.player->Play();
    EXPECT_EQ(stage.player->TotalFrames(), 40) << "answered from the file meanwhile";
    ASSERT_TRUE(stage.WaitStarted(20000));
    EXPECT_EQ(stage.player->CurrentState(), c.state) << stage.player->FallbackReason().toStdString();
    EXPECT_EQ(warnings.Texts().size(), 1);
    // the empty player's clock runs the frames on
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.player->CurrentFrame() >= 3; }, 5000));
    EXPECT_EQ(stage.player->TotalFrames(), 40);
    EXPECT_LT(heartbeat.LongestGap(), kHeldUp) << "the window was held up";
    // letting go of a page that is still busy holds nothing up either
    stage.player.reset();
    EXPECT_LT(heartbeat.LongestGap(), kHeldUp);
  }
  WebAnimationPlayer::SetTimeouts(20000, 5000);
}

TEST(WebAnimationPlayer, AMovieWhoseScriptNeverEndsHoldsNothingUp) {
  REQUIRE_FLASH();
  WebAnimationPlayer::SetTimeouts(kShortTimeout, kShortTimeout);
  swf::MovieWriter writer(8, 200, 100, 12);
  writer.FileAttributes(0);
  swf::Actions endless;
  const auto top = endless.NewLabel();
  endless.Bind(top).Jump(top);
  writer.DoAction(endless);
  writer.ShowFrame();
  writer.ShowFrame();
  Heartbeat heartbeat;
  Stage stage(200, 100);
  stage.Load(writer.Finish());
  stage.player->Play();
  ASSERT_TRUE(stage.WaitStarted(20000));
  // Ruffle is stuck in the script: the player answers on its own
  EXPECT_EQ(stage.player->CurrentState(), State::Fallback);
  EXPECT_EQ(stage.player->TotalFrames(), 2);
  QTest::qWait(1000);
  EXPECT_GT(heartbeat.Beats(), 0);
  EXPECT_LT(heartbeat.LongestGap(), kHeldUp) << "the window was held up";
  stage.player.reset();
  EXPECT_LT(heartbeat.LongestGap(), kHeldUp);
  WebAnimationPlayer::SetTimeouts(20000, 5000);
}

TEST(WebAnimationPlayer, NothingReachesTheNetwork) {
  REQUIRE_FLASH();
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      ++connections;
      s->close();
    }
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort());
  // a movie that loads another movie and variables from the server, and one
  // from its own folder, next to it
  const QString neighbour = WriteMovieFile(swf::MakeMovingSquareMovie(4, 200, 100));
  swf::MovieWriter writer(8, 200, 100, 12);
  writer.FileAttributes(swf::kUseNetwork);
  swf::Actions a;
  a.CallMethod("this", "createEmptyMovieClip", {swf::Value::String("remote"), swf::Value::Integer(1)}).Do(swf::Op::Pop);
  a.CallMethod("remote", "loadMovie", {swf::Value::String(base + "/movie.swf")}).Do(swf::Op::Pop);
  a.CallMethod("this", "createEmptyMovieClip", {swf::Value::String("local"), swf::Value::Integer(2)}).Do(swf::Op::Pop);
  a.CallMethod("local", "loadMovie", {swf::Value::String(QFileInfo(neighbour).fileName().toStdString())}).Do(swf::Op::Pop);
  a.CallMethod("this", "loadVariables", {swf::Value::String(base + "/data.txt")}).Do(swf::Op::Pop);
  writer.DoAction(a);
  writer.ShowFrame();
  Stage stage(200, 100);
  stage.Load(writer.Finish());
  stage.player->Play();
  ASSERT_TRUE(stage.WaitStarted());
  ASSERT_EQ(stage.player->CurrentState(), State::Running);
  // the neighbour shows up (loads do run), the server hears nothing
  QRect seen;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !SquareIn(GrabPanel(stage.panel)).isEmpty(); }, 10000));
  QTest::qWait(1500);
  EXPECT_EQ(connections, 0);
}

// Runs a script in the player's page and waits for its value.
QVariant Evaluate(WebAnimationPlayer& player, const QString& script) {
  auto* view = dynamic_cast<QWebEngineView*>(player.View());
  if (!view) return {};
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 5000)) return {};
  return result;
}

TEST(WebAnimationPlayer, ThePageKeepsToItself) {
  REQUIRE_FLASH();
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      ++connections;
      s->close();
    }
  });
  const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
  Stage stage(200, 100);
  stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
  ASSERT_TRUE(stage.WaitStarted());
  ASSERT_EQ(stage.player->CurrentState(), State::Running);
  WebAnimationPlayer& player = *stage.player;
  // sound plays without anybody clicking first
  EXPECT_EQ(Evaluate(player, QStringLiteral("new AudioContext().state")).toString(), QStringLiteral("running"));
  // no new windows, no network, no files outside the folders of the movie and Ruffle
  EXPECT_TRUE(Evaluate(player, QStringLiteral("window.open('about:blank') === null")).toBool());
  Evaluate(player, QStringLiteral("window.result = 'waiting'; fetch('%1data').then(() => window.result = 'read', "
                                  "() => window.result = 'refused')").arg(address));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Evaluate(player, QStringLiteral("window.result")).toString() != "waiting"; }, 5000));
  EXPECT_EQ(Evaluate(player, QStringLiteral("window.result")).toString(), QStringLiteral("refused"));
  Evaluate(player, QStringLiteral("window.result = 'waiting'; { const r = new XMLHttpRequest(); r.open('GET', 'file:///etc/hostname');"
                                  "r.onload = () => window.result = 'read'; r.onerror = () => window.result = 'refused'; r.send(); }"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Evaluate(player, QStringLiteral("window.result")).toString() != "waiting"; }, 5000));
  EXPECT_EQ(Evaluate(player, QStringLiteral("window.result")).toString(), QStringLiteral("refused"));
  // the page cannot be sent elsewhere
  const QString home = Evaluate(player, QStringLiteral("location.href")).toString();
  Evaluate(player, QStringLiteral("location.href = '%1page'").arg(address));
  QTest::qWait(1500);
  EXPECT_EQ(Evaluate(player, QStringLiteral("location.href")).toString(), home);
  EXPECT_EQ(player.CurrentState(), State::Running);
  EXPECT_EQ(connections, 0);
}

TEST(WebAnimationPlayer, TheMenuSwitch) {
  REQUIRE_FLASH();
  for (bool menu : {true, false}) {
    SCOPED_TRACE(menu ? "on" : "off");
    Stage stage(400, 300);
    stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    stage.player->SetMenu(menu);
    ASSERT_TRUE(stage.WaitStarted());
    ASSERT_EQ(stage.player->CurrentState(), State::Running);
    QRect seen;
    ASSERT_TRUE(ShowsSquare(stage.panel, SquareAt(0, 2, {0, 50}), &seen)) << Show(seen);
    const QImage before = GrabPanel(stage.panel);
    // a right click on the movie
    QWidget* target = stage.player->View()->focusProxy() ? stage.player->View()->focusProxy() : stage.player->View();
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(300, 250));
    QTest::qWait(800);
    // the web view's own menu never shows; the movie's only when on
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(GrabPanel(stage.panel) != before, menu);
    EXPECT_EQ(stage.player->CurrentFrame(), 0);
  }
}

TEST(WebAnimationPlayer, LettingGoLeavesThePageToTheEventLoop) {
  REQUIRE_FLASH();
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "running" : "loading");
    QWidget* panel = ShowPanel(200, 100);
    auto player = std::make_unique<WebAnimationPlayer>(panel);
    player->SetMovie(WriteMovieFile(swf::MakeMovingSquareMovie(40, 200, 100)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->View() != nullptr; }, 1000));
    if (started) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return player->CurrentState() == State::Running; }, kStartLimit));
    }
    QPointer<QWidget> view = player->View();
    player.reset();
    // the panel goes at once, the view later, on its own
    delete panel;
    ASSERT_FALSE(view.isNull());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
    RemoveTempFiles();
  }
  // a second movie on the same player lets go of the first page
  Stage stage(200, 100);
  stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
  QTest::qWait(0);
  QPointer<QWidget> first = stage.player->View();
  stage.Load(swf::MakeMovingSquareMovie(10, 200, 100));
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
  ASSERT_TRUE(stage.WaitStarted());
  EXPECT_EQ(stage.player->CurrentState(), State::Running);
  EXPECT_EQ(stage.player->TotalFrames(), 10);
}

// One page serves movie after movie: a page made ahead (as for a lesson
// with movies) is lent to the first player, given back when it lets go, and
// lent again to the next, in a panel of another window, where the next movie
// shows with its own frames and never with the last one's picture.
TEST(WebAnimationPlayer, OnePageServesOneMovieAfterAnother) {
  REQUIRE_FLASH();
  ReleaseWebPlayerPages();
  PrepareWebPlayer();
  EXPECT_EQ(WebPlayerPages(), 1);
  QWebEnginePage* page = nullptr;
  {
    Stage stage(200, 100);
    stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    stage.player->GotoFrame(30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.player->Shown(); }, kStartLimit));
    ASSERT_EQ(stage.player->CurrentState(), State::Running) << stage.player->FallbackReason().toStdString();
    QRect seen;
    EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(30), &seen)) << Show(seen);
    page = dynamic_cast<QWebEngineView*>(stage.player->View())->page();
    EXPECT_EQ(WebPlayerPages(), 1) << "the page made ahead was taken";
  }
  for (const int frame : {0, 12}) {
    SCOPED_TRACE(frame);
    Stage stage(400, 200);
    stage.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    stage.player->GotoFrame(frame);
    // until it is shown, the panel shows nothing of a movie
    bool early = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (stage.player->Shown()) return true;
          if (!SquareIn(GrabPanel(stage.panel)).isEmpty()) early = true;
          return false;
        },
        20000));
    EXPECT_FALSE(early) << "a movie's picture showed before the movie";
    EXPECT_EQ(dynamic_cast<QWebEngineView*>(stage.player->View())->page(), page) << "the same page";
    EXPECT_EQ(WebPlayerPages(), 1);
    QRect seen;
    EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(frame, 2), &seen)) << Show(seen);
    // and its frames are its own from the first shown
    stage.player->GotoFrame(frame + 20);
    EXPECT_TRUE(ShowsSquare(stage.panel, SquareAt(frame + 20, 2), &seen)) << Show(seen);
    EXPECT_EQ(stage.player->CurrentFrame(), frame + 20);
  }
  ReleaseWebPlayerPages();
  EXPECT_EQ(WebPlayerPages(), 0);
}

// Two movies at once (a scene's Flash resource and the drag task's movie)
// have a page each; both wait for the next movies once let go of.
TEST(WebAnimationPlayer, TwoMoviesAtOnceHaveAPageEach) {
  REQUIRE_FLASH();
  ReleaseWebPlayerPages();
  {
    Stage one(200, 100), two(200, 100);
    two.panel->move(0, 200);  // side by side on the screen
    one.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    two.Load(swf::MakeMovingSquareMovie(40, 200, 100));
    two.player->GotoFrame(25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.player->Shown() && two.player->Shown(); }, kStartLimit));
    EXPECT_EQ(WebPlayerPages(), 2);
    EXPECT_NE(dynamic_cast<QWebEngineView*>(one.player->View())->page(),
              dynamic_cast<QWebEngineView*>(two.player->View())->page());
    QRect seen;
    EXPECT_TRUE(ShowsSquare(one.panel, SquareAt(0), &seen)) << Show(seen);
    EXPECT_TRUE(ShowsSquare(two.panel, SquareAt(25), &seen)) << Show(seen);
  }
  EXPECT_EQ(WebPlayerPages(), 2);
  ReleaseWebPlayerPages();
  EXPECT_EQ(WebPlayerPages(), 0);
}

// The program loads the web player when it first needs one; a module that
// cannot be loaded leaves every movie's panel empty, with one warning.
TEST(WebAnimationPlayer, AWebPlayerThatCannotBeLoadedLeavesTheEmptyPanel) {
  REQUIRE_FLASH();
  QWidget panel;
  test::ScratchDir dir;
  test::WriteFileText(dir / "lectorio-webplayer.so", "not a library");
  for (const std::string& module : {(dir / "missing.so").string(), (dir / "lectorio-webplayer.so").string()}) {
    SCOPED_TRACE(module);
    detail::ForgetFailedWebPlayerLoad();
    test::EnvironmentScope env;
    env.Set("LECTORIO_WEBPLAYER_MODULE", module);
    Warnings warnings;
    for (int i = 0; i < 2; ++i) {
      auto made = CreateAnimationPlayer(&panel);
      EXPECT_NE(dynamic_cast<EmptyAnimationPlayer*>(made.get()), nullptr);
    }
    ASSERT_EQ(warnings.Texts().size(), 1) << "one warning, not one a movie";
    EXPECT_TRUE(warnings.Texts().first().contains(QStringLiteral("web player")));
  }
  detail::ForgetFailedWebPlayerLoad();
}

TEST(WebAnimationPlayer, MadeByTheProgramOnlyWhenRuffleIsThere) {
  REQUIRE_FLASH();
  QWidget panel;
  {
    auto made = CreateAnimationPlayer(&panel);
    EXPECT_NE(dynamic_cast<WebAnimationPlayer*>(made.get()), nullptr);
  }
  test::ScratchDir empty;
  test::EnvironmentScope env;
  env.Set("LECTORIO_RUFFLE_DIR", empty.Path().string());
  Warnings warnings;
  for (int i = 0; i < 2; ++i) {
    auto made = CreateAnimationPlayer(&panel);
    EXPECT_NE(dynamic_cast<EmptyAnimationPlayer*>(made.get()), nullptr);
  }
  ASSERT_EQ(warnings.Texts().size(), 1) << "one warning, not one a movie";
  EXPECT_TRUE(warnings.Texts().first().contains(QString::fromStdString(empty.Path().string())));
  // a factory installed by a test still comes first
  SetAnimationPlayerFactory([](QWidget* p) { return std::make_unique<EmptyAnimationPlayer>(p); });
  env.Unset("LECTORIO_RUFFLE_DIR");
  EXPECT_NE(dynamic_cast<EmptyAnimationPlayer*>(CreateAnimationPlayer(&panel).get()), nullptr);
  SetAnimationPlayerFactory({});
  EXPECT_NE(dynamic_cast<WebAnimationPlayer*>(CreateAnimationPlayer(&panel).get()), nullptr);
}

}  // namespace
}  // namespace lectorio::platform

namespace lectorio::platform {
namespace {

// The screen asked of the X server before the application starts is the one
// the application then sees (this suite runs on its own virtual display).
TEST(X11Screen, TheServerAnswersWhatTheApplicationSees) {
  REQUIRE_FLASH();
  const auto probed = ProbeX11Screen();
  ASSERT_TRUE(probed.has_value());
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(probed->pixels, screen->size() * screen->devicePixelRatio());
  EXPECT_DOUBLE_EQ(probed->pixelRatio, screen->devicePixelRatio());
  // the probe stays connected until the application says it has its own
  EXPECT_TRUE(X11ProbeOpen());
  CloseX11Probe();
  EXPECT_FALSE(X11ProbeOpen());
  // not the X server's business: nothing
  test::EnvironmentScope env;
  env.Set("QT_QPA_PLATFORM", "offscreen");
  EXPECT_FALSE(ProbeX11Screen().has_value());
  env.Set("QT_QPA_PLATFORM", "xcb");
  env.Set("QT_SCREEN_SCALE_FACTORS", "2");
  EXPECT_FALSE(ProbeX11Screen().has_value());
  env.Unset("QT_SCREEN_SCALE_FACTORS");
  env.Set("DISPLAY", ":9999");
  EXPECT_FALSE(ProbeX11Screen().has_value()) << "no server there";
  EXPECT_FALSE(X11ProbeOpen());
}

}  // namespace
}  // namespace lectorio::platform
