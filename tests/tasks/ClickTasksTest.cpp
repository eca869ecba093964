// The click and two-click tasks against a fake window: which clicks complete
// them and which count, the boxes they show, their solutions, their
// pointer, and boxes that make no sense.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
// mouse input as the window system delivers it (a double click is a press, a
// release, a double-click press and a release)
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "FakeHost.h"
#include "interactivity/PointerKinds.h"
#include "tasks/ClickTask.h"
#include "tasks/TwoClickTask.h"

namespace lectorio::tasks {
namespace {

using test::FakeHost;

// Left, top, right, bottom: 100 pixels wide and 60 high.
const TRect kBox{100, 100, 200, 160};

enum class Act { Click, DoubleClick, RightClick };

// `at` is relative to `target`, not to the scene. The default lies inside a box's target; clicks
// on the catcher pass their own point.
void Do(QWidget* target, Act act, QPoint at = QPoint(10, 10)) {
  switch (act) {
    case Act::Click: QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at); break;
    case Act::DoubleClick: QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at); break;
    case Act::RightClick: QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at); break;
  }
}

// The record's two flags, one action on the box, and the counts the host must show after it.
struct ClickCase {
  bool doubleClick, rightButton;
  Act act;
  int succeeded, wrong;
};

class ClickOnTheBox : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickOnTheBox, CompletesOrCountsAsTheFlagsSay) {
  const ClickCase& c = GetParam();
  FakeHost host;
  interactivity::TClicInteractivity record;
  record.Box = kBox;
  record.DoubleClick = c.doubleClick;
  record.RightButton = c.rightButton;
  ClickTask task(record, host);
  task.Build();
  task.Start();
  Do(task.Target(), c.act);
  EXPECT_EQ(host.succeeded, c.succeeded);
  EXPECT_EQ(host.wrong, c.wrong);
}

// With DoubleClick set, a single left click counts neither way, since it may be the start of a
// double click. With both flags set, one right click completes the task and left clicks, single or
// double, count nothing.
INSTANTIATE_TEST_SUITE_P(
    Flags, ClickOnTheBox,
    ::testing::Values(ClickCase{false, false, Act::Click, 1, 0}, ClickCase{false, false, Act::RightClick, 0, 1},
                      ClickCase{false, true, Act::RightClick, 1, 0}, ClickCase{false, true, Act::Click, 0, 1},
                      ClickCase{true, false, Act::DoubleClick, 1, 0}, ClickCase{true, false, Act::Click, 0, 0},
                      ClickCase{true, false, Act::RightClick, 0, 1}, ClickCase{true, true, Act::RightClick, 1, 0},
                      ClickCase{true, true, Act::DoubleClick, 0, 0}, ClickCase{true, true, Act::Click, 0, 0}));

// The same host takes all three actions, so the wrong count climbs 1, 2, 3. The double click holds
// two presses and must still add only one.
TEST(ClickTask, AnActionOutsideTheBoxCountsOnce) {
  for (bool doubleClick : {false, true}) {
    SCOPED_TRACE(doubleClick);
    FakeHost host;
    interactivity::TClicInteractivity record;
    record.Box = kBox;
    record.DoubleClick = doubleClick;
    ClickTask task(record, host);
    task.Build();
    task.Start();
    // childAt finds the topmost child at the point, the widget a real click there would reach.
    QWidget* outside = host.SceneArea()->childAt(400, 400);
    ASSERT_NE(outside, nullptr) << "the catcher covers the scene area";
    ASSERT_NE(outside, task.Target());
    Do(outside, Act::Click, QPoint(400, 400));
    EXPECT_EQ(host.wrong, 1);
    Do(outside, Act::RightClick, QPoint(400, 400));
    EXPECT_EQ(host.wrong, 2);
    Do(outside, Act::DoubleClick, QPoint(400, 400));
    EXPECT_EQ(host.wrong, 3) << "a double click is one action";
    EXPECT_EQ(host.succeeded, 0);
    // the box lies over the catcher
    EXPECT_EQ(host.SceneArea()->childAt(150, 130), task.Target());
  }
}

