/*
 * Reads and writes the five-byte header at the stream's current position and checks stored record
 * counts against the bytes left. A reader takes the header with ReadStreamHeader, tests it with
 * HasTag and then gives it to ParseVersionDigits. A short read raises nothing by itself: it only
 * makes HasTag answer false.
 */
#include "screens/StreamHeader.h"

#include <cstring>
#include <stdexcept>

#include "base/Errors.h"
#include "screens/ScreenErrors.h"

namespace lectorio::screens::detail {

bool StreamHeader::HasTag(std::string_view tag) const {
  return complete && tag.size() == 3 && std::memcmp(bytes, tag.data(), 3) == 0;
}

std::string StreamHeader::Printable() const {
  std::string out;
  for (char c : bytes) {
    // As unsigned char, byte 0xE9 is 233 and its high half is 14; a negative char would index
    // before the start of `hex`.
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

StreamHeader ReadStreamHeader(MemoryStream& stream) {
  StreamHeader header;
  header.complete = stream.Read(header.bytes, sizeof header.bytes) == sizeof header.bytes;
  return header;
}

int ParseVersionDigits(const StreamHeader& header) {
  const char hi = header.bytes[3];
  const char lo = header.bytes[4];
  if (hi < '0' || hi > '9' || lo < '0' || lo > '9') {
    throw UnrecognisedFormatError("header \"" + header.Printable() + "\" has no two-digit version");
  }
  return (hi - '0') * 10 + (lo - '0');
}

void WriteStreamHeader(MemoryStream& stream, std::string_view tag, int version) {
  if (version < 0 || version > 99) {
    throw std::invalid_argument("stream version " + std::to_string(version) + " does not fit in two digits");
  }
  // Division and remainder keep the leading zero, so version 7 is stored as "07". The tag must
  // have at least three characters, since they are indexed directly.
  char header[5] = {tag[0], tag[1], tag[2], static_cast<char>('0' + version / 10),
                    static_cast<char>('0' + version % 10)};
  stream.Write(header, sizeof header);
}

// Call this right after reading `stored`: the error offset steps back over its four bytes.
std::size_t CheckedCount(const MemoryStream& stream, std::int32_t stored, std::size_t minRecordBytes,
                         const char* what) {
  if (stored <= 0) return 0;
  const auto count = static_cast<std::uint64_t>(stored);
  // Ten records of at least 8 bytes pass with 80 bytes left and fail with 79.
  if (count * minRecordBytes > stream.Remaining()) {
    throw ReadPastEndError(std::string(what) + " count " + std::to_string(stored) + " at offset " +
                           std::to_string(stream.Position() - 4) + " needs at least " +
                           std::to_string(count * minRecordBytes) + " bytes, " +
                           std::to_string(stream.Remaining()) + " left");
  }
  return static_cast<std::size_t>(count);
}

}  // namespace lectorio::screens::detail
