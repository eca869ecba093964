#pragma once
// Pieces the picture codecs share with each other and with ProbePicture.
// Internal to src/base: nothing outside the folder includes this.
#include <cstdint>
#include <string>

#include "base/Picture.h"

namespace lectorio::picture_codecs {

// Throws PictureError unless 1 <= width, height <= kMaxPictureDimension and
// width * height <= kMaxPicturePixels.
// `what` names the thing measured ("JPEG frame", "BMP header", ...).
void CheckDimensions(std::int64_t width, std::int64_t height, const char* what);

// Throws PictureError unless the image has a valid size and exactly
// width * height * 4 pixel bytes. Used by the encoders.
void CheckImage(const RgbaImage& image);

// Header-only readers used by ProbePicture. Each throws PictureError when the
// header is damaged or describes an unsupported picture.
PictureInfo ProbeJpeg(const Bytes& file);
PictureInfo ProbeBmp(const Bytes& file);
PictureInfo ProbeGif(const Bytes& file);

}  // namespace lectorio::picture_codecs