// The solution is asked for after Build alone, without Start. DoubleClick decides the caption
// before RightButton does: with both set, the text is the one for a double click.
TEST(ClickTask, SolutionFramesTheBoxWithWhatToDo) {
  struct Case {
    bool doubleClick, rightButton;
    const char* caption;
  };
  // In the last caption \xF3 is a single byte, the accented o in Latin-1; the escape ends there
  // because the n after it is no hex digit.
  for (const Case& c : {Case{false, false, "[Haga clic dentro del cuadro]"},
                        Case{true, false, "[Haga doble clic dentro del cuadro]"},
                        Case{true, true, "[Haga doble clic dentro del cuadro]"},
                        Case{false, true, "[Haga clic con el bot\xF3n secudario del mouse dentro del cuadro]"}}) {
    FakeHost host;
    interactivity::TClicInteractivity record;
    record.Box = kBox;
    record.DoubleClick = c.doubleClick;
    record.RightButton = c.rightButton;
    ClickTask task(record, host);
    task.Build();
    EXPECT_TRUE(task.ShowSolution());
    ASSERT_EQ(host.highlights.size(), 1u);
    EXPECT_EQ(host.highlights[0].rect, kBox);
    EXPECT_EQ(host.highlights[0].colour, clRed);
    EXPECT_EQ(host.highlights[0].caption, c.caption);
    ASSERT_EQ(host.clips.size(), 1u);
    EXPECT_EQ(host.clips[0], kBox);
  }
}

TEST(ClickTask, FillAndPointerOverTheBox) {
  // 6 and 13 fill, 1 draws without filling, and 0 and 17 lie on either side of the styles that
  // draw, 1 to 16.
  for (int style : {1, 6, 13, 0, 17}) {
    SCOPED_TRACE(style);
    FakeHost host;
    interactivity::TClicInteractivity record;
    record.Box = kBox;
    record.MarkerStyle = static_cast<std::uint8_t>(style);
    record.FillColor = clBlue;
    record.CursorId = -21;
    ClickTask task(record, host);
    task.Build();
    const bool fills = style == 6 || style == 13;
    // the fill panel is there only for the styles that fill; the target
    // always, at the box, with the pointer of the record
    QWidget* target = task.Target();
    // Mapped to the scene area because the target's own position is relative to its parent, which
    // is the fill panel when there is one.
    EXPECT_EQ(target->mapTo(host.SceneArea(), QPoint(0, 0)), QPoint(100, 100));
    EXPECT_EQ(target->size(), QSize(100, 60));
    EXPECT_EQ(target->parentWidget() != host.SceneArea(), fills);
    EXPECT_EQ(target->cursor().shape(), Qt::PointingHandCursor);
  }
}

// A .cur file of 8x8 pixels, 32 bits, hot spot at 3,5.
QByteArray SmallCursorFile() {
  QByteArray bytes;
  // Little-endian, low byte first; u32 writes its low half first to match.
  auto u16 = [&](int v) { bytes.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); };
  u16(0), u16(2), u16(1);                                  // cursor directory, one entry
  // Width and height, then no palette colours and a reserved zero.
  bytes.append(char(8)).append(char(8)).append(char(0)).append(char(0));
  u16(3), u16(5);                                          // hot spot
  // 40 + 256 + 32 = 328 bytes. A mask row needs one byte for 8 pixels but is padded to 4.
  const int image = 40 + 8 * 8 * 4 + 8 * 4;                // header, pixels, mask rows of 4 bytes
  // The image starts at 22, after the 6-byte directory and its one 16-byte entry.
  u32(image), u32(22);
  // The height is 16, not 8, because a cursor's header counts the pixel rows and the mask rows
  // together.
  u32(40), u32(8), u32(16), u16(1), u16(32), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
  // Opaque green: alpha and green are FF, red and blue are 0.
  for (int i = 0; i < 64; ++i) u32(0xFF00FF00);
  for (int i = 0; i < 8; ++i) u32(0);
  return bytes;
}

// Bytes that cannot be read as a cursor must leave a usable pointer, the arrow, and not fail the
// build of the task.
TEST(ClickTask, ACursorFileShowsOverTheBoxAndABrokenOneGivesTheArrow) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    FakeHost host;
    interactivity::TClicInteractivity record;
    record.Box = kBox;
    record.CursorFileName = "mano.cur";
    const QByteArray file = broken ? QByteArray("not a cursor") : SmallCursorFile();
    record.CursorFile.assign(file.begin(), file.end());
    ClickTask task(record, host);
    task.Build();
    const QCursor cursor = task.Target()->cursor();
    if (broken) {
      EXPECT_EQ(cursor.shape(), Qt::ArrowCursor);
    } else {
      EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
      EXPECT_EQ(cursor.hotSpot(), QPoint(3, 5));
    }
  }
}

