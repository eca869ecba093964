#pragma once
// Composes byte fixtures field by field, the way a record table reads:
// B().Text("lss33").Str("Title").I32(2).U8(1)... Independent of the
// project's writers, so that a fixture and a writer cannot share a mistake.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/MemoryStream.h"

namespace lectorio::test {

class B {
 public:
  B& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  B& I32(std::int64_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  B& F64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  // Raw characters, no length.
  B& Text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  // 32-bit length, then the characters.
  B& Str(const std::string& s) { return I32(static_cast<std::int64_t>(s.size())).Text(s); }
  B& Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  B& Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  B& Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return I32(l).I32(t).I32(r).I32(b); }
  const Bytes& Get() const { return bytes_; }
  operator Bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace lectorio::test
