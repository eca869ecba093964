// Cursor files: static ones of every bit depth and PNG images, animated ones
// with and without their sequence and rates, damaged files of every kind, and
// the QCursors made from them stepping on the program's clock.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/CursorFile.h"
#include "platform/Cursors.h"
#include "support/TestSupport.h"

namespace lectorio::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields, one after another.
class Writer {
 public:
  // Keeps only the low eight bits of v, so a width of 256 comes out as 0. Returning the writer
  // lets the fields of a header be chained in the order they are stored.
  Writer& U8(unsigned v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  // The low byte goes first: 0x0102 is stored as 02 01. U32 is built from two of these, low half
  // first.
  Writer& U16(unsigned v) { return U8(v & 0xff).U8((v >> 8) & 0xff); }
  Writer& U32(std::uint32_t v) { return U16(v & 0xffff).U16(v >> 16); }
  Writer& Text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  Writer& Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  Writer& Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  std::size_t Size() const { return bytes_.size(); }
  // Lets the helpers below end with "return w;" and take a whole chain as a Bytes argument. The
  // bytes are copied, so the writer can be used again afterwards.
  operator Bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Overwrites four bytes in place, low byte first, leaving the length as it was. An offset past the
// end throws through at() instead of writing outside the vector. One call can cover two
// neighbouring 16-bit fields: 0x10003 puts 3 in the first and 1 in the second.
void Patch32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// A picture to store as a bitmap. For palette depths, pixels are indices
// into the palette; otherwise 0xAARRGGBB (alpha stored by 32-bit images
// only). mask[i] set: the AND bit of pixel i is 1.
struct Picture {
  int width = 0;
  int height = 0;
  // Colours as 0xRRGGBB; Dib turns them into the stored order of blue, green, red and a zero byte.
  std::vector<std::uint32_t> palette;
  // Rows from the top down, pixel x,y at y * width + x. For palette depths an index must fit in
  // the bit count, or Dib would spill it into the neighbouring pixel.
  std::vector<std::uint32_t> pixels;
  // Must have as many items as there are pixels, since Dib and Expected index it without a check.
  std::vector<bool> mask;
};

// The image of a directory entry: BITMAPINFOHEADER with the doubled height,
// palette, colour rows and mask rows, rows bottom-up and padded to 4 bytes.
Bytes Dib(const Picture& p, int bits) {
  Writer w;
  const bool paletted = bits <= 8;
  // The height is doubled because it counts the colour rows and the mask rows together: a picture
  // of 32 rows says 64.
  w.U32(40).U32(p.width).U32(2 * p.height).U16(1).U16(bits).U32(0).U32(0).U32(0).U32(0);
  // The number of palette colours is written out, so a 4-bit picture may carry 11 colours instead
  // of 16; the colour rows then start 44 bytes after the header, not 64.
  w.U32(paletted ? static_cast<std::uint32_t>(p.palette.size()) : 0).U32(0);
  if (paletted)
    for (std::uint32_t c : p.palette) w.U8(c & 0xff).U8((c >> 8) & 0xff).U8((c >> 16) & 0xff).U8(0);
  // Counts down because the bottom row is stored first, while the picture holds its top row first.
  for (int y = p.height - 1; y >= 0; --y) {
    Bytes row;
    int used = 0;  // bits used in the row
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t v = p.pixels[y * p.width + x];
      if (paletted) {
        // A new byte is begun once the last one is full: every 8 pixels at 1 bit, every 2 at 4
        // bits, every pixel at 8 bits.
        if (used % 8 == 0) row.push_back(0);
        // The leftmost pixel takes the highest bits. At 4 bits the first pixel is shifted by 8 - 4
        // - 0 = 4 and the second by 8 - 4 - 4 = 0; at 1 bit the first is shifted by 7.
        row.back() = static_cast<std::uint8_t>(row.back() | (v << (8 - bits - used % 8)));
        used += bits;
      } else {
        row.push_back(v & 0xff);
        row.push_back((v >> 8) & 0xff);
        row.push_back((v >> 16) & 0xff);
        // At 24 bits the top byte of the pixel is dropped, so an alpha set in the picture reaches
        // the file only at 32 bits.
        if (bits == 32) row.push_back(v >> 24);
      }
    }
    // Rounds the row up to a multiple of four: 13 pixels of 24 bits take 39 bytes and become 40, 3
    // pixels take 9 and become 12.
    row.resize((row.size() + 3) / 4 * 4, 0);
    w.Raw(row);
  }
  for (int y = p.height - 1; y >= 0; --y) {
    // The mask has one bit a pixel whatever the colour depth, in rows of whole 32-bit words: a
    // width of 13 or 32 takes 4 bytes, 33 would take 8. All the mask rows follow all the colour
    // rows.
    Bytes row((p.width + 31) / 32 * 4, 0);
    for (int x = 0; x < p.width; ++x)
      if (p.mask[y * p.width + x]) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    w.Raw(row);
  }
  return w;
}

struct Entry {
  // Either a bitmap from Dib or a whole PNG file; StaticFile stores it without looking inside.
  Bytes image;
  int hotspotX = 0;
  int hotspotY = 0;
  int directoryWidth = 0;  // as the directory says it (0 for 256)
  int directoryHeight = 0;
};

// A static file: directory, entries, then their images in order.
Bytes StaticFile(const std::vector<Entry>& entries, int type = 2) {
  Writer w;
  w.U16(0).U16(type).U16(static_cast<unsigned>(entries.size()));
  // The first image follows the 6-byte header and the 16-byte entries, so with one entry it starts
  // at 22.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    // The directory's size is written as the entry gives it and is not compared with the image, so
    // a test may let the two differ.
    w.U8(e.directoryWidth).U8(e.directoryHeight).U8(0).U8(0).U16(e.hotspotX).U16(e.hotspotY);
    w.U32(static_cast<std::uint32_t>(e.image.size())).U32(offset);
    // Each image starts where the one before it ends. The loop that writes the images must
    // therefore keep the order of the directory.
    offset += static_cast<std::uint32_t>(e.image.size());
  }
  for (const Entry& e : entries) w.Raw(e.image);
  return w;
}

// The shortest way to a file of one bitmap. The directory has a byte for each side, so 256 becomes
// 0 there, while the bitmap header carries the full size.
Bytes Cur(const Picture& p, int bits, int hotspotX, int hotspotY) {
  return StaticFile({{Dib(p, bits), hotspotX, hotspotY, p.width & 0xff, p.height & 0xff}});
}

