// Scene changes of the lesson window, offscreen: a lesson of 50 scenes with
// 20 placements each (pictures, texts, a video). Times each change from
// Siguiente to the next scene painted, and painting the same scene once it
// is built, in the same run. Prints both and "ratio R" (change over paint).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "platform/Fonts.h"
#include "platform/MediaPlayer.h"
#include "player/LessonViewer.h"
#include "screens/ScreenContentCodecImpl.h"

using namespace lectorio;
using namespace lectorio::document;

namespace {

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
  auto clip = std::make_unique<TRecursoVideo>();
  clip->FileName = "clip.mp4";
  clip->Content.Write(video);
  clip->Number = ++number;
  TRecurso* videoResource = clip.get();
  lesson.AddResource(std::move(clip));
  for (int s = 0; s < 50; ++s) {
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
  qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ConfigureMediaBackend();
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

  std::vector<double> change, paint;
  QElapsedTimer t;
  for (int s = 1; s < lesson.SceneCount(); ++s) {
    t.start();
    viewer.btSiguienteClick();
    QApplication::processEvents();  // the scene starts (posted)
    QPixmap shot = viewer.grab();   // and is painted
    change.push_back(t.nsecsElapsed() / 1e6);
    t.start();
    QPixmap again = viewer.grab();  // the same scene, already built
    paint.push_back(t.nsecsElapsed() / 1e6);
  }
  const double c = Median(change), p = Median(paint);
  std::printf("scene change: %.2f ms (median of %zu)\n", c, change.size());
  std::printf("paint only:   %.2f ms (median of %zu)\n", p, paint.size());
  std::printf("ratio %.3f\n", p > 0 ? c / p : 0.0);
  return 0;
}
