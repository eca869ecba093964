/*
 * Joins hex pieces into streams and builds two tiny bitmaps once each, checking their sizes
 * against the lengths that the picture records spell out by hand.
 */
#include "ScreenFixtures.h"

#include <stdexcept>

#include "support/TestSupport.h"

namespace lectorio::screens::test {

using lectorio::test::HexBytes;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

namespace {
// A file is 54 header bytes plus rows padded to four: 3 x 2 gives 54 + 2 * 12 = 78.
Bytes CheckedBmp(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::size_t size) {
  Bytes file = EncodeBmp(RgbaImage::Filled(width, height, r, g, b));
  // The records below carry these sizes written out by hand.
  if (file.size() != size) throw std::logic_error("unexpected BMP fixture size");
  return file;
}
}  // namespace

const Bytes& Bmp1x1() {
  static const Bytes file = CheckedBmp(1, 1, 255, 0, 0, 58);
  return file;
}

const Bytes& Bmp3x2() {
  static const Bytes file = CheckedBmp(3, 2, 0, 0, 255, 78);
  return file;
}

// 3a is 58, the size Bmp1x1 checks; both must change together.
Bytes Bmp1x1Record() { return Cat({HexBytes("01 00 00 00  00 00 00 00  3a 00 00 00"), Bmp1x1()}); }
Bytes Bmp3x2Record() { return Cat({HexBytes("01 00 00 00  00 00 00 00  4e 00 00 00"), Bmp3x2()}); }
Bytes NoPicture() { return HexBytes("00 00 00 00"); }

}  // namespace lectorio::screens::test
