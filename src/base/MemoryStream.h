#pragma once
// A seekable in-memory byte stream: the one stream every reader and writer of
// the stored formats works on. Reads advance the position by what they consume;
// writes replace or append at the position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lectorio {

using Bytes = std::vector<std::uint8_t>;

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(Bytes data) : data_(std::move(data)) {}
  MemoryStream(const void* data, std::size_t size);

  const Bytes& Data() const { return data_; }
  Bytes TakeData();
  std::size_t Size() const { return data_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return position_ < data_.size() ? data_.size() - position_ : 0; }
  bool AtEnd() const { return position_ >= data_.size(); }

  // Positions past the end are allowed (as on any seekable stream); reads there
  // find nothing and a write fills the gap with zeros.
  void Seek(std::size_t position) { position_ = position; }
  void Rewind() { position_ = 0; }
  void Clear();

  // Copies up to `count` bytes; returns how many were there.
  std::size_t Read(void* target, std::size_t count);
  // Copies exactly `count` bytes or throws ReadPastEndError naming `what`
  // (the field being read) without moving the position.
  void ReadExact(void* target, std::size_t count, std::string_view what);
  // Skips exactly `count` bytes or throws ReadPastEndError.
  void Skip(std::size_t count, std::string_view what);

  // Copies exactly `count` bytes from this stream's position to the target's
  // position (ReadPastEndError when they are not there).
  void CopyTo(MemoryStream& target, std::size_t count, std::string_view what);
  // As CopyTo; when the target is empty and the bytes are most of this
  // stream (at least kMoveAtLeast), this stream's buffer becomes the
  // target's and keeps here only what followed them, read on from its start.
  void MoveTo(MemoryStream& target, std::size_t count, std::string_view what);
  static constexpr std::size_t kMoveAtLeast = 64 * 1024;

  void Write(const void* source, std::size_t count);
  void Write(const Bytes& bytes) { Write(bytes.data(), bytes.size()); }
  void WriteText(std::string_view text) { Write(text.data(), text.size()); }

 private:
  Bytes data_;
  std::size_t position_ = 0;
};

}  // namespace lectorio
