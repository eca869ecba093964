/*
 * Decides whether keys, options, texts, numbers and pointer positions satisfy a task, and computes
 * marker strokes as plain data for a caller to draw. The functions keep no state between calls.
 * Confirmation checks go through EffectiveConfirmKeys and the key name table, and FormatNumber
 * takes its layout from ParseNumberFormat. DragPath fixes its centres and length when constructed,
 * and its queries then measure against them.
 */
#include "interactivity/Judging.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/Text1252.h"
#include "interactivity/KeyNames.h"

namespace lectorio::interactivity {

ConfirmKeys EffectiveConfirmKeys(const TConfirmation& c) {
  const bool noneStored =
      c.ConfirmScreen.empty() && c.ConfirmOption.empty() && c.ConfirmKey1.empty() && c.ConfirmKey2.empty();
  // One filled string is enough to switch this default off: a record with only an option set keeps
  // its empty key names, which match no key.
  if (noneStored) return {"Enter", kNoKeyName};
  return {c.ConfirmKey1, c.ConfirmKey2};
}

bool WithoutConfirmation(const TConfirmation& c) {
  // Reads the raw strings, so an entirely empty record does not qualify: it is confirmed with
  // Enter instead.
  return c.ConfirmOption.empty() && c.ConfirmKey1 == kNoKeyName && c.ConfirmKey2 == kNoKeyName;
}

bool IsConfirmKey(const TConfirmation& c, std::uint16_t keyCode, std::uint8_t shiftState) {
  const ConfirmKeys keys = EffectiveConfirmKeys(c);
  return KeyMatchesName(keyCode, shiftState, keys.first) || KeyMatchesName(keyCode, shiftState, keys.second);
}

bool IsConfirmOption(const TConfirmation& c, std::string_view screen, std::string_view option) {
  // The first test keeps an empty choice from matching a record that names no option.
  return !c.ConfirmOption.empty() && screen == c.ConfirmScreen && option == c.ConfirmOption;
}

bool TextMatches(std::string_view entered, std::string_view correct, bool caseSensitive) {
  if (caseSensitive) return entered == correct;
  return UpperCase1252(entered) == UpperCase1252(correct);
}

std::optional<NumberFormat> ParseNumberFormat(std::string_view pattern) {
  // As an example, "#,##0.00" gives one integer digit, grouping and exactly two decimals; "0.0#"
  // gives one to two decimals. A # before the point changes nothing.
  if (pattern.empty()) pattern = "0.00";
  NumberFormat f;
  f.minIntegerDigits = 0;
  f.minDecimals = 0;
  f.maxDecimals = 0;
  bool afterPoint = false;
  for (char c : pattern) {
    if (c == '.') {
      if (afterPoint) return std::nullopt;
      afterPoint = true;
    } else if (c == ',') {
      if (afterPoint) return std::nullopt;
      f.grouping = true;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++f.maxDecimals;
        // A 0 also makes the decimals before it compulsory: ".#0" requires two.
        if (c == '0') f.minDecimals = f.maxDecimals;
      } else if (c == '0') {
        ++f.minIntegerDigits;
      }
    } else {
      return std::nullopt;
    }
  }
  // More digits than a double holds say nothing more.
  if (f.maxDecimals > 15 || f.minIntegerDigits > 20) return std::nullopt;
  return f;
}

