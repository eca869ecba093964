// The drag along the path against a fake window, driven by mouse events on
// the scene area: the movie's frame follows the drag, completion at 85 %,
// the wrong actions, the solution that plays the movie on the clock, and
// movies that are no movies.
#include <gtest/gtest.h>

#include <QApplication>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "FakeHost.h"
#include "support/TestSupport.h"
#include "tasks/DragDropTask.h"

namespace lectorio::tasks {
namespace {

using test::FakeHost;
using test::ManualTime;

// A movie's header alone: 10x5 pixels, 24 frames a second, 40 frames.
Bytes FortyFrames() { return lectorio::test::HexBytes("46 57 53 0a 16 00 00 00  48 01 90 00 32 00  00 18  28 00"); }

class DragDropTaskTest : public ::testing::Test {
 protected:
  DragDropTaskTest() {
    // centres (10, 10) and (210, 10): a path 200 pixels long
    record.StartBox = {0, 0, 20, 20};
    record.EndBox = {200, 0, 220, 20};
    record.VideoArea = {300, 300, 500, 400};
    record.MovieFileName = "arrastre.swf";
    record.MovieBytes = FortyFrames();
  }
  void Start() {
    task = std::make_unique<DragDropTask>(record, host);
    task->Build();
    task->Start();
  }
  QWidget* Area() { return host.SceneArea(); }
  void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Area(), button, Qt::NoModifier, at);
    QApplication::processEvents();
  }
  void Move(QPoint at) {
    QTest::mouseMove(Area(), at);
    QApplication::processEvents();
  }
  void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(Area(), button, Qt::NoModifier, at);
    QApplication::processEvents();
  }
  int Frame() { return task->Player()->CurrentFrame(); }

  ManualTime time;
  FakeHost host;
  interactivity::TDragAndDropVideoInteractivity record;
  std::unique_ptr<DragDropTask> task;
};

TEST_F(DragDropTaskTest, ControlsTheMovieAndTheBoxes) {
  Start();
  ASSERT_NE(task->VideoPanel(), nullptr);
  // with the movie's own size, out of sight until a drag (but shown to the
  // window system, so that a movie starting in the background gets ready)
  EXPECT_EQ(task->VideoPanel()->size(), QSize(10, 5));
  EXPECT_FALSE(task->MovieShown());
  EXPECT_FALSE(task->VideoPanel()->geometry().intersects(host.SceneArea()->rect()));
  EXPECT_TRUE(task->VideoPanel()->isVisibleTo(host.SceneArea()));
  EXPECT_EQ(task->Player()->TotalFrames(), 40);
  ASSERT_EQ(task->Markers().size(), 2u);
  EXPECT_EQ(task->Markers()[0]->target->geometry(), QRect(0, 0, 20, 20));
  EXPECT_EQ(task->Markers()[1]->target->geometry(), QRect(200, 0, 20, 20));
  EXPECT_EQ(task->Input()->geometry(), QRect(0, 0, 799, 549));
  // the movie went to a file of the scene with its own extension
  auto* empty = dynamic_cast<platform::EmptyAnimationPlayer*>(task->Player());
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(host.tempFiles.size(), 1u);
  EXPECT_EQ(empty->Movie().toStdString(), host.tempFiles[0]);
  EXPECT_TRUE(empty->Movie().endsWith(QStringLiteral(".swf")));
  EXPECT_FALSE(empty->Menu());
  EXPECT_EQ(empty->AlignMode(), 15);

  record.MarkerStyle = 0;
  Start();
  EXPECT_TRUE(task->Markers().empty());
}

TEST_F(DragDropTaskTest, TheFrameFollowsTheDragAndEightyFivePercentCompletes) {
  Start();
  Press({10, 10});
  EXPECT_TRUE(task->Dragging());
  EXPECT_TRUE(task->MovieShown());
  EXPECT_EQ(task->VideoPanel()->geometry(), QRect(300, 300, 10, 5)) << "at the record's place";
  struct Step {
    QPoint at;
    int frame;
  };
  for (const Step& s : {Step{{60, 10}, 10}, Step{{110, 10}, 20}, Step{{110, 60}, 20}, Step{{5, 10}, 0},
                        Step{{175, 10}, 33}, Step{{215, 10}, 33}}) {
    Move(s.at);
    EXPECT_EQ(Frame(), s.frame) << s.at.x() << "," << s.at.y();
    EXPECT_TRUE(task->Dragging());
  }
  // released at 33 of 40 (82.5 %): wrong, back to the first frame
  Release({215, 10});
  EXPECT_EQ(host.wrong, 1);
  EXPECT_EQ(host.succeeded, 0);
  EXPECT_EQ(Frame(), 0);
  EXPECT_TRUE(task->MovieShown());

  Press({10, 10});
  Move({180, 10});  // 85 %: frame 34
  EXPECT_EQ(Frame(), 34);
  Release({212, 12});
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_EQ(host.wrong, 1);
}

