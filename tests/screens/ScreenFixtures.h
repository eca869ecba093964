#pragma once
// Byte fixtures shared by the screen tests: hex pieces joined into streams and
// two small bitmaps whose picture records are written out by hand.
#include <initializer_list>
#include <string_view>

#include "base/MemoryStream.h"
#include "base/Picture.h"

namespace lectorio::screens::test {

// The pieces one after the other.
Bytes Cat(std::initializer_list<Bytes> parts);
// The bytes of an ASCII text, no length in front.
Bytes Ascii(std::string_view text);

// A 1 x 1 red bitmap: a 58-byte BMP file.
const Bytes& Bmp1x1();
// A 3 x 2 blue bitmap: a 78-byte BMP file.
const Bytes& Bmp3x2();
// Their picture records in own format: present, not JPEG, size, the file.
Bytes Bmp1x1Record();
Bytes Bmp3x2Record();
// The record of an absent picture.
Bytes NoPicture();

}  // namespace lectorio::screens::test
