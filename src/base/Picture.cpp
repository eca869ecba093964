// The picture value type, format recognition and the helpers every codec
// shares. The codecs themselves live in PictureJpeg.cpp, PictureGif.cpp and
// PictureBmp.cpp.
#include "base/Picture.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"
#include "base/PictureCodecs.h"

namespace lectorio {

namespace picture_codecs {

// The sides are bounded before they are multiplied, which keeps the product small enough for 64
// bits. The wide parameters also let a BMP height of -2147483648 arrive here negated, as
// 2147483648, which does not fit an int.
void CheckDimensions(std::int64_t width, std::int64_t height, const char* what) {
  if (width <= 0 || height <= 0 || width > kMaxPictureDimension || height > kMaxPictureDimension) {
    throw PictureError(std::string(what) + " size " + std::to_string(width) + "x" + std::to_string(height) +
                       " is outside 1.." + std::to_string(kMaxPictureDimension));
  }
  if (width * height > kMaxPicturePixels) {
    throw PictureError(std::string(what) + " size " + std::to_string(width) + "x" + std::to_string(height) +
                       " has more than the " + std::to_string(kMaxPicturePixels) + " pixels allowed");
  }
}

// EncodeBmp relies on this before it walks the rows through PixelAt, which checks no bounds. The
// sides are known to be positive before the casts to an unsigned type; a 10x5 image must then hold
// exactly 200 bytes.
void CheckImage(const RgbaImage& image) {
  CheckDimensions(image.width, image.height, "image");
  const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
  if (image.pixels.size() != expected) {
    throw PictureError("image has " + std::to_string(image.pixels.size()) + " pixel bytes, expected " +
                       std::to_string(expected));
  }
}

}  // namespace picture_codecs

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::None:
      return "none";
    case PictureFormat::Jpeg:
      return "jpeg";
    case PictureFormat::Bmp:
      return "bmp";
    case PictureFormat::Gif:
      return "gif";
  }
  // Reached only by a value that is none of the enumerators.
  return "none";
}

RgbaImage RgbaImage::Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // A zero size gives an empty image; negative or oversized ones are refused.
  if (width < 0 || height < 0 || width > kMaxPictureDimension || height > kMaxPictureDimension) {
    throw PictureError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 0.." +
                       std::to_string(kMaxPictureDimension));
  }
  RgbaImage image;
  // One zero side is enough: 0x5 comes back as 0x0 with no pixels.
  if (width == 0 || height == 0) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    image.pixels[i + 3] = a;
  }
  return image;
}

// Each length test stands before the bytes it guards, so a short file falls through to the final
// throw. A match only picks the codec: the two bytes "BM" alone get as far as ProbeBmp, which then
// throws for the missing header.
PictureInfo ProbePicture(const Bytes& file) {
  if (file.empty()) throw PictureError("picture data is empty");
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) {
    return picture_codecs::ProbeJpeg(file);
  }
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return picture_codecs::ProbeBmp(file);
  if (file.size() >= 6 && (std::memcmp(file.data(), "GIF87a", 6) == 0 || std::memcmp(file.data(), "GIF89a", 6) == 0)) {
    return picture_codecs::ProbeGif(file);
  }
  throw PictureError("unknown picture format");
}

Picture Picture::FromFileBytes(Bytes file) {
  // Probed while the bytes are still here, before the move below. Damage in a BMP's pixel data
  // goes unnoticed until Decode or Check.
  const PictureInfo info = ProbePicture(file);
  Picture picture;
  picture.format_ = info.format;
  picture.width_ = info.width;
  picture.height_ = info.height;
  picture.file_ = std::move(file);
  return picture;
}

Picture Picture::FromImageAsBmp(const RgbaImage& image) {
  Picture picture;
  // EncodeBmp refuses an image whose size and pixel count disagree, so the width and height stored
  // below match the file. Alpha is lost: Decode gives 255 for every pixel.
  picture.file_ = EncodeBmp(image);
  picture.format_ = PictureFormat::Bmp;
  picture.width_ = image.width;
  picture.height_ = image.height;
  return picture;
}

Picture Picture::FromImageAsJpeg(const RgbaImage& image, int quality) {
  Picture picture;
  picture.file_ = EncodeJpeg(image, quality);
  picture.format_ = PictureFormat::Jpeg;
  picture.width_ = image.width;
  picture.height_ = image.height;
  return picture;
}

// Nothing is cached, so each call decodes the file bytes again; callers that need the pixels
// repeatedly should keep the result.
RgbaImage Picture::Decode() const {
  switch (format_) {
    case PictureFormat::None:
      return {};
    case PictureFormat::Jpeg:
      return DecodeJpeg(file_);
    case PictureFormat::Bmp:
      return DecodeBmp(file_);
    case PictureFormat::Gif:
      return DecodeGif(file_);
  }
  return {};
}

// The empty target has null rows, which makes the JPEG decoder check the data without storing
// pixels. The other formats build the full image and drop it, so they still need the memory for
// it.
void Picture::Check() const {
  if (format_ == PictureFormat::Jpeg)
    DecodeJpegInto(file_, {});
  else
    Decode();
}

// Replacing the whole value resets format, size and bytes together, so the result compares equal
// to a new Picture.
void Picture::Clear() { *this = Picture(); }

}  // namespace lectorio
