/*
 * Turns doubles and date values into display text, and reads numbers back from text. The parsers
 * return an empty optional for text they can't take whole. Display text doesn't go back through
 * them: 2.5 is shown as "2,5", and the decimal parser refuses the comma.
 */
#include "server/ValueFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lectorio {

std::string FormatFloatGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  // %G signs the exponent and pads it to two digits: 1e20 arrives as "1E+20" and 1e-5 as "1E-05",
  // hence the rebuilding below.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  // Exponents read "1E20" and "1E-5": no plus sign, no leading zeros.
  std::size_t e = text.find('E');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    text = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  for (char& c : text)
    if (c == '.') c = kDecimalSeparator;
  // Negative zero prints as "-0"; the sign is dropped.
  if (text == "-0") text = "0";
  return text;
}

std::string FormatShortDate(TDateTime value) {
  CivilDateTime c = DecodeDateTime(value);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", c.day, c.month, c.year);
  return buffer;
}

std::string FormatShortDateTime(TDateTime value) {
  CivilDateTime c = DecodeDateTime(value);
  std::string text = FormatShortDate(value);
  // Half a second past midnight still gets " 00:00:00", since milliseconds count here though they
  // aren't printed.
  if (c.hour == 0 && c.minute == 0 && c.second == 0 && c.millisecond == 0) return text;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", c.hour, c.minute, c.second);
  return text + buffer;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t start = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    start = 1;
  }
  if (start >= text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so a long run of digits can't overflow the 64-bit value. The limit
    // is one above INT32_MAX to let -2147483648 through; +2147483648 passes here and fails the
    // range test below.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> ParseDecimal(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  text = text.substr(a, b - a);
  if (text.empty()) return std::nullopt;
  // Only digits, one sign, one point and an exponent: no "inf", "nan" or hex.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  }
  std::string_view body = text;
  // from_chars accepts a leading minus but no plus.
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // "1.5.2" stops at the second point and is refused, as is a number beyond the range of a double.
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

}  // namespace lectorio
