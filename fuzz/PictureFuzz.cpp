// One picture decoder, chosen at build time by LECTORIO_FUZZ_PICTURE (1 JPEG,
// 2 GIF, 3 BMP): the header probe, then the whole decode. A picture that
// decodes must have the size the probe announced.
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  const Bytes file = fuzz::ToBytes(data, size);
  PictureInfo info;
  RgbaImage image;
  try {
    info = ProbePicture(file);
#if LECTORIO_FUZZ_PICTURE == 1
    image = DecodeJpeg(file);
#elif LECTORIO_FUZZ_PICTURE == 2
    image = DecodeGif(file);
#else
    image = DecodeBmp(file);
#endif
  } catch (const PictureError&) {
    return 0;
  }
  if (image.width != info.width || image.height != info.height ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    std::abort();
  return 0;
}
