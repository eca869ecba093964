#pragma once
// Raw DEFLATE (RFC 1951, no zlib or gzip wrapping), the compression of server
// messages. Inflating is always bounded: data that would expand past the limit
// is refused rather than allowed to exhaust memory.
#include <cstddef>

#include "base/Errors.h"
#include "base/Limits.h"
#include "base/MemoryStream.h"

namespace lectorio {

class InflateError : public LectorioError {
 public:
  static constexpr const char* kMessage = "Los datos comprimidos del mensaje no son válidos.";
  static constexpr const char* kTooLargeMessage = "Los datos comprimidos del mensaje exceden el tamaño permitido.";
  InflateError(std::string message, std::string detail) : LectorioError(std::move(message), std::move(detail)) {}
};

Bytes RawDeflate(const std::uint8_t* data, std::size_t size);
// Throws InflateError when the data is not one complete raw DEFLATE stream or
// when it would inflate to more than `limit` bytes.
Bytes RawInflate(const std::uint8_t* data, std::size_t size, std::size_t limit = kMaxInflatedSize);

}  // namespace lectorio
