/*
 * Reads and writes the basic values of a binary stream: numbers, flags, strings, pictures and
 * blobs. Multi-byte numbers pass through one pair of little-endian templates, and strings,
 * pictures and blobs carry a 32-bit size before their bytes. Nothing in the stream marks a value's
 * type, so a reader has to call the Read functions in the same order as the matching Write
 * functions. Sizes read back are checked before they are used, and most of the damage found is
 * reported by exceptions.
 */
#include "base/StreamPrimitives.h"

#include <cstring>

#include "base/Errors.h"

namespace lectorio {

// Stands in wherever WriteJpeg is given quality 0, as WriteGraphic does, so changing it affects
// later pictures that need encoding.
int JpegQuality = 80;

namespace {

// Builds the value by shifting, lowest byte first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300. The
// bits are then copied unchanged, which serves doubles and negative integers alike.
template <typename T>
T ReadLittleEndian(MemoryStream& stream, const char* what) {
  std::uint8_t raw[sizeof(T)];
  stream.ReadExact(raw, sizeof raw, what);
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t(raw[i]) << (8 * i);
  T out;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&out, &v, 8);
  } else {
    auto narrow = static_cast<std::uint32_t>(v);
    std::memcpy(&out, &narrow, sizeof(T));
  }
  return out;
}

template <typename T>
void WriteLittleEndian(MemoryStream& stream, T value) {
  std::uint64_t v = 0;
  std::memcpy(&v, &value, sizeof(T));
  std::uint8_t raw[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<std::uint8_t>(v >> (8 * i));
  stream.Write(raw, sizeof raw);
}

}  // namespace

void WriteInt32(MemoryStream& stream, std::int32_t value) { WriteLittleEndian(stream, value); }
std::int32_t ReadInt32(MemoryStream& stream) { return ReadLittleEndian<std::int32_t>(stream, "32-bit integer"); }

void WriteUInt8(MemoryStream& stream, std::uint8_t value) { stream.Write(&value, 1); }
std::uint8_t ReadUInt8(MemoryStream& stream) {
  std::uint8_t v;
  stream.ReadExact(&v, 1, "byte");
  return v;
}

void WriteBool32(MemoryStream& stream, bool value) { WriteInt32(stream, value ? 1 : 0); }
// Only exactly 1 is true; other non-zero values such as -1 read as false.
bool ReadBool32(MemoryStream& stream) { return ReadLittleEndian<std::int32_t>(stream, "boolean") == 1; }

void WriteDouble(MemoryStream& stream, double value) { WriteLittleEndian(stream, value); }
double ReadDouble(MemoryStream& stream) { return ReadLittleEndian<double>(stream, "real"); }

void WriteDateTime(MemoryStream& stream, TDateTime value) { WriteLittleEndian(stream, value); }
TDateTime ReadDateTime(MemoryStream& stream) { return ReadLittleEndian<double>(stream, "date-time"); }

void WriteString(MemoryStream& stream, const std::string& value) {
  WriteInt32(stream, static_cast<std::int32_t>(value.size()));
  stream.WriteText(value);
}

std::string ReadString(MemoryStream& stream) {
  std::int32_t n = ReadLittleEndian<std::int32_t>(stream, "string length");
  if (n < 0 || n > kMaxStoredStringLength) {
    // The length has already been consumed, so going back 4 bytes reports where the length field
    // starts.
    throw InvalidTextSizeError("string length " + std::to_string(n) + " at offset " +
                               std::to_string(stream.Position() - 4));
  }
  // Filled with spaces beforehand, so whatever Read does not overwrite stays a space.
  std::string text = SpaceString(n);
  stream.Read(text.data(), static_cast<std::size_t>(n));
  return text;
}

std::string SpaceString(std::int32_t count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : std::string();
}

