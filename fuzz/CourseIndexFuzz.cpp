// The course index member (the record stream inside Index.DCD): header,
// users, the catalogue tree, the two pictures.
#include "FuzzSupport.h"
#include "catalogue/CourseIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  catalogue::NoFileTypeIcons icons;
  // The reader turns its own errors into a result; anything else escapes.
  catalogue::CourseIndexResult result = catalogue::ReadCourseIndexMember(fuzz::ToBytes(data, size), icons);
  (void)result;
  return 0;
}
