// BMP files, read and written with our own code.
//
// Layout: a 14-byte file header ("BM", file size, two reserved words, offset of
// the pixel data), then an info header whose first 4 bytes give its own size:
//   12          the old OS/2 core header: 16-bit width and height, no
//               compression, 3-byte palette entries;
//   40          the common Windows header: signed 32-bit width and height (a
//               negative height means rows are stored top to bottom), bit
//               count, compression, image size, resolution, colours used;
//   52, 56      the 40-byte header followed by the red, green, blue (and
//               alpha) bit masks;
//   108, 124    the same with colour space fields after the masks.
// With the 40-byte header and bit-field compression the three (or four) masks
// follow the header instead. Then comes the palette for 1, 4 and 8 bits per
// pixel (4-byte blue, green, red, unused entries; 3-byte ones after a core
// header), and at the pixel data offset the rows, each padded to a multiple of
// 4 bytes, bottom row first unless the height is negative. RLE8 and RLE4 store
// the rows as runs instead.
//
// Every field read and every offset used is checked against the length of the
// data first; a file that does not hold what its header promises throws.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Picture.h"
#include "base/PictureCodecs.h"

namespace lectorio {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// What EncodeBmp writes as the resolution: 72 dots per inch in pixels per metre.
constexpr std::uint32_t kPixelsPerMetre = 2835;

std::string Num(std::uint64_t value) { return std::to_string(value); }

// Little-endian reads that check the range before touching the data.
class BmpBytes {
 public:
  explicit BmpBytes(const Bytes& data) : data_(data) {}
  std::size_t Size() const { return data_.size(); }
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  void Require(std::uint64_t offset, std::uint64_t count, const char* what) const {
    if (!Has(offset, count)) {
      throw PictureError(std::string("BMP ") + what + " (" + Num(count) + " bytes at offset " + Num(offset) +
                         ") runs past the end of the file (" + Num(data_.size()) + " bytes)");
    }
  }
  std::uint8_t U8(std::size_t offset) const { return data_[offset]; }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::uint32_t U32(std::size_t offset) const {
    return static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  }
  std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  const std::uint8_t* At(std::size_t offset) const { return data_.data() + offset; }

