// Tests of the picture codecs: JPEG, GIF and BMP decoding and encoding,
// format recognition, and the Picture value type. The BMP and GIF fixtures are
// written out byte by byte; JPEG files are produced by the encoder itself or,
// for colour spaces our encoder does not write, by libjpeg directly.
#include "base/Picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "base/Errors.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using test::HexBytes;

// ---------------------------------------------------------------------------
// Helpers

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

constexpr Rgba kClear{0, 0, 0, 0};  // what an unpainted pixel decodes to

std::vector<Rgba> PixelsOf(const RgbaImage& image) {
  std::vector<Rgba> out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.PixelAt(x, y);
      out.push_back({p[0], p[1], p[2], p[3]});
    }
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Prefix(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

// Deterministic pseudo-random numbers, so every run sees the same "noise".
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }

 private:
  std::uint32_t state_;
};

RgbaImage Gradient(int width, int height) {
  RgbaImage image = RgbaImage::Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
      p[2] = static_cast<std::uint8_t>(128 + (x - y) * 2);
    }
  }
  return image;
}

RgbaImage Noise(int width, int height, std::uint32_t seed) {
  Lcg random(seed);
  RgbaImage image = RgbaImage::Filled(width, height, 0, 0, 0);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = random.Byte();
    image.pixels[i + 1] = random.Byte();
    image.pixels[i + 2] = random.Byte();
  }
  return image;
}

int MaxChannelDifference(const RgbaImage& a, const RgbaImage& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  }
  return worst;
}

// Runs `call` and returns the PictureError it throws; fails the test when it
// throws nothing or something else.
PictureError CatchPictureError(const std::function<void()>& call) {
  try {
    call();
  } catch (const PictureError& error) {
    return error;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "expected PictureError, got another exception: " << error.what();
    return PictureError("(wrong exception)");
  }
  ADD_FAILURE() << "expected PictureError, nothing was thrown";
  return PictureError("(nothing thrown)");
}

// ---------------------------------------------------------------------------
// RgbaImage and format names

TEST(PictureBasicsTest, FormatNames) {
  const struct {
    PictureFormat format;
    const char* name;
  } cases[] = {{PictureFormat::None, "none"},
               {PictureFormat::Jpeg, "jpeg"},
               {PictureFormat::Bmp, "bmp"},
               {PictureFormat::Gif, "gif"}};
  for (const auto& c : cases) EXPECT_STREQ(PictureFormatName(c.format), c.name);
}

TEST(PictureBasicsTest, FilledSetsEveryPixel) {
  const RgbaImage image = RgbaImage::Filled(3, 2, 10, 20, 30, 40);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_FALSE(image.Empty());
  EXPECT_EQ(PixelsOf(image), std::vector<Rgba>(6, Rgba{10, 20, 30, 40}));
  EXPECT_EQ(image.pixels.size(), 24u);
}

TEST(PictureBasicsTest, FilledDefaultsToOpaqueAndRefusesBadSizes) {
  EXPECT_EQ(RgbaImage::Filled(1, 1, 1, 2, 3).pixels, (Bytes{1, 2, 3, 255}));
  EXPECT_TRUE(RgbaImage::Filled(0, 5, 1, 2, 3).Empty());
  EXPECT_THROW(RgbaImage::Filled(-1, 5, 0, 0, 0), PictureError);
  EXPECT_THROW(RgbaImage::Filled(5, kMaxPictureDimension + 1, 0, 0, 0), PictureError);
}

// ---------------------------------------------------------------------------
// JPEG

// Writes a JPEG with libjpeg directly, for colour spaces EncodeJpeg does not
// produce. `samples` holds width * height * components bytes.
Bytes LibjpegEncode(int width, int height, int components, J_COLOR_SPACE space, const Bytes& samples,
                    bool adobeMarker) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, space);
  info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Position of the first marker FF xx in the file.
std::size_t FindMarker(const Bytes& file, std::uint8_t marker) {
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == marker) return i;
  }
  ADD_FAILURE() << "marker FF " << int(marker) << " not found";
  return 0;
}

class JpegTest : public ::testing::Test {
 protected:
  // 48x40 noise: hard to compress, so quality shows in the size, and large
  // enough that half of it is well inside the entropy-coded data.
  const RgbaImage noise_ = Noise(48, 40, 7);
  const Bytes noiseJpeg_ = EncodeJpeg(noise_, 90);
};

TEST_F(JpegTest, GradientRoundTripStaysClose) {
  const RgbaImage source = Gradient(32, 24);
  const Bytes file = EncodeJpeg(source, 95);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  EXPECT_EQ(file[file.size() - 1], 0xD9);

  const RgbaImage decoded = DecodeJpeg(file);
  ASSERT_EQ(decoded.width, 32);
  ASSERT_EQ(decoded.height, 24);
  ASSERT_EQ(decoded.pixels.size(), source.pixels.size());
  // A smooth gradient at high quality comes back within a few levels.
  EXPECT_LE(MaxChannelDifference(source, decoded), 12);
}

TEST_F(JpegTest, LowerQualityGivesSmallerFile) {
  const Bytes low = EncodeJpeg(noise_, 10);
  const Bytes high = EncodeJpeg(noise_, 95);
  EXPECT_LT(low.size(), high.size());
  // Both still decode to the same size.
  EXPECT_EQ(DecodeJpeg(low).width, 48);
  EXPECT_EQ(DecodeJpeg(high).height, 40);
}

TEST_F(JpegTest, SameQualityGivesIdenticalBytes) {
  EXPECT_EQ(EncodeJpeg(noise_, 90), noiseJpeg_);
  EXPECT_NE(EncodeJpeg(noise_, 89), noiseJpeg_);
}

