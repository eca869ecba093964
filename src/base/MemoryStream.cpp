/*
 * Keeps one byte buffer and one position that reads and writes share. The calls that need an exact
 * count compare it with Remaining() first, so a failed one leaves the position where it was.
 * CopyTo passes bytes to the target's Write, while MoveTo may hand over the buffer itself. As
 * writes advance the position too, a stream just filled has to be rewound before it is read.
 */
#include "base/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"

namespace lectorio {

MemoryStream::MemoryStream(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}

Bytes MemoryStream::TakeData() {
  Bytes out = std::move(data_);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  data_.clear();
  position_ = 0;
  return out;
}

void MemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

std::size_t MemoryStream::Read(void* target, std::size_t count) {
  std::size_t n = std::min(count, Remaining());
  if (n > 0) {
    std::memcpy(target, data_.data() + position_, n);
    position_ += n;
  }
  return n;
}

void MemoryStream::ReadExact(void* target, std::size_t count, std::string_view what) {
  if (count > Remaining()) {
    throw ReadPastEndError("reading " + std::string(what) + ": " + std::to_string(count) +
                           " bytes wanted at offset " + std::to_string(position_) + ", " +
                           std::to_string(Remaining()) + " left");
  }
  Read(target, count);
}

void MemoryStream::Skip(std::size_t count, std::string_view what) {
  if (count > Remaining()) {
    throw ReadPastEndError("skipping " + std::string(what) + ": " + std::to_string(count) +
                           " bytes wanted at offset " + std::to_string(position_) + ", " +
                           std::to_string(Remaining()) + " left");
  }
  position_ += count;
}

void MemoryStream::CopyTo(MemoryStream& target, std::size_t count, std::string_view what) {
  if (count > Remaining()) Skip(count, what);  // throws with the field's name
  target.Write(data_.data() + position_, count);
  position_ += count;
}

void MemoryStream::MoveTo(MemoryStream& target, std::size_t count, std::string_view what) {
  if (count > Remaining()) Skip(count, what);  // throws with the field's name
  // most of this stream into an empty one: its buffer goes along, the bytes
  // before moved down in it, and what follows kept here, so that a large
  // resource is never held twice
  if (!target.data_.empty() || count < kMoveAtLeast || count < data_.size() - count) {
    CopyTo(target, count, what);
    return;
  }
  // Copied out first, because the next line takes the buffer away.
  Bytes tail(data_.begin() + static_cast<std::ptrdiff_t>(position_ + count), data_.end());
  Bytes taken = std::move(data_);
  taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(position_));
  taken.resize(count);
  target.data_ = std::move(taken);
  target.position_ = count;
  data_ = std::move(tail);
  // Offsets now count from the first byte after the moved ones, so positions noted earlier no
  // longer apply.
  position_ = 0;
}

void MemoryStream::Write(const void* source, std::size_t count) {
  if (count == 0) return;
  if (position_ == data_.size()) {
    // appending: no zeros written first
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    data_.insert(data_.end(), bytes, bytes + count);
    position_ += count;
    return;
  }
  // Overwrites what is there and grows only for the rest: 4 bytes at position 8 of 10 make the
  // size 12.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, source, count);
  position_ += count;
}

}  // namespace lectorio