// A chunk: id, size, data and the pad byte of an odd size.
Bytes Chunk(const std::string& id, const Bytes& data) {
  Writer w;
  // The size counts the data alone, without the eight bytes before it or the pad byte after it.
  // The 3 bytes of 'xtra' say 3 but take 4 + 4 + 3 + 1 = 12 in the file.
  w.Text(id).U32(static_cast<std::uint32_t>(data.size())).Raw(data);
  if (data.size() % 2) w.U8(0);
  return w;
}

// A LIST is an ordinary chunk whose data begins with a four-letter type, so its size includes
// those four bytes. The chunks passed in must already have their headers and pad bytes, as Chunk
// gives them.
Bytes List(const std::string& type, const std::vector<Bytes>& chunks) {
  Writer w;
  w.Text(type);
  for (const Bytes& c : chunks) w.Raw(c);
  return Chunk("LIST", w);
}

// The data of a 'rate' or 'seq ' chunk: one 32-bit number for each step, with no count in front.
Bytes U32s(const std::vector<std::uint32_t>& values) {
  Writer w;
  for (std::uint32_t v : values) w.U32(v);
  return w;
}

// What AniFile needs to build an animated file. Left alone, the optional fields give a file that
// agrees with itself; setting the counts makes the header say something else than the chunks hold.
struct Ani {
  std::vector<Bytes> frames;  // whole static files
  std::optional<std::vector<std::uint32_t>> sequence;
  std::optional<std::vector<std::uint32_t>> rates;
  // In jiffies, the time of every step when the file has no 'rate' chunk.
  std::uint32_t displayRate = 10;
  std::uint32_t flags = kAniFlagIcon;
  std::optional<std::uint32_t> frameCount;  // what 'anih' says, when not the frames'
  std::optional<std::uint32_t> stepCount;
};

// Nine fields of four bytes, the first being their own length, 36. Counted from the chunk's id,
// the frame count is at 12 and the step count at 16, which is where the damage tests patch them.
Bytes AniHeader(std::uint32_t frames, std::uint32_t steps, std::uint32_t rate, std::uint32_t flags) {
  return Writer().U32(36).U32(frames).U32(steps).U32(32).U32(32).U32(0).U32(1).U32(rate).U32(flags);
}

// An animated file with its chunks in the usual order, a LIST 'INFO' and a
// chunk of odd length nobody reads among them.
Bytes AniFile(const Ani& a) {
  const auto frames = static_cast<std::uint32_t>(a.frames.size());
  // The steps follow the sequence when there is one, otherwise each frame is shown once. Three
  // frames with the sequence 0, 2, 1, 2, 0 make five steps.
  const std::uint32_t steps = a.sequence ? static_cast<std::uint32_t>(a.sequence->size()) : frames;
  // The sequence flag is added whenever a sequence is given; a test sets it by hand only to have
  // the flag without the chunk.
  const std::uint32_t flags = a.flags | (a.sequence ? kAniFlagSequence : 0);
  Writer body;
  body.Text("ACON");
  body.Raw(List("INFO", {Chunk("INAM", Writer().Text("Pointer").U8(0)), Chunk("IART", Writer().Text("Us").U8(0))}));
  body.Raw(Chunk("anih", AniHeader(a.frameCount.value_or(frames), a.stepCount.value_or(steps), a.displayRate, flags)));
  // Its odd length checks that the reader steps over the pad byte: without that, it would look for
  // the next chunk one byte too early.
  body.Raw(Chunk("xtra", Bytes{1, 2, 3}));
  if (a.rates) body.Raw(Chunk("rate", U32s(*a.rates)));
  if (a.sequence) body.Raw(Chunk("seq ", U32s(*a.sequence)));
  std::vector<Bytes> icons;
  for (const Bytes& f : a.frames) icons.push_back(Chunk("icon", f));
  body.Raw(List("fram", icons));
  // The RIFF size counts from the form type on, leaving out its own eight bytes. The body needs no
  // pad byte, as its four-letter type and padded chunks add up to an even length.
  return Writer().Text("RIFF").U32(static_cast<std::uint32_t>(body.Size())).Raw(body);
}

// Where a chunk's id first appears.
std::size_t Find(const Bytes& bytes, const std::string& id) {
  // Finds the first match anywhere in the bytes, inside chunk data too, so it suits ids that come
  // early and once. When there is none, the failure is recorded and the length of the bytes is
  // returned.
  const auto it = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  EXPECT_NE(it, bytes.end()) << id;
  return static_cast<std::size_t>(it - bytes.begin());
}

// What a stored pixel becomes: its own alpha in a 32-bit image that has
// any; otherwise the mask's transparency, with masked colours (which invert
// the screen) shown as black.
std::uint32_t Expected(const Picture& p, int bits, int x, int y, bool anyAlpha) {
  const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
  // For palette depths the pixel is an index and has to be looked up before its colour can be
  // compared.
  const std::uint32_t stored = bits <= 8 ? p.palette[p.pixels[i]] : p.pixels[i];
  if (bits == 32 && anyAlpha) return stored;
  // An unmasked pixel is opaque. The top byte is set here because palette colours, 24-bit pixels
  // and 32-bit pixels without any alpha all have 0 there.
  if (!p.mask[i]) return 0xff000000u | (stored & 0xffffff);
  // Of the masked pixels, black ones leave the screen as it is and become see-through; the others
  // become opaque black, whatever their colour.
  return (stored & 0xffffff) != 0 ? 0xff000000u : 0u;
}

// Compares a decoded frame with the picture it was built from, so bits must be the depth given to
// Dib. The size checks come first and leave this helper when they fail, since the loop below
// indexes by that size.
void ExpectPixels(const CursorImage& image, const Picture& p, int bits) {
  ASSERT_EQ(image.width, p.width);
  ASSERT_EQ(image.height, p.height);
  ASSERT_EQ(image.argb.size(), static_cast<std::size_t>(p.width * p.height));
  // Only Expected's 32-bit case uses this. One pixel with alpha decides for the whole image, so
  // its other pixels may have alpha 0 without falling back to the mask.
  const bool anyAlpha = std::any_of(p.pixels.begin(), p.pixels.end(), [](std::uint32_t v) { return v >> 24; });
  int wrong = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t want = Expected(p, bits, x, y, anyAlpha);
      const std::uint32_t got = image.argb[static_cast<std::size_t>(y) * p.width + x];
      // Only the first five wrong pixels are reported, since one decoding mistake can spoil
      // hundreds. The count goes up on a mismatch only.
      if (got != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << want;
    }
}

