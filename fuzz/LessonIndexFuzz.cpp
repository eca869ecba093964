// The lesson index (LESSON.LRESL): header, scenes with their placements and
// task records, the glossary and image tables, the logo.
#include "FuzzSupport.h"
#include "document/Lesson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  fuzz::InstallRecordFactories();
  MemoryStream stream(data, size);
  document::TLeccion lesson;
  fuzz::ExpectReadOrError([&] {
    lesson.ReadIndex(stream);
    lesson.LinkResources();
    // A working copy of every scene, as the player makes one per visit.
    document::TEscena working(&lesson);
    for (const auto& scene : lesson.Scenes()) working.Assign(*scene);
  });
  return 0;
}
