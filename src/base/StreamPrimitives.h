#pragma once
// The value encodings every stored record is made of: little-endian 32-bit
// integers, bytes, 32-bit booleans, 8-byte reals and date-times, strings with
// a 32-bit length, picture records, JPEG images and blobs. Each routine takes
// the stream first; reads advance it by exactly what they consume.
//
// Numeric reads past the end of the data throw ReadPastEndError (a stored file
// never has one; a damaged one must not read garbage). ReadString keeps its
// stored behaviour: a short string is completed with spaces.
#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "base/Limits.h"
#include "base/MemoryStream.h"
#include "base/Picture.h"

namespace lectorio {

// The quality of pictures written as JPEG without an explicit quality.
// Process-wide, initially 80; only its low byte reaches the encoder.
extern int JpegQuality;

// Sets JpegQuality for one scope and restores it afterwards.
class JpegQualityScope {
 public:
  explicit JpegQualityScope(int quality) : saved_(JpegQuality) { JpegQuality = quality; }
  ~JpegQualityScope() { JpegQuality = saved_; }
  JpegQualityScope(const JpegQualityScope&) = delete;
  JpegQualityScope& operator=(const JpegQualityScope&) = delete;

 private:
  int saved_;
};

void WriteInt32(MemoryStream& stream, std::int32_t value);
std::int32_t ReadInt32(MemoryStream& stream);

void WriteUInt8(MemoryStream& stream, std::uint8_t value);
std::uint8_t ReadUInt8(MemoryStream& stream);

// Stored as the 32-bit integer 1 or 0; only a stored 1 reads as true.
void WriteBool32(MemoryStream& stream, bool value);
bool ReadBool32(MemoryStream& stream);

void WriteDouble(MemoryStream& stream, double value);
double ReadDouble(MemoryStream& stream);

void WriteDateTime(MemoryStream& stream, TDateTime value);
TDateTime ReadDateTime(MemoryStream& stream);

// Length then bytes; no length check on writing.
void WriteString(MemoryStream& stream, const std::string& value);
// Throws InvalidTextSizeError ("Tamaño de texto inválido.") for a length below
// 0 or above 16384; bytes missing at the end of the data stay spaces.
std::string ReadString(MemoryStream& stream);
// N spaces; empty for N of 0 or less.
std::string SpaceString(std::int32_t count);

// Picture record: presence flag, JPEG flag, byte count, bytes. With the JPEG
// flag the picture is stored as a JPEG at JpegQuality; without it, in its own
// file format.
void WriteGraphic(MemoryStream& stream, const Picture& picture, bool asJpeg);
// Fills the target. True when the record held the picture in its own file
// format; false when it held no picture (the target is cleared) or a JPEG.
bool ReadGraphic(MemoryStream& stream, Picture& target);

// Byte count then a complete JPEG file. Quality 0 stands for JpegQuality.
// A picture that is already a JPEG file is written as its own bytes; any other
// picture is encoded at the quality.
void WriteJpeg(MemoryStream& stream, const Picture& image, int quality);
// Loads the target from the stored JPEG bytes (throws PictureError when they
// are not a JPEG).
void ReadJpeg(MemoryStream& stream, Picture& target);

// The source's whole content (from its beginning) with its size.
void WriteBlob(MemoryStream& stream, const MemoryStream& source);
// Appends the stored bytes at the target's position and rewinds the target;
// a stored size of 0 leaves the target as it was.
void ReadBlob(MemoryStream& stream, MemoryStream& target);

// Reads `count` bytes for a field; ReadPastEndError when they are not there.
Bytes ReadBytes(MemoryStream& stream, std::size_t count, const char* what);

}  // namespace lectorio