// Works on a string of digits scaled by the decimals: 1234.5 with "#,##0.00", a decimal comma and
// grouping points becomes "123450", splits into "1234" and "50", and ends as "1.234,50".
std::string FormatNumber(double value, std::string_view pattern, char decimalSeparator, char groupSeparator) {
  const NumberFormat f = ParseNumberFormat(pattern).value_or(*ParseNumberFormat("0.00"));
  // NaN and the infinities have no digits to lay out, so they show as "0" whatever the pattern.
  if (!std::isfinite(value)) return "0";
  // Rounded half away from zero at the last decimal shown.
  const long double scaled = std::fabs(static_cast<long double>(value)) * std::pow(10.0L, f.maxDecimals);
  std::string digits;
  // Below this limit the rounded value fits the 64-bit result of llround.
  if (scaled < 9e18L) {
    digits = std::to_string(static_cast<unsigned long long>(std::llround(scaled)));
  } else {
    // The largest double has 309 integer digits and a pattern adds at most 15, so 400 characters
    // suffice.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0Lf", std::round(scaled));
    digits = buffer;
  }
  // Leaves at least one digit before the decimals, which the split below relies on: 0.05 with two
  // decimals goes from "5" to "005".
  if (static_cast<int>(digits.size()) <= f.maxDecimals)
    digits.insert(0, static_cast<std::size_t>(f.maxDecimals + 1) - digits.size(), '0');
  std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(f.maxDecimals));
  std::string decimals = digits.substr(integer.size());
  while (static_cast<int>(decimals.size()) > f.minDecimals && decimals.back() == '0') decimals.pop_back();
  std::size_t firstSignificant = integer.find_first_not_of('0');
  integer = firstSignificant == std::string::npos ? std::string() : integer.substr(firstSignificant);
  if (static_cast<int>(integer.size()) < f.minIntegerDigits)
    integer.insert(0, static_cast<std::size_t>(f.minIntegerDigits) - integer.size(), '0');
  if (f.grouping) {
    // Inserting from the right keeps the remaining positions valid: "1234567" is cut at 4, then at
    // 1. Stopping above 0 avoids a leading separator.
    for (int at = static_cast<int>(integer.size()) - 3; at > 0; at -= 3)
      integer.insert(static_cast<std::size_t>(at), 1, groupSeparator);
  }
  std::string out = integer;
  if (!decimals.empty()) out += decimalSeparator + decimals;
  // A pattern such as "#.##" leaves nothing to show for zero.
  if (out.empty()) out = "0";
  // Tests the rounded digits, not the value, so -0.004 with "0.00" shows as "0.00" without a sign.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !zero) out.insert(0, 1, '-');
  return out;
}

// Rewrites the text with a plain point and no group separators before converting it: "1.234,5"
// with a decimal comma becomes "1234.5". Group widths are not checked, so "1.2.3" reads as 123
// there.
std::optional<double> ParseNumber(std::string_view text, char decimalSeparator, char groupSeparator) {
  std::string plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    // A plus sign is dropped because from_chars does not accept one.
    if (text[i] == '-') plain += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      plain += c;
      digits = true;
    } else if (c == decimalSeparator && !point) {
      plain += '.';
      point = true;
    } else if (c == groupSeparator && !point && digits) {
      continue;
    } else {
      return std::nullopt;
    }
  }
  // Rejects a lone sign or a lone separator.
  if (!digits) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A value out of range for a double also ends here as nullopt.
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

// MarkerStrokes leaves the fill to its caller: styles 1 and 5 have the same strokes and differ
// only in this result.
bool MarkerFillsBox(int style) { return (style >= 5 && style <= 8) || (style >= 13 && style <= 16); }

std::vector<MarkerStroke> MarkerStrokes(int style, int w, int h) {
  std::vector<MarkerStroke> out;
  if (style < 1 || style > 16) return out;
  const int cx = (w - 1) / 2, cy = (h - 1) / 2;  // C++ division truncates toward zero
  auto line = [&](int x1, int y1, int x2, int y2) {
    out.push_back({MarkerStroke::Line, {{x1, y1}, {x2, y2}}});
  };
  // Styles up to 8 draw the cross over the whole box; higher ones reach 8 pixels from the centre,
  // even past the edges of a small box.
  if (style <= 8) {
    line(0, cy, w - 1, cy);
    line(cx, 0, cx, h - 1);
  } else {
    line(cx - 8, cy, cx + 8, cy);
    line(cx, cy - 8, cx, cy + 8);
  }
  // The remainder picks the extras: 0 none, 1 the outline, 2 the corner marks, 3 the dot and
  // corner marks. Style 12 gives 3, so it has a short cross, a dot and corners.
  const int k = (style - 1) % 4;
  // Using w / 2 on the far side keeps the dot centred for even sizes: a width of 20 gives 6 to 13,
  // a width of 21 gives 7 to 13.
  if (k == 3) out.push_back({MarkerStroke::FilledEllipse, {{cx - 3, cy - 3}, {w / 2 + 3, h / 2 + 3}}});
  if (k == 1) out.push_back({MarkerStroke::Polyline, {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}}});
  if (k == 2 || k == 3) {
    out.push_back({MarkerStroke::Polyline, {{0, 5}, {0, 0}, {5, 0}}});
    out.push_back({MarkerStroke::Polyline, {{w - 6, 0}, {w - 1, 0}, {w - 1, 5}}});
    out.push_back({MarkerStroke::Polyline, {{w - 1, h - 6}, {w - 1, h - 1}, {w - 6, h - 1}}});
    out.push_back({MarkerStroke::Polyline, {{5, h - 1}, {0, h - 1}, {0, h - 6}}});
  }
  return out;
}

