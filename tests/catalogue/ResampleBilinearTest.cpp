// The bilinear resampler, pixel for pixel.
#include <gtest/gtest.h>

#include "catalogue/ResampleBilinear.h"

#include "base/Errors.h"

namespace lectorio::catalogue {
namespace {

Bitmap24 Source2x2() {
  Bitmap24 s(2, 2);
  const std::uint8_t px[4][3] = {{0, 0, 0}, {255, 128, 64}, {100, 200, 0}, {40, 40, 240}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) s.Pixel(i % 2, i / 2)[k] = px[i][k];
  return s;
}

TEST(ResampleBilinear, TwoByTwoToFourByFour) {
  Bitmap24 s = Source2x2();
  Bitmap24 d(4, 4);
  ResampleBilinear(s, d);
  // xstep = ystep = (1 * 32768) / 4 = 8192: fractions 0, 1/4, 1/2, 3/4 of
  // the way from the first row and column towards the second.
  const std::uint32_t f[4] = {0, 8192, 16384, 24576};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const std::uint32_t fx = f[c], fy = f[r];
      const std::uint32_t wAR = (fx * (32768 - fy)) >> 15, wAL = (32768 - fy) - wAR;
      const std::uint32_t wBR = (fx * fy) >> 15, wBL = fy - wBR;
      EXPECT_EQ(wAL + wAR + wBL + wBR, 32768u);
      for (int k = 0; k < 3; ++k) {
        std::uint32_t expected =
            (s.Pixel(0, 0)[k] * wAL + s.Pixel(1, 0)[k] * wAR + s.Pixel(0, 1)[k] * wBL + s.Pixel(1, 1)[k] * wBR) >> 15;
        EXPECT_EQ(d.Pixel(c, r)[k], expected) << r << "," << c << "," << k;
        const std::uint8_t lo = std::min({s.Pixel(0, 0)[k], s.Pixel(1, 0)[k], s.Pixel(0, 1)[k], s.Pixel(1, 1)[k]});
        const std::uint8_t hi = std::max({s.Pixel(0, 0)[k], s.Pixel(1, 0)[k], s.Pixel(0, 1)[k], s.Pixel(1, 1)[k]});
        EXPECT_GE(d.Pixel(c, r)[k], lo);
        EXPECT_LE(d.Pixel(c, r)[k], hi);
      }
    }
  }
  // pinned by hand: the first pixel is the source's top-left, the centre
  // (fractions 1/2, 1/2) the plain average of the four, rounded down
  for (int k = 0; k < 3; ++k) EXPECT_EQ(d.Pixel(0, 0)[k], s.Pixel(0, 0)[k]);
  EXPECT_EQ(d.Pixel(2, 2)[0], (0 + 255 + 100 + 40) / 4);
  EXPECT_EQ(d.Pixel(2, 2)[1], (0 + 128 + 200 + 40) / 4);
  EXPECT_EQ(d.Pixel(2, 2)[2], (0 + 64 + 0 + 240) / 4);
  // one step right on the first row: 3/4 of the first pixel and 1/4 of the second
  EXPECT_EQ(d.Pixel(1, 0)[0], (255 * 8192) >> 15);
}

TEST(ResampleBilinear, OnePixelSourceGivesAUniformTarget) {
  Bitmap24 s(1, 1);
  s.Pixel(0, 0)[0] = 12;
  s.Pixel(0, 0)[1] = 34;
  s.Pixel(0, 0)[2] = 56;
  Bitmap24 d(5, 3);
  ResampleBilinear(s, d);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(d.Pixel(x, y)[0], 12);
      EXPECT_EQ(d.Pixel(x, y)[1], 34);
      EXPECT_EQ(d.Pixel(x, y)[2], 56);
    }
}

TEST(ResampleBilinear, LastSourceColumnIsApproachedButNeverSampledAlone) {
  Bitmap24 s(3, 1);
  for (int x = 0; x < 3; ++x) s.Pixel(x, 0)[0] = x == 2 ? 255 : 0;
  Bitmap24 d(6, 1);
  ResampleBilinear(s, d);
  EXPECT_LT(d.Pixel(5, 0)[0], 255);
  EXPECT_GT(d.Pixel(5, 0)[0], 0);
  Bitmap24 same(800, 600);
  Bitmap24 emptySource;
  ResampleBilinear(emptySource, same);  // nothing to scale: left alone, no crash
  EXPECT_EQ(same.Pixel(0, 0)[0], 0);
}

// A background made from the picture itself is the one made from its decoded
// pixels, whether the JPEG is decoded straight into the image (the window's
// size) or resampled; a damaged picture throws.
TEST(FittedBackground, FromThePictureEqualsFromItsPixels) {
  RgbaImage pixels = RgbaImage::Filled(40, 30, 0, 0, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* p = pixels.PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(x * 6);
      p[1] = static_cast<std::uint8_t>(y * 8);
      p[2] = static_cast<std::uint8_t>((x * y) & 0xFF);
    }
  const struct {
    const char* name;
    Picture picture;
    int width, height;
  } cases[] = {
      {"JPEG of the window's size", Picture::FromImageAsJpeg(pixels, 90), 40, 30},
      {"JPEG resampled", Picture::FromImageAsJpeg(pixels, 90), 80, 60},
      {"BMP of the window's size", Picture::FromImageAsBmp(pixels), 40, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage fromPicture = FittedBackground(c.picture, c.width, c.height);
    const QImage fromPixels = FittedBackground(c.picture.Decode(), c.width, c.height);
    ASSERT_EQ(fromPicture.size(), QSize(c.width, c.height));
    EXPECT_EQ(fromPicture.convertToFormat(QImage::Format_RGB32), fromPixels.convertToFormat(QImage::Format_RGB32));
  }
  Bytes damaged = Picture::FromImageAsJpeg(pixels, 90).FileBytes();
  damaged.resize(damaged.size() / 2);
  EXPECT_THROW(FittedBackground(Picture::FromFileBytes(damaged), 40, 30), PictureError);
}

}  // namespace
}  // namespace lectorio::catalogue