TEST(ClickTask, BoxesThatMakeNoSenseNeverFail) {
  // In turn: far to the lower right, with its edges swapped, partly at negative coordinates, and
  // empty. The click at 400,300 below lies outside all four, so each must count exactly one wrong
  // action.
  for (const TRect& box : {TRect{900, 700, 1000, 800}, TRect{300, 300, 200, 200}, TRect{-50, -50, 10, 10},
                           TRect{0, 0, 0, 0}}) {
    FakeHost host;
    interactivity::TClicInteractivity record;
    record.Box = box;
    record.MarkerStyle = 16;
    ClickTask task(record, host);
    task.Build();
    task.Start();
    // repaint does not wait for the event loop, so a marker that cannot cope with the box's size
    // would fail here.
    task.Target()->repaint();
    EXPECT_TRUE(task.ShowSolution());
    Do(host.SceneArea()->childAt(400, 300), Act::Click, QPoint(400, 300));
    EXPECT_EQ(host.wrong, 1);
  }
}

// Follows one run from first box to second: the first click must hide box 1, show box 2 and move
// the solution on to it, without completing the task.
TEST(TwoClickTask, InOrderTheSecondBoxWaitsForTheFirst) {
  FakeHost host;
  interactivity::TTwoClicInteractivity record;
  record.FirstBox = {100, 100, 150, 150};
  record.SecondBox = {300, 100, 350, 150};
  record.InOrder = true;
  TwoClickTask task(record, host);
  task.Build();
  task.Start();
  EXPECT_TRUE(task.Box(1)->Shown());
  EXPECT_FALSE(task.Box(2)->Shown());
  // where the second box will be, there is only the catcher yet
  EXPECT_NE(host.SceneArea()->childAt(320, 120), task.Box(2)->target.data());
  Do(task.Box(1)->target, Act::Click);
  EXPECT_FALSE(task.Box(1)->Shown());
  EXPECT_TRUE(task.Box(2)->Shown());
  EXPECT_EQ(task.PendingBox(), 2);
  EXPECT_EQ(host.releases, 1) << "a click on a box ends the solution's confinement";
  EXPECT_EQ(host.succeeded, 0);
  // the solution now frames the second box and lets nobody go on
  EXPECT_FALSE(task.ShowSolution());
  // back() is the latest highlight, the one this call added.
  EXPECT_EQ(host.highlights.back().rect, record.SecondBox);
  EXPECT_EQ(host.highlights.back().caption, "[Haga clic dentro del cuadro]");
  EXPECT_EQ(host.clips.back(), record.SecondBox);
  Do(task.Box(2)->target, Act::Click);
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_EQ(host.wrong, 0);
}

// InOrder keeps its default here. The loop starts once from each box, so neither may depend on the
// other.
TEST(TwoClickTask, InAnyOrderBothBoxesMustBeClicked) {
  for (int first : {1, 2}) {
    SCOPED_TRACE(first);
    FakeHost host;
    interactivity::TTwoClicInteractivity record;
    record.FirstBox = {100, 100, 150, 150};
    record.SecondBox = {300, 100, 350, 150};
    record.MarkerStyle = 14;
    TwoClickTask task(record, host);
    task.Build();
    task.Start();
    EXPECT_TRUE(task.Box(1)->Shown());
    EXPECT_TRUE(task.Box(2)->Shown());
    Do(task.Box(first)->target, Act::Click);
    EXPECT_FALSE(task.Box(first)->Shown());
    // The box still to be clicked: 2 after starting with 1, and 1 after starting with 2.
    EXPECT_EQ(task.PendingBox(), first == 1 ? 2 : 1);
    EXPECT_EQ(host.succeeded, 0);
    task.ShowSolution();
    EXPECT_EQ(host.highlights.back().rect, first == 1 ? record.SecondBox : record.FirstBox);
    // A miss between the two clicks counts as wrong but does not undo the first one: the remaining
    // box alone then completes the task.
    Do(host.SceneArea()->childAt(600, 400), Act::Click, QPoint(600, 400));
    EXPECT_EQ(host.wrong, 1) << "outside both boxes";
    Do(task.Box(first == 1 ? 2 : 1)->target, Act::Click);
    EXPECT_EQ(host.succeeded, 1);
  }
}

