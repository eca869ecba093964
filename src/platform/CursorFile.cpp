#include "platform/CursorFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace lectorio::platform {

namespace {

[[noreturn]] void Fail(const std::string& reason) { throw CursorFileError(reason); }

// A window over stored bytes. Every read is checked against the window's
// end and fails naming the field, so that no read goes past the data.
class Span {
 public:
  Span() = default;
  Span(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  // The bytes [offset, offset + count).
  Span Sub(std::uint64_t offset, std::uint64_t count, const std::string& what) const {
    Need(offset, count, what);
    return Span(data_ + offset, static_cast<std::size_t>(count));
  }
  std::uint8_t U8(std::uint64_t offset, const char* what) const {
    Need(offset, 1, what);
    return data_[offset];
  }
  std::uint16_t U16(std::uint64_t offset, const char* what) const {
    Need(offset, 2, what);
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::uint32_t U32(std::uint64_t offset, const char* what) const {
    Need(offset, 4, what);
    return static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  }
  std::int32_t I32(std::uint64_t offset, const char* what) const {
    return static_cast<std::int32_t>(U32(offset, what));
  }
  // Big-endian, as PNG stores its numbers.
  std::uint32_t U32BE(std::uint64_t offset, const char* what) const {
    Need(offset, 4, what);
    return (static_cast<std::uint32_t>(data_[offset]) << 24) | (static_cast<std::uint32_t>(data_[offset + 1]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 8) | static_cast<std::uint32_t>(data_[offset + 3]);
  }
  bool StartsWith(std::uint64_t offset, const char* text, std::size_t length) const {
    return Has(offset, length) && std::memcmp(data_ + offset, text, length) == 0;
  }

 private:
  void Need(std::uint64_t offset, std::uint64_t count, const std::string& what) const {
    if (!Has(offset, count))
      Fail(what + " lies past the end of the data (" + std::to_string(count) + " bytes at " +
           std::to_string(offset) + ", of " + std::to_string(size_) + ")");
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kPngSignatureLength = 8;
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint32_t kBitmapRgb = 0;  // uncompressed rows
constexpr std::uint64_t kDirectoryHeaderSize = 6;
constexpr std::uint64_t kDirectoryEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;
constexpr std::uint32_t kAniHeaderSize = 36;

void CheckDimension(std::int64_t value, const char* what) {
  if (value < 1 || value > kMaxCursorDimension)
    Fail(std::string(what) + " " + std::to_string(value) + " is outside 1.." + std::to_string(kMaxCursorDimension));
}

// What an entry's image header says, enough to choose among the entries and
// to decode the chosen one without further surprises: every byte the
// decoder reads has been found inside the image here.
struct ImageHeader {
  bool png = false;
  int width = 0;
  int height = 0;
  int depth = 0;  // bits per pixel
  // bitmap only
  std::uint32_t headerSize = 0;
  std::uint32_t paletteColours = 0;
  std::uint64_t colourStride = 0;
  std::uint64_t maskStride = 0;
};

ImageHeader ProbePng(Span image) {
  // signature, then the IHDR chunk: length 13, "IHDR", width, height, bit
  // depth, colour type, three more bytes and the CRC
  if (!image.StartsWith(12, "IHDR", 4) || !image.Has(0, kPngSignatureLength + 8 + 13 + 4))
    Fail("PNG image without its IHDR header");
  ImageHeader h;
  h.png = true;
  const std::uint32_t width = image.U32BE(16, "PNG width");
  const std::uint32_t height = image.U32BE(20, "PNG height");
  CheckDimension(width, "PNG width");
  CheckDimension(height, "PNG height");
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  const int bitDepth = image.U8(24, "PNG bit depth");
  const int colourType = image.U8(25, "PNG colour type");
  int channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: Fail("PNG colour type " + std::to_string(colourType) + " is unknown");
  }
  h.depth = bitDepth * channels;
  return h;
}

ImageHeader ProbeBitmap(Span image) {
  ImageHeader h;
  h.headerSize = image.U32(0, "bitmap header size");
  if (h.headerSize < kBitmapInfoHeaderSize)
    Fail("bitmap header size " + std::to_string(h.headerSize) + " is below " + std::to_string(kBitmapInfoHeaderSize));
  if (!image.Has(0, h.headerSize))
    Fail("bitmap header of " + std::to_string(h.headerSize) + " bytes does not fit in its image of " +
         std::to_string(image.Size()));
  const std::int32_t width = image.I32(4, "bitmap width");
  // the height counts the colour rows and the mask rows together
  const std::int32_t doubledHeight = image.I32(8, "bitmap height");
  const int bits = image.U16(14, "bitmap bit count");
  const std::uint32_t compression = image.U32(16, "bitmap compression");
  const std::uint32_t coloursUsed = image.U32(32, "bitmap colours used");
  CheckDimension(width, "bitmap width");
  if (doubledHeight <= 0 || doubledHeight % 2 != 0)
    Fail("bitmap height " + std::to_string(doubledHeight) + " is not twice the image's height");
  CheckDimension(doubledHeight / 2, "bitmap height");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    Fail("bitmap bit count " + std::to_string(bits) + " is not 1, 4, 8, 24 or 32");
  if (compression != kBitmapRgb) Fail("bitmap compression " + std::to_string(compression) + " is not supported");
  h.width = width;
  h.height = doubledHeight / 2;
  h.depth = bits;
  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    if (coloursUsed > full)
      Fail("a palette of " + std::to_string(coloursUsed) + " colours for " + std::to_string(bits) + "-bit pixels");
    h.paletteColours = coloursUsed != 0 ? coloursUsed : full;
  } else {
    h.paletteColours = coloursUsed;  // a palette a true-colour image may carry, skipped
  }
  h.colourStride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  h.maskStride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t needed = h.headerSize + 4ull * h.paletteColours + (h.colourStride + h.maskStride) * h.height;
  if (needed > image.Size())
    Fail("the " + std::to_string(h.width) + "x" + std::to_string(h.height) + " " + std::to_string(bits) +
         "-bit image needs " + std::to_string(needed) + " bytes, its entry holds " + std::to_string(image.Size()));
  return h;
}

ImageHeader ProbeImage(Span image) {
  return image.StartsWith(0, kPngSignature, kPngSignatureLength) ? ProbePng(image) : ProbeBitmap(image);
}

std::vector<std::uint32_t> DecodeBitmap(Span image, const ImageHeader& h) {
  std::vector<std::uint32_t> palette(h.depth <= 8 ? h.paletteColours : 0);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint64_t at = h.headerSize + 4 * i;  // blue, green, red, unused
    palette[i] = 0xff000000u | (static_cast<std::uint32_t>(image.U8(at + 2, "palette")) << 16) |
                 (static_cast<std::uint32_t>(image.U8(at + 1, "palette")) << 8) | image.U8(at, "palette");
  }
  const std::uint64_t colourStart = h.headerSize + 4ull * h.paletteColours;
  const std::uint64_t maskStart = colourStart + h.colourStride * h.height;
  const Span colours = image.Sub(colourStart, h.colourStride * h.height, "colour rows");
  const Span mask = image.Sub(maskStart, h.maskStride * h.height, "mask rows");

  std::vector<std::uint32_t> argb(static_cast<std::size_t>(h.width) * h.height);
  std::vector<bool> masked(argb.size());
  bool anyAlpha = false;
  for (int y = 0; y < h.height; ++y) {
    const int stored = h.height - 1 - y;  // rows are stored from the bottom
    const std::uint8_t* row = colours.Data() + h.colourStride * stored;
    const std::uint8_t* maskRow = mask.Data() + h.maskStride * stored;
    for (int x = 0; x < h.width; ++x) {
      std::uint32_t pixel = 0;
      switch (h.depth) {
        case 1:
        case 4:
        case 8: {
          unsigned index = 0;
          if (h.depth == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
          if (h.depth == 4) index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xfu;
          if (h.depth == 8) index = row[x];
          // an index past a short palette shows black
          pixel = index < palette.size() ? palette[index] : 0xff000000u;
          break;
        }
        case 24: {
          const std::uint8_t* p = row + 3 * x;
          pixel = 0xff000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
          break;
        }
        case 32: {
          const std::uint8_t* p = row + 4 * x;
          pixel = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
                  (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
          anyAlpha = anyAlpha || p[3] != 0;
          break;
        }
      }
      const std::size_t i = static_cast<std::size_t>(y) * h.width + x;
      argb[i] = pixel;
      masked[i] = ((maskRow[x >> 3] >> (7 - (x & 7))) & 1u) != 0;
    }
  }
  // A 32-bit image with alpha carries its own transparency; otherwise the
  // AND mask decides. Where the mask is set, a black pixel leaves the screen
  // as it is (transparent) and any other colour inverts it; inversion has no
  // ARGB form, and those pixels are drawn opaque black instead, which keeps
  // the outline of shapes drawn only by inversion (a text beam) visible.
  if (!anyAlpha) {
    for (std::size_t i = 0; i < argb.size(); ++i) {
      const std::uint32_t rgb = argb[i] & 0x00ffffffu;
      argb[i] = !masked[i] ? (0xff000000u | rgb) : (rgb != 0 ? 0xff000000u : 0u);
    }
  }
  return argb;
}

// The entry chosen from a static file's directory, with its image header.
struct Chosen {
  Span image;
  ImageHeader header;
  int hotspotX = 0;
  int hotspotY = 0;
};

// Reads the directory of a static file and chooses its best image: the
// largest, and of equally large ones the deepest (the first of equals).
// Entries whose image is damaged are passed over; when none is left, the
// first entry's fault is the file's.
Chosen ChooseImage(Span file) {
  if (file.Size() < kDirectoryHeaderSize) Fail("file of " + std::to_string(file.Size()) + " bytes is too short");
  const std::uint16_t reserved = file.U16(0, "directory reserved field");
  const std::uint16_t type = file.U16(2, "directory type");
  if (reserved != 0 || (type != kTypeIcon && type != kTypeCursor)) Fail("not a cursor or icon file");
  const std::uint16_t count = file.U16(4, "directory entry count");
  if (count == 0) Fail("the directory has no entries");
  if (!file.Has(kDirectoryHeaderSize, kDirectoryEntrySize * count))
    Fail("the directory of " + std::to_string(count) + " entries does not fit in the file");

  std::optional<Chosen> best;
  std::string firstFault;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t at = kDirectoryHeaderSize + kDirectoryEntrySize * i;
    try {
      const std::uint32_t size = file.U32(at + 8, "entry image size");
      const std::uint32_t offset = file.U32(at + 12, "entry image offset");
      Chosen c;
      c.image = file.Sub(offset, size, "image");
      c.header = ProbeImage(c.image);
      if (type == kTypeCursor) {
        c.hotspotX = file.U16(at + 4, "entry hot spot x");
        c.hotspotY = file.U16(at + 6, "entry hot spot y");
      } else {
        // an icon has no hot spot of its own: it points with its centre
        c.hotspotX = c.header.width / 2;
        c.hotspotY = c.header.height / 2;
      }
      // a hot spot outside the image is brought to its nearest edge
      c.hotspotX = std::min(c.hotspotX, c.header.width - 1);
      c.hotspotY = std::min(c.hotspotY, c.header.height - 1);
      const auto area = [](const ImageHeader& h) { return static_cast<std::int64_t>(h.width) * h.height; };
      if (!best || area(c.header) > area(best->header) ||
          (area(c.header) == area(best->header) && c.header.depth > best->header.depth))
        best = c;
    } catch (const CursorFileError& e) {
      if (firstFault.empty()) firstFault = "entry " + std::to_string(i) + ": " + e.Reason();
    }
  }
  if (!best) Fail(firstFault);
  return *best;
}

CursorImage DecodeChosen(const Chosen& c) {
  CursorImage image;
  image.width = c.header.width;
  image.height = c.header.height;
  image.hotspotX = c.hotspotX;
  image.hotspotY = c.hotspotY;
  if (c.header.png)
    image.png.assign(c.image.Data(), c.image.Data() + c.image.Size());
  else
    image.argb = DecodeBitmap(c.image, c.header);
  return image;
}

std::string ChunkName(Span data, std::uint64_t at) {
  std::string name = "'";
  for (int i = 0; i < 4; ++i) {
    const char ch = static_cast<char>(data.U8(at + i, "chunk id"));
    name += (ch >= 0x20 && ch < 0x7f) ? ch : '?';
  }
  return name + "'";
}

struct Chunk {
  std::uint64_t headerAt = 0;
  Span data;
};

// Calls visit(id, chunk) for each chunk in data[begin, end). Each chunk
// moves the walk on by at least its 8-byte header, and its size is checked
// against what is left before anything else, so that no size, however
// large or small, can send the walk back or past the end.
template <typename Visit>
void WalkChunks(Span data, std::uint64_t begin, std::uint64_t end, const char* where, Visit visit) {
  std::uint64_t at = begin;
  while (at < end) {
    if (end - at < 8) Fail(std::string("a chunk header in ") + where + " is cut off at " + std::to_string(at));
    const std::uint64_t size = data.U32(at + 4, "chunk size");
    if (size > end - at - 8)
      Fail("chunk " + ChunkName(data, at) + " at " + std::to_string(at) + " in " + where + " says " +
           std::to_string(size) + " bytes, only " + std::to_string(end - at - 8) + " are left");
    visit(data.Sub(at, 4, "chunk id"), Chunk{at, data.Sub(at + 8, size, "chunk data")});
    at += 8 + size + (size & 1);  // data padded to an even length
  }
}

bool IsId(Span id, const char* name) { return id.StartsWith(0, name, 4); }

int StepMilliseconds(std::uint32_t jiffies) {
  // A step of 0 jiffies would never give way to the next; it lasts one
  // jiffy, the shortest step the format can ask for.
  const std::uint64_t j = std::max<std::uint32_t>(jiffies, 1);
  const std::uint64_t ms = (j * 1000 + 30) / 60;  // jiffies of 1/60 s, rounded
  return static_cast<int>(std::min<std::uint64_t>(ms, kMaxCursorStepMilliseconds));
}

CursorAnimation ReadAnimated(Span file) {
  const std::uint64_t riffSize = file.U32(4, "RIFF size");
  if (!file.Has(8, riffSize))
    Fail("RIFF size " + std::to_string(riffSize) + " goes past the end of the file of " + std::to_string(file.Size()) +
         " bytes");
  if (riffSize < 4 || !file.StartsWith(8, "ACON", 4)) Fail("RIFF form is not 'ACON'");

  std::optional<Span> header, rates, sequence;
  std::vector<Span> icons;
  bool haveFrameList = false;
  WalkChunks(file, 12, 8 + riffSize, "the RIFF form", [&](Span id, const Chunk& chunk) {
    if (IsId(id, "anih")) {
      if (!header) header = chunk.data;
    } else if (IsId(id, "rate")) {
      if (!rates) rates = chunk.data;
    } else if (IsId(id, "seq ")) {
      if (!sequence) sequence = chunk.data;
    } else if (IsId(id, "LIST")) {
      if (chunk.data.Size() < 4)
        Fail("LIST chunk at " + std::to_string(chunk.headerAt) + " is too short for its type");
      // lists other than the frames ('INFO': title and author) are skipped
      if (chunk.data.StartsWith(0, "fram", 4) && !haveFrameList) {
        haveFrameList = true;
        WalkChunks(chunk.data, 4, chunk.data.Size(), "the 'fram' list", [&](Span inner, const Chunk& frame) {
          // frames past the most allowed are not kept; the header's count
          // is checked against that most below
          if (IsId(inner, "icon") && icons.size() < static_cast<std::size_t>(kMaxCursorFrames))
            icons.push_back(frame.data);
        });
      }
    }
    // anything else is not ours to read
  });

  if (!header) Fail("no 'anih' chunk");
  if (header->Size() < kAniHeaderSize)
    Fail("'anih' chunk of " + std::to_string(header->Size()) + " bytes is shorter than " +
         std::to_string(kAniHeaderSize));
  // cbSize, nFrames, nSteps, iWidth, iHeight, iBitCount, nPlanes,
  // iDispRate, flags; the size, bit count and planes are those of the
  // frames, which say them again themselves
  const std::uint32_t frameCount = header->U32(4, "'anih' frame count");
  const std::uint32_t stepCount = header->U32(8, "'anih' step count");
  const std::uint32_t displayRate = header->U32(28, "'anih' display rate");
  if (frameCount == 0) Fail("'anih' says the cursor has no frames");
  if (frameCount > static_cast<std::uint32_t>(kMaxCursorFrames))
    Fail("'anih' says " + std::to_string(frameCount) + " frames, more than the " + std::to_string(kMaxCursorFrames) +
         " allowed");
  if (!haveFrameList) Fail("no LIST 'fram' chunk");
  if (icons.size() < frameCount)
    Fail("'anih' says " + std::to_string(frameCount) + " frames, the 'fram' list holds " +
         std::to_string(icons.size()));

  CursorAnimation animation;
  // Without a 'seq ' chunk the frames are shown in order, one step each,
  // whatever the flags say.
  if (sequence) {
    if (stepCount == 0) Fail("'anih' says the sequence has no steps");
    if (stepCount > static_cast<std::uint32_t>(kMaxCursorSteps))
      Fail("'anih' says " + std::to_string(stepCount) + " steps, more than the " + std::to_string(kMaxCursorSteps) +
           " allowed");
    if (sequence->Size() / 4 < stepCount)
      Fail("'seq ' chunk holds " + std::to_string(sequence->Size() / 4) + " steps, 'anih' says " +
           std::to_string(stepCount));
    animation.sequence.reserve(stepCount);
    for (std::uint32_t i = 0; i < stepCount; ++i) {
      const std::uint32_t frame = sequence->U32(4ull * i, "'seq ' step");
      if (frame >= frameCount)
        Fail("'seq ' step " + std::to_string(i) + " shows frame " + std::to_string(frame) + ", there are " +
             std::to_string(frameCount) + " frames");
      animation.sequence.push_back(static_cast<int>(frame));
    }
  } else {
    for (std::uint32_t i = 0; i < frameCount; ++i) animation.sequence.push_back(static_cast<int>(i));
  }
  const std::size_t steps = animation.sequence.size();
  if (rates && rates->Size() / 4 < steps)
    Fail("'rate' chunk holds " + std::to_string(rates->Size() / 4) + " steps, the sequence has " +
         std::to_string(steps));
  for (std::size_t i = 0; i < steps; ++i)
    animation.stepMilliseconds.push_back(StepMilliseconds(rates ? rates->U32(4ull * i, "'rate' step") : displayRate));

  // Each frame is a whole static file. All frames are refused together
  // when their pixels would come to more than the most allowed.
  std::vector<Chosen> chosen;
  std::int64_t pixels = 0;
  for (std::uint32_t i = 0; i < frameCount; ++i) {
    try {
      chosen.push_back(ChooseImage(icons[i]));
    } catch (const CursorFileError& e) {
      Fail("frame " + std::to_string(i) + ": " + e.Reason());
    }
    pixels += static_cast<std::int64_t>(chosen.back().header.width) * chosen.back().header.height;
    if (pixels > kMaxCursorPixels)
      Fail("the frames hold more than the " + std::to_string(kMaxCursorPixels) + " pixels allowed");
  }
  for (const Chosen& c : chosen) animation.frames.push_back(DecodeChosen(c));
  return animation;
}

}  // namespace

CursorAnimation ReadCursorFile(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) Fail("no bytes");
  if (bytes.size() > kMaxCursorFileBytes)
    Fail("file of " + std::to_string(bytes.size()) + " bytes is larger than the " +
         std::to_string(kMaxCursorFileBytes) + " allowed");
  const Span file(bytes.data(), bytes.size());
  if (file.StartsWith(0, "RIFF", 4)) return ReadAnimated(file);
  CursorAnimation animation;
  animation.frames.push_back(DecodeChosen(ChooseImage(file)));
  animation.sequence.push_back(0);
  animation.stepMilliseconds.push_back(0);
  return animation;
}

}  // namespace lectorio::platform