TEST_F(DragDropTaskTest, WrongActionsAndTheButtonThatIsIgnored) {
  Start();
  Press({100, 100});  // outside the start box
  EXPECT_EQ(host.wrong, 1);
  EXPECT_FALSE(task->Dragging());
  Press({10, 10}, Qt::RightButton);  // the other button: nothing
  EXPECT_FALSE(task->Dragging());
  EXPECT_EQ(host.wrong, 1);
  Release({10, 10}, Qt::RightButton);

  Press({10, 10});
  Move({110, 40});
  EXPECT_TRUE(task->Dragging());
  Move({110, 61});  // 51 pixels away: off the path
  EXPECT_FALSE(task->Dragging());
  EXPECT_EQ(host.wrong, 2);
  EXPECT_FALSE(task->MovieShown());
  EXPECT_EQ(Frame(), 0);
  Release({110, 61});
  EXPECT_EQ(host.wrong, 2) << "the release after a failed drag counts nothing more";

  // a drag made with the secondary button when the record asks for it
  record.RightButton = true;
  Start();
  Press({10, 10});
  EXPECT_FALSE(task->Dragging());
  Press({10, 10}, Qt::RightButton);
  Move({180, 10});
  Release({210, 10}, Qt::RightButton);
  EXPECT_EQ(host.succeeded, 1);
}

TEST_F(DragDropTaskTest, TheSolutionPlaysTheMovieToItsEnd) {
  Start();
  ASSERT_TRUE(task->ShowSolution());
  EXPECT_TRUE(task->SolutionRunning());
  ASSERT_EQ(host.highlights.size(), 1u);
  EXPECT_EQ(host.highlights[0].colour, clRed);
  EXPECT_EQ(host.highlights[0].caption, "");
  EXPECT_TRUE(task->MovieShown());
  // the learner can no longer drag
  Press({10, 10});
  EXPECT_FALSE(task->Dragging());
  EXPECT_EQ(host.wrong, 0);
  auto* empty = dynamic_cast<platform::EmptyAnimationPlayer*>(task->Player());
  ASSERT_NE(empty, nullptr);
  time.Advance(499);
  EXPECT_FALSE(empty->IsPlaying());
  time.Advance(1);
  EXPECT_TRUE(empty->IsPlaying());
  EXPECT_FALSE(empty->Loop());
  // 40 frames at 24 a second; then half a second more
  for (int i = 0; i < 30 && host.succeeded == 0; ++i) time.Advance(100);
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_GE(Frame(), 38);
  EXPECT_FALSE(task->SolutionRunning());
  EXPECT_TRUE(task->ShowSolution()) << "a second solution starts again without harm";
}

TEST_F(DragDropTaskTest, MoviesThatAreNoMoviesNeverStopTheScene) {
  const Bytes whole = FortyFrames();
  struct Case {
    Bytes movie;
    bool noTempFolder;  // the movie cannot even be written
  };
  for (const Case& c : {Case{Bytes{}, false}, Case{Bytes{'n', 'o', ' ', 's', 'w', 'f'}, false},
                        Case{Bytes(whole.begin(), whole.begin() + 9), false}, Case{whole, true}}) {
    record.MovieBytes = c.movie;
    record.MovieFileName = "../../fuera/sin-extension";
    host.noTempFolder = c.noTempFolder;
    ASSERT_NO_THROW(Start());
    // the name's extension stays inside the scene's folder
    if (!c.noTempFolder) {
      EXPECT_EQ(host.tempFiles.back().find("fuera"), std::string::npos);
    }
    // the panel keeps the record's size; the drag still completes
    EXPECT_EQ(task->VideoPanel()->size(), QSize(200, 100));
    host.ResetCounts();
    Press({10, 10});
    EXPECT_EQ(task->VideoPanel()->geometry(), QRect(300, 300, 200, 100));
    Move({110, 10});
    Move({210, 10});
    Release({210, 10});
    EXPECT_EQ(host.succeeded, 1);
    ASSERT_TRUE(task->ShowSolution());
    for (int i = 0; i < 20; ++i) time.Advance(100);
    EXPECT_FALSE(task->SolutionRunning());
  }
}

}  // namespace
}  // namespace lectorio::tasks
