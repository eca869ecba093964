// The picture record and the JPEG image on the stream.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/StreamPrimitives.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using test::HexBytes;
using test::ToHex;

// Writes pictures to a memory stream and reads them back, checking both the exact bytes and the
// resulting picture. A record starts with a presence number; if that is 1, a JPEG flag, a byte
// count and the picture file follow. Streams share one position for writing and reading, so each
// test rewinds before it reads. A generated gradient supplies pixels whose values are known in
// advance.
RgbaImage Gradient(int w, int h) {
  RgbaImage img = RgbaImage::Filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = img.PixelAt(x, y);
      // Divides by w - 1, and the next line by h - 1, so both sides must be at least 2. With w = 5
      // the reds are 0, 63, 127, 191 and 255.
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2));
    }
  return img;
}

TEST(PictureRecord, EmptyPictureIsFourZeroBytesAndReadsBackEmpty) {
  MemoryStream s;
  WriteGraphic(s, Picture(), true);
  EXPECT_EQ(ToHex(s.Data()), "00 00 00 00");
  s.Rewind();
  // Starts out filled, to show that reading an empty record clears the target instead of leaving
  // the old picture.
  Picture target = Picture::FromImageAsBmp(Gradient(4, 4));
  EXPECT_FALSE(ReadGraphic(s, target));
  EXPECT_TRUE(target.Empty());
}

TEST(PictureRecord, BitmapInItsOwnFormatReadsBackExactly) {
  Picture bmp = Picture::FromImageAsBmp(Gradient(5, 3));
  MemoryStream s;
  WriteGraphic(s, bmp, false);
  // presence 1, JPEG flag 0, size, then the BMP file itself
  Bytes head(s.Data().begin(), s.Data().begin() + 12);
  Bytes expected = HexBytes("01 00 00 00 00 00 00 00");
  MemoryStream size;
  WriteInt32(size, static_cast<std::int32_t>(bmp.FileBytes().size()));
  expected.insert(expected.end(), size.Data().begin(), size.Data().end());
  EXPECT_EQ(ToHex(head), ToHex(expected));
  s.Rewind();
  Picture back;
  EXPECT_TRUE(ReadGraphic(s, back));
  EXPECT_EQ(back.Format(), PictureFormat::Bmp);
  EXPECT_EQ(back.FileBytes(), bmp.FileBytes());
  EXPECT_EQ(back.Decode().pixels, Gradient(5, 3).pixels);
  EXPECT_TRUE(s.AtEnd());
}

TEST(PictureRecord, BitmapWithTheJpegFlagReadsBackAsAJpegCopy) {
  RgbaImage src = Gradient(16, 16);
  MemoryStream s;
  WriteGraphic(s, Picture::FromImageAsBmp(src), true);
  s.Rewind();
  EXPECT_EQ(ReadInt32(s), 1);
  EXPECT_EQ(ReadInt32(s), 1);
  s.Rewind();
  Picture back;
  // False although a picture was read: the result is true only for the own-format record, so
  // callers must ask Empty() to learn whether there is a picture.
  EXPECT_FALSE(ReadGraphic(s, back));
  EXPECT_EQ(back.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(back.Width(), 16);
  EXPECT_EQ(back.Height(), 16);
  RgbaImage px = back.Decode();
  int worst = 0;
  for (std::size_t i = 0; i < px.pixels.size(); ++i)
    worst = std::max(worst, std::abs(int(px.pixels[i]) - int(src.pixels[i])));
  EXPECT_LT(worst, 40) << "a JPEG copy stays close to the bitmap";
}

TEST(PictureRecord, WriteJpegQualityZeroMeansJpegQuality) {
  Picture bmp = Picture::FromImageAsBmp(Gradient(32, 32));
  auto encode = [&](int q) {
    MemoryStream s;
    WriteJpeg(s, bmp, q);
    return s.TakeData();
  };
  // The comparison with encode(80) below holds only while the global default is 80.
  ASSERT_EQ(JpegQuality, 80);
  Bytes at0 = encode(0), at80 = encode(80), at95 = encode(95);
  EXPECT_EQ(at0, at80);
  EXPECT_NE(at0, at95);
  {
    JpegQualityScope q(95);
    EXPECT_EQ(encode(0), at95);
  }
  {
    JpegQualityScope q(256 + 95);  // only the low byte counts
    EXPECT_EQ(encode(0), at95);
  }
  // the stored size is the byte count of the JPEG that follows
  MemoryStream s(at95);
  std::int32_t n = ReadInt32(s);
  EXPECT_EQ(static_cast<std::size_t>(n), s.Remaining());
  Picture back;
  // ReadJpeg reads the size itself, so the stream goes back to before it.
  s.Rewind();
  ReadJpeg(s, back);
  EXPECT_EQ(back.Format(), PictureFormat::Jpeg);
}

TEST(PictureRecord, ReadJpegRefusesOtherFormatsAndEmptySizes) {
  Picture bmp = Picture::FromImageAsBmp(Gradient(2, 2));
  MemoryStream s;
  // Size and file are both valid, which leaves the format as the only ground for refusal.
  WriteInt32(s, static_cast<std::int32_t>(bmp.FileBytes().size()));
  s.Write(bmp.FileBytes());
  s.Rewind();
  Picture target;
  EXPECT_THROW(ReadJpeg(s, target), PictureError);
  MemoryStream zero(HexBytes("00 00 00 00"));
  EXPECT_THROW(ReadJpeg(zero, target), PictureError);
}

TEST(PictureRecord, UndecodableOwnFormatBytesFail) {
  // Presence 1, flag 0 and size 4 agree with the four bytes that follow; only the content is no
  // picture.
  MemoryStream s(HexBytes("01 00 00 00 00 00 00 00 04 00 00 00 de ad be ef"));
  Picture target;
  EXPECT_THROW(ReadGraphic(s, target), PictureError);
}

}  // namespace
}  // namespace lectorio