// A pattern that differs along both axes, with masked pixels of both kinds
// (black: transparent; coloured: inverting).
Picture Pattern(int width, int height, int bits) {
  Picture p;
  p.width = width;
  p.height = height;
  if (bits <= 8) {
    // 11 and 200 colours are fewer than the 16 and 256 the depths allow. A reader that assumed a
    // full palette would take colour rows for palette entries.
    const int colours = bits == 1 ? 2 : bits == 4 ? 11 : 200;  // 4 and 8 bits: a short palette
    // Entry 0 is black, so that masked pixels with index 0 are see-through. At 1 bit entry 1 is
    // white; at the other depths the colours are mixed, entry 1 being 0x010203 ^ 0x405060 =
    // 0x415263.
    for (int i = 0; i < colours; ++i)
      p.palette.push_back(i == 0 ? 0 : i == 1 && bits == 1 ? 0xffffff : (0x10203 * static_cast<std::uint32_t>(i)) ^ 0x405060);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The remainder keeps each index inside the palette, short ones included. Direct colours are
      // black on every fourth diagonal and carry no alpha; a test that needs alpha adds it.
      if (bits <= 8)
        p.pixels.push_back((x * 3 + y * 5) % p.palette.size());
      else
        p.pixels.push_back((x + y) % 4 == 0 ? 0u
                                            : (static_cast<std::uint32_t>(x * 19 % 256) << 16) |
                                                  static_cast<std::uint32_t>(y * 37 % 256 << 8) |
                                                  static_cast<std::uint32_t>(x * y % 256));
      // One pixel in three along a row is masked. At 24 bits 0,0 is masked and black, so
      // see-through, while 3,0 is masked and coloured, so opaque black.
      p.mask.push_back((x + 2 * y) % 3 == 0);
    }
  return p;
}

// Installs a clock moved by hand for the length of a test.
struct ManualTime {
  // The installed pointer leads here, so this object must live as long as anything that may still
  // use the clock.
  ManualClock clock;
  ManualTime() { SetClock(&clock); }
  // Takes the pointer out before the clock member is destroyed; members go only after this body
  // has run.
  ~ManualTime() { SetClock(nullptr); }
};

// ---------------------------------------------------------------- static files

TEST(CursorFile, ACursorWrittenByHand) {
  // directory: type 2, one entry 2x2, 2 colours, hot spot 1,0, 64 bytes at 22
  // bitmap: header of 40, 2 wide, 4 high (doubled), 1 plane, 1 bit, 2 colours
  // palette: black, white
  // colour rows from the bottom: white black / black white
  // mask rows from the bottom: none / the top left pixel
  const Bytes bytes = test::HexBytes(
      "00 00 02 00 01 00"
      "02 02 02 00 01 00 00 00 40 00 00 00 16 00 00 00"
      "28 00 00 00 02 00 00 00 04 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"
      "00 00 00 00 ff ff ff 00"
      "80 00 00 00 40 00 00 00"
      "00 00 00 00 80 00 00 00");
  // The bytes above do not pass through Dib or StaticFile, so a mistake made alike in those
  // helpers and in the reader would still show here.
  const CursorAnimation a = ReadCursorFile(bytes);
  ASSERT_EQ(a.frames.size(), 1u);
  const CursorImage& f = a.frames[0];
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.hotspotX, 1);
  EXPECT_EQ(f.hotspotY, 0);
  EXPECT_TRUE(f.png.empty());
  // The top row is stored last: 0x40 starts with the bits 01, black then white. Its black pixel is
  // masked, hence 0; the black one at the bottom right is not, hence 0xff000000.
  EXPECT_EQ(f.argb, (std::vector<std::uint32_t>{0x00000000, 0xffffffff, 0xffffffff, 0xff000000}));
  EXPECT_EQ(a.sequence, std::vector<int>{0});
  // A static file reads as an animation of one step that shows frame 0, with a time of 0.
  EXPECT_EQ(a.stepMilliseconds, std::vector<int>{0});
}

TEST(CursorFile, OneBitCursorWithItsHotspot) {
  const Picture p = Pattern(32, 32, 1);
  const CursorAnimation a = ReadCursorFile(Cur(p, 1, 5, 7));
  ASSERT_EQ(a.frames.size(), 1u);
  EXPECT_EQ(a.frames[0].hotspotX, 5);
  EXPECT_EQ(a.frames[0].hotspotY, 7);
  ExpectPixels(a.frames[0], p, 1);
  EXPECT_EQ(a.sequence, std::vector<int>{0});
  EXPECT_EQ(a.stepMilliseconds, std::vector<int>{0});
}

TEST(CursorFile, EveryBitDepthAndRowPadding) {
  struct Case {
    const char* what;
    int bits, width, height;
    bool alpha;  // 32-bit: store an alpha channel
  };
  const Case cases[] = {
      {"1 bit, rows of a byte and a half", 1, 13, 7, false},
      {"1 bit, width of a whole mask word", 1, 32, 3, false},
      {"4 bits, short palette, odd width", 4, 13, 7, false},
      {"8 bits, short palette", 8, 5, 9, false},
      {"24 bits, AND mask", 24, 13, 7, false},
      {"24 bits, 3 bytes short of a row's end", 24, 3, 2, false},
      {"32 bits with alpha: the mask is not used", 32, 13, 7, true},
      {"32 bits, every alpha 0: the mask gives transparency", 32, 13, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p = Pattern(c.width, c.height, c.bits);
    // The alpha is added with an OR, which works because Pattern leaves the top byte 0. Pixel 1
    // gets 37 and pixel 7 gets 259 % 256 = 3. Without this step every alpha stays 0 and the mask
    // is expected to decide.
    if (c.alpha)
      for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] |= static_cast<std::uint32_t>((i * 37) % 256) << 24;  // first pixel keeps alpha 0
    // A different hot spot would not matter here; at(0) makes a result without frames an exception
    // instead of a read past the vector.
    ExpectPixels(ReadCursorFile(Cur(p, c.bits, 1, 2)).frames.at(0), p, c.bits);
  }
}