TEST_F(JpegTest, QualityOutsideRangeIsClamped) {
  EXPECT_EQ(EncodeJpeg(noise_, 0), EncodeJpeg(noise_, 1));
  EXPECT_EQ(EncodeJpeg(noise_, -50), EncodeJpeg(noise_, 1));
  EXPECT_EQ(EncodeJpeg(noise_, 101), EncodeJpeg(noise_, 100));
  EXPECT_EQ(EncodeJpeg(noise_, 1000), EncodeJpeg(noise_, 100));
}

TEST_F(JpegTest, AlphaIsDroppedNotMixedIn) {
  const RgbaImage seeThrough = RgbaImage::Filled(16, 16, 200, 40, 90, 0);
  const RgbaImage decoded = DecodeJpeg(EncodeJpeg(seeThrough, 100));
  for (const Rgba& p : PixelsOf(decoded)) {
    ASSERT_NEAR(p.r, 200, 3);
    ASSERT_NEAR(p.g, 40, 3);
    ASSERT_NEAR(p.b, 90, 3);
    ASSERT_EQ(p.a, 255);
  }
}

TEST_F(JpegTest, GrayscaleDecodesToEqualChannels) {
  Bytes samples(8 * 8);
  for (int i = 0; i < 64; ++i) samples[i] = static_cast<std::uint8_t>(i < 32 ? 40 : 220);  // top half dark
  const RgbaImage decoded = DecodeJpeg(LibjpegEncode(8, 8, 1, JCS_GRAYSCALE, samples, false));
  ASSERT_EQ(decoded.width, 8);
  ASSERT_EQ(decoded.height, 8);
  const std::vector<Rgba> pixels = PixelsOf(decoded);
  for (int i = 0; i < 64; ++i) {
    const Rgba& p = pixels[i];
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
    EXPECT_NEAR(p.r, samples[i], 8) << "pixel " << i;
    EXPECT_EQ(p.a, 255);
  }
}

// CMYK with an Adobe marker is stored inverted (0 means full ink); without it
// the values are plain ink amounts. Both files below describe the same four
// colours: red, green, blue and a mid grey from black ink alone.
TEST_F(JpegTest, CmykDecodesWithAndWithoutAdobeInversion) {
  const std::uint8_t inks[4][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}};
  const Rgba expected[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {127, 127, 127, 255}};
  for (bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "Adobe, inverted" : "plain");
    // 32x8: four 8x8 blocks, one colour each.
    Bytes samples;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 32; ++x) {
        for (int c = 0; c < 4; ++c) {
          const std::uint8_t ink = inks[x / 8][c];
          samples.push_back(adobe ? static_cast<std::uint8_t>(255 - ink) : ink);
        }
      }
    }
    const RgbaImage decoded = DecodeJpeg(LibjpegEncode(32, 8, 4, JCS_CMYK, samples, adobe));
    ASSERT_EQ(decoded.width, 32);
    for (int block = 0; block < 4; ++block) {
      const std::uint8_t* p = decoded.PixelAt(block * 8 + 3, 4);
      EXPECT_NEAR(p[0], expected[block].r, 6) << "block " << block;
      EXPECT_NEAR(p[1], expected[block].g, 6) << "block " << block;
      EXPECT_NEAR(p[2], expected[block].b, 6) << "block " << block;
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST_F(JpegTest, TruncatedFileThrowsWithLibraryReason) {
  const PictureError error = CatchPictureError([&] { DecodeJpeg(Prefix(noiseJpeg_, noiseJpeg_.size() / 2)); });
  EXPECT_THAT(error.Detail(), ::testing::HasSubstr("Premature end of JPEG file"));
  EXPECT_EQ(error.Message(), PictureError::kMessage);
}

TEST_F(JpegTest, FileMissingOnlyItsEndMarkerThrows) {
  // Every pixel is there, but the data end early all the same.
  EXPECT_THROW(DecodeJpeg(Prefix(noiseJpeg_, noiseJpeg_.size() - 2)), PictureError);
}

TEST_F(JpegTest, ProbeReadsTheHeaderOfATruncatedFile) {
  // The header is complete; only decoding needs the rest.
  const Bytes truncated = Prefix(noiseJpeg_, noiseJpeg_.size() / 2);
  const PictureInfo info = ProbePicture(truncated);
  EXPECT_EQ(info.format, PictureFormat::Jpeg);
  EXPECT_EQ(info.width, 48);
  EXPECT_EQ(info.height, 40);
}

TEST_F(JpegTest, DamagedFilesThrow) {
  Lcg random(99);
  Bytes randomAfterSoi = {0xFF, 0xD8};
  for (int i = 0; i < 300; ++i) randomAfterSoi.push_back(random.Byte());

  // The scan data replaced by one-bits (FF 00 is a stuffed FF byte); a run of
  // sixteen one-bits is no Huffman code.
  Bytes badEntropy = noiseJpeg_;
  const std::size_t scanStart = FindMarker(badEntropy, 0xDA) + 2;
  const std::size_t scanHeader = (badEntropy[scanStart] << 8) | badEntropy[scanStart + 1];
  for (std::size_t i = scanStart + scanHeader; i + 2 < badEntropy.size(); ++i) {
    badEntropy[i] = (i - scanStart - scanHeader) % 2 == 0 ? 0xFF : 0x00;
  }

  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"random bytes after the start marker", randomAfterSoi},
      {"start marker only", HexBytes("ff d8 ff")},
      {"cut inside the header", Prefix(noiseJpeg_, 40)},
      {"cut right after the scan header", Prefix(noiseJpeg_, scanStart + scanHeader)},
      {"cut in the scan data", Prefix(noiseJpeg_, noiseJpeg_.size() - 100)},
      {"corrupt scan data", badEntropy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureError error = CatchPictureError([&] { DecodeJpeg(c.file); });
    EXPECT_FALSE(error.Detail().empty());
    // checking without keeping the pixels fails the same way
    const PictureError checked = CatchPictureError([&] { DecodeJpegInto(c.file, {}); });
    EXPECT_EQ(checked.Detail(), error.Detail());
  }
}

