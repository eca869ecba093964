#pragma once
// Pictures as the stored formats carry them. A picture keeps its own file bytes
// (JPEG, BMP or GIF) so that it can be written back exactly in its own format;
// its pixels are decoded on demand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Limits.h"
#include "base/MemoryStream.h"

namespace lectorio {

enum class PictureFormat { None, Jpeg, Bmp, Gif };

// "none", "jpeg", "bmp", "gif": the names the JSON of the tool uses.
const char* PictureFormatName(PictureFormat format);

// Decoded pixels: 8-bit RGBA, rows top to bottom, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  bool Empty() const { return width <= 0 || height <= 0; }
  static RgbaImage Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          std::uint8_t a = 255);
  std::uint8_t* PixelAt(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* PixelAt(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Codecs. Every decoder throws PictureError (with the decoder's own reason as
// the detail) on bytes it cannot decode, never crashes, and bounds the picture
// size it accepts (kMaxPictureDimension on each side, kMaxPicturePixels in
// all; base/Limits.h).

struct PictureInfo {
  PictureFormat format = PictureFormat::None;
  int width = 0;
  int height = 0;
};

// Recognises the format by its signature and reads the size from the header;
// throws PictureError when the bytes are no picture of a known format or the
// header is damaged.
PictureInfo ProbePicture(const Bytes& file);

RgbaImage DecodeJpeg(const Bytes& file);
// Where DecodeJpegInto writes: rows of four bytes a pixel, `stride` bytes
// apart, for a picture of width x height; red first, or blue first with
// bgra (a 32-bit little-endian RGB image). With no rows, the data is only
// decoded and checked, and nothing is kept.
struct JpegTarget {
  std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
  int width = 0;
  int height = 0;
  bool bgra = false;
};
// Decodes into memory the caller provides (the size must be the picture's);
// throws PictureError as DecodeJpeg does.
void DecodeJpegInto(const Bytes& file, const JpegTarget& target);
// quality 1..100 (values outside are clamped). Alpha is dropped.
Bytes EncodeJpeg(const RgbaImage& image, int quality);
// First frame of the GIF, composited on a transparent canvas of the logical
// screen size; transparent pixels get alpha 0.
RgbaImage DecodeGif(const Bytes& file);
// Uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, and RLE4/RLE8.
RgbaImage DecodeBmp(const Bytes& file);
// A 24-bit bottom-up BMP file.
Bytes EncodeBmp(const RgbaImage& image);

class Picture {
 public:
  Picture() = default;

  // Loads a picture from its own file bytes; the format is recognised by its
  // signature. Throws PictureError when the header cannot be read.
  static Picture FromFileBytes(Bytes file);
  // A bitmap picture (BMP, 24 bits) made from pixels.
  static Picture FromImageAsBmp(const RgbaImage& image);
  // A JPEG picture encoded from pixels at the given quality.
  static Picture FromImageAsJpeg(const RgbaImage& image, int quality);

  bool Empty() const { return format_ == PictureFormat::None; }
  PictureFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture's own file image.
  const Bytes& FileBytes() const { return file_; }
  // Decodes the pixels (throws PictureError on damaged data). An empty
  // picture decodes to an empty image.
  RgbaImage Decode() const;
  // Decodes the whole picture only to find out whether it can be (throws
  // PictureError as Decode does), without keeping its pixels.
  void Check() const;
  void Clear();

  bool operator==(const Picture& other) const = default;

 private:
  PictureFormat format_ = PictureFormat::None;
  int width_ = 0;
  int height_ = 0;
  Bytes file_;
};

}  // namespace lectorio