TEST(CursorFile, ThirtyTwoBitAlphaIsStraight) {
  Picture p;
  p.width = 2;
  p.height = 1;
  p.pixels = {0x80ff0000, 0x00123456};  // half see-through red; fully see-through
  p.mask = {true, false};               // set opposite to the alpha: not used
  // The frame is copied out, because the animation it belongs to is a temporary that ends with
  // this statement.
  const CursorImage f = ReadCursorFile(Cur(p, 32, 0, 0)).frames.at(0);
  // Straight means that the colour is not multiplied by its alpha: premultiplied, the red would be
  // 0x80800000 and the see-through pixel would lose its colour and be 0.
  EXPECT_EQ(f.argb, (std::vector<std::uint32_t>{0x80ff0000, 0x00123456}));
}

TEST(CursorFile, TwentyFourBitWithAndMask) {
  Picture p;
  p.width = 3;
  p.height = 2;
  p.pixels = {0xff0000, 0x00ff00, 0x000000,  // top row
              0x0000ff, 0xffffff, 0x808080};
  p.mask = {false, true, true, false, false, true};
  const CursorImage f = ReadCursorFile(Cur(p, 24, 2, 1)).frames.at(0);
  // masked: green and grey invert the screen (drawn black), black leaves it
  // as it is (see-through)
  EXPECT_EQ(f.argb, (std::vector<std::uint32_t>{0xffff0000, 0xff000000, 0x00000000,  //
                                                 0xff0000ff, 0xffffffff, 0xff000000}));
  EXPECT_EQ(f.hotspotX, 2);
  EXPECT_EQ(f.hotspotY, 1);
}

Bytes PngOf(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return Bytes(data.begin(), data.end());
}

QImage SamplePicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // The left column is see-through and the rest opaque. qRgba keeps the low eight bits of each
  // part, so a wide picture only repeats its reds: at x 47, 1880 becomes 88.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x * 40, y * 60, 200, x == 0 ? 0 : 255));
  return image;
}

TEST(CursorFile, PngImageKeptAsStored) {
  const Bytes png = PngOf(SamplePicture(6, 4));
  const CursorAnimation a = ReadCursorFile(StaticFile({{png, 3, 2, 6, 4}}));
  ASSERT_EQ(a.frames.size(), 1u);
  const CursorImage& f = a.frames[0];
  // The reader hands a PNG on byte for byte and leaves the pixels empty. Its size comes from the
  // PNG header, and decoding is left to LoadedCursor.
  EXPECT_EQ(f.png, png);
  EXPECT_TRUE(f.argb.empty());
  EXPECT_EQ(f.width, 6);
  EXPECT_EQ(f.height, 4);
  EXPECT_EQ(f.hotspotX, 3);
  EXPECT_EQ(f.hotspotY, 2);
}

