// Generates a large lesson shaped like a real one and opens it with the
// lesson reader, for bench/open-lesson/run.sh.
//
//   bench_open_lesson generate PATH PASSWORD   writes the lesson archive
//   bench_open_lesson open PATH PASSWORD       opens it, prints the seconds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/Errors.h"
#include "base/Picture.h"
#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "screens/ScreenContentCodecImpl.h"

using namespace lectorio;
using namespace lectorio::document;

namespace {

// The counts hang together: 600 + 300 + 60 + 40 makes 1000 resources, and 300 scenes of four
// placements make 1200 places. With fewer than 250 scenes some resources would never be placed.
constexpr int kScenes = 300;
constexpr int kPictures = 600;
constexpr int kTexts = 300;
constexpr int kSounds = 60;
constexpr int kVideos = 40;

// Fills the buffer four bytes per draw, so a size that is not a multiple of four leaves up to
// three last bytes undrawn; both sizes asked for here are multiples. Random content hardly
// compresses, so the archive stays about as large as its media.
Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    std::uint32_t v = rng();
    std::memcpy(b.data() + i, &v, 4);
  }
  return b;
}

// A photograph-like picture: smooth colour fields with fine grain, so that
// its JPEG has the size and the decoding cost of a real screenshot or photo.
Bytes Photo(std::mt19937& rng, int index) {
  RgbaImage img = RgbaImage::Filled(800, 600, 0, 0, 0);
  std::uniform_int_distribution<int> grain(-24, 24);
  // Shifts the colour fields from one picture to the next. The shift repeats modulo 256, so
  // pictures 0 and 256 share their fields and differ only in the grain.
  const int phase = index * 37;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      std::uint8_t* p = img.PixelAt(x, y);
      int g = grain(rng);
      // The sum lies between -24 and 279 and is clamped before the cast: 250 with a grain of 20
      // becomes 255, where the cast alone would wrap it to a dark 14.
      p[0] = static_cast<std::uint8_t>(std::clamp((x + phase) % 256 + g, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp((y * 2 + phase) % 256 + g, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(((x ^ y) + phase) % 256 + g, 0, 255));
    }
  }
  return EncodeJpeg(img, 85);
}

// Builds the whole lesson in memory, then writes it in one call. The fixed seed and the fixed
// order of draws give the same content on each run of one build; an extra draw anywhere changes
// all the media that follow.
int Generate(const std::string& path, const std::string& password) {
  std::mt19937 rng(12345);
  TLeccion lesson;
  lesson.Title = "Lecci\xF3n de prueba de rendimiento";
  std::int32_t number = 0;
  std::vector<TRecurso*> all;
  // Takes the raw pointer before the resource is moved into the lesson, which must outlive the
  // list. Numbers start at 1, so entry i of the list has number i + 1.
  auto add = [&](std::unique_ptr<TRecurso> r) {
    r->Number = ++number;
    all.push_back(r.get());
    lesson.AddResource(std::move(r));
  };
  for (int i = 0; i < kPictures; ++i) {
    auto image = std::make_unique<TRecursoImagen>();
    image->Picture = Picture::FromFileBytes(Photo(rng, i));
    image->PictureFormat = 1;
    image->FileName = "foto" + std::to_string(i) + ".jpg";
    image->OriginalWidth = 800;
    image->OriginalHeight = 600;
    add(std::move(image));
    if (i % 100 == 99) std::fprintf(stderr, "  %d pictures\n", i + 1);
  }
  for (int i = 0; i < kTexts; ++i) {
    auto text = std::make_unique<TRecursoTextoLibre>();
    text->Text = "<p><b>Paso " + std::to_string(i) + "</b>: pulse el bot\xF3n <i>Aceptar</i> para continuar.</p>";
    add(std::move(text));
  }
  for (int i = 0; i < kSounds; ++i) {
    auto sound = std::make_unique<TRecursoSonido>();
    sound->FileName = "voz" + std::to_string(i) + ".mp3";
    sound->Content.Write(RandomBytes(rng, 300 * 1024));
    add(std::move(sound));
  }
  for (int i = 0; i < kVideos; ++i) {
    auto video = std::make_unique<TRecursoVideo>();
    video->FileName = "video" + std::to_string(i) + ".avi";
    // The videos take 90,112,000 bytes and the sounds 18,432,000, together about 103.5 MB of the
    // total printed at the end.
    video->Content.Write(RandomBytes(rng, 2200 * 1024));
    add(std::move(video));
  }
  // Every resource is placed at least once; pictures are also placed again on
  // later scenes, as backgrounds are.
  std::size_t next = 0;
  for (int s = 0; s < kScenes; ++s) {
    TEscena& scene = lesson.AddScene();
    scene.Name = "Escena " + std::to_string(s + 1);
    for (int k = 0; k < 4; ++k) {
      // Wraps round after 1000 placements: scene index 250 starts again at the first picture, and
      // the last 50 scenes reuse the first 200 pictures.
      TRecurso* r = all[next % all.size()];
      ++next;
      TRecursoEscena& p = scene.AddPlacement();
      p.Left = 10 * k;
      p.Top = 10 * k;
      p.Width = 800;
      p.Height = 600;
      p.ResourceType = r->ResourceType();
      p.ResourceId = r->Identifier;
      p.ResourceNumber = r->Number;
    }
  }
  lesson.WriteArchive(path, password);
  std::size_t total = 0;
  for (const auto& r : lesson.Resources()) total += r->Content.Size();
  std::fprintf(stderr, "generated %d scenes, %zu resources, %.1f MB of content\n", lesson.SceneCount(),
               lesson.Resources().size(), total / 1048576.0);
  return 0;
}

// The clock covers constructing the lesson and opening the archive. It is read before the content
// sizes are added up, so whatever that loop costs stays out of the figure.
int Open(const std::string& path, const std::string& password) {
  auto start = std::chrono::steady_clock::now();
  TLeccion lesson;
  lesson.OpenArchive(path, password);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::size_t total = 0;
  for (const auto& r : lesson.Resources()) total += r->Content.Size();
  std::printf("opened %d scenes, %zu resources, %zu content bytes in %.3f s\n", lesson.SceneCount(),
              lesson.Resources().size(), total, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_open_lesson generate|open PATH PASSWORD\n");
    return 2;
  }
  interactivity::InstallInteractivityKinds();
  screens::InstallScreenContentCodec();
  // Exit codes are 0 for success, 1 for an error of the program's own type and 2 for wrong usage;
  // an unknown mode falls through to the last return.
  try {
    if (std::strcmp(argv[1], "generate") == 0) return Generate(argv[2], argv[3]);
    if (std::strcmp(argv[1], "open") == 0) return Open(argv[2], argv[3]);
  } catch (const LectorioError& e) {
    std::fprintf(stderr, "%s\n", e.Describe().c_str());
    return 1;
  }
  return 2;
}
