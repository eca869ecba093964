#pragma once
// What the fuzz targets share: the bytes as a stream, the one-time set-up of
// the record factories, and the rule every target checks: a reader given any
// bytes either reads them or throws its own error (a LectorioError, with the
// message the user sees). Any other exception escapes the target and counts
// as a finding, as do crashes, leaks and sanitizer reports.
#include <cstddef>
#include <cstdint>

#include "base/Errors.h"
#include "base/MemoryStream.h"

namespace lectorio::fuzz {

inline Bytes ToBytes(const std::uint8_t* data, std::size_t size) { return Bytes(data, data + size); }

// Installs the task kinds and the screen codec the lesson readers ask for.
void InstallRecordFactories();

// Runs `read`; the errors a reader may answer damaged data with are caught.
template <typename Read>
void ExpectReadOrError(Read&& read) {
  try {
    read();
  } catch (const LectorioError&) {
  }
}

}  // namespace lectorio::fuzz