TEST(CursorFile, ChoosesTheLargestThenDeepestEntry) {
  const auto bmp = [](int w, int h, int bits, int hx, int hy) {
    return Entry{Dib(Pattern(w, h, bits), bits), hx, hy, w, h};
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    int width, height, hotspotX;
    bool png;
  };
  // The largest of its case, so it would win if its damage went unnoticed.
  Entry broken = bmp(64, 64, 1, 9, 9);
  broken.image.resize(30);  // too short for its header: passed over
  const Case cases[] = {
      {"larger wins over deeper",
       {bmp(16, 16, 32, 1, 0), bmp(32, 32, 4, 2, 0), bmp(24, 24, 32, 3, 0)}, 32, 32, 2, false},
      {"of equal size the deeper",
       {bmp(32, 32, 4, 1, 0), bmp(32, 32, 24, 2, 0), bmp(32, 32, 8, 3, 0), bmp(16, 16, 32, 4, 0)}, 32, 32, 2, false},
      {"of equals the first", {bmp(8, 8, 8, 1, 0), bmp(8, 8, 8, 2, 0)}, 8, 8, 1, false},
      {"a PNG image", {bmp(32, 32, 32, 1, 0), {PngOf(SamplePicture(48, 48)), 7, 0, 48, 48}}, 48, 48, 7, true},
      {"a damaged entry is passed over", {bmp(16, 16, 1, 1, 0), broken}, 16, 16, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CursorImage f = ReadCursorFile(StaticFile(c.entries)).frames.at(0);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    // Within a case each entry has its own hotspotX, which tells entries of the same size apart:
    // in the case of equals both are 8x8, and only the 1 shows that the first was taken.
    EXPECT_EQ(f.hotspotX, c.hotspotX);
    EXPECT_EQ(f.png.empty(), !c.png);
  }
}

TEST(CursorFile, HotspotOfIconsAndOutsideTheImage) {
  const Bytes dib = Dib(Pattern(10, 6, 8), 8);
  // an icon points with its centre
  const CursorImage icon = ReadCursorFile(StaticFile({{dib, 1, 1, 10, 6}}, 1)).frames.at(0);
  // Half of 10 and half of 6. The 1, 1 stored in the directory is not taken as a hot spot when the
  // file's type is 1.
  EXPECT_EQ(icon.hotspotX, 5);
  EXPECT_EQ(icon.hotspotY, 3);
  // a hot spot past the image is brought to its edge
  const CursorImage outside = ReadCursorFile(StaticFile({{dib, 40, 3, 10, 6}})).frames.at(0);
  // 40 is brought to the last column, 10 - 1 = 9. The 3 lies inside the 6 rows and stays.
  EXPECT_EQ(outside.hotspotX, 9);
  EXPECT_EQ(outside.hotspotY, 3);
}

TEST(CursorFile, LargestImageAllowed) {
  // A square of the given size, all white and unmasked, at 1 bit a pixel to keep the file small.
  const auto file = [](int size) {
    Picture p;
    p.width = p.height = size;
    p.palette = {0, 0xffffff};
    p.pixels.assign(static_cast<std::size_t>(size) * size, 1);
    p.mask.assign(p.pixels.size(), false);
    return Cur(p, 1, 0, 0);
  };
  // The limit itself is still read and one pixel more is refused, which pins the comparison down
  // on both sides.
  EXPECT_EQ(ReadCursorFile(file(kMaxCursorDimension)).frames.at(0).width, kMaxCursorDimension);
  EXPECT_THROW(ReadCursorFile(file(kMaxCursorDimension + 1)), CursorFileError);
}

// -------------------------------------------------------------- animated files

// Three frames told apart by size, depth and hot spot.
std::vector<Bytes> ThreeFrames(std::vector<Picture>* pictures = nullptr) {
  const Picture a = Pattern(32, 32, 1), b = Pattern(16, 16, 24), c = Pattern(24, 24, 8);
  // Hands back the pictures in the order of the frames, for tests that compare pixels. Their
  // depths are 1, 24 and 8, and ExpectPixels must be given the same.
  if (pictures) *pictures = {a, b, c};
  return {Cur(a, 1, 5, 7), Cur(b, 24, 1, 2), Cur(c, 8, 3, 4)};
}

TEST(AnimatedCursorFile, AnAnimationWrittenByHand) {
  // the 2x2 cursor of ACursorWrittenByHand, twice
  const std::string frame =
      "00 00 02 00 01 00"
      "02 02 02 00 01 00 00 00 40 00 00 00 16 00 00 00"
      "28 00 00 00 02 00 00 00 04 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"
      "00 00 00 00 ff ff ff 00"
      "80 00 00 00 40 00 00 00"
      "00 00 00 00 80 00 00 00";
  // RIFF of 264 bytes, form ACON
  // anih, 36: size 36, 2 frames, 2 steps, 2x2, 1 bit, 1 plane, 10 jiffies, icons
  // rate, 8: 6 and 12 jiffies
  // LIST, 192: fram, then two icon chunks of 86
  const Bytes bytes = test::HexBytes(
      "52 49 46 46 08 01 00 00 41 43 4f 4e"
      "61 6e 69 68 24 00 00 00 24 00 00 00 02 00 00 00 02 00 00 00 02 00 00 00 02 00 00 00"
      "01 00 00 00 01 00 00 00 0a 00 00 00 01 00 00 00"
      "72 61 74 65 08 00 00 00 06 00 00 00 0c 00 00 00"
      "4c 49 53 54 c0 00 00 00 66 72 61 6d"
      "69 63 6f 6e 56 00 00 00" + frame +
      "69 63 6f 6e 56 00 00 00" + frame);
  // The sizes add up as 4 + (8 + 36) + (8 + 8) + (8 + 192) = 264 for the RIFF, and 4 + 2 * (8 +
  // 86) = 192 for the LIST. A frame is 22 bytes of directory and 64 of bitmap.
  const CursorAnimation a = ReadCursorFile(bytes);
  ASSERT_EQ(a.frames.size(), 2u);
  EXPECT_EQ(a.frames[1].argb, (std::vector<std::uint32_t>{0x00000000, 0xffffffff, 0xffffffff, 0xff000000}));
  EXPECT_EQ(a.frames[1].hotspotX, 1);
  EXPECT_EQ(a.sequence, (std::vector<int>{0, 1}));
  // 6 jiffies are 6 * 1000 / 60 = 100 ms and 12 are 200. The 10 jiffies of the header, 167 ms,
  // give way to the 'rate' chunk.
  EXPECT_EQ(a.stepMilliseconds, (std::vector<int>{100, 200}));
}

TEST(AnimatedCursorFile, ThreeFramesWithSequenceAndRates) {
  std::vector<Picture> pictures;
  Ani ani;
  ani.frames = ThreeFrames(&pictures);
  ani.sequence = std::vector<std::uint32_t>{0, 2, 1, 2, 0};
  // There is one rate for each step, not for each frame: five here, though there are three frames.
  // 10 jiffies are 166.7 ms, rounded to 167.
  ani.rates = std::vector<std::uint32_t>{1, 2, 10, 0, 3};
  const CursorAnimation a = ReadCursorFile(AniFile(ani));
  ASSERT_EQ(a.frames.size(), 3u);
  ExpectPixels(a.frames[0], pictures[0], 1);
  ExpectPixels(a.frames[1], pictures[1], 24);
  ExpectPixels(a.frames[2], pictures[2], 8);
  EXPECT_EQ(a.frames[0].hotspotX, 5);
  EXPECT_EQ(a.frames[0].hotspotY, 7);
  EXPECT_EQ(a.frames[2].hotspotX, 3);
  EXPECT_EQ(a.frames[2].hotspotY, 4);
  EXPECT_EQ(a.sequence, (std::vector<int>{0, 2, 1, 2, 0}));
  // jiffies of 1/60 s, rounded; a step of 0 lasts one jiffy
  EXPECT_EQ(a.stepMilliseconds, (std::vector<int>{17, 33, 167, 17, 50}));
}

TEST(AnimatedCursorFile, StepsAndTimesFromWhatTheFileHas) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint32_t>> sequence, rates;
    // Counts only where there are no rates: the case with 60 here would give steps of 1000 ms, but
    // its rates of 3, 6 and 9 make them 50, 100 and 150.
    std::uint32_t displayRate;
    std::uint32_t flags;
    // Makes the header's step count differ from what the chunks hold. The count of 7 has no effect
    // when there is no sequence chunk, while the count of 2 cuts a sequence of three.
    std::optional<std::uint32_t> stepCount;
    std::vector<int> wantSequence, wantMilliseconds;
  };
  const Case cases[] = {
      {"neither sequence nor rates", {}, {}, 6, kAniFlagIcon, {}, {0, 1, 2}, {100, 100, 100}},
      {"rates without a sequence", {}, std::vector<std::uint32_t>{3, 6, 9}, 60, kAniFlagIcon, {}, {0, 1, 2}, {50, 100, 150}},
      {"a sequence without rates", std::vector<std::uint32_t>{2, 2, 0, 1}, {}, 4, kAniFlagIcon, {}, {2, 2, 0, 1},
       {67, 67, 67, 67}},
      {"display rate 0 lasts one jiffy", {}, {}, 0, kAniFlagIcon, {}, {0, 1, 2}, {17, 17, 17}},
      {"the sequence flag without its chunk: frames in order", {}, {}, 6, kAniFlagIcon | kAniFlagSequence, 7u,
       {0, 1, 2}, {100, 100, 100}},
      {"a sequence longer than the header's steps: the header's count", std::vector<std::uint32_t>{1, 0, 2}, {}, 6,
       kAniFlagIcon, 2u, {1, 0}, {100, 100}},
      {"a rate beyond an hour is cut to the longest step", {}, std::vector<std::uint32_t>{0xffffffff, 1, 1}, 1,
       kAniFlagIcon, {}, {0, 1, 2}, {kMaxCursorStepMilliseconds, 17, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ani ani;
    ani.frames = ThreeFrames();
    ani.sequence = c.sequence;
    ani.rates = c.rates;
    ani.displayRate = c.displayRate;
    ani.flags = c.flags;
    ani.stepCount = c.stepCount;
    const CursorAnimation a = ReadCursorFile(AniFile(ani));
    EXPECT_EQ(a.frames.size(), 3u);
    EXPECT_EQ(a.sequence, c.wantSequence);
    EXPECT_EQ(a.stepMilliseconds, c.wantMilliseconds);
  }
}

// ------------------------------------------------------------- damaged files

TEST(CursorFileDamage, EveryTruncationIsRefused) {
  Ani ani;
  ani.frames = ThreeFrames();
  ani.sequence = std::vector<std::uint32_t>{0, 1, 2, 1};
  ani.rates = std::vector<std::uint32_t>{1, 2, 3, 4};
  const struct {
    const char* what;
    Bytes file;
  } files[] = {
      {"1-bit cursor", Cur(Pattern(32, 32, 1), 1, 5, 7)},
      {"32-bit cursor", Cur(Pattern(9, 9, 32), 32, 1, 1)},
      {"PNG cursor", StaticFile({{PngOf(SamplePicture(5, 5)), 1, 1, 5, 5}})},
      {"animated cursor", AniFile(ani)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    // The whole file has to be read first; otherwise the refusals below would prove nothing about
    // the cut.
    ASSERT_NO_THROW(ReadCursorFile(f.file));
    // Takes every shorter length, from no bytes at all to one byte missing.
    for (std::size_t length = 0; length < f.file.size(); ++length) {
      const Bytes cut(f.file.begin(), f.file.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_THROW(ReadCursorFile(cut), CursorFileError) << "cut at " << length;
      // The same damage that makes ReadCursorFile throw makes FromBytes return null.
      EXPECT_EQ(LoadedCursor::FromBytes(cut), nullptr) << "cut at " << length;
    }
  }
}

TEST(CursorFileDamage, DamagedFilesSayWhatIsWrong) {
  const Bytes cur = Cur(Pattern(32, 32, 1), 1, 5, 7);
  // Within the entry the image size is at 8 and its offset at 12. Within the bitmap header the
  // width is at 4, the height at 8, planes and bit count at 12, the compression at 16 and the
  // number of colours at 32.
  const std::size_t entry = 6, image = 22;  // the one entry and its bitmap header
  const auto patchedCur = [&](std::size_t at, std::uint32_t v) {
    Bytes b = cur;
    Patch32(b, at, v);
    return b;
  };
  Bytes png = StaticFile({{PngOf(SamplePicture(5, 5)), 1, 1, 5, 5}});
  // Eight bytes of signature, four of chunk length and four of chunk type come before the width,
  // which PNG stores with its highest byte first.
  png.at(image + 16) = 0x01;  // PNG width 5 -> 0x01000005

  Ani good;
  good.frames = ThreeFrames();
  good.sequence = std::vector<std::uint32_t>{0, 1, 2};
  good.rates = std::vector<std::uint32_t>{1, 2, 3};
  const Bytes ani = AniFile(good);
  const std::size_t anih = Find(ani, "anih");
  const auto patchedAni = [&](std::size_t at, std::uint32_t v) {
    Bytes b = ani;
    Patch32(b, at, v);
    return b;
  };
  // Changes a copy of the good animation and builds the file anew, so sizes and counts follow the
  // change and the file differs from a good one only where intended. The patches above do the
  // opposite and leave everything else as it was.
  const auto aniWith = [&](auto change) {
    Ani a = good;
    change(a);
    return AniFile(a);
  };
  // Builds a file from chosen chunks with a true RIFF size, for headers and lists that AniFile
  // cannot produce. Naming Bytes in the return makes the lambda give bytes and not a Writer.
  const auto riff = [](const std::vector<Bytes>& chunks) {
    Writer body;
    body.Text("ACON");
    for (const Bytes& c : chunks) body.Raw(c);
    return Bytes(Writer().Text("RIFF").U32(static_cast<std::uint32_t>(body.Size())).Raw(body));
  };
  const Bytes frames = List("fram", {Chunk("icon", cur)});
  Bytes oversized = cur;
  // The added bytes are zeros after a good cursor, one past the limit, so it is the length and not
  // the content that is refused.
  oversized.resize(kMaxCursorFileBytes + 1);

  // as many 256x256 frames as take the pixels just past the most allowed
  Picture big;
  big.width = big.height = 256;
  big.palette = {0, 0xffffff};
  big.pixels.assign(256 * 256, 1);
  big.mask.assign(256 * 256, false);
  Ani heavy;
  // The division drops any remainder, so that many frames just fit and one more passes the limit,
  // whatever its value.
  heavy.frames.assign(kMaxCursorPixels / (256 * 256) + 1, Cur(big, 1, 0, 0));

  // Some patches cover two fields: 0x3000002 at 2 is type 2 with 0x300 = 768 entries, and 0x70001
  // in the bitmap header is 1 plane with 7 bits. A height of 200000 is halved to 100000 before it
  // is reported.
  const struct {
    const char* what;
    // Some numbers are chosen to wrap in 32 bits. The image of 304 bytes at offset 0xfffffff0
    // would seem to end at 288, inside the file of 326 bytes, and a chunk size of 0xfffffff8 plus
    // its 8 header bytes gives 0.
    Bytes bytes;
    const char* reason;  // a part of the error's text
  } cases[] = {
      {"no bytes", {}, "no bytes"},
      {"another format", Writer().Text("GIF89a").Zeros(40), "not a cursor"},
      {"directory type 3", patchedCur(2, 0x10003), "not a cursor"},
      {"no entries", Writer().U16(0).U16(2).U16(0), "no entries"},
      {"more entries than the file holds", patchedCur(2, 0x3000002), "directory of 768 entries"},
      {"entry image offset past the end", patchedCur(entry + 12, 100000), "past the end"},
      {"entry image size past the end", patchedCur(entry + 8, static_cast<std::uint32_t>(cur.size())), "past the end"},
      {"entry offset and size wrapping around", patchedCur(entry + 12, 0xfffffff0), "past the end"},
      {"width 100000", patchedCur(image + 4, 100000), "bitmap width 100000"},
      {"width 0", patchedCur(image + 4, 0), "bitmap width 0"},
      {"height 100000", patchedCur(image + 8, 200000), "bitmap height 100000"},
      {"height not doubled", patchedCur(image + 8, 33), "bitmap height 33"},
      {"height upside down", patchedCur(image + 8, static_cast<std::uint32_t>(-64)), "bitmap height -64"},
      {"7 bits a pixel", patchedCur(image + 12, 0x70001), "bit count 7"},
      {"compressed rows", patchedCur(image + 16, 1), "compression 1"},
      {"a palette of 2^31 colours", patchedCur(image + 32, 0x80000000), "palette of 2147483648"},
      {"a header larger than the image", patchedCur(image, 0xffffffff), "does not fit"},
      {"a header shorter than its fields", patchedCur(image, 12), "below 40"},
      {"PNG width 16777221", png, "PNG width 16777221"},
      {"a file past the most bytes allowed", oversized, "larger than"},
      {"RIFF form not ACON", [&] { Bytes b = ani; std::memcpy(&b[8], "AVI ", 4); return b; }(), "not 'ACON'"},
      {"RIFF size past the end of the file", patchedAni(4, static_cast<std::uint32_t>(ani.size())), "RIFF size"},
      {"a chunk size past the end of the file", patchedAni(anih + 4, 0x10000), "says 65536 bytes"},
      {"a chunk size that wraps back to its own start", patchedAni(anih + 4, 0xfffffff8), "says 4294967288"},
      {"no 'anih'", [&] { Bytes b = ani; std::memcpy(&b[anih], "xxxx", 4); return b; }(), "no 'anih'"},
      {"a short 'anih'", riff({Chunk("anih", Bytes(20, 1)), frames}), "shorter than 36"},
      {"no frames", patchedAni(anih + 12, 0), "no frames"},
      {"2^31-1 frames", patchedAni(anih + 12, 0x7fffffff), "2147483647 frames, more than"},
      {"more frames than icons", patchedAni(anih + 12, 4), "the 'fram' list holds 3"},
      {"2^31-1 steps", patchedAni(anih + 16, 0x7fffffff), "2147483647 steps, more than"},
      {"no steps", patchedAni(anih + 16, 0), "no steps"},
      {"more steps than the sequence holds", patchedAni(anih + 16, 4), "'seq ' chunk holds 3"},
      {"more steps than there are rates",
       aniWith([](Ani& a) { a.rates = std::vector<std::uint32_t>{1, 2}; }), "'rate' chunk holds 2"},
      {"a step beyond the frames",
       aniWith([](Ani& a) { a.sequence = std::vector<std::uint32_t>{0, 3, 1}; }), "step 1 shows frame 3"},
      {"a step at frame 2^32-1",
       aniWith([](Ani& a) { a.sequence = std::vector<std::uint32_t>{0xffffffff}; }), "shows frame 4294967295"},
      {"no 'fram' list", riff({Chunk("anih", AniHeader(1, 1, 1, 1))}), "no LIST 'fram'"},
      {"a LIST too short for its type", riff({Chunk("anih", AniHeader(1, 1, 1, 1)), Chunk("LIST", {1, 2})}),
       "too short for its type"},
      {"a frame of garbage", aniWith([](Ani& a) { a.frames[1] = Bytes(50, 0x55); }), "frame 1: not a cursor"},
      {"a frame that is itself animated", aniWith([&](Ani& a) { a.frames[0] = ani; }), "frame 0: not a cursor"},
      {"a frame 100000 wide",
       aniWith([&](Ani& a) { a.frames[2] = patchedCur(image + 4, 100000); }), "frame 2: entry 0: bitmap width"},
      {"frames past the most pixels allowed", AniFile(heavy), "pixels allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Caught by hand rather than with EXPECT_THROW because the text is compared as well: each file
    // must be refused for its own reason and not for an earlier one.
    try {
      ReadCursorFile(c.bytes);
      ADD_FAILURE() << "read without an error";
    } catch (const CursorFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(LoadedCursor::FromBytes(c.bytes), nullptr);
  }
}

// --------------------------------------------------------------------- Qt side

TEST(LoadedCursor, StaticCursorKeepsSizeHotspotAndColours) {
  const Picture p = Pattern(32, 32, 1);
  const auto cursor = LoadedCursor::FromBytes(Cur(p, 1, 5, 7));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->FrameCount(), 1);
  EXPECT_FALSE(cursor->Animated());
  EXPECT_EQ(cursor->Current().hotSpot(), QPoint(5, 7));
  // A pixmap may hold its pixels in another format, so they are brought to straight ARGB before
  // they are compared.
  const QImage shown = cursor->Current().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::uint32_t want = Expected(p, 1, x, y, false);
      // A see-through pixel is compared by its alpha alone, since its colour need not survive the
      // pixmap.
      if (qAlpha(want) == 0)
        ASSERT_EQ(qAlpha(shown.pixel(x, y)), 0) << x << "," << y;
      else
        ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y;
    }

  // Installed before the cursor is attached, so that a timer started by AttachTo would be counted
  // here.
  ManualTime time;
  QWidget widget;
  cursor->AttachTo(&widget);
  EXPECT_EQ(widget.cursor().hotSpot(), QPoint(5, 7));
  EXPECT_EQ(time.clock.PendingTimers(), 0) << "nothing to step";
}

TEST(LoadedCursor, PngImageDecoded) {
  const QImage picture = SamplePicture(6, 4);
  const auto cursor = LoadedCursor::FromBytes(StaticFile({{PngOf(picture), 3, 2, 6, 4}}));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->Current().hotSpot(), QPoint(3, 2));
  const QImage shown = cursor->Current().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), picture.size());
  EXPECT_EQ(qAlpha(shown.pixel(0, 1)), 0);
  // Opaque pixels come back exactly: 5,3 is red 200, green 180, blue 200. The left column, with
  // alpha 0, is compared by alpha only.
  EXPECT_EQ(shown.pixel(5, 3), picture.pixel(5, 3));
  EXPECT_EQ(shown.pixel(2, 1), picture.pixel(2, 1));
}

