// What the lesson window draws above a movie is seen above it on an X
// display: the drag task's two markers over a Flash resource that plays
// before the press, and over the task's own movie during the drag; the
// highlight frame and a failure message over a movie. Movies are played by
// Ruffle in web views and every picture is the X server's, as the learner's
// screen shows it (a web view is composed by the window system, not drawn
// by a widget grab).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
// Mouse input goes in as the window system delivers it: to the window,
// which hands it to whatever control lies under the point.
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest/QTest>
#include <cstdlib>
#include <string>

#include "document/Lesson.h"
#include "interactivity/DragAndDropVideo.h"
#include "interactivity/InteractivityKinds.h"
#include "platform/SwfWriter.h"
#include "platform/TempFiles.h"
#include "platform/flash/FlashTestSupport.h"
#include "player/LessonViewer.h"
#include "player/LessonWindowFixture.h"
#include "screens/ScreenContentCodecImpl.h"

namespace lectorio::player {
namespace {

using namespace lectorio::document;

// Where the movies lie on the scene, and the two boxes on them.
const QRect kMovie(100, 100, 400, 300);
const TRect kStart{150, 150, 190, 190};
const TRect kEnd{400, 300, 440, 340};
// The markers' colours (stored red in the low byte), none of them the
// movie's white or blue.
constexpr TColor kStartLine = 0x00A000;  // green
constexpr TColor kStartFill = 0x0000FF;  // red
constexpr TColor kEndLine = 0xFF00FF;    // magenta
constexpr TColor kEndFill = 0x00FFFF;    // yellow
constexpr int kOpacity = 40;

QColor Of(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The colour a fill at kOpacity percent gives over a colour of the movie.
QColor TintOver(TColor fill, QColor under) {
  const QColor f = Of(fill);
  const auto mix = [](int c, int u) { return (c * kOpacity + u * (100 - kOpacity)) / 100; };
  return QColor(mix(f.red(), under.red()), mix(f.green(), under.green()), mix(f.blue(), under.blue()));
}

bool Near(QColor a, QColor b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Show(QColor c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

class StackingOverMovies : public ::testing::Test, public LessonBuilding {
 protected:
  void SetUp() override {
    const std::string why = test::FlashUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << "movies cannot play here: " << why;
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
  }
  void TearDown() override {
    delete viewer_;
    test::ReleaseFlashPages();
    platform::RemoveTempFiles();
  }

  // A scene with a movie placed under a drag task over another movie of the
  // same size; the window shown at the screen's top left corner.
  void Open() {
    auto& movie = AddResource<TRecursoFlash>();
    movie.FileName = "pelicula.swf";
    movie.Content.Write(platform::swf::MakeMovingSquareMovie(40, kMovie.width(), kMovie.height()));
    movie.OriginalWidth = kMovie.width();
    movie.OriginalHeight = kMovie.height();
    TEscena& scene = lesson_.AddScene();
    Place(scene, movie, kMovie);
    auto task = std::make_unique<interactivity::TDragAndDropVideoInteractivity>();
    task->MovieBytes = platform::swf::MakeMovingSquareMovie(40, kMovie.width(), kMovie.height());
    task->MovieFileName = "arrastre.swf";
    task->VideoArea = {kMovie.left(), kMovie.top(), kMovie.right() + 1, kMovie.bottom() + 1};
    task->StartBox = kStart;
    task->EndBox = kEnd;
    task->MarkerStyle = 6;  // a cross in a rectangle, filled
    task->LineWidth = 2;
    task->StartLineColor = kStartLine;
    task->StartFillColor = kStartFill;
    task->StartOpacity = kOpacity;
    task->EndLineColor = kEndLine;
    task->EndFillColor = kEndFill;
    task->EndOpacity = kOpacity;
    scene.Interactivity = std::move(task);
    lesson_.AddScene();  // somewhere to go on to

    viewer_ = new TfrmLessonViewer(lesson_, 0, true);
    viewer_->PrepareWindow();
    viewer_->move(0, 0);
    viewer_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer_, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer_->SceneRunning() && viewer_->MediaShown(); }, 60000))
        << "the movies never showed";
    // a moment for the screen to follow the page
    QTest::qWait(300);
  }

  // The screen as the X server has it, the scene area's part.
  QImage Screen() {
    QWidget* area = viewer_->SceneArea();
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    return area->screen()->grabWindow(0, at.x(), at.y(), area->width(), area->height()).toImage();
  }

  // The marker of a box seen on the screen: its line colour on the cross
  // through its centre, its fill's tint inside (away from the lines).
  void ExpectMarker(const QImage& screen, const TRect& box, TColor line, TColor fill, const char* which) {
    const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    // (the vertical stroke of the cross, two pixels wide, about cx)
    QColor onLine = screen.pixelColor(cx, box.Top + 6);
    for (int x = cx - 2; x <= cx + 2; ++x)
      if (Near(screen.pixelColor(x, box.Top + 6), Of(line))) onLine = screen.pixelColor(x, box.Top + 6);
    EXPECT_TRUE(Near(onLine, Of(line))) << which << " box's line: " << Show(onLine) << " instead of " << Show(Of(line));
    // (over the movie's white stage, or its blue square passing beneath)
    const QColor inside = screen.pixelColor(box.Left + 8, box.Top + 8);
    const QColor overWhite = TintOver(fill, Qt::white), overBlue = TintOver(fill, QColor(0, 0, 255));
    EXPECT_TRUE(Near(inside, overWhite) || Near(inside, overBlue))
        << which << " box's fill: " << Show(inside) << " instead of " << Show(overWhite) << " or " << Show(overBlue);
  }

  TfrmLessonViewer* viewer_ = nullptr;
};

TEST_F(StackingOverMovies, TheDragTasksMarkersShowAboveTheMoviesBeforeThePressAndDuringTheDrag) {
  Open();
  // before the press: over the scene's own movie, which plays
  QImage screen = Screen();
  ExpectMarker(screen, kStart, kStartLine, kStartFill, "start");
  ExpectMarker(screen, kEnd, kEndLine, kEndFill, "end");
  // the movie is really there beneath them (its white stage)
  EXPECT_TRUE(Near(screen.pixelColor(kMovie.x() + 4, kMovie.bottom() - 4), Qt::white))
      << Show(screen.pixelColor(kMovie.x() + 4, kMovie.bottom() - 4));

  // the drag: pressed in the start box, a third of the way to the end
  QWidget* area = viewer_->SceneArea();
  const QPoint from((kStart.Left + kStart.Right) / 2, (kStart.Top + kStart.Bottom) / 2);
  const QPoint to((kEnd.Left + kEnd.Right) / 2, (kEnd.Top + kEnd.Bottom) / 2);
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 10; ++i) {
    QTest::mouseMove(area, from + (to - from) * i / 30);
    QApplication::processEvents();
  }
  // the task's own movie has come over the scene's, at the frame of the drag
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer_->Task()->Shown(); }, 30000));
  QTest::qWait(500);
  screen = Screen();
  ExpectMarker(screen, kStart, kStartLine, kStartFill, "start, dragging");
  ExpectMarker(screen, kEnd, kEndLine, kEndFill, "end, dragging");
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, from + (to - from) / 3);
}

