/*
 * Converts stored pictures and colours to Qt's types. ImageOfPicture reports trouble by throwing;
 * PixmapOfPicture calls it and turns a LectorioError into a log entry and a null pixmap, so
 * painting can go on.
 */
#include "platform/PictureImages.h"

#include <string>

#include "base/Errors.h"
#include "base/Pages.h"
#include "platform/ErrorLog.h"

namespace lectorio::platform {

QImage ImageOfPicture(const Picture& picture) {
  if (picture.Empty()) return {};
  if (picture.Format() == PictureFormat::Jpeg) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    if (image.isNull())
      throw PictureError("no memory for a picture of " + std::to_string(picture.Width()) + "x" +
                         std::to_string(picture.Height()));
    // every pixel is written by the decoder
    MapPagesForWriting(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    // Rows are written bytesPerLine() apart, as the image lays them out.
    DecodeJpegInto(picture.FileBytes(), {image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                                         picture.Width(), picture.Height(), /*bgra=*/true});
    return image;
  }
  RgbaImage px = picture.Decode();
  // This QImage only borrows the decoded pixels, which die with `px` on return; copy() gives the
  // result its own memory. A row of 100 pixels takes 400 bytes.
  return QImage(px.pixels.data(), px.width, px.height, px.width * 4, QImage::Format_RGBA8888).copy();
}

QPixmap PixmapOfPicture(const Picture& picture) {
  try {
    return QPixmap::fromImage(ImageOfPicture(picture));
  } catch (const LectorioError& e) {
    LogCaught("drawing a stored picture", e);
    return {};
  }
}

QColor ToQColor(TColor colour) {
  TColor rgb = ColourToRGB(colour);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

}  // namespace lectorio::platform
