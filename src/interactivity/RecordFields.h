#pragma once
// Small pieces the task records share: rectangles, colours, byte payloads with
// a 32-bit size, checks on stored counts, and the class check of Assign.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Colour.h"
#include "base/Errors.h"
#include "base/MemoryStream.h"
#include "base/Rect.h"
#include "base/StreamPrimitives.h"
#include "document/Interactivity.h"
#include "interactivity/StoredInteractivity.h"

namespace lectorio::interactivity {

// Left, Top, Right, Bottom as four 32-bit integers.
inline TRect ReadRect(MemoryStream& stream) {
  TRect r;
  r.Left = ReadInt32(stream);
  r.Top = ReadInt32(stream);
  r.Right = ReadInt32(stream);
  r.Bottom = ReadInt32(stream);
  return r;
}

inline void WriteRect(MemoryStream& stream, const TRect& r) {
  WriteInt32(stream, r.Left);
  WriteInt32(stream, r.Top);
  WriteInt32(stream, r.Right);
  WriteInt32(stream, r.Bottom);
}

inline TColor ReadColour(MemoryStream& stream) { return static_cast<TColor>(ReadInt32(stream)); }
inline void WriteColour(MemoryStream& stream, TColor c) { WriteInt32(stream, static_cast<std::int32_t>(c)); }

// A 32-bit size N and then N bytes. A size of 0 or less stands for no bytes.
// A size beyond the end of the data fails before anything is allocated.
inline Bytes ReadSizedBytes(MemoryStream& stream, const char* what) {
  std::int32_t n = ReadInt32(stream);
  if (n <= 0) return {};
  return ReadBytes(stream, static_cast<std::size_t>(n), what);
}

inline void WriteSizedBytes(MemoryStream& stream, const Bytes& bytes) {
  WriteInt32(stream, static_cast<std::int32_t>(bytes.size()));
  if (!bytes.empty()) stream.Write(bytes);
}

// A stored count of entries that each take at least `leastBytesEach` bytes
// must fit in what is left of the data; a damaged count fails here, before a
// list is grown for it.
inline void CheckCountFits(const MemoryStream& stream, std::int64_t count, std::size_t leastBytesEach,
                           const char* what) {
  if (count <= 0) return;
  auto needed = static_cast<std::uint64_t>(count) * leastBytesEach;
  if (needed > stream.Remaining()) {
    throw ReadPastEndError(std::string(what) + ": count " + std::to_string(count) + " needs at least " +
                           std::to_string(needed) + " bytes, " + std::to_string(stream.Remaining()) +
                           " left at offset " + std::to_string(stream.Position()));
  }
}

}  // namespace lectorio::interactivity