TEST(LoadedCursor, PngThatDoesNotDecodeGivesNull) {
  Bytes png = PngOf(SamplePicture(6, 4));
  // 33 bytes are the 8 of the signature and the 25 of the header chunk: length 4, type 4, data 13
  // and checksum 4.
  std::fill(png.begin() + 33, png.end(), 0x5a);  // past the header: no image data left
  // ReadCursorFile still accepts the file, because it does not decode the image; the damage only
  // comes to light when FromBytes does.
  EXPECT_NO_THROW(ReadCursorFile(StaticFile({{png, 0, 0, 6, 4}})));
  EXPECT_EQ(LoadedCursor::FromBytes(StaticFile({{png, 0, 0, 6, 4}})), nullptr);
}

// An animation of solid frames, each told apart by its colour and hot spot.
const std::uint32_t kFrameColours[] = {0xff0000, 0x00ff00, 0x0000ff};

// Frame i has the colour kFrameColours[i] and the hot spot i + 1, i + 2, which is what FrameShown
// relies on. Nothing is masked, so the colours stay as they are.
Bytes SolidFramesAni(const std::vector<std::uint32_t>& sequence, const std::vector<std::uint32_t>& rates) {
  Ani ani;
  for (int i = 0; i < 3; ++i) {
    Picture p;
    p.width = p.height = 8;
    p.pixels.assign(64, kFrameColours[i]);
    p.mask.assign(64, false);
    ani.frames.push_back(Cur(p, 24, i + 1, i + 2));
  }
  ani.sequence = sequence;
  ani.rates = rates;
  return AniFile(ani);
}