// Every marker style drawn on a box, offscreen, into one picture that the
// test keeps in the build folder to look at; each box is checked for where
// its marker has ink.
TEST(BoxMarkers, EveryStyleDrawsAsItSays) {
  FakeHost host;
  // Held by pointer so that a record keeps its address while the vector grows, and declared before
  // the tasks so that the tasks are destroyed first.
  std::vector<std::unique_ptr<interactivity::TClicInteractivity>> records;
  std::vector<std::unique_ptr<ClickTask>> tasks;
  for (int style = 0; style <= 17; ++style) {
    auto r = std::make_unique<interactivity::TClicInteractivity>();
    // Six columns and three rows: style 8 falls in column 2, row 1, with its corner at 280,150.
    // Steps of 130 keep boxes of 101 by 81 apart, and the odd sizes give each box an exact centre
    // pixel, 50,40.
    const int col = style % 6, row = style / 6;
    r->Box = TRect::FromBounds(20 + col * 130, 20 + row * 130, 101, 81);
    r->MarkerStyle = static_cast<std::uint8_t>(style);
    r->LineColor = clRed;
    r->FillColor = clBlue;
    r->FillOpacity = 30;
    tasks.push_back(std::make_unique<ClickTask>(*r, host));
    tasks.back()->Build();
    records.push_back(std::move(r));
  }
  QPalette white = host.SceneArea()->palette();
  // White has equal red and blue, so only a fill can tip the comparison at the end of the test.
  white.setColor(QPalette::Window, Qt::white);
  host.SceneArea()->setPalette(white);
  host.SceneArea()->setAutoFillBackground(true);
  const QImage picture = host.SceneArea()->grab().toImage();
  picture.save(QStringLiteral(LECTORIO_BINARY_DIR "/box-markers.png"));
  for (int style = 0; style <= 17; ++style) {
    SCOPED_TRACE(style);
    const TRect& b = records[static_cast<std::size_t>(style)]->Box;
    // Takes a point relative to the box's corner.
    auto at = [&](int x, int y) { return picture.pixelColor(b.Left + x, b.Top + y); };
    const bool drawn = style >= 1 && style <= 16;
    const bool fills = (style >= 5 && style <= 8) || (style >= 13 && style <= 16);
    // The markers repeat in fours: styles 1, 5, 9 and 13 give 0, and 4, 8, 12 and 16 give 3. Style
    // 0 gives -1, which does no harm because every check using k also asks for `drawn`.
    const int k = (style - 1) % 4;
    // the cross: through the whole box (1-8) or 8 pixels from the centre (9-16); centre at 50,40
    EXPECT_EQ(at(50, 2) == QColor(Qt::red), drawn && style <= 8);
    // 7 pixels above the centre, so within reach of the short cross as well; the check at 50,2 is
    // 38 above it and only meets the long one.
    EXPECT_EQ(at(50, 33) == QColor(Qt::red), drawn);
    // the outline and the corner marks
    EXPECT_EQ(at(50, 0) == QColor(Qt::red), drawn && (style <= 8 || k == 1));
    // Near the corner both the outline and the corner marks have ink; at 0,20, further down the
    // same edge, only the outline does.
    EXPECT_EQ(at(0, 2) == QColor(Qt::red), drawn && k >= 1);
    EXPECT_EQ(at(0, 20) == QColor(Qt::red), drawn && k == 1);
    // the centre dot
    EXPECT_EQ(at(52, 42) == QColor(Qt::red), drawn && k == 3);
    // the fill tints the box blue where no line lies
    const QColor inside = at(20, 60);
    // The fill is only partly opaque, so the test compares blue with red and does not expect pure
    // blue. The point lies 30 left of the centre and 20 below it, clear of the cross.
    EXPECT_EQ(inside.blue() > inside.red(), fills) << inside.name().toStdString();
  }
}

}  // namespace
}  // namespace lectorio::tasks
