// The animation player without a Flash runtime: an empty panel that still
// answers for the movie, from its header, and counts its frames along on
// the program's clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QPointer>
#include <QtTest/QTest>
#include <filesystem>
#include <string>

#include "platform/AnimationPlayer.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "support/TestSupport.h"

namespace lectorio::platform {
namespace {

namespace fs = std::filesystem;

// Writes bit fields most significant bit first, as a movie header stores
// its frame rectangle.
class BitWriter {
 public:
  // Only the low `bits` bits of the value count, and a zero byte is added whenever the last one is
  // full. Fields therefore share bytes: Put(9, 5) writes 01001, making the first byte 0x48, and
  // the next field starts in its three free bits. Bits never reached in the last byte stay zero,
  // which is the padding up to the byte boundary.
  void Put(quint32 value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) bytes_.append('\0');
      if ((value >> i) & 1u) bytes_[bytes_.size() - 1] = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
      ++used_;
    }
  }
  QByteArray Bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
  // Counts bits, not bytes; used_ % 8 is the place of the next bit inside the last byte.
  int used_ = 0;
};

// The rectangle's fields stand in the order in which they are stored. 11000 twentieths are 550
// pixels, and a rate of 0x1980 is 25 + 128/256 = 25.5 frames a second.
struct MovieShape {
  qint32 xMin, xMax, yMin, yMax;  // twentieths of a pixel
  quint16 rate;                   // 8.8 fixed point
  quint16 frames;
};

// A whole movie file: the header and a few bytes standing for the rest.
QByteArray MakeMovie(const MovieShape& m, bool compressed, int version = 8) {
  // Finds the smallest signed field width that holds all four values. 11000 lies between 8192 and
  // 16384, so it needs 15 bits, the sign included. The width itself is stored in 5 bits, so 31 is
  // the limit; 0x3fffffff just reaches it, and a larger value must not be used here.
  int bits = 1;
  for (qint32 v : {m.xMin, m.xMax, m.yMin, m.yMax})
    while (v < -(1 << (bits - 1)) || v >= (1 << (bits - 1))) ++bits;
  BitWriter w;
  w.Put(static_cast<quint32>(bits), 5);
  // The mask keeps the low bits of the two's complement form: -200 in a 13-bit field is stored as
  // 8192 - 200 = 7992.
  for (qint32 v : {m.xMin, m.xMax, m.yMin, m.yMax}) w.Put(static_cast<quint32>(v) & ((1u << bits) - 1), bits);
  QByteArray body = w.Bytes();
  // Unlike the bit fields, the rate and the frame count go low byte first.
  body.append(static_cast<char>(m.rate & 0xff)).append(static_cast<char>(m.rate >> 8));
  body.append(static_cast<char>(m.frames & 0xff)).append(static_cast<char>(m.frames >> 8));
  body.append(QByteArray(64, '\x11'));  // tags of the movie, not looked at
  // The length is that of the uncompressed movie, also when the body is compressed. The 8 bytes
  // are the signature, the version and the length itself, which stay uncompressed in both forms.
  const quint32 length = static_cast<quint32>(8 + body.size());
  QByteArray file(compressed ? "CWS" : "FWS");
  file.append(static_cast<char>(version));
  for (int i = 0; i < 4; ++i) file.append(static_cast<char>((length >> (8 * i)) & 0xff));
  // qCompress puts the length in front of a zlib stream
  file.append(compressed ? qCompress(body).mid(4) : body);
  return file;
}

// The file stays on disk after the player is gone, so each test that calls this ends with
// RemoveTempFiles().
QString WriteMovie(const QByteArray& bytes) {
  const QString path = NewTempFile(QStringLiteral(".swf"));
  test::WriteFileBytes(path.toStdString(), Bytes(bytes.begin(), bytes.end()));
  return path;
}

