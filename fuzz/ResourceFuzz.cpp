// Every resource record (LRES members): the first byte is the resource type
// code, the second the lesson version, the rest the record. Pictures are
// decoded as the loader decodes them.
#include "FuzzSupport.h"
#include "base/StreamPrimitives.h"
#include "document/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  if (size < 2) return 0;
  fuzz::InstallRecordFactories();
  std::unique_ptr<document::TRecurso> resource = document::NewResourceOfType(data[0]);
  if (!resource) return 0;
  MemoryStream stream(data + 2, size - 2);
  fuzz::ExpectReadOrError([&] {
    if (auto* image = dynamic_cast<document::TRecursoImagen*>(resource.get())) {
      image->ReadRecord(stream, data[1], true);
    } else {
      resource->ReadFromStream(stream, data[1]);
    }
    MemoryStream exact, compact;
    resource->WriteExact(exact);
    resource->WriteCompact(compact);
  });
  return 0;
}
