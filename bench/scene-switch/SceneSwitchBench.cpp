// Scene changes of the lesson window, offscreen: a lesson of 50 scenes with
// 20 placements each (pictures, texts, a video). Times each change from
// Siguiente to the next scene painted in the window, and repainting the
// scene area once the scene is built, in the same run. Prints both and
// "ratio R" (change over repaint).
//
// As a learner clicks Siguiente after reading a scene, the program runs
// idle for a moment (untimed) before each change: what the last change left
// to its event loop (the old scene's players stopping on their thread, the
// deletions it deferred) is done then, not counted in the next change. The
// window's paint is the one the window system asks for after a change (its
// update request, sent at once here instead of after the platform's frame
// timer); BACK_TO_BACK=1 changes scenes without the idle moment.
//
// MOVIE=1 places a Flash movie (40 frames, made by the movie writer) where
// the video would be, played by the program's animation player, on a real
// (virtual) screen: a web player only draws there. It then also prints how
// long each movie takes to come on the screen after its scene, and the
// memory (proportional set size) of the program and its page processes
// while a movie shows and after the last scene change.
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QPixmap>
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
#include "platform/SwfWriter.h"
#include "platform/MediaPlayer.h"
#include "player/LessonViewer.h"
#include "screens/ScreenContentCodecImpl.h"

using namespace lectorio;
using namespace lectorio::document;

