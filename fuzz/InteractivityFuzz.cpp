// Every task kind's stored record: the first byte is the type code, the
// second the lesson version, the rest the record. A record that reads is
// written again, read back and copied, as the player does with it.
#include "FuzzSupport.h"
#include "base/StreamPrimitives.h"
#include "document/Interactivity.h"
#include "document/Lesson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  if (size < 2) return 0;
  fuzz::InstallRecordFactories();
  std::unique_ptr<document::TInteractivity> record = document::CreateInteractivity(data[0]);
  if (!record) return 0;
  MemoryStream stream(data + 2, size - 2);
  fuzz::ExpectReadOrError([&] { record->ReadFromStream(stream, data[1]); });
  MemoryStream written;
  record->WriteToStream(written);
  written.Rewind();
  std::unique_ptr<document::TInteractivity> again = record->NewOfSameClass();
  fuzz::ExpectReadOrError([&] { again->ReadFromStream(written, document::kNewestLessonVersion); });
  std::unique_ptr<document::TInteractivity> copy = record->NewOfSameClass();
  copy->Assign(*record);
  return 0;
}
