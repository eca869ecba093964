#pragma once
// Fresh identifiers: 22 characters from a 64-character alphabet, made from the
// 128 bits of a new random GUID, six bits per character.
#include <array>
#include <cstdint>
#include <string>

namespace lectorio {

constexpr const char* kIdentifierAlphabet =
    "!*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The 22 characters of the given 16 bytes, most significant bits first; the
// last character carries the final two bits.
std::string IdentifierFromBytes(const std::array<std::uint8_t, 16>& bytes);
// A new identifier from 128 random bits (a version-4 GUID).
std::string NewIdentifier();

}  // namespace lectorio