Bytes ReadBytes(MemoryStream& stream, std::size_t count, const char* what) {
  if (count > stream.Remaining()) {
    // Checked before allocating: a damaged size must not reserve gigabytes.
    stream.Skip(count, what);
  }
  Bytes out(count);
  if (count) stream.ReadExact(out.data(), count, what);
  return out;
}

// Layout: 0 alone for no picture; 1, 1, size, bytes for a JPEG; 1, 0, size, bytes for a file kept
// in its own format.
void WriteGraphic(MemoryStream& stream, const Picture& picture, bool asJpeg) {
  if (picture.Empty()) {
    WriteInt32(stream, 0);
    return;
  }
  WriteInt32(stream, 1);
  if (asJpeg) {
    WriteInt32(stream, 1);
    WriteJpeg(stream, picture, 0);
  } else {
    WriteInt32(stream, 0);
    WriteInt32(stream, static_cast<std::int32_t>(picture.FileBytes().size()));
    stream.Write(picture.FileBytes());
  }
}

// Returns true only for a picture stored in its own format. False covers both an absent picture,
// which clears target, and a JPEG, which fills it, so callers must look at target to tell these
// apart.
bool ReadGraphic(MemoryStream& stream, Picture& target) {
  std::int32_t present = ReadLittleEndian<std::int32_t>(stream, "picture presence flag");
  if (present == 0) {
    target.Clear();
    return false;
  }
  std::int32_t jpegFlag = ReadLittleEndian<std::int32_t>(stream, "picture JPEG flag");
  if (jpegFlag == 0) {
    std::int32_t n = ReadLittleEndian<std::int32_t>(stream, "picture size");
    if (n <= 0) throw PictureError("picture record with size " + std::to_string(n));
    Bytes file = ReadBytes(stream, static_cast<std::size_t>(n), "picture bytes");
    target = Picture::FromFileBytes(std::move(file));
    return true;
  }
  Picture jpeg;
  ReadJpeg(stream, jpeg);
  target = std::move(jpeg);
  return false;
}

void WriteJpeg(MemoryStream& stream, const Picture& image, int quality) {
  // Only the low byte of the quality counts: 300 becomes 44, and 256 becomes 0, which EncodeJpeg
  // raises to 1.
  int q = (quality == 0 ? JpegQuality : quality) & 0xFF;
  Bytes file;
  if (image.Format() == PictureFormat::Jpeg) {
    // Already a complete JPEG file: encoding it again would only lose detail.
    file = image.FileBytes();
  } else if (!image.Empty()) {
    file = EncodeJpeg(image.Decode(), q);
  }
  WriteInt32(stream, static_cast<std::int32_t>(file.size()));
  stream.Write(file);
}

void ReadJpeg(MemoryStream& stream, Picture& target) {
  std::int32_t n = ReadLittleEndian<std::int32_t>(stream, "JPEG size");
  if (n <= 0) throw PictureError("JPEG image with size " + std::to_string(n));
  Bytes file = ReadBytes(stream, static_cast<std::size_t>(n), "JPEG bytes");
  // Checked in a local first, so target keeps its former picture when the bytes turn out to be
  // another format.
  Picture picture = Picture::FromFileBytes(std::move(file));
  if (picture.Format() != PictureFormat::Jpeg) throw PictureError("stored JPEG image is not a JPEG file");
  target = std::move(picture);
}

void WriteBlob(MemoryStream& stream, const MemoryStream& source) {
  WriteInt32(stream, static_cast<std::int32_t>(source.Size()));
  if (source.Size() > 0) stream.Write(source.Data());
}

void ReadBlob(MemoryStream& stream, MemoryStream& target) {
  std::int32_t n = ReadLittleEndian<std::int32_t>(stream, "blob size");
  // An empty blob leaves target as it was, neither cleared nor rewound.
  if (n <= 0) return;
  Bytes data = ReadBytes(stream, static_cast<std::size_t>(n), "blob bytes");
  target.Write(data);
  target.Rewind();
}

}  // namespace lectorio