// Installs a clock moved by hand for the length of a test.
struct ManualTime {
  // Declare it before the players of a test: locals are destroyed in reverse order, so the players
  // go while this clock is still installed. The destructor uninstalls the clock before the member
  // itself is destroyed.
  ManualClock clock;
  ManualTime() { SetClock(&clock); }
  ~ManualTime() { SetClock(nullptr); }
};

// These bytes do not come from MakeMovie, so a mistake shared by BitWriter and the reader would
// show here. 0x48 begins with 01001, the field width 9; the rectangle takes 5 + 4 * 9 = 41 bits,
// padded to 6 bytes. Only 18 bytes are given although the length says 22: the header must be
// readable without the rest of the movie.
TEST(MovieHeader, AHeaderWrittenByHand) {
  // "FWS", version 10, length 22; rectangle with 9-bit fields 0, 200, 0, 100
  // (10 x 5 pixels); 24.0 frames a second; 40 frames
  const Bytes bytes = test::HexBytes("46 57 53 0a 16 00 00 00  48 01 90 00 32 00  00 18  28 00");
  const MovieHeader h = ReadMovieHeader(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(h.valid);
  EXPECT_EQ(h.version, 10);
  EXPECT_DOUBLE_EQ(h.width, 10);
  EXPECT_DOUBLE_EQ(h.height, 5);
  EXPECT_DOUBLE_EQ(h.frameRate, 24);
  EXPECT_EQ(h.frameCount, 40);
}

TEST(MovieHeader, PlainAndCompressedMoviesOfEveryShape) {
  struct Case {
    const char* what;
    MovieShape movie;
    double width, height, rate;
  };
  // Sizes are differences, not the right and bottom edges: -200 to 1800 is 2000 twentieths, 100
  // pixels. A rate of 0 still makes a valid header, and 65535 is the most the 16-bit frame count
  // can hold.
  const Case cases[] = {
      {"a common stage", {0, 11000, 0, 8000, 0x0c00, 120}, 550, 400, 12},
      {"fractional size and rate", {0, 1111, 0, 31, 0x1980, 7}, 55.55, 1.55, 25.5},
      {"rectangle not at the origin", {-200, 1800, 400, 2400, 0x1e00, 65535}, 100, 100, 30},
      {"one frame, no rate", {0, 20, 0, 20, 0, 1}, 1, 1, 0},
      {"largest fields", {0, 0x3fffffff, 0, 20 * 768, 0x0100, 2}, 0x3fffffff / 20.0, 768, 1},
  };
  for (const auto& c : cases) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (compressed ? ", compressed" : ", plain"));
      const MovieHeader h = ReadMovieHeader(MakeMovie(c.movie, compressed, 9));
      ASSERT_TRUE(h.valid);
      EXPECT_EQ(h.version, 9);
      EXPECT_DOUBLE_EQ(h.width, c.width);
      EXPECT_DOUBLE_EQ(h.height, c.height);
      EXPECT_DOUBLE_EQ(h.frameRate, c.rate);
      EXPECT_EQ(h.frameCount, c.movie.frames);
    }
  }
}

