#pragma once
// Bilinear resampling of 24-bit bitmaps in 15-bit fixed point, as the
// catalogue and login windows scale their backgrounds.
#include <QImage>
#include <cstdint>
#include <vector>

#include "base/Picture.h"

namespace lectorio::catalogue {

// 3 bytes a pixel (blue, green, red), rows from the top, no padding.
struct Bitmap24 {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;

  Bitmap24() = default;
  Bitmap24(int w, int h) : width(w), height(h), bgr(static_cast<std::size_t>(w) * h * 3) {}
  std::uint8_t* Pixel(int x, int y) { return bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  const std::uint8_t* Pixel(int x, int y) const { return bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// Fills the target (which already has its final size) with the source scaled
// to it. All arithmetic is unsigned 32-bit with 15 fraction bits; the steps
// come from (size - 1), so the last source row and column are approached but
// never sampled alone. An empty source or target leaves the target as it is.
void ResampleBilinear(const Bitmap24& source, Bitmap24& target);

// A window's background from a decoded picture: the picture itself when it
// has the window's size, else the picture resampled to it as above.
QImage FittedBackground(const RgbaImage& pixels, int width, int height);
// The same from the picture itself (throws PictureError when it cannot be
// decoded). A JPEG of the window's size is decoded straight into the image,
// in the format a pixmap keeps, with no copy on the way.
QImage FittedBackground(const Picture& picture, int width, int height);

}  // namespace lectorio::catalogue