 private:
  const Bytes& data_;
};

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

// One colour channel described by a bit mask: which bits, scaled to 0..255.
class MaskChannel {
 public:
  MaskChannel() = default;
  explicit MaskChannel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::bit_width(mask >> shift_);
    max_ = bits_ >= 32 ? 0xFFFFFFFFu : (1u << bits_) - 1;
  }
  bool Present() const { return mask_ != 0; }
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const std::uint32_t value = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return static_cast<std::uint8_t>(value >> (bits_ - 8));
    return static_cast<std::uint8_t>((value * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
  std::uint32_t max_ = 1;
};

struct BmpHeader {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kCompressionNone;
  std::uint32_t pixelOffset = 0;
  std::uint32_t imageSize = 0;
  MaskChannel red, green, blue, alpha;
  std::vector<Colour> palette;
};

BmpHeader ReadHeader(const BmpBytes& data) {
  data.Require(0, kFileHeaderSize + 4, "file header");
  if (data.U8(0) != 'B' || data.U8(1) != 'M') throw PictureError("BMP file does not start with \"BM\"");
  BmpHeader header;
  header.pixelOffset = data.U32(10);
  const std::uint32_t infoSize = data.U32(14);
  if (infoSize != kCoreHeaderSize && infoSize != kInfoHeaderSize && infoSize != 52 && infoSize != 56 &&
      infoSize != 108 && infoSize != 124) {
    throw PictureError("BMP info header size " + Num(infoSize) + " is not supported");
  }
  data.Require(kFileHeaderSize, infoSize, "info header");

  const bool core = infoSize == kCoreHeaderSize;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t coloursUsed = 0;
  std::uint64_t paletteStart = kFileHeaderSize + infoSize;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (core) {
    width = data.U16(18);
    height = data.U16(20);
    header.bitCount = data.U16(24);
  } else {
    width = data.I32(18);
    height = data.I32(22);
    header.bitCount = data.U16(28);
    header.compression = data.U32(30);
    header.imageSize = data.U32(34);
    coloursUsed = data.U32(46);
    if (header.compression == kCompressionBitFields || header.compression == kCompressionAlphaBitFields) {
      // The masks start right after the 40 common bytes: inside the longer
      // headers (red, green, blue, and alpha from 56 bytes on), or after the
      // 40-byte header itself, where they push the palette back.
      const std::size_t maskOffset = kFileHeaderSize + kInfoHeaderSize;
      int maskCount = 0;
      if (infoSize == kInfoHeaderSize) {
        maskCount = header.compression == kCompressionAlphaBitFields ? 4 : 3;
        data.Require(maskOffset, maskCount * 4u, "colour masks");
        paletteStart += maskCount * 4u;
      } else {
        maskCount = infoSize >= 56 ? 4 : 3;
      }
      for (int i = 0; i < maskCount; ++i) masks[i] = data.U32(maskOffset + i * 4);
    }
  }

  if (height < 0) {
    header.topDown = true;
    height = -height;
  }
  picture_codecs::CheckDimensions(width, height, "BMP picture");
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);

  const int bits = header.bitCount;
  switch (header.compression) {
    case kCompressionNone:
      if (core ? (bits != 1 && bits != 4 && bits != 8 && bits != 24)
               : (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        throw PictureError("BMP bit count " + Num(bits) + " is not supported");
      }
      if (bits == 16) {
        // Uncompressed 16-bit pixels are 5-5-5 with the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        masks[3] = 0;
      }
      break;
    case kCompressionRle8:
    case kCompressionRle4: {
      const int wanted = header.compression == kCompressionRle8 ? 8 : 4;
      if (bits != wanted) {
        throw PictureError("BMP RLE" + Num(wanted) + " compression with " + Num(bits) + " bits per pixel");
      }
      if (header.topDown) throw PictureError("BMP run-length data cannot be stored top-down");
      break;
    }
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
      if (bits != 16 && bits != 32) {
        throw PictureError("BMP bit-field compression with " + Num(bits) + " bits per pixel");
      }
      break;
    default:
      throw PictureError("BMP compression " + Num(header.compression) + " is not supported");
  }
  header.red = MaskChannel(masks[0]);
  header.green = MaskChannel(masks[1]);
  header.blue = MaskChannel(masks[2]);
  header.alpha = MaskChannel(masks[3]);

  if (bits <= 8) {
    const std::uint32_t entrySize = core ? 3 : 4;
    const std::uint32_t maxEntries = 1u << bits;
    std::uint64_t entries = (coloursUsed == 0 || coloursUsed > maxEntries) ? maxEntries : coloursUsed;
    // Some writers leave fewer entries than the bit count allows and place the
    // pixels right after them; the pixel data offset tells.
    if (header.pixelOffset > paletteStart) {
      entries = std::min<std::uint64_t>(entries, (header.pixelOffset - paletteStart) / entrySize);
    }
    data.Require(paletteStart, entries * entrySize, "colour table");
    header.palette.resize(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < header.palette.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(paletteStart) + i * entrySize;
      header.palette[i] = Colour{data.U8(at + 2), data.U8(at + 1), data.U8(at)};
    }
  }

  if (header.pixelOffset >= data.Size()) {
    throw PictureError("BMP pixel data offset " + Num(header.pixelOffset) + " lies past the end of the file (" +
                       Num(data.Size()) + " bytes)");
  }
  return header;
}

void PutIndexed(const BmpHeader& header, std::uint8_t* pixel, unsigned index) {
  // An index past the end of the palette paints opaque black.
  const Colour colour = index < header.palette.size() ? header.palette[index] : Colour{};
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
  pixel[3] = 255;
}

// Bytes per stored row: the bits of one row rounded up to whole 4-byte words.
std::uint64_t RowStride(const BmpHeader& header) {
  return (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
}

// Uncompressed rows; the caller has checked that all of them are in the data.
void DecodeRows(const BmpBytes& data, const BmpHeader& header, RgbaImage& image) {
  const std::uint64_t stride = RowStride(header);

  for (int row = 0; row < header.height; ++row) {
    const int y = header.topDown ? row : header.height - 1 - row;
    const std::uint8_t* in = data.At(header.pixelOffset + static_cast<std::size_t>(stride) * row);
    std::uint8_t* out = image.PixelAt(0, y);
    for (int x = 0; x < header.width; ++x, out += 4) {
      switch (header.bitCount) {
        case 1:
          PutIndexed(header, out, (in[x >> 3] >> (7 - (x & 7))) & 1);
          break;
        case 4:
          PutIndexed(header, out, (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4));
          break;
        case 8:
          PutIndexed(header, out, in[x]);
          break;
        case 16:
        case 32: {
          if (header.bitCount == 32 && header.compression == kCompressionNone) {
            // Blue, green, red and one unused byte.
            const std::uint8_t* p = in + x * 4;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
            break;
          }
          const std::uint32_t value =
              header.bitCount == 16
                  ? static_cast<std::uint32_t>(in[x * 2] | (in[x * 2 + 1] << 8))
                  : static_cast<std::uint32_t>(in[x * 4]) | (static_cast<std::uint32_t>(in[x * 4 + 1]) << 8) |
                        (static_cast<std::uint32_t>(in[x * 4 + 2]) << 16) |
                        (static_cast<std::uint32_t>(in[x * 4 + 3]) << 24);
          out[0] = header.red.Extract(value);
          out[1] = header.green.Extract(value);
          out[2] = header.blue.Extract(value);
          out[3] = header.alpha.Present() ? header.alpha.Extract(value) : 255;
          break;
        }
        case 24: {
          const std::uint8_t* p = in + x * 3;
          out[0] = p[2];
          out[1] = p[1];
          out[2] = p[0];
          out[3] = 255;
          break;
        }
        default:
          break;  // ReadHeader lets no other bit count through
      }
    }
  }
}

// Run-length data, read as byte pairs:
//   n, c    (n > 0) n pixels of colour c; in RLE4 c holds two colours used
//           alternately, high nibble first;
//   0, 0    end of the row;
//   0, 1    end of the picture;
//   0, 2    followed by dx, dy: move right and up, leaving pixels unpainted;
//   0, n    (n >= 3) n literal pixels follow (bytes in RLE8, nibbles in
//           RLE4), padded to an even number of bytes.
// Pixels the runs never reach stay transparent.
void DecodeRunLength(const BmpBytes& data, const BmpHeader& header, RgbaImage& image) {
  const bool rle4 = header.compression == kCompressionRle4;
  std::uint64_t end = data.Size();
  if (header.imageSize != 0) {
    data.Require(header.pixelOffset, header.imageSize, "run-length data");
    end = static_cast<std::uint64_t>(header.pixelOffset) + header.imageSize;
  }
  std::uint64_t position = header.pixelOffset;
  auto need = [&](std::uint64_t count) {
    if (end - position < count) {
      throw PictureError("BMP run-length data end at offset " + Num(position) + " before the end of the picture");
    }
  };

  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row
  auto put = [&](unsigned index) {
    if (x < header.width && y < header.height) {
      PutIndexed(header, image.PixelAt(static_cast<int>(x), header.height - 1 - static_cast<int>(y)), index);
    }
    ++x;
  };

  while (y < header.height) {
    need(2);
    const unsigned first = data.U8(static_cast<std::size_t>(position));
    const unsigned second = data.U8(static_cast<std::size_t>(position + 1));
    position += 2;
    if (first > 0) {
      for (unsigned i = 0; i < first && x < header.width; ++i) {
        put(rle4 ? ((i & 1) ? (second & 0x0F) : (second >> 4)) : second);
      }
      continue;
    }
    if (second == 0) {
      x = 0;
      ++y;
    } else if (second == 1) {
      return;
    } else if (second == 2) {
      need(2);
      x += data.U8(static_cast<std::size_t>(position));
      y += data.U8(static_cast<std::size_t>(position + 1));
      position += 2;
    } else {
      const unsigned count = second;
      const unsigned bytes = rle4 ? (count + 1) / 2 : count;
      const unsigned padded = bytes + (bytes & 1);
      need(padded);
      const std::uint8_t* literal = data.At(static_cast<std::size_t>(position));
      for (unsigned i = 0; i < count && x < header.width; ++i) {
        put(rle4 ? ((i & 1) ? (literal[i / 2] & 0x0F) : (literal[i / 2] >> 4)) : literal[i]);
      }
      position += padded;
    }
  }
  // Every row has been reached; whatever follows (normally the end-of-picture
  // pair) does not matter.
}

void PutU16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

namespace picture_codecs {

PictureInfo ProbeBmp(const Bytes& file) {
  const BmpHeader header = ReadHeader(BmpBytes(file));
  return {PictureFormat::Bmp, header.width, header.height};
}

}  // namespace picture_codecs

RgbaImage DecodeBmp(const Bytes& file) {
  const BmpBytes data(file);
  const BmpHeader header = ReadHeader(data);
  RgbaImage image;
  image.width = header.width;
  image.height = header.height;
  if (header.compression == kCompressionRle8 || header.compression == kCompressionRle4) {
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    DecodeRunLength(data, header, image);
  } else {
    // Check that the rows are all there before allocating room for them.
    data.Require(header.pixelOffset, RowStride(header) * static_cast<std::uint64_t>(header.height), "pixel data");
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    DecodeRows(data, header, image);
  }
  return image;
}

Bytes EncodeBmp(const RgbaImage& image) {
  picture_codecs::CheckImage(image);
  const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) & ~static_cast<std::size_t>(3);
  const std::size_t imageSize = stride * static_cast<std::size_t>(image.height);
  const std::size_t headersSize = kFileHeaderSize + kInfoHeaderSize;
  Bytes out(headersSize + imageSize, 0);

  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutU32(out, 10, static_cast<std::uint32_t>(headersSize));
  PutU32(out, 14, kInfoHeaderSize);
  PutU32(out, 18, static_cast<std::uint32_t>(image.width));
  PutU32(out, 22, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
  PutU16(out, 26, 1);                                          // planes
  PutU16(out, 28, 24);                                         // bits per pixel
  PutU32(out, 30, kCompressionNone);
  PutU32(out, 34, static_cast<std::uint32_t>(imageSize));
  PutU32(out, 38, kPixelsPerMetre);
  PutU32(out, 42, kPixelsPerMetre);
  // Colours used and important stay 0.

  for (int row = 0; row < image.height; ++row) {
    const std::uint8_t* in = image.PixelAt(0, image.height - 1 - row);
    std::uint8_t* dst = out.data() + headersSize + stride * static_cast<std::size_t>(row);
    for (int x = 0; x < image.width; ++x, in += 4, dst += 3) {
      dst[0] = in[2];
      dst[1] = in[1];
      dst[2] = in[0];
    }
  }
  return out;
}

}  // namespace lectorio
