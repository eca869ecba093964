// The interactive screen stream ("SCR"): zones, popups nested in popups,
// cursors, pictures. A screen that reads is written again (as bitmaps and as
// JPEG) and the result must read back.
#include "FuzzSupport.h"
#include "screens/InteractiveScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  screens::ScreenDocument screen;
  try {
    screen = screens::ScreenDocument::FromBytes(fuzz::ToBytes(data, size));
  } catch (const LectorioError&) {
    return 0;
  }
  // Whatever was read is ours to write; what we write we must read.
  (void)screens::ScreenDocument::FromBytes(screen.ToBytes(false));
  fuzz::ExpectReadOrError([&] { (void)screen.ToBytes(true); });  // pictures that do not decode
  return 0;
}