TEST(MovieHeader, WhatIsNotAReadableMovie) {
  const QByteArray good = MakeMovie({0, 11000, 0, 8000, 0x0c00, 120}, false);
  QByteArray lzma = good;
  // Only the first letter changes; the rest is still a readable plain movie, so the signature
  // alone must turn it down.
  lzma[0] = 'Z';
  QByteArray brokenStream = MakeMovie({0, 11000, 0, 8000, 0x0c00, 120}, true);
  // Index 8 is the first byte after the uncompressed fixed part. Signature, version and length
  // remain as they were, so the failure has to come from unpacking.
  brokenStream[8] = '\x00';  // not a zlib stream any more
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // The good movie has 8 fixed bytes, 9 of rectangle, 4 of rate and frame count, then the filler.
  // The first 0x11 is therefore at index 21, and the cut at 20 bytes leaves the frame count with
  // its low byte only. If the shape changes, make sure no header byte becomes 0x11.
  const Case cases[] = {
      {"empty", {}},
      {"shorter than the fixed part", good.left(7)},
      {"cut inside the rectangle", good.left(10)},
      {"cut before the frame count", good.left(good.indexOf('\x11') - 1)},
      {"LZMA-compressed", lzma},
      {"a broken compressed stream", brokenStream},
      {"a picture", QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadMovieHeader(c.bytes).valid) << c.what;
  // The uncut movie must pass, or the failures above would prove nothing about the cuts.
  EXPECT_TRUE(ReadMovieHeader(good).valid);
  EXPECT_FALSE(ReadMovieHeaderFromFile(QStringLiteral("/nonexistent/movie.swf")).valid);
}

TEST(EmptyAnimationPlayer, AnEmptySeeThroughPanelThatFillsItsPanel) {
  QWidget panel;
  panel.resize(200, 100);
  // The panel needs a background of its own in a distinctive colour, or the grab could not tell a
  // see-through child from an opaque one.
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, QColor(0, 128, 255));
  panel.setPalette(palette);
  panel.show();
  auto made = CreateAnimationPlayer(&panel);
  auto* player = dynamic_cast<EmptyAnimationPlayer*>(made.get());
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->Panel(), nullptr);
  EXPECT_EQ(player->Panel()->parentWidget(), &panel);
  EXPECT_TRUE(player->Panel()->isVisible());
  EXPECT_EQ(player->Panel()->geometry(), panel.rect());
  player->SetMovie(WriteMovie(MakeMovie({0, 11000, 0, 8000, 0x0c00, 120}, false)));
  // what lies beneath shows through
  const QImage shot = panel.grab().toImage();
  for (QPoint p : {QPoint(1, 1), QPoint(100, 50), QPoint(198, 98)}) EXPECT_EQ(shot.pixelColor(p), QColor(0, 128, 255));
  panel.resize(320, 240);
  EXPECT_EQ(player->Panel()->geometry(), panel.rect());

  // the menu switch: off, a right-click goes nowhere
  struct Counter : QObject {
    int menus = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ContextMenu) ++menus;
      return false;
    }
  } counter;
  // The filter watches the parent, because Qt passes a context menu event on to the parent when
  // the child ignores it. Returning false only counts the event and lets it go on.
  panel.installEventFilter(&counter);
  auto rightClick = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(player->Panel(), &event);
  };
  EXPECT_TRUE(player->Menu());
  rightClick();
  EXPECT_EQ(counter.menus, 1);
  player->SetMenu(false);
  EXPECT_FALSE(player->Menu());
  rightClick();
  EXPECT_EQ(counter.menus, 1);

  // QPointer turns null when its widget is deleted. The parent panel is still alive at this point,
  // so only the player can have deleted the child.
  QPointer<QWidget> emptyPanel = player->Panel();
  made.reset();
  EXPECT_TRUE(emptyPanel.isNull()) << "the panel goes with its player";
  RemoveTempFiles();
}

