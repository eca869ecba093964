/*
 * Scales pictures to a window's size in integer arithmetic. FittedBackground takes the direct way
 * when the sizes already agree; otherwise it repacks the decoded pixels into a Bitmap24, lets
 * ResampleBilinear fill a second one and wraps the result in a QImage.
 */
#include "catalogue/ResampleBilinear.h"

#include "platform/PictureImages.h"

namespace lectorio::catalogue {

void ResampleBilinear(const Bitmap24& src, Bitmap24& dst) {
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return;
  const std::uint32_t sw = static_cast<std::uint32_t>(src.width), sh = static_cast<std::uint32_t>(src.height);
  const std::uint32_t dw = static_cast<std::uint32_t>(dst.width), dh = static_cast<std::uint32_t>(dst.height);
  // Source pixels per target pixel, with 15 fraction bits. A 3-pixel row scaled to 4 gives 2 *
  // 32768 / 4 = 16384, so the samples lie at 0, 0.5, 1 and 1.5. The product fits 32 bits only for
  // source sides up to 131072.
  const std::uint32_t xstep = ((sw - 1) * 32768u) / dw;
  const std::uint32_t ystep = ((sh - 1) * 32768u) / dh;
  std::uint32_t ya = 0;
  for (std::uint32_t r = 0; r < dh; ++r) {
    const std::uint32_t sy = ya >> 15, fy = ya & 32767u;
    // Matters for a source one pixel high, which has no next row; its only row is then used twice.
    const std::uint32_t syB = sy + 1 < sh ? sy + 1 : sy;
    std::uint32_t xa = 0;
    for (std::uint32_t c = 0; c < dw; ++c) {
      const std::uint32_t sx = xa >> 15, fx = xa & 32767u;
      const std::uint32_t sx1 = sx + 1 < sw ? sx + 1 : sx;
      // Only the right-hand weights are computed by multiplying; the left ones are what remains.
      // The four therefore add up to exactly 32768 whatever the rounding, so a plain area keeps
      // its value and no sum exceeds 255 after the shift. With fx = fy = 16384 each weight is
      // 8192.
      const std::uint32_t wAR = (fx * (32768u - fy)) >> 15;
      const std::uint32_t wAL = (32768u - fy) - wAR;
      const std::uint32_t wBR = (fx * fy) >> 15;
      const std::uint32_t wBL = fy - wBR;
      const std::uint8_t* aL = src.Pixel(static_cast<int>(sx), static_cast<int>(sy));
      const std::uint8_t* aR = src.Pixel(static_cast<int>(sx1), static_cast<int>(sy));
      const std::uint8_t* bL = src.Pixel(static_cast<int>(sx), static_cast<int>(syB));
      const std::uint8_t* bR = src.Pixel(static_cast<int>(sx1), static_cast<int>(syB));
      std::uint8_t* out = dst.Pixel(static_cast<int>(c), static_cast<int>(r));
      for (int k = 0; k < 3; ++k)
        out[k] = static_cast<std::uint8_t>((aL[k] * wAL + aR[k] * wAR + bL[k] * wBL + bR[k] * wBR) >> 15);
      xa += xstep;
    }
    ya += ystep;
  }
}

QImage FittedBackground(const RgbaImage& pixels, int width, int height) {
  if (pixels.Empty()) return {};
  if (pixels.width == width && pixels.height == height)
    return QImage(pixels.pixels.data(), width, height, width * 4, QImage::Format_RGBA8888).copy();
  Bitmap24 source(pixels.width, pixels.height);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint8_t* s = pixels.PixelAt(x, y);
      std::uint8_t* d = source.Pixel(x, y);
      // Red and blue change places for the blue-first layout, and alpha is dropped.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  Bitmap24 target(width, height);
  ResampleBilinear(source, target);
  // The row length is given because these rows are unpadded. The QImage only refers to the buffer,
  // so copy() is needed before `target` goes away.
  return QImage(target.bgr.data(), width, height, width * 3, QImage::Format_BGR888).copy();
}

QImage FittedBackground(const Picture& picture, int width, int height) {
  if (picture.Width() == width && picture.Height() == height) return platform::ImageOfPicture(picture);
  return FittedBackground(picture.Decode(), width, height);
}

}  // namespace lectorio::catalogue