namespace {

bool Movie() { return std::getenv("MOVIE") != nullptr; }

// The event loop of a running program, waiting for events for a while.
void RunIdle(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BuildLesson(TLeccion& lesson, const Bytes& video) {
  std::vector<TRecurso*> pictures, texts;
  int number = 0;
  for (int i = 0; i < 40; ++i) {
    auto image = std::make_unique<TRecursoImagen>();
    RgbaImage px = RgbaImage::Filled(400, 300, static_cast<std::uint8_t>(i * 6), 120, static_cast<std::uint8_t>(255 - i * 6));
    image->Picture = Picture::FromImageAsJpeg(px, 85);
    image->PictureFormat = 1;
    image->Number = ++number;
    pictures.push_back(image.get());
    lesson.AddResource(std::move(image));
  }
  for (int i = 0; i < 40; ++i) {
    auto text = std::make_unique<TRecursoTextoLibre>();
    text->Text = "<p><b>Paso " + std::to_string(i) + "</b>: pulse <i>Aceptar</i> y luego <font color=\"#0000FF\">"
                 "Siguiente</font>.</p><ul><li>uno<li>dos<li>tres</ul>";
    text->Number = ++number;
    texts.push_back(text.get());
    lesson.AddResource(std::move(text));
  }
  TRecurso* videoResource = nullptr;
  if (Movie()) {
    auto movie = std::make_unique<TRecursoFlash>();
    movie->FileName = "movie.swf";
    movie->Content.Write(platform::swf::MakeMovingSquareMovie(40, 160, 120));
    movie->Number = ++number;
    videoResource = movie.get();
    lesson.AddResource(std::move(movie));
  } else {
    auto clip = std::make_unique<TRecursoVideo>();
    clip->FileName = "clip.mp4";
    clip->Content.Write(video);
    clip->Number = ++number;
    videoResource = clip.get();
    lesson.AddResource(std::move(clip));
  }
  // a movie's page takes seconds to start: fewer scenes
  const int scenes = Movie() ? 12 : 50;
  for (int s = 0; s < scenes; ++s) {
    TEscena& scene = lesson.AddScene();
    for (int k = 0; k < 20; ++k) {
      TRecurso* r = (k == 19 && std::getenv("NO_VIDEO") == nullptr) ? videoResource : (k % 2 ? texts[(s + k) % texts.size()] : pictures[(s + k) % pictures.size()]);
      TRecursoEscena& p = scene.AddPlacement();
      p.Left = (k % 5) * 150;
      p.Top = (k / 5) * 120;
      p.Width = 160;
      p.Height = 120;
      p.Resource = r;
      p.ResourceNumber = r->Number;
      p.ResourceType = r->ResourceType();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_scene_switch VIDEO_FILE\n");
    return 2;
  }
  if (!Movie()) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ConfigureMediaBackend();
  if (Movie() && !platform::PrepareAnimationRuntime()) {
    std::fprintf(stderr, "bench_scene_switch: built without the web engine, MOVIE=1 has nothing to measure\n");
    return 2;
  }
  QApplication app(argc, argv);
  platform::RegisterCourseFonts();
  interactivity::InstallInteractivityKinds();
  screens::InstallScreenContentCodec();
  QFile f(QString::fromLocal8Bit(argv[1]));
  if (!f.open(QIODevice::ReadOnly)) return 2;
  QByteArray bytes = f.readAll();
  Bytes video(bytes.begin(), bytes.end());

  TLeccion lesson;
  BuildLesson(lesson, video);
  player::TfrmLessonViewer viewer(lesson, 0, true);
  viewer.PrepareWindow();
  viewer.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();

  std::vector<double> change, paint, shown, memory;
  const double startMemory = Movie() ? FamilyPssMb(QCoreApplication::applicationPid()) : 0;
  QWidget* stage = viewer.SceneArea();
  const bool backToBack = std::getenv("BACK_TO_BACK") != nullptr;
  QElapsedTimer t;
  for (int s = 1; s < lesson.SceneCount(); ++s) {
    if (!backToBack) RunIdle(100);
    t.start();
    viewer.btSiguienteClick();
    QApplication::processEvents();          // the scene starts (posted)
    QCoreApplication::sendPostedEvents();   // and what it posted (its controls shown)
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&viewer, &paintNow);  // and the window paints what changed
    change.push_back(t.nsecsElapsed() / 1e6);
    t.start();
    stage->repaint();  // the same scene, already built
    paint.push_back(t.nsecsElapsed() / 1e6);
    if (Movie()) {
      // the movie comes on the screen in the background
      QElapsedTimer wait;
      wait.start();
      // (what the last scene let go of is deleted as the event loop of a
      // running program would: this loop is not one)
      while (!viewer.MediaShown() && wait.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
      shown.push_back(wait.nsecsElapsed() / 1e6);
      memory.push_back(FamilyPssMb(QCoreApplication::applicationPid()));
    }
  }
  // For information: the same repaint after the same idle moment as each
  // change, which finds the caches and the processor as the change does (the
  // reference above runs right after the change, with everything warm).
  std::vector<double> idlePaint;
  for (int i = 0; i < 20 && !Movie(); ++i) {
    if (!backToBack) RunIdle(100);
    t.start();
    stage->repaint();
    idlePaint.push_back(t.nsecsElapsed() / 1e6);
  }
  const double c = Median(change), p = Median(paint);
  std::printf("pixel ratio of the window: %g\n", viewer.devicePixelRatioF());
  std::printf("scene change: %.2f ms (median of %zu, from %.2f to %.2f)\n", c, change.size(),
              *std::min_element(change.begin(), change.end()), *std::max_element(change.begin(), change.end()));
  std::printf("paint only:   %.2f ms (median of %zu, from %.2f to %.2f)\n", p, paint.size(),
              *std::min_element(paint.begin(), paint.end()), *std::max_element(paint.begin(), paint.end()));
  if (!idlePaint.empty()) {
    const double ip = Median(idlePaint);
    std::printf("paint after an idle moment: %.2f ms (median of %zu); the change over it: %.3f\n", ip,
                idlePaint.size(), ip > 0 ? c / ip : 0.0);
  }
  if (Movie()) {
    // the last page goes with the window; what is left shows what stays
    viewer.hide();
    for (int i = 0; i < 50; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("movie shown after its scene: %.0f ms (median of %zu, longest %.0f)\n", Median(shown), shown.size(),
                *std::max_element(shown.begin(), shown.end()));
    std::printf("memory with a movie showing: %.0f MB (median; %.0f MB before the first scene change, peak %.0f MB)\n",
                Median(memory), startMemory, *std::max_element(memory.begin(), memory.end()));
    std::printf("memory after the last change: %.0f MB\n", FamilyPssMb(QCoreApplication::applicationPid()));
  }
  std::printf("ratio %.3f\n", p > 0 ? c / p : 0.0);
  return 0;
}
