// A stored picture as the windows draw it: a JPEG is decoded straight into a
// 32-bit image, other formats through their decoded pixels; both must show
// what the decoder gives, and a damaged picture draws nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPixmap>

#include "base/Errors.h"
#include "base/Picture.h"
#include "platform/PictureImages.h"
#include "screens/InteractiveForm.h"

namespace lectorio::screens {
namespace {

const std::uint8_t kStartOfScan[] = {0xFF, 0xDA};

// A picture whose pixels all differ, so that a swapped channel or a shifted
// row shows.
RgbaImage Gradient(int w, int h) {
  RgbaImage px = RgbaImage::Filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px.PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<std::uint8_t>((x + y) * 3);
    }
  return px;
}

TEST(PictureImage, ShowsWhatTheDecoderGivesInEveryFormat) {
  struct Case {
    const char* what;
    Picture picture;
  };
  const RgbaImage source = Gradient(37, 23);  // odd sizes: rows with padding in a BMP
  for (const Case& c : {Case{"jpeg", Picture::FromImageAsJpeg(source, 90)}, Case{"bmp", Picture::FromImageAsBmp(source)}}) {
    SCOPED_TRACE(c.what);
    const RgbaImage decoded = c.picture.Decode();
    const QImage image = platform::ImageOfPicture(c.picture);
    const QImage drawn = platform::PixmapOfPicture(c.picture).toImage();
    ASSERT_EQ(image.size(), QSize(37, 23));
    ASSERT_EQ(drawn.size(), QSize(37, 23));
    int wrong = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        const std::uint8_t* p = decoded.PixelAt(x, y);
        const QColor expected(p[0], p[1], p[2]);
        if (image.pixelColor(x, y) != expected || drawn.pixelColor(x, y) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PictureImage, AnEmptyOrDamagedPictureDrawsNothing) {
  EXPECT_TRUE(platform::ImageOfPicture(Picture()).isNull());
  EXPECT_TRUE(platform::PixmapOfPicture(Picture()).isNull());

  // a JPEG whose data ends just after its header
  Bytes bytes = Picture::FromImageAsJpeg(Gradient(64, 64), 90).FileBytes();
  const auto scan = std::search(bytes.begin(), bytes.end(), kStartOfScan, kStartOfScan + 2);
  ASSERT_NE(scan, bytes.end());
  bytes.erase(scan + 16, bytes.end());
  const Picture damaged = Picture::FromFileBytes(bytes);
  EXPECT_THROW(platform::ImageOfPicture(damaged), PictureError);
  EXPECT_TRUE(platform::PixmapOfPicture(damaged).isNull());
}

}  // namespace
}  // namespace lectorio::screens
