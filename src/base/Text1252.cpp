/*
 * Converts text between Windows-1252 bytes and UTF-8 and changes the case of Windows-1252 text.
 * Both directions pass through a code point and share one table for bytes 80 to 9F. Decoding and
 * the representability test use the same two helpers, so they agree on which input turns into '?'.
 * Case changes work byte for byte, so the length stays the same.
 */
#include "base/Text1252.h"

#include <cstdint>

namespace lectorio {

namespace {

// Code points of bytes 80..9F; the undefined ones keep their own number.
const char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b; }

// For example, E1 (á) becomes C3 A1 and 20AC (€) becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Returns the Windows-1252 byte, or -1 when there is none. Code points 80 to 9F must go through
// the table: 81 finds itself there, but 80 gives -1 because that byte is the euro sign.
int ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at `i`; returns false (and consumes one byte)
// when it is malformed, overlong or a surrogate.
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
  // Without the cast, a byte such as E1 would be negative where char is signed and would pass for
  // ASCII.
  auto b = static_cast<unsigned char>(s[i]);
  int len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // Only the lead byte is skipped, so a text ending in E2 82 yields two '?' in Utf8ToWin1252.
  if (i + len > s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  // By now i is past the whole sequence, so a rejected surrogate such as ED A0 80 gives a single
  // '?'.
  return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

unsigned char Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // F7 is the division sign, which has no case. FF is left to the switch, since subtracting 32
  // would give DF (ß).
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

unsigned char Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // D7 is the multiplication sign; DF (ß) lies outside the range and stays as it is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

}  // namespace

std::string Win1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToWin1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    if (!NextCodePoint(text, i, cp)) {
      out += '?';
      continue;
    }
    int b = ByteOf(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

bool IsRepresentableIn1252(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    // A '?' already in the text has a byte of its own and does not count as a substitution.
    if (!NextCodePoint(text, i, cp) || ByteOf(cp) < 0) return false;
  }
  return true;
}

std::string UpperCase1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace lectorio