namespace {

double Distance(double ax, double ay, double bx, double by) { return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); }

}  // namespace

bool InsideBox(const TRect& box, TPoint p) {
  return p.X >= box.Left && p.X <= box.Right && p.Y >= box.Top && p.Y <= box.Bottom;
}

DragPath::DragPath(const TRect& startBox, const TRect& endBox, std::int32_t tolerance)
    : startBox_(startBox), endBox_(endBox), tolerance_(tolerance) {
  // int64 halves: boxes at the ends of the 32-bit range do not overflow
  start_ = {static_cast<std::int32_t>((static_cast<std::int64_t>(startBox.Left) + startBox.Right) / 2),
            static_cast<std::int32_t>((static_cast<std::int64_t>(startBox.Top) + startBox.Bottom) / 2)};
  end_ = {static_cast<std::int32_t>((static_cast<std::int64_t>(endBox.Left) + endBox.Right) / 2),
          static_cast<std::int32_t>((static_cast<std::int64_t>(endBox.Top) + endBox.Bottom) / 2)};
  length_ = Distance(start_.X, start_.Y, end_.X, end_.Y);
}

double DragPath::DistanceToPath(TPoint p) const {
  double fx = start_.X, fy = start_.Y;
  // Coinciding centres have no direction to project on and would divide by zero; the distance is
  // then taken to the start.
  if (length_ > 0) {
    const double ex = end_.X - static_cast<double>(start_.X), ey = end_.Y - static_cast<double>(start_.Y);
    // Position of the foot as a fraction of the segment. From (0,0) to (10,0), the point (4,3)
    // gives 40 / 100 = 0.4, foot (4,0) and distance 3. At 0 or below the foot stays at the start.
    const double t = (ex * (p.X - static_cast<double>(start_.X)) + (p.Y - static_cast<double>(start_.Y)) * ey) /
                     (length_ * length_);
    if (t >= 1) {
      fx = end_.X;
      fy = end_.Y;
    } else if (t > 0) {
      fx = std::nearbyint(start_.X + t * ex);
      fy = std::nearbyint(start_.Y + t * ey);
    }
  }
  return Distance(p.X, p.Y, fx, fy);
}

bool DragPath::OnPath(TPoint p) const {
  // Tested first so that a large box counts as a whole, however far its corners lie from the
  // segment.
  if (InsideBox(startBox_, p) || InsideBox(endBox_, p)) return true;
  const double reach = length_ + 2.0 * tolerance_;
  return DistanceToPath(p) <= tolerance_ && Distance(p.X, p.Y, start_.X, start_.Y) <= reach &&
         Distance(p.X, p.Y, end_.X, end_.Y) <= reach;
}

std::optional<double> DragPath::Progress(TPoint p) const {
  const double a = Distance(p.X, p.Y, start_.X, start_.Y), b = Distance(p.X, p.Y, end_.X, end_.Y);
  // Comes before the next test, so a point too far from both centres gives 0 rather than nullopt.
  // A sideways stray near the start also lands here.
  if (b > length_) return 0.0;
  if (a > length_) return std::nullopt;
  // The share of the two distances, not a projection: 25 from the start and 75 from the end gives
  // 0.25. Both are zero only when the centres coincide.
  return a + b > 0 ? a / (a + b) : 0.0;
}

}  // namespace lectorio::interactivity
