// How long a movie takes to come on the screen once its scene shows, against
// a video's first frame in the same run, on a real (virtual) X screen.
//
// A lesson window plays 13 scenes: a first one with a line of text, looked at
// for a second as a learner reads it, then scenes that
// each hold one Flash movie (40 frames, made by the movie writer) or one
// video, taking turns, the first of them a movie. For each of the 12 scene
// changes the clock runs from the scene shown (Siguiente pressed, the scene
// built, started and painted by the window) until the X server's screen
// shows the medium in its panel: a pixel of the movie's blue square, or a
// pixel of the video that is not the black of its empty panel. Pictures are
// read from the X server, as a learner's eyes would see the screen.
//
// Prints the first movie's time, the median and spread of the later ones and
// of the videos, the memory (proportional set size of the program and every
// process it started) while movies show and at the end, and last "ratio R":
// later movies over videos. NO_MOVIE=1 puts a picture where each movie
// would be, to measure what the same lesson costs without movies.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../common/ProcessMemory.h"
#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "platform/AnimationPlayer.h"
#include "platform/Fonts.h"
#include "platform/MediaPlayer.h"
#include "platform/SwfWriter.h"
#include "player/LessonViewer.h"
#include "screens/ScreenContentCodecImpl.h"

using namespace lectorio;
using namespace lectorio::document;

namespace {

constexpr int kChanges = 12;
// How long the first scene is looked at.
constexpr int kFirstSceneMilliseconds = 1000;
constexpr int kMovieWidth = 200, kMovieHeight = 150;
// The panel of each medium on the scene.
const QRect kPanel(300, 200, kMovieWidth, kMovieHeight);
// A medium that has not shown after this long counts as this long.
constexpr int kGiveUpMilliseconds = 30000;

bool NoMovie() { return std::getenv("NO_MOVIE") != nullptr; }

// The processes the program started that are still there (the web engine's).
int ChildProcesses(qint64 root) {
  int count = 0;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == root) ++count;
  }
  return count;
}

void RunIdle(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Figures {
  double median = 0, low = 0, high = 0;
};

Figures Spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

// Whether the screen shows the medium in the panel: the movie's blue square,
// or for a video any pixel brighter than the empty panel's black.
bool ShowsMedium(const QImage& image, bool movie) {
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb c = image.pixel(x, y);
      if (movie) {
        if (qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60) return true;
      } else if (qRed(c) + qGreen(c) + qBlue(c) > 150) {
        return true;
      }
    }
  return false;
}

