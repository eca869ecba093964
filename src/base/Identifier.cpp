#include "base/Identifier.h"

#include <random>
#include <stdexcept>
#include <sys/random.h>

namespace lectorio {

std::string IdentifierFromBytes(const std::array<std::uint8_t, 16>& bytes) {
  std::string out;
  out.reserve(22);
  unsigned accumulator = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    accumulator = (accumulator << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kIdentifierAlphabet[(accumulator >> bits) & 0x3F];
    }
    accumulator &= (1u << bits) - 1;
  }
  // 128 = 21 * 6 + 2: the last two bits make the 22nd character.
  if (bits > 0) out += kIdentifierAlphabet[(accumulator << (6 - bits)) & 0x3F];
  return out;
}

std::string NewIdentifier() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) {
      // No kernel randomness (very old kernel): fall back to the C++ device.
      std::random_device rd;
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rd());
      got = bytes.size();
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // Mark it as a random (version 4, variant 1) GUID.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return IdentifierFromBytes(bytes);
}

}  // namespace lectorio
