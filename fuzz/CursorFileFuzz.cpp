// Cursor files, static (.cur, .ico) and animated (.ani).
#include <cstdlib>

#include "platform/CursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio::platform;
  CursorAnimation animation;
  try {
    animation = ReadCursorFile(std::vector<std::uint8_t>(data, data + size));
  } catch (const CursorFileError&) {
    return 0;
  }
  // Every step shows a frame that is there.
  if (animation.sequence.size() != animation.stepMilliseconds.size()) std::abort();
  for (int frame : animation.sequence)
    if (frame < 0 || static_cast<std::size_t>(frame) >= animation.frames.size()) std::abort();
  for (const CursorImage& image : animation.frames)
    if (image.png.empty() && image.argb.size() != static_cast<std::size_t>(image.width) * image.height) std::abort();
  return 0;
}