// Decoding into memory the caller holds gives the pixels Decode gives, in
// either channel order, whatever the distance between rows.
TEST_F(JpegTest, DecodeIntoWritesEitherOrderAtAnyStride) {
  Bytes cmykSamples;
  for (int i = 0; i < 16 * 8; ++i)
    for (int c = 0; c < 4; ++c) cmykSamples.push_back(static_cast<std::uint8_t>((i * 37 + c * 91) & 0xFF));
  const struct {
    const char* name;
    Bytes file;
  } files[] = {{"YCbCr", noiseJpeg_}, {"CMYK", LibjpegEncode(16, 8, 4, JCS_CMYK, cmykSamples, true)}};
  for (const auto& f : files) {
    const RgbaImage expected = DecodeJpeg(f.file);
    for (bool bgra : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (bgra ? ", blue first" : ", red first"));
      const std::size_t stride = static_cast<std::size_t>(expected.width) * 4 + 12;
      std::vector<std::uint8_t> memory(stride * expected.height, 0xAB);
      DecodeJpegInto(f.file, {memory.data(), stride, expected.width, expected.height, bgra});
      int wrong = 0;
      for (int y = 0; y < expected.height; ++y) {
        const std::uint8_t* row = memory.data() + y * stride;
        for (int x = 0; x < expected.width; ++x) {
          const std::uint8_t* want = expected.PixelAt(x, y);
          const std::uint8_t* got = row + x * 4;
          if (got[bgra ? 2 : 0] != want[0] || got[1] != want[1] || got[bgra ? 0 : 2] != want[2] || got[3] != 255)
            ++wrong;
        }
        // the bytes between rows stay untouched
        for (std::size_t i = expected.width * 4; i < stride; ++i) EXPECT_EQ(row[i], 0xAB);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(JpegTest, DecodeIntoRefusesATargetOfAnotherSize) {
  std::vector<std::uint8_t> memory(48 * 40 * 4);
  const struct {
    const char* name;
    JpegTarget target;
  } cases[] = {
      {"narrower", {memory.data(), 47 * 4, 47, 40, false}},
      {"shorter", {memory.data(), 48 * 4, 48, 39, false}},
      {"rows closer than a row", {memory.data(), 48 * 4 - 1, 48, 40, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(DecodeJpegInto(noiseJpeg_, c.target), PictureError);
  }
}

TEST_F(JpegTest, StrayBytesBeforeTheEndMarkerAreTolerated) {
  // Some writers leave padding before the end marker; libjpeg warns about the
  // bytes it has to skip, but the picture is intact. (Enough bytes that the
  // decoder does not simply read them all ahead into its bit buffer.)
  Bytes padded = noiseJpeg_;
  padded.insert(padded.end() - 2, 32, 0x00);
  const RgbaImage decoded = DecodeJpeg(padded);
  EXPECT_EQ(decoded.pixels, DecodeJpeg(noiseJpeg_).pixels);
}

TEST_F(JpegTest, OversizedFrameIsRefused) {
  // Patch the frame header (FF C0, length, precision, height, width) to claim
  // a width past the limit.
  Bytes file = noiseJpeg_;
  const std::size_t sof = FindMarker(file, 0xC0);
  const int width = kMaxPictureDimension + 1;
  file[sof + 7] = static_cast<std::uint8_t>(width >> 8);
  file[sof + 8] = static_cast<std::uint8_t>(width & 0xFF);
  EXPECT_THROW(ProbePicture(file), PictureError);
  EXPECT_THROW(DecodeJpeg(file), PictureError);
}

TEST_F(JpegTest, EncoderRefusesInvalidImages) {
  RgbaImage shortPixels = RgbaImage::Filled(4, 4, 1, 2, 3);
  shortPixels.pixels.pop_back();
  EXPECT_THROW(EncodeJpeg(RgbaImage{}, 90), PictureError);
  EXPECT_THROW(EncodeJpeg(shortPixels, 90), PictureError);
}

// ---------------------------------------------------------------------------
// GIF

// 3x2 screen, global table of four colours, index 3 transparent:
//   row 0: 0 1 2     black red   green
//   row 1: 3 2 1     (clear) green red
const Bytes kGifPlain = Concat({
    HexBytes("47 49 46 38 39 61"),                    // signature
    HexBytes("03 00 02 00 91 00 00"),                 // screen 3x2, global table of 4
    HexBytes("00 00 00  ff 00 00  00 ff 00  00 00 ff"),  // black, red, green, blue
    HexBytes("21 f9 04 01 00 00 03 00"),              // graphics control, transparent index 3
    HexBytes("2c 00 00 00 00 03 00 02 00 00"),        // frame at 0,0, 3x2
    HexBytes("02 04 44 34 12 05 00"),                 // code size 2, one 4-byte block
    HexBytes("3b"),                                   // trailer
});

// 1x5 interlaced frame. Rows are stored in the order 0, 4, 2, 1, 3 and hold
// the indices 0 0 2 1 3, so the picture reads 0 1 2 3 0 from the top.
const Bytes kGifInterlaced = Concat({
    HexBytes("47 49 46 38 39 61"),
    HexBytes("01 00 05 00 91 00 00"),
    HexBytes("00 00 00  ff 00 00  00 ff 00  00 00 ff"),
    HexBytes("2c 00 00 00 00 01 00 05 00 40"),  // interlace flag
    HexBytes("02 03 04 14 53 00"),
    HexBytes("3b"),
});

// 2x2 screen with a 2x2 frame placed at (1,1): only the frame's top-left pixel
// (index 1, red) lies on the screen.
const Bytes kGifClipped = Concat({
    HexBytes("47 49 46 38 39 61"),
    HexBytes("02 00 02 00 91 00 00"),
    HexBytes("00 00 00  ff 00 00  00 ff 00  00 00 ff"),
    HexBytes("2c 01 00 01 00 02 00 02 00 00"),
    HexBytes("02 03 8c 16 05 00"),
    HexBytes("3b"),
});

// 2x1 frame with its own two-colour table, which wins over the global one.
const Bytes kGifLocalTable = Concat({
    HexBytes("47 49 46 38 39 61"),
    HexBytes("02 00 01 00 91 00 00"),
    HexBytes("00 00 00  ff 00 00  00 ff 00  00 00 ff"),
    HexBytes("2c 00 00 00 00 02 00 01 00 80"),  // local table of 2
    HexBytes("0a 14 1e  28 32 3c"),
    HexBytes("02 02 44 0a 00"),
    HexBytes("3b"),
});

struct GifCase {
  const char* name;
  const Bytes* file;
  int width, height;
  std::vector<Rgba> pixels;
};

TEST(GifTest, DecodesHandWrittenFiles) {
  constexpr Rgba black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  const GifCase cases[] = {
      {"plain with transparency", &kGifPlain, 3, 2, {black, red, green, kClear, green, red}},
      {"interlaced", &kGifInterlaced, 1, 5, {black, red, green, blue, black}},
      {"frame clipped by the screen", &kGifClipped, 2, 2, {kClear, kClear, kClear, red}},
      {"local colour table", &kGifLocalTable, 2, 1, {{10, 20, 30, 255}, {40, 50, 60, 255}}},
  };
  for (const GifCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage image = DecodeGif(*c.file);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    EXPECT_EQ(PixelsOf(image), c.pixels);
    const PictureInfo info = ProbePicture(*c.file);
    EXPECT_EQ(info.format, PictureFormat::Gif);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

TEST(GifTest, EveryTruncationInsideTheFirstFrameThrows) {
  for (const Bytes* file : {&kGifPlain, &kGifInterlaced, &kGifLocalTable}) {
    // Everything up to the frame's block terminator is needed.
    for (std::size_t size = 0; size + 1 < file->size(); ++size) {
      SCOPED_TRACE("size " + std::to_string(size));
      EXPECT_THROW(DecodeGif(Prefix(*file, size)), PictureError);
    }
    // Without only the trailer the first frame is complete.
    EXPECT_NO_THROW(DecodeGif(Prefix(*file, file->size() - 1)));
  }
}

TEST(GifTest, LibraryReasonIsTheDetail) {
  const PictureError error = CatchPictureError([] { DecodeGif(Prefix(kGifPlain, kGifPlain.size() - 4)); });
  EXPECT_EQ(error.Message(), PictureError::kMessage);
  EXPECT_FALSE(error.Detail().empty());
}

TEST(GifTest, MalformedFilesThrow) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no image before the trailer",
       Concat({HexBytes("47 49 46 38 39 61 02 00 02 00 91 00 00"),
               HexBytes("00 00 00  ff 00 00  00 ff 00  00 00 ff 3b")})},
      {"no colour table at all",
       HexBytes("47 49 46 38 39 61 02 00 01 00 00 00 00 2c 00 00 00 00 02 00 01 00 00 02 02 44 0a 00 3b")},
      {"zero-sized screen",
       Concat({HexBytes("47 49 46 38 39 61 00 00 00 00"), Bytes(kGifPlain.begin() + 10, kGifPlain.end())})},
      {"screen wider than the limit",
       Concat({HexBytes("47 49 46 38 39 61 01 50 02 00"), Bytes(kGifPlain.begin() + 10, kGifPlain.end())})},
      {"frame wider than the limit",
       Concat({Prefix(kGifPlain, 38), HexBytes("01 50"), Bytes(kGifPlain.begin() + 40, kGifPlain.end())})},
      {"frame with fewer pixels than it claims",
       Concat({Prefix(kGifPlain, 38), HexBytes("03 00 03 00"), Bytes(kGifPlain.begin() + 42, kGifPlain.end())})},
      {"not a GIF signature", Concat({HexBytes("47 49 46 38 38 61"), Bytes(kGifPlain.begin() + 6, kGifPlain.end())})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(DecodeGif(c.file), PictureError);
  }
}

// ---------------------------------------------------------------------------
// BMP

// The 40-byte info header: width, height, bit count, compression, image size,
// colours used; planes 1, resolution 2835 (0x0b13) pixels per metre.
std::string InfoHeader(const char* width, const char* height, const char* bits, const char* compression,
                       const char* imageSize, const char* coloursUsed) {
  return std::string("28 00 00 00 ") + width + " " + height + " 01 00 " + bits + " " + compression + " " +
         imageSize + " 13 0b 00 00 13 0b 00 00 " + coloursUsed + " 00 00 00 00";
}

struct BmpCase {
  const char* name;
  Bytes file;
  int width, height;
  std::vector<Rgba> pixels;
};

std::vector<BmpCase> MakeBmpFixtures() {
  constexpr Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  // Four-entry palette used by the run-length files: black, red, green, blue.
  const Bytes rgbPalette = HexBytes("00 00 00 00  00 00 ff 00  00 ff 00 00  ff 00 00 00");
  std::vector<BmpCase> cases;

  cases.push_back({"24-bit bottom-up with row padding",
                   Concat({HexBytes("42 4d 46 00 00 00 00 00 00 00 36 00 00 00"),
                           HexBytes(InfoHeader("02 00 00 00", "02 00 00 00", "18 00", "00 00 00 00", "10 00 00 00",
                                               "00 00 00 00")),
                           HexBytes("ff 00 00  ff ff ff  00 00"),  // bottom row: blue, white, padding
                           HexBytes("00 00 ff  00 ff 00  00 00")}),  // top row: red, green, padding
                   2, 2, {red, green, blue, white}});

  cases.push_back({"8-bit with a three-colour palette",
                   Concat({HexBytes("42 4d 4a 00 00 00 00 00 00 00 42 00 00 00"),
                           HexBytes(InfoHeader("03 00 00 00", "02 00 00 00", "08 00", "00 00 00 00", "08 00 00 00",
                                               "03 00 00 00")),
                           HexBytes("1e 14 0a 00  32 64 c8 00  ff 80 00 00"),  // blue, green, red, 0
                           HexBytes("02 02 01 00"),                            // bottom row
                           HexBytes("00 01 02 00")}),                          // top row
                   3, 2,
                   {{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 128, 255, 255},
                    {0, 128, 255, 255}, {0, 128, 255, 255}, {200, 100, 50, 255}}});

  // The fourth byte of an uncompressed 32-bit pixel is unused; it must not
  // turn into alpha.
  cases.push_back({"32-bit top-down",
                   Concat({HexBytes("42 4d 46 00 00 00 00 00 00 00 36 00 00 00"),
                           HexBytes(InfoHeader("02 00 00 00", "fe ff ff ff", "20 00", "00 00 00 00", "10 00 00 00",
                                               "00 00 00 00")),
                           HexBytes("03 02 01 11  06 05 04 11"),     // top row
                           HexBytes("09 08 07 11  fc fb fa 11")}),  // bottom row
                   2, 2, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {250, 251, 252, 255}}});

  cases.push_back({"RLE8 with runs, a literal run, a jump and end codes",
                   Concat({HexBytes("42 4d 5a 00 00 00 00 00 00 00 46 00 00 00"),
                           HexBytes(InfoHeader("04 00 00 00", "03 00 00 00", "08 00", "01 00 00 00", "14 00 00 00",
                                               "04 00 00 00")),
                           rgbPalette,
                           HexBytes("04 01  00 00"),             // bottom row: 4 x red; end of row
                           HexBytes("00 03 00 01 02 00  00 00"),  // literal 0 1 2 + pad byte; end of row
                           HexBytes("00 02 02 00  02 02"),       // skip 2 right; 2 x green
                           HexBytes("00 01")}),                  // end of picture
                   4, 3,
                   {kClear, kClear, green, green,  //
                    black, red, green, kClear,     //
                    red, red, red, red}});

  cases.push_back({"RLE4 with alternating nibbles and a literal run",
                   Concat({HexBytes("42 4d 52 00 00 00 00 00 00 00 46 00 00 00"),
                           HexBytes(InfoHeader("05 00 00 00", "02 00 00 00", "04 00", "02 00 00 00", "0c 00 00 00",
                                               "04 00 00 00")),
                           rgbPalette,
                           HexBytes("05 12  00 00"),      // bottom row: 1 2 1 2 1; end of row
                           HexBytes("00 03 30 10  02 22"),  // literal 3 0 1 (2 bytes); 2 x 2
                           HexBytes("00 01")}),
                   5, 2, {blue, black, red, green, green, red, green, red, green, red}});

  cases.push_back({"1-bit across a byte boundary",
                   Concat({HexBytes("42 4d 42 00 00 00 00 00 00 00 3e 00 00 00"),
                           HexBytes(InfoHeader("09 00 00 00", "01 00 00 00", "01 00", "00 00 00 00", "04 00 00 00",
                                               "02 00 00 00")),
                           HexBytes("00 00 00 00  ff ff ff 00"),
                           HexBytes("b2 80 00 00")}),  // 1011 0010 1
                   9, 1, {white, black, white, white, black, black, white, black, white}});

  Bytes palette16;
  for (int i = 0; i < 16; ++i) {
    palette16.insert(palette16.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i * 16),
                                       static_cast<std::uint8_t>(i * 16), 0});
  }
  cases.push_back({"4-bit with a full palette",
                   Concat({HexBytes("42 4d 7a 00 00 00 00 00 00 00 76 00 00 00"),
                           HexBytes(InfoHeader("03 00 00 00", "01 00 00 00", "04 00", "00 00 00 00", "04 00 00 00",
                                               "00 00 00 00")),
                           palette16, HexBytes("12 30 00 00")}),
                   3, 1, {{16, 239, 1, 255}, {32, 223, 2, 255}, {48, 207, 3, 255}}});

  cases.push_back({"16-bit 5-5-5 by default",
                   Concat({HexBytes("42 4d 3a 00 00 00 00 00 00 00 36 00 00 00"),
                           HexBytes(InfoHeader("02 00 00 00", "01 00 00 00", "10 00", "00 00 00 00", "04 00 00 00",
                                               "00 00 00 00")),
                           HexBytes("00 7c  ff 03")}),
                   2, 1, {red, {0, 255, 255, 255}}});

  // 5-6-5 masks after a 40-byte header; 16/31, 32/63 and 8/31 of full scale.
  cases.push_back({"16-bit 5-6-5 bit fields",
                   Concat({HexBytes("42 4d 46 00 00 00 00 00 00 00 42 00 00 00"),
                           HexBytes(InfoHeader("02 00 00 00", "01 00 00 00", "10 00", "03 00 00 00", "04 00 00 00",
                                               "00 00 00 00")),
                           HexBytes("00 f8 00 00  e0 07 00 00  1f 00 00 00"),
                           HexBytes("e0 07  08 84")}),
                   2, 1, {green, {132, 130, 66, 255}}});

  // 124-byte header carrying red, green, blue and alpha masks.
  cases.push_back({"32-bit bit fields with alpha in a 124-byte header",
                   Concat({HexBytes("42 4d 92 00 00 00 00 00 00 00 8a 00 00 00"),
                           HexBytes("7c 00 00 00 02 00 00 00 01 00 00 00 01 00 20 00 03 00 00 00 08 00 00 00"
                                    "13 0b 00 00 13 0b 00 00 00 00 00 00 00 00 00 00"),
                           HexBytes("00 00 ff 00  00 ff 00 00  ff 00 00 00  00 00 00 ff"),  // masks R G B A
                           HexBytes("73 52 47 42"),                                         // colour space
                           Bytes(64, 0),                                                    // endpoints, gamma, ...
                           HexBytes("00 00 ff 80  ff 00 00 00")}),
                   2, 1, {{255, 0, 0, 128}, {0, 0, 255, 0}}});

  // The old 12-byte header with 3-byte palette entries; the pixel offset
  // leaves room for only two of them.
  cases.push_back({"8-bit with the 12-byte core header",
                   Concat({HexBytes("42 4d 28 00 00 00 00 00 00 00 20 00 00 00"),
                           HexBytes("0c 00 00 00 02 00 02 00 01 00 08 00"),
                           HexBytes("00 00 ff  00 ff 00"),
                           HexBytes("01 00 00 00  00 01 00 00")}),
                   2, 2, {red, green, green, red}});
  return cases;
}

const std::vector<BmpCase>& BmpFixtures() {
  static const std::vector<BmpCase> fixtures = MakeBmpFixtures();
  return fixtures;
}

// The fixture whose name starts with `name`.
const Bytes& BmpFile(std::string_view name) {
  for (const BmpCase& c : BmpFixtures()) {
    if (std::string_view(c.name).starts_with(name)) return c.file;
  }
  throw std::invalid_argument("no BMP fixture named " + std::string(name));
}

TEST(BmpTest, DecodesHandWrittenFiles) {
  for (const BmpCase& c : BmpFixtures()) {
    SCOPED_TRACE(c.name);
    const RgbaImage image = DecodeBmp(c.file);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    EXPECT_EQ(PixelsOf(image), c.pixels);
    const PictureInfo info = ProbePicture(c.file);
    EXPECT_EQ(info.format, PictureFormat::Bmp);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

TEST(BmpTest, EveryTruncationThrows) {
  for (const BmpCase& c : BmpFixtures()) {
    SCOPED_TRACE(c.name);
    for (std::size_t size = 0; size < c.file.size(); ++size) {
      SCOPED_TRACE("size " + std::to_string(size));
      EXPECT_THROW(DecodeBmp(Prefix(c.file, size)), PictureError);
    }
  }
}

TEST(BmpTest, EncodeWritesA24BitBottomUpFile) {
  // 1x2: top pixel (1,2,3), bottom pixel (4,5,6); each row 3 bytes + 1 pad.
  RgbaImage image = RgbaImage::Filled(1, 2, 1, 2, 3, 77);
  image.PixelAt(0, 1)[0] = 4;
  image.PixelAt(0, 1)[1] = 5;
  image.PixelAt(0, 1)[2] = 6;
  const Bytes expected = Concat({
      HexBytes("42 4d 3e 00 00 00 00 00 00 00 36 00 00 00"),  // 62 bytes, pixels at 54
      HexBytes(InfoHeader("01 00 00 00", "02 00 00 00", "18 00", "00 00 00 00", "08 00 00 00", "00 00 00 00")),
      HexBytes("06 05 04 00  03 02 01 00"),
  });
  EXPECT_EQ(test::ToHex(EncodeBmp(image)), test::ToHex(expected));
}

TEST(BmpTest, EncodeDecodeRoundTripIsExact) {
  // Widths 1..5 cover every amount of row padding.
  for (int width = 1; width <= 5; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    const RgbaImage source = Noise(width, 3, static_cast<std::uint32_t>(width));
    const Bytes file = EncodeBmp(source);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(file.size(), 54 + stride * 3);
    EXPECT_EQ(DecodeBmp(file).pixels, source.pixels);
  }
}

TEST(BmpTest, EncoderRefusesInvalidImages) {
  RgbaImage wrongCount = RgbaImage::Filled(2, 2, 0, 0, 0);
  wrongCount.pixels.resize(12);
  EXPECT_THROW(EncodeBmp(RgbaImage{}), PictureError);
  EXPECT_THROW(EncodeBmp(wrongCount), PictureError);
}

// A 2x2 24-bit file to break in various ways; the byte offsets below are the
// header fields' positions.
class DamagedBmpTest : public ::testing::Test {
 protected:
  Bytes Patched(std::size_t offset, std::initializer_list<std::uint8_t> bytes) const {
    Bytes file = good_;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    return file;
  }
  const Bytes good_ = BmpFile("24-bit");
  const Bytes rle_ = BmpFile("RLE8");
};

TEST_F(DamagedBmpTest, ThePatchedFieldsAreTheOnesMeant) {
  // The unpatched file decodes, so each case below fails for its own reason.
  EXPECT_EQ(DecodeBmp(good_).width, 2);
  EXPECT_EQ(DecodeBmp(rle_).width, 4);
}

TEST_F(DamagedBmpTest, OffsetsAndSizesPastTheEndThrow) {
  Bytes rleNoEnd = rle_;
  rleNoEnd.resize(rleNoEnd.size() - 8);  // stops after the first two rows
  rleNoEnd[34] = static_cast<std::uint8_t>(rleNoEnd.size() - 0x46);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"pixel offset past the end", Patched(10, {0x00, 0x10, 0x00, 0x00})},
      {"pixel offset at the very end", Patched(10, {0x46, 0x00, 0x00, 0x00})},
      {"pixel offset near 4 GiB", Patched(10, {0xf0, 0xff, 0xff, 0xff})},
      {"more rows than the data hold", Patched(22, {0x03, 0x00, 0x00, 0x00})},
      {"wider rows than the data hold", Patched(18, {0x03, 0x00, 0x00, 0x00})},
      {"info header longer than the file", Patched(14, {0x7c, 0x00, 0x00, 0x00})},
      {"run-length size past the end", Concat({Prefix(rle_, 34), HexBytes("00 01 00 00"), Bytes(rle_.begin() + 38, rle_.end())})},
      {"run-length data ending before the last row", rleNoEnd},
      {"palette past the end", Concat({Prefix(BmpFile("8-bit with a three"), 14 + 40 + 6)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureError error = CatchPictureError([&] { DecodeBmp(c.file); });
    EXPECT_FALSE(error.Detail().empty());
  }
}

TEST_F(DamagedBmpTest, UnsupportedHeadersThrow) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"unknown info header size", Patched(14, {0x20, 0x00, 0x00, 0x00})},
      {"2 bits per pixel", Patched(28, {0x02, 0x00})},
      {"64 bits per pixel", Patched(28, {0x40, 0x00})},
      {"embedded JPEG compression", Patched(30, {0x04, 0x00, 0x00, 0x00})},
      {"RLE8 with 24 bits per pixel", Patched(30, {0x01, 0x00, 0x00, 0x00})},
      {"bit fields with 24 bits per pixel", Patched(30, {0x03, 0x00, 0x00, 0x00})},
      {"zero width", Patched(18, {0x00, 0x00, 0x00, 0x00})},
      {"negative width", Patched(18, {0xfe, 0xff, 0xff, 0xff})},
      {"height of minus 2^31", Patched(22, {0x00, 0x00, 0x00, 0x80})},
      {"width past the limit", Patched(18, {0x01, 0x40, 0x00, 0x00})},
      {"top-down run-length data", [&] {
         Bytes file = rle_;
         file[22] = 0xfd;  // height -3
         file[23] = file[24] = file[25] = 0xff;
         return file;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(DecodeBmp(c.file), PictureError);
    EXPECT_THROW(ProbePicture(c.file), PictureError);
  }
}

// ---------------------------------------------------------------------------
// ProbePicture and Picture

TEST(PictureProbeTest, RecognisesEachFormatAndItsSize) {
  const struct {
    const char* name;
    Bytes file;
    PictureFormat format;
    int width, height;
  } cases[] = {
      {"jpeg", EncodeJpeg(Gradient(5, 3), 80), PictureFormat::Jpeg, 5, 3},
      {"bmp bottom-up", BmpFile("24-bit"), PictureFormat::Bmp, 2, 2},
      {"bmp top-down", BmpFile("32-bit top-down"), PictureFormat::Bmp, 2, 2},
      {"bmp encoded", EncodeBmp(Gradient(7, 4)), PictureFormat::Bmp, 7, 4},
      {"gif89a", kGifPlain, PictureFormat::Gif, 3, 2},
      {"gif87a", Concat({HexBytes("47 49 46 38 37 61"), Bytes(kGifPlain.begin() + 6, kGifPlain.end())}),
       PictureFormat::Gif, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureInfo info = ProbePicture(c.file);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

TEST(PictureProbeTest, UnknownFormatIsNamedInTheDetail) {
  const PictureError error = CatchPictureError([] { ProbePicture(HexBytes("89 50 4e 47 0d 0a 1a 0a")); });
  EXPECT_EQ(error.Detail(), "unknown picture format");
}

// None of these is a picture; every reader must refuse each of them.
TEST(PictureProbeTest, MalformedInputsThrowFromEveryReader) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"three random bytes", HexBytes("5a c3 17")},
      {"BM only", HexBytes("42 4d")},
      {"BM with a short header", HexBytes("42 4d 46 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 02 00")},
      {"BM with huge dimensions",
       Concat({HexBytes("42 4d 46 00 00 00 00 00 00 00 36 00 00 00"),
               HexBytes(InfoHeader("a0 86 01 00", "a0 86 01 00", "18 00", "00 00 00 00", "00 00 00 00", "00 00 00 00")),
               Bytes(16, 0)})},
      {"GIF signature only", HexBytes("47 49 46 38 39 61")},
      {"GIF with a huge screen", HexBytes("47 49 46 38 39 61 ff ff ff ff 00 00 00 3b")},
      {"JPEG start marker only", HexBytes("ff d8 ff")},
      {"JPEG markers without a frame", HexBytes("ff d8 ff d9")},
      {"JPEG with a zero-height frame",
       HexBytes("ff d8 ff c0 00 0b 08 00 00 00 10 01 01 11 00 ff d9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ProbePicture(c.file), PictureError);
    EXPECT_THROW(Picture::FromFileBytes(c.file), PictureError);
    EXPECT_THROW(DecodeJpeg(c.file), PictureError);
    EXPECT_THROW(DecodeGif(c.file), PictureError);
    EXPECT_THROW(DecodeBmp(c.file), PictureError);
  }
}

// Random damage to valid files: each decode either succeeds with the size the
// header announces or throws PictureError; nothing else may escape.
TEST(PictureProbeTest, RandomlyDamagedFilesDecodeOrThrowPictureError) {
  const Bytes originals[] = {EncodeJpeg(Noise(24, 16, 3), 75), kGifPlain, kGifInterlaced, BmpFile("RLE8"),
                             BmpFile("RLE4"), BmpFile("32-bit bit fields")};
  Lcg random(2024);
  int refused = 0;
  for (const Bytes& original : originals) {
    for (int round = 0; round < 300; ++round) {
      Bytes file = original;
      const int changes = 1 + static_cast<int>(random.Next() % 4);
      for (int i = 0; i < changes; ++i) file[random.Next() % file.size()] = random.Byte();
      try {
        const Picture picture = Picture::FromFileBytes(file);
        const RgbaImage image = picture.Decode();
        EXPECT_EQ(image.width, picture.Width());
        EXPECT_EQ(image.height, picture.Height());
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * 4);
      } catch (const PictureError&) {
        ++refused;
      }
    }
  }
  // Damage of this kind must be noticed at least some of the time.
  EXPECT_GT(refused, 0);
}

TEST(PictureTest, FromFileBytesKeepsTheBytesAndTheHeaderFacts) {
  const Bytes file = kGifPlain;
  const Picture picture = Picture::FromFileBytes(file);
  EXPECT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Format(), PictureFormat::Gif);
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_EQ(picture.FileBytes(), file);
  EXPECT_EQ(PixelsOf(picture.Decode()), PixelsOf(DecodeGif(file)));
}

TEST(PictureTest, FromImageEncodesInTheRequestedFormat) {
  const RgbaImage source = Gradient(6, 5);

  const Picture bmp = Picture::FromImageAsBmp(source);
  EXPECT_EQ(bmp.Format(), PictureFormat::Bmp);
  EXPECT_EQ(bmp.Width(), 6);
  EXPECT_EQ(bmp.Height(), 5);
  EXPECT_EQ(bmp.FileBytes(), EncodeBmp(source));
  EXPECT_EQ(bmp.Decode().pixels, source.pixels);

  const Picture jpeg = Picture::FromImageAsJpeg(source, 85);
  EXPECT_EQ(jpeg.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(jpeg.Width(), 6);
  EXPECT_EQ(jpeg.Height(), 5);
  EXPECT_EQ(jpeg.FileBytes(), EncodeJpeg(source, 85));
  EXPECT_LE(MaxChannelDifference(jpeg.Decode(), source), 40);

  // Reading the encoded bytes back gives an equal picture.
  EXPECT_EQ(Picture::FromFileBytes(bmp.FileBytes()), bmp);
  EXPECT_EQ(Picture::FromFileBytes(jpeg.FileBytes()), jpeg);
  EXPECT_NE(bmp, jpeg);

  EXPECT_THROW(Picture::FromImageAsBmp(RgbaImage{}), PictureError);
  EXPECT_THROW(Picture::FromImageAsJpeg(RgbaImage{}, 85), PictureError);
}

TEST(PictureTest, ClearEmptiesAndEmptyDecodesToNothing) {
  Picture picture = Picture::FromFileBytes(BmpFile("24-bit"));
  ASSERT_FALSE(picture.Empty());
  picture.Clear();
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(picture.Format(), PictureFormat::None);
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(picture.Height(), 0);
  EXPECT_TRUE(picture.FileBytes().empty());
  EXPECT_EQ(picture, Picture());
  EXPECT_TRUE(picture.Decode().Empty());
}

TEST(PictureTest, DecodeOfDamagedBytesThrows) {
  Bytes file = EncodeJpeg(Noise(16, 16, 5), 90);
  const Picture picture = Picture::FromFileBytes(Prefix(file, file.size() - 60));
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_THROW(picture.Decode(), PictureError);
  EXPECT_THROW(picture.Check(), PictureError);
  // every format is checked, and a sound picture passes
  const RgbaImage sound = Noise(16, 16, 5);
  for (const Picture& good : {Picture::FromFileBytes(file), Picture::FromImageAsBmp(sound), Picture()})
    EXPECT_NO_THROW(good.Check());
  Bytes bmp = EncodeBmp(sound);
  EXPECT_THROW(Picture::FromFileBytes(Prefix(bmp, bmp.size() - 40)).Check(), PictureError);
}

// ---------------------------------------------------------------------------
// Size limits

// A few bytes may announce a canvas of any size; past kMaxPicturePixels the
// header is refused before a decoder allocates for it.
TEST(PictureSizeLimitTest, SmallFilesAnnouncingHugePicturesAreRefused) {
  auto patched = [](Bytes file, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
  };
  Bytes jpeg = EncodeJpeg(RgbaImage::Filled(8, 8, 10, 20, 30), 80);
  const std::size_t sof = FindMarker(jpeg, 0xC0);
  const struct {
    const char* name;
    Bytes file;
    RgbaImage (*decode)(const Bytes&);
  } cases[] = {
      {"GIF screen 16384 x 16384", patched(kGifPlain, 6, {0x00, 0x40, 0x00, 0x40}), DecodeGif},
      {"BMP run-length 16384 x 16384", patched(BmpFile("RLE8"), 18, {0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0}), DecodeBmp},
      {"JPEG frame 8192 x 8192", patched(jpeg, sof + 5, {0x20, 0x00, 0x20, 0x00}), DecodeJpeg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ProbePicture(c.file), PictureError);
    const PictureError error = CatchPictureError([&] { c.decode(c.file); });
    EXPECT_THAT(error.Detail(), ::testing::HasSubstr("pixels allowed"));
  }
  // Exactly at the limit the header is accepted.
  const PictureInfo info = ProbePicture(patched(kGifPlain, 6, {0x00, 0x20, 0x00, 0x10}));
  EXPECT_EQ(std::int64_t(info.width) * info.height, kMaxPicturePixels);
}

}  // namespace
}  // namespace lectorio