// The frame a cursor shows, by its colour; -1 for none of them.
int FrameShown(const QCursor& cursor) {
  // A pixel from the middle of the 8x8 frame. Its alpha is cut off because the table holds colours
  // alone.
  const QRgb pixel = cursor.pixmap().toImage().pixel(4, 4) & 0xffffff;
  for (int i = 0; i < 3; ++i)
    if (pixel == kFrameColours[i]) {
      // Checked on every call, so a step that changed the picture but kept the old hot spot would
      // fail in whichever test is looking.
      EXPECT_EQ(cursor.hotSpot(), QPoint(i + 1, i + 2));
      return i;
    }
  return -1;
}

TEST(LoadedCursor, AttachedAnimationStepsOnTheClockAndWrapsAround) {
  const std::vector<int> sequence = {0, 2, 1, 2};
  const std::vector<int> milliseconds = {50, 100, 17, 17};  // 3, 6, 1 and 0 jiffies
  // Declared before the cursor and so destroyed after it: an attached animation keeps a timer on
  // this clock.
  ManualTime time;
  QWidget widget;
  auto cursor = LoadedCursor::FromBytes(SolidFramesAni({0, 2, 1, 2}, {3, 6, 1, 0}));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->FrameCount(), 3);
  EXPECT_TRUE(cursor->Animated());
  EXPECT_EQ(FrameShown(cursor->Current()), 0);

  cursor->AttachTo(&widget);
  // The second round shows that the step after the last is the first again, and that the times
  // still hold after the wrap.
  for (int round = 0; round < 2; ++round)
    for (std::size_t step = 0; step < sequence.size(); ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(step));
      // The step is checked as well as the frame, because steps 1 and 3 both show frame 2.
      EXPECT_EQ(cursor->CurrentStep(), static_cast<int>(step));
      EXPECT_EQ(FrameShown(widget.cursor()), sequence[step]);
      // Stopping one millisecond short and then going on by one fixes the change to the exact
      // time: step 0 still shows at 49 ms and gives way at 50.
      time.clock.Advance(milliseconds[step] - 1);
      EXPECT_EQ(FrameShown(widget.cursor()), sequence[step]) << "a millisecond early";
      time.clock.Advance(1);
      const std::size_t next = (step + 1) % sequence.size();
      EXPECT_EQ(cursor->CurrentStep(), static_cast<int>(next));
      EXPECT_EQ(FrameShown(widget.cursor()), sequence[next]);
      EXPECT_EQ(FrameShown(cursor->Current()), sequence[next]);
    }

  // detached, the widget keeps its frame and nothing steps any more
  time.clock.Advance(50);
  // Two whole rounds and the 50 ms of step 0 have passed, so this is step 1, showing frame 2.
  const int shown = FrameShown(widget.cursor());
  cursor->Detach();
  EXPECT_EQ(time.clock.PendingTimers(), 0);
  time.clock.Advance(1000);
  EXPECT_EQ(FrameShown(widget.cursor()), shown);

  // attached again, it starts from the first step
  cursor->AttachTo(&widget);
  EXPECT_EQ(cursor->CurrentStep(), 0);
  EXPECT_EQ(FrameShown(widget.cursor()), sequence[0]);
  // Attaching again starts a single timer, with none left over from the first time.
  EXPECT_EQ(time.clock.PendingTimers(), 1);
  cursor.reset();
  EXPECT_EQ(time.clock.PendingTimers(), 0) << "the cursor's destruction stops it";
}