void BuildLesson(TLeccion& lesson, const Bytes& video) {
  int number = 0;
  auto text = std::make_unique<TRecursoTextoLibre>();
  text->Text = "<p><b>Películas</b> y vídeos.</p>";
  text->Number = ++number;
  TRecurso* title = text.get();
  lesson.AddResource(std::move(text));

  TRecurso* movieResource = nullptr;
  if (NoMovie()) {
    auto image = std::make_unique<TRecursoImagen>();
    image->Picture = Picture::FromImageAsJpeg(RgbaImage::Filled(kMovieWidth, kMovieHeight, 0, 0, 255), 85);
    image->PictureFormat = 1;
    movieResource = image.get();
    image->Number = ++number;
    lesson.AddResource(std::move(image));
  } else {
    auto movie = std::make_unique<TRecursoFlash>();
    movie->FileName = "movie.swf";
    movie->Content.Write(platform::swf::MakeMovingSquareMovie(40, kMovieWidth, kMovieHeight));
    movie->OriginalWidth = kMovieWidth;
    movie->OriginalHeight = kMovieHeight;
    movieResource = movie.get();
    movie->Number = ++number;
    lesson.AddResource(std::move(movie));
  }
  auto clip = std::make_unique<TRecursoVideo>();
  clip->FileName = "clip.mp4";
  clip->Content.Write(video);
  clip->Number = ++number;
  TRecurso* videoResource = clip.get();
  lesson.AddResource(std::move(clip));

  for (int s = 0; s <= kChanges; ++s) {
    TEscena& scene = lesson.AddScene();
    TRecursoEscena& t = scene.AddPlacement();
    t.Left = 20;
    t.Top = 20;
    t.Width = 400;
    t.Height = 40;
    t.Resource = title;
    t.ResourceNumber = title->Number;
    t.ResourceType = title->ResourceType();
    if (s == 0) continue;
    TRecurso* r = s % 2 ? movieResource : videoResource;
    TRecursoEscena& p = scene.AddPlacement();
    p.Left = kPanel.left();
    p.Top = kPanel.top();
    p.Width = kPanel.width();
    p.Height = kPanel.height();
    p.Resource = r;
    p.ResourceNumber = r->Number;
    p.ResourceType = r->ResourceType();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_movie VIDEO_FILE\n");
    return 2;
  }
  platform::ConfigureMediaBackend();
  if (!platform::PrepareAnimationRuntime()) {
    std::fprintf(stderr, "bench_movie: built without the web engine, there is no movie to measure\n");
    return 2;
  }
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "bench_movie: needs an X screen (the xcb platform)\n");
    return 2;
  }
  platform::RegisterCourseFonts();
  interactivity::InstallInteractivityKinds();
  screens::InstallScreenContentCodec();
  QFile f(QString::fromLocal8Bit(argv[1]));
  if (!f.open(QIODevice::ReadOnly)) return 2;
  const QByteArray bytes = f.readAll();
  const Bytes video(bytes.begin(), bytes.end());

  TLeccion lesson;
  BuildLesson(lesson, video);
  const qint64 self = QCoreApplication::applicationPid();
  const double before = FamilyPssMb(self);
  // as the lesson player does when it opens a lesson with movies
  if (!NoMovie()) platform::PrepareMoviePlayback();
  player::TfrmLessonViewer viewer(lesson, 0, true);
  viewer.PrepareWindow();
  viewer.move(0, 0);
  viewer.show();
  QScreen* screen = QGuiApplication::primaryScreen();
  // the window on the screen and its first scene, a line of text, read for
  // a moment before Siguiente (meanwhile the movie player gets ready, as it
  // does for a learner)
  RunIdle(kFirstSceneMilliseconds);

  std::vector<double> movies, videos;
  std::vector<double> memory;
  double firstMovie = -1;
  QElapsedTimer t;
  for (int s = 1; s <= kChanges; ++s) {
    const bool movie = s % 2 == 1;
    viewer.btSiguienteClick();
    QElapsedTimer guard;
    guard.start();
    while (!viewer.SceneRunning() && guard.elapsed() < kGiveUpMilliseconds)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    viewer.repaint();  // the scene as the window shows it
    t.start();
    const QPoint at = viewer.SceneArea()->mapToGlobal(kPanel.topLeft());
    while (t.elapsed() < kGiveUpMilliseconds) {
      const QImage seen = screen->grabWindow(0, at.x(), at.y(), kPanel.width(), kPanel.height()).toImage();
      if (ShowsMedium(seen, movie && !NoMovie())) break;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (movie && firstMovie < 0) firstMovie = ms;
    else (movie ? movies : videos).push_back(ms);
    // the learner looks at the scene for a moment
    RunIdle(400);
    if (movie) memory.push_back(FamilyPssMb(self));
  }
  const int processes = ChildProcesses(self);
  // the lesson closes (the page stays for the next lesson's movies)
  viewer.hide();
  RunIdle(500);
  const double after = FamilyPssMb(self);

  const Figures m = Spread(movies), v = Spread(videos), mem = Spread(memory);
  const char* what = NoMovie() ? "picture" : "movie";
  std::printf("first %s shown after its scene: %.0f ms\n", what, firstMovie);
  std::printf("later %ss shown after their scene: %.0f ms (median of %zu, from %.0f to %.0f)\n", what, m.median,
              movies.size(), m.low, m.high);
  std::printf("videos' first frame after their scene: %.0f ms (median of %zu, from %.0f to %.0f)\n", v.median,
              videos.size(), v.low, v.high);
  std::printf("memory: %.0f MB before the lesson, %.0f MB while a %s shows (median; peak %.0f MB), %.0f MB after it"
              " (%d processes started by the program)\n",
              before, mem.median, what, mem.high, after, processes);
  std::printf("ratio %.3f\n", v.median > 0 ? m.median / v.median : 0.0);
  return 0;
}
