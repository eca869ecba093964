// The image text edit stream ("EES") of the typing task.
#include "FuzzSupport.h"
#include "screens/ImageTextEdit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  screens::ImageTextEditDocument edit;
  try {
    edit = screens::ImageTextEditDocument::FromBytes(fuzz::ToBytes(data, size));
  } catch (const LectorioError&) {
    return 0;
  }
  (void)screens::ImageTextEditDocument::FromBytes(edit.ToBytes());
  return 0;
}
