// One scene record in any lesson version: the first byte is the version the
// scene is read with, the rest the record.
#include "FuzzSupport.h"
#include "base/StreamPrimitives.h"
#include "document/Lesson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  if (size < 1) return 0;
  fuzz::InstallRecordFactories();
  MemoryStream stream(data + 1, size - 1);
  document::TLeccion lesson;
  fuzz::ExpectReadOrError([&] {
    document::TEscena& scene = lesson.AddScene();
    scene.ReadFromStream(stream, data[0]);
    // What was read is written again and read back in the newest layout.
    MemoryStream written;
    scene.WriteToStream(written);
    written.Rewind();
    lesson.AddScene().ReadFromStream(written, document::kNewestLessonVersion);
  });
  return 0;
}
