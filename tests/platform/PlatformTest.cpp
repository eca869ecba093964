// The platform layer: the stage's scale factor, the manual clock, message
// texts, file types and folders.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QDir>
#include <QPainter>
#include <QTest>

#include "platform/Clock.h"
#include "platform/FileTypes.h"
#include "platform/LazyIcon.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "platform/VirtualDisplay.h"

namespace lectorio::platform {
namespace {

// The smaller of width / 1024 and height / 768 is the factor, and it never drops below 1. For
// 1920x1080 these are 1.875 and 1.40625, so the height decides. 800x600 would give 0.78 and is
// held at 1, as is an empty screen.
TEST(VirtualDisplay, ScaleFitsTheLargerStageAndNeverShrinks) {
  struct Case {
    QSize screen;
    double factor;
  };
  const Case cases[] = {
      {{800, 600}, 1.0},   {{1024, 768}, 1.0},  {{1920, 1080}, 1080.0 / 768},
      {{2048, 1536}, 2.0}, {{3840, 1200}, 1200.0 / 768}, {{0, 0}, 1.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(StageScaleFor(c.screen), c.factor) << c.screen.width();
  SetDisplayMode(800, 600);
  EXPECT_EQ(CurrentDisplayMode(), QSize(800, 600));
  SetDisplayMode(1024, 768);
  EXPECT_EQ(CurrentDisplayMode(), QSize(1024, 768));
}

// The margins are half of what the stage leaves free: (1024 - 800) / 2 = 112 and (768 - 600) / 2 =
// 84.
TEST(VirtualDisplay, StageIsCentredOnTheBlackWindow) {
  auto* stage = new QWidget;
  stage->resize(800, 600);
  StageWindow window(stage);
  window.resize(1024, 768);
  window.show();
  EXPECT_EQ(stage->geometry(), QRect(112, 84, 800, 600));
  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::black));
  // drawn: black around the stage, the stage's own colour on it
  QPalette green = stage->palette();
  green.setColor(QPalette::Window, Qt::green);
  stage->setPalette(green);
  // Without this Qt would not fill the widget with its palette's Window colour, and the green
  // would never be drawn.
  stage->setAutoFillBackground(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.repaint();
  // The cast only succeeds where the backing store paints into a QImage. On a platform that paints
  // elsewhere the test stops at the next line.
  auto* screen = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
  ASSERT_NE(screen, nullptr);
  // The temporary painter ends with this statement, so the buffer is free for the repaints below.
  // A pixel that neither the window nor the stage paints again stays red and fails the checks.
  QPainter(screen).fillRect(screen->rect(), Qt::red);  // what was on the screen before
  window.repaint();
  stage->repaint();
  const QImage drawn = screen->copy();
  // The points lie just outside the stage: column 111 and row 83 come right before it, and column
  // 912 = 112 + 800 is the first one after it.
  for (QPoint p : {QPoint(0, 0), QPoint(111, 400), QPoint(1023, 767), QPoint(500, 83), QPoint(912, 700)})
    EXPECT_EQ(drawn.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
  // The stage's first and last pixels: 112 + 800 - 1 = 911 and 84 + 600 - 1 = 683.
  for (QPoint p : {QPoint(112, 84), QPoint(911, 683), QPoint(500, 400)})
    EXPECT_EQ(drawn.pixelColor(p), QColor(Qt::green)) << p.x() << "," << p.y();
}

TEST(ManualClock, TimersFireInOrderOnlyWhenTimeMoves) {
  ManualClock clock;
  std::vector<std::string> fired;
  // The returned handles must be kept in variables, since a timer is cancelled when its handle is
  // destroyed.
  auto late = clock.StartOneShot(300, [&] { fired.push_back("late"); });
  auto early = clock.StartOneShot(100, [&] { fired.push_back("early"); });
  auto cancelled = clock.StartOneShot(50, [&] { fired.push_back("cancelled"); });
  cancelled->Cancel();
  EXPECT_FALSE(cancelled->Pending());
  EXPECT_EQ(clock.PendingTimers(), 2);
  clock.Advance(99);
  EXPECT_TRUE(fired.empty());
  // A timer is due as soon as its time is reached, not passed: 99 + 1 = 100 fires the early one.
  clock.Advance(1);
  EXPECT_EQ(fired, (std::vector<std::string>{"early"}));
  EXPECT_FALSE(early->Pending());
  EXPECT_EQ(clock.TickCount(), 100);
  // a timer started from another timer's action runs in the same advance when due
  auto chained = clock.StartOneShot(10, [&] { fired.push_back("chained"); });
  // The chained timer is due at 100 + 10 = 110 and the late one at 300. Both fall within this
  // advance, and the due time sets their order, not the order they were started in.
  clock.Advance(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"early", "chained", "late"}));
  EXPECT_EQ(clock.TickCount(), 1100);
  {
    auto dropped = clock.StartOneShot(5, [&] { fired.push_back("dropped"); });
  }  // destroying the timer cancels it
  // The dropped timer would have been due at 1105, and this moves the clock to 1110.
  clock.Advance(10);
  EXPECT_EQ(fired.size(), 3u);
}

TEST(ManualClock, InstalledClockReplacesTheRealOne) {
  ManualClock clock;
  SetClock(&clock);
  EXPECT_EQ(&TheClock(), &clock);
  // The installed clock is a local object, so it has to be taken out before the test returns, or
  // TheClock() would refer to a destroyed one.
  SetClock(nullptr);
  EXPECT_NE(&TheClock(), &clock);
}

TEST(MessageBoxes, CarriageReturnsBecomeLineBreaksAndTheHookSeesTheBox) {
  // The pair \r\n counts as one break, so the text gets three line breaks and not four.
  EXPECT_EQ(DisplayText(QStringLiteral("a\rb\r\nc\nd")), QStringLiteral("a\nb\nc\nd"));
  std::vector<std::pair<QString, QString>> seen;
  SetMessageBoxHook([&](BoxKind, const QString& title, const QString& text) { seen.emplace_back(title, text); });
  ShowErrorBox(std::string("No se encuentra el índice del Curso.\rEl curso no puede ser reproducido."));
  ShowInfoBox(QStringLiteral("Hecho"));
  // The hook holds a reference to the local list, so it must not outlive this test.
  SetMessageBoxHook({});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, QStringLiteral("Error"));
  EXPECT_EQ(seen[0].second, QStringLiteral("No se encuentra el índice del Curso.\nEl curso no puede ser reproducido."));
  EXPECT_EQ(seen[1].first, QStringLiteral("Información"));
}

TEST(FileTypes, RegisteredTypesHaveANameAndUnknownOnesDoNot) {
  // The capital letters show that the case of an extension does not matter.
  FileTypeInfo pdf = LookUpFileTypeByExtension(QStringLiteral(".PDF"));
  EXPECT_TRUE(pdf.registered);
  EXPECT_EQ(pdf.mimeType, QStringLiteral("application/pdf"));
  EXPECT_FALSE(LookUpFileTypeByExtension(QStringLiteral(".zzqq")).registered);
  EXPECT_FALSE(LookUpFileTypeByExtension(QString()).registered);
  EXPECT_TRUE(LookUpFileTypeByExtension(QStringLiteral("txt")).registered) << "the dot is optional";
}

// A lazy icon is made only when first drawn or asked about, once for it and
// all its copies, and is then the icon made.
TEST(LazyIcon, MadeOnceWhenFirstUsed) {
  QPixmap red(8, 8);
  red.fill(Qt::red);
  int made = 0;
  const QIcon icon = LazyIcon([&] {
    ++made;
    return QIcon(red);
  });
  const QIcon copy = icon;
  EXPECT_EQ(made, 0) << "made and copied: not yet";
  // Drawing through the copy makes the icon. The original is used below without a second call, so
  // both share what was made.
  const QImage drawn = copy.pixmap(QSize(8, 8)).toImage();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(drawn.pixelColor(4, 4), QColor(Qt::red));
  QImage canvas(16, 16, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The inner block ends the painter before the canvas is read.
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 16, 16));
  }
  EXPECT_EQ(canvas.pixelColor(8, 8), QColor(Qt::red));
  EXPECT_FALSE(icon.isNull());
  // A larger request does not enlarge the icon: 32x32 is answered with the 8x8 of its only pixmap.
  EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(8, 8));
  EXPECT_EQ(icon.pixmap(QSize(4, 4), 2.0).size(), QSize(8, 8)) << "device pixels at a pixel ratio of 2";
  EXPECT_EQ(made, 1) << "once for the icon and its copies";
  // an icon that turns out null says so when asked
  EXPECT_TRUE(LazyIcon([] { return QIcon(); }).isNull());
}

TEST(Shell, OpenGoesThroughTheHandlerAndFoldersAreFound) {
  std::vector<QString> opened;
  // The handler takes the place of the real opening, so no other program is started. It refers to
  // a local list and is removed after the call.
  SetOpenHandler([&](const QString& t) { opened.push_back(t); });
  OpenWithDefaultHandler(QStringLiteral("/tmp"));
  SetOpenHandler({});
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/tmp")}));
  EXPECT_FALSE(DocumentsFolder().isEmpty());
  // Where the temporary folder is mounted differs between machines, so the test only asks that the
  // mount point begins its path.
  const QString root = MountPointOf(QDir::tempPath());
  EXPECT_TRUE(QDir::tempPath().startsWith(root)) << root.toStdString();
}

}  // namespace
}  // namespace lectorio::platform
