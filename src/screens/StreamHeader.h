#pragma once
// Helpers shared by the screen readers: the five-byte header (an ASCII tag and
// two decimal digits) and the stored record counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/MemoryStream.h"

namespace lectorio::screens::detail {

// The five header bytes as read; `complete` is false when the data ended first.
struct StreamHeader {
  char bytes[5] = {0, 0, 0, 0, 0};
  bool complete = false;

  // The first three bytes are the tag.
  bool HasTag(std::string_view tag) const;
  // The header as printable text for error details.
  std::string Printable() const;
};

StreamHeader ReadStreamHeader(MemoryStream& stream);

// The two version digits as a number; throws UnrecognisedFormatError when
// they are not two decimal digits.
int ParseVersionDigits(const StreamHeader& header);

// The tag and the two digits of `version`; std::invalid_argument outside 0..99.
void WriteStreamHeader(MemoryStream& stream, std::string_view tag, int version);

// A stored record count. A negative count reads no record at all (the loops
// of the stored format run from 0 to count - 1); a count whose records cannot
// fit in the bytes left (each takes at least `minRecordBytes`) fails with
// ReadPastEndError before anything is allocated for them.
std::size_t CheckedCount(const MemoryStream& stream, std::int32_t stored, std::size_t minRecordBytes,
                         const char* what);

}  // namespace lectorio::screens::detail
