// One picture decoder, chosen at build time by LECTORIO_FUZZ_PICTURE (1 JPEG,
// 2 GIF, 3 BMP): the header probe, then the whole decode. A picture that
// decodes must have the size the probe announced; a JPEG is also checked
// without keeping its pixels, which must agree with the decode.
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
    bool checked = true;
    try {
      DecodeJpegInto(file, {});
    } catch (const PictureError&) {
      checked = false;
    }
    try {
      image = DecodeJpeg(file);
    } catch (const PictureError&) {
      if (checked) std::abort();  // the check passed what the decode refuses
      throw;
    }
    if (!checked) std::abort();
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