TEST(EmptyAnimationPlayer, TheMovieRunsOnTheClockAsAFlashSceneAndTheDragTaskUseIt) {
  ManualTime time;
  QWidget panel;
  panel.resize(550, 400);
  EmptyAnimationPlayer player(&panel);
  // 40 frames at 10 a second: a frame every 100 ms
  player.SetMovie(WriteMovie(MakeMovie({0, 11000, 0, 8000, 0x0a00, 40}, true)));
  EXPECT_EQ(player.TotalFrames(), 40);
  EXPECT_TRUE(player.IsPlaying()) << "a loaded movie runs until stopped";
  // 250 ms is two whole frames and half of the third, so the frame shown is 2.
  time.clock.Advance(250);
  EXPECT_EQ(player.CurrentFrame(), 2);

  // the scene build: stop, the size settings, play
  player.Stop();
  time.clock.Advance(1000);
  EXPECT_EQ(player.CurrentFrame(), 2) << "stopped: stands still";
  player.SetScale(QStringLiteral("noScale"));
  player.SetQuality(1);
  EXPECT_EQ(player.Scale(), QStringLiteral("noScale"));
  EXPECT_EQ(player.Quality(), 1);
  player.Play();
  time.clock.Advance(100);
  EXPECT_EQ(player.CurrentFrame(), 3) << "runs on from the frame it stood on";

  // looping (as loaded): past the last frame it starts again
  player.GotoFrame(38);
  time.clock.Advance(200);
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_TRUE(player.IsPlaying());

  // the drag task's solution: from frame 0 with looping off, until near the end
  player.Stop();
  player.GotoFrame(0);
  player.SetLoop(false);
  player.SetAlignMode(15);
  EXPECT_EQ(player.AlignMode(), 15);
  player.Play();
  int waited = 0;
  // The loop ends on frame 38, after 38 steps of 100 ms, hence the 3800 below. The bound on waited
  // keeps a movie that stands still from hanging the test.
  while (player.CurrentFrame() < player.TotalFrames() - 2 && waited < 10000) {
    time.clock.Advance(100);
    waited += 100;
  }
  EXPECT_EQ(player.CurrentFrame(), 38);
  EXPECT_EQ(waited, 3800);
  time.clock.Advance(5000);
  EXPECT_EQ(player.CurrentFrame(), 39) << "stops on its last frame";
  EXPECT_FALSE(player.IsPlaying());
  // A movie that has reached its end must leave no timer behind on the clock.
  EXPECT_EQ(time.clock.PendingTimers(), 0);
  RemoveTempFiles();
}

TEST(EmptyAnimationPlayer, GoingToAFrameStaysInsideTheMovie) {
  ManualTime time;
  EmptyAnimationPlayer player(nullptr);
  player.SetMovie(WriteMovie(MakeMovie({0, 2000, 0, 2000, 0x0c00, 40}, false)));
  // Loading starts the movie, so it has to be stopped before the check on standing still means
  // anything.
  player.Stop();
  struct Case {
    int asked, shown;
  };
  const Case cases[] = {{0, 0}, {20, 20}, {39, 39}, {40, 39}, {1000, 39}, {-1, 0}};
  for (const auto& c : cases) {
    player.GotoFrame(c.asked);
    EXPECT_EQ(player.CurrentFrame(), c.shown) << c.asked;
  }
  player.GotoFrame(20);
  // At 12 frames a second a running movie would have moved on by about 12 frames in this time.
  time.clock.Advance(1000);
  EXPECT_EQ(player.CurrentFrame(), 20) << "going to a frame does not start the movie";
  RemoveTempFiles();
}