TEST_F(StackingOverMovies, TheHighlightFrameShowsAboveAMovie) {
  Open();
  // a frame around a part of the movie, as a solution shows where to act
  const QRect target(220, 180, 120, 80);
  viewer_->ShowHighlight({target.left(), target.top(), target.right() + 1, target.bottom() + 1}, clRed, "");
  QTest::qWait(300);
  const QImage screen = Screen();
  // its bars lie just outside the rectangle, on the movie
  const QColor red(255, 0, 0);
  for (const QPoint p : {QPoint(target.center().x(), target.top() - 2), QPoint(target.center().x(), target.bottom() + 2),
                         QPoint(target.left() - 2, target.center().y()), QPoint(target.right() + 2, target.center().y())})
    EXPECT_TRUE(Near(screen.pixelColor(p), red)) << p.x() << "," << p.y() << ": " << Show(screen.pixelColor(p));
  // and the movie goes on beside them
  EXPECT_TRUE(Near(screen.pixelColor(kMovie.x() + 4, kMovie.bottom() - 4), Qt::white));
}

TEST_F(StackingOverMovies, AFailureMessageShowsAboveAMovie) {
  Open();
  // the red panel across the scene (left 50, top 250, 700 wide), tinting
  // the movie it lies over
  viewer_->ShowMessagePanel(QStringLiteral("Se han excedido los intentos disponibles para completar la tarea"));
  QTest::qWait(300);
  const QImage screen = Screen();
  const QPoint below(kMovie.center().x(), 250 + 46);  // under its text, over the movie
  const QColor seen = screen.pixelColor(below);
  EXPECT_TRUE(seen.red() > 180 && seen.green() < 90) << Show(seen);
}

}  // namespace
}  // namespace lectorio::player
