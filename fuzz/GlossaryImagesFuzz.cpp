// The glossary table and the image table of a lesson: the first byte picks
// the table (even: glossary, odd: images), the rest is the table.
#include "FuzzSupport.h"
#include "base/StreamPrimitives.h"
#include "document/Glossary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  if (size < 1) return 0;
  MemoryStream stream(data + 1, size - 1);
  fuzz::ExpectReadOrError([&] {
    MemoryStream written;
    if (data[0] % 2 == 0) {
      document::TLessonGlossary glossary;
      glossary.ReadFromStream(stream);
      glossary.WriteToStream(written);
    } else {
      document::TLessonImages images;
      images.ReadFromStream(stream);
      images.WriteToStream(written);
    }
  });
  return 0;
}