TEST(EmptyAnimationPlayer, TheMovieSizeIsTextWithAPoint) {
  ManualTime time;
  // The default locale belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // a comma locale
  QWidget panel;
  panel.resize(300, 200);
  EmptyAnimationPlayer player(&panel);
  // 11010 twentieths are 550.5 pixels, a width with a fraction, which a Spanish locale would write
  // with a comma. The panel has another size, so the answers must come from the movie's header.
  player.SetMovie(WriteMovie(MakeMovie({0, 11010, 0, 8000, 0x0c00, 10}, false)));
  struct Case {
    const char* target;
    int property;
    const char* text;
  };
  // Only the target "/" with the width or the height property has an answer; other targets and
  // property numbers give an empty text.
  const Case cases[] = {
      {"/", kPropertyWidth, "550.5"}, {"/", kPropertyHeight, "400"}, {"/", 124, ""},
      {"/", 0, ""},                   {"_root", kPropertyWidth, ""}, {"", kPropertyHeight, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(player.TargetProperty(QString::fromUtf8(c.target), c.property), QString::fromUtf8(c.text))
        << c.target << " " << c.property;
  // the drag task reads the size back as a number
  bool ok = false;
  EXPECT_DOUBLE_EQ(QLocale::c().toDouble(player.TargetProperty(QStringLiteral("/"), kPropertyWidth), &ok), 550.5);
  EXPECT_TRUE(ok);
  QLocale::setDefault(before);
  RemoveTempFiles();
}

TEST(EmptyAnimationPlayer, AMovieItCannotReadStillAnswers) {
  ManualTime time;
  QWidget panel;
  panel.resize(320, 180);
  EmptyAnimationPlayer player(&panel);
  player.SetMovie(WriteMovie(QByteArray("ZWS\x0d not a movie we can read")));
  EXPECT_FALSE(player.Header().valid);
  EXPECT_EQ(player.TotalFrames(), 1);
  // Without a readable header the size comes from the panel the player sits in.
  EXPECT_EQ(player.TargetProperty(QStringLiteral("/"), kPropertyWidth), QStringLiteral("320"));
  EXPECT_EQ(player.TargetProperty(QStringLiteral("/"), kPropertyHeight), QStringLiteral("180"));
  // the drag task's wait for the end is over at once: the one frame is the last
  EXPECT_EQ(player.CurrentFrame(), player.TotalFrames() - 1);
  player.SetLoop(false);
  time.clock.Advance(1000);
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_FALSE(player.IsPlaying());

  // nothing loaded: play does nothing
  EmptyAnimationPlayer idle(nullptr);
  idle.Play();
  EXPECT_FALSE(idle.IsPlaying());
  // Both players share the manual clock, so this covers the unreadable movie and the idle player
  // alike.
  EXPECT_EQ(time.clock.PendingTimers(), 0);
  EXPECT_EQ(idle.TargetProperty(QStringLiteral("/"), kPropertyWidth), QStringLiteral("0"));
  RemoveTempFiles();
}

// No ManualTime here: frames advance only while qWaitFor runs the event loop. Three frames take
// about 50 ms and the 10 seconds are slack for a slow machine. After Stop(), 100 ms would be six
// more frames if the movie still ran.
TEST(EmptyAnimationPlayer, RunsOnTheRealClockToo) {
  EmptyAnimationPlayer player(nullptr);
  player.SetMovie(WriteMovie(MakeMovie({0, 2000, 0, 2000, 0x3c00, 600}, false)));  // 60 a second
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.CurrentFrame() >= 3; }, 10000));
  player.Stop();
  const int stoppedOn = player.CurrentFrame();
  QTest::qWait(100);
  EXPECT_EQ(player.CurrentFrame(), stoppedOn);
  RemoveTempFiles();
}

TEST(EmptyAnimationPlayer, TheFactoryCanBeReplacedAndRestored) {
  struct Fake : AnimationPlayer {
    void SetMenu(bool) override {}
    void SetMovie(const QString&) override {}
    void Stop() override {}
    void Play() override {}
    void SetScale(const QString&) override {}
    void SetQuality(int) override {}
    void SetLoop(bool) override {}
    void SetAlignMode(int) override {}
    void GotoFrame(int) override {}
    int CurrentFrame() const override { return 7; }
    int TotalFrames() const override { return 9; }
    QString TargetProperty(const QString&, int) const override { return QStringLiteral("1"); }
  };
  QWidget panel;
  QWidget* seen = nullptr;
  // The factory is shared by the whole program and this one holds a reference to the local `seen`,
  // so it must be replaced before the test returns. The empty factory set below brings back
  // EmptyAnimationPlayer, which other tests expect from CreateAnimationPlayer.
  SetAnimationPlayerFactory([&](QWidget* p) {
    seen = p;
    return std::make_unique<Fake>();
  });
  auto fake = CreateAnimationPlayer(&panel);
  EXPECT_EQ(fake->CurrentFrame(), 7);
  EXPECT_EQ(seen, &panel);
  SetAnimationPlayerFactory({});
  auto real = CreateAnimationPlayer(&panel);
  EXPECT_NE(dynamic_cast<EmptyAnimationPlayer*>(real.get()), nullptr);
}

}  // namespace
}  // namespace lectorio::platform