TEST(LoadedCursor, MovingToAnotherWidgetAndLosingTheWidget) {
  ManualTime time;
  const auto cursor = LoadedCursor::FromBytes(SolidFramesAni({0, 1, 2}, {6, 6, 6}));
  ASSERT_NE(cursor, nullptr);
  QWidget first;
  // Held by pointer so that it can be destroyed below while the cursor is still attached to it.
  auto second = std::make_unique<QWidget>();
  cursor->AttachTo(&first);
  time.clock.Advance(100);
  EXPECT_EQ(FrameShown(first.cursor()), 1);

  // Moves the animation without a Detach in between, and it begins again at step 0 on the new
  // widget.
  cursor->AttachTo(second.get());
  EXPECT_EQ(time.clock.PendingTimers(), 1) << "one animation, not two";
  // One step of 6 jiffies. Had the first widget still been served, it would now show frame 2
  // instead of 1.
  time.clock.Advance(100);
  EXPECT_EQ(FrameShown(first.cursor()), 1) << "the first widget is left alone";
  EXPECT_EQ(FrameShown(second->cursor()), 1);

  second.reset();
  time.clock.Advance(1000);  // the step due finds no widget and stops
  // No timer is left, so the animation has not set itself another step after its widget went away.
  EXPECT_EQ(time.clock.PendingTimers(), 0);
}

}  // namespace
}  // namespace lectorio::platform
