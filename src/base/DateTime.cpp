/*
 * Converts between calendar dates and day counts held in a double. Both directions pass through
 * whole days from 1970-01-01, shifted by kEpochOffset to the 1899 base. Before that base the sign
 * applies to the whole number, yet the fraction still adds time to the day, so encoding and
 * decoding must treat negatives alike. Formatting and the time-of-day function build on
 * DecodeDateTime, and Now on EncodeDateTime.
 */
#include "base/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace lectorio {

namespace {

// Days from 1970-01-01 for a civil date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The month term gives the days before each month counted from March: 0 for March, 31 for April,
  // 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years and 400-year eras of 146097 days.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Division truncates toward zero, so negative values are shifted first to round down.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// The value is -25569: subtracted when encoding, added back when decoding.
const std::int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);  // days 1899-12-30 -> 1970-01-01 base

}  // namespace

// For example, 1900-01-01 06:00 gives 2.25 and 1899-12-29 06:00 gives -1.25.
TDateTime EncodeDateTime(const CivilDateTime& v) {
  double days = static_cast<double>(DaysFromCivil(v.year, static_cast<unsigned>(v.month),
                                                  static_cast<unsigned>(v.day)) -
                                    kEpochOffset);
  double fraction = (v.hour * 3600000.0 + v.minute * 60000.0 + v.second * 1000.0 + v.millisecond) /
                    kMillisecondsPerDay;
  // Before the base date the integer part counts back while the fraction
  // still adds the time of day.
  return days >= 0 ? days + fraction : days - fraction;
}

CivilDateTime DecodeDateTime(TDateTime value) {
  CivilDateTime out;
  // Infinities and NaN yield the base date at midnight.
  if (!std::isfinite(value)) return out;
  double whole = std::trunc(value);
  // The absolute value makes -1.25 read as 06:00 of day -1.
  double fraction = std::fabs(value - whole);
  std::int64_t ms = std::llround(fraction * kMillisecondsPerDay);
  std::int64_t dayNumber = static_cast<std::int64_t>(whole);
  if (ms >= static_cast<std::int64_t>(kMillisecondsPerDay)) {
    ms -= static_cast<std::int64_t>(kMillisecondsPerDay);
    dayNumber += value >= 0 ? 1 : -1;
  }
  CivilFromDays(dayNumber + kEpochOffset, out.year, out.month, out.day);
  out.hour = static_cast<int>(ms / 3600000);
  out.minute = static_cast<int>(ms / 60000 % 60);
  out.second = static_cast<int>(ms / 1000 % 60);
  out.millisecond = static_cast<int>(ms % 1000);
  return out;
}

std::string FormatDateTime(TDateTime value) {
  CivilDateTime c = DecodeDateTime(value);
  char buf[64];
  // Milliseconds are dropped, not rounded: 10:00:00.999 prints as 10:00:00.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return buf;
}

TDateTime Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  CivilDateTime c;
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  c.second = local.tm_sec;
  // The tm structure has whole seconds only, so the milliseconds come from the same clock reading.
  c.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDateTime(c);
}

// Keeps whole days, unlike DateTimeToMilliseconds: 1.5 gives 129600000 here and 43200000 there.
std::int64_t DaysToMilliseconds(TDateTime days) { return std::llround(days * kMillisecondsPerDay); }

std::int64_t DateTimeToMilliseconds(TDateTime value) {
  const CivilDateTime t = DecodeDateTime(value);
  return t.hour * 3600000LL + t.minute * 60000LL + t.second * 1000LL + t.millisecond;
}

}  // namespace lectorio
