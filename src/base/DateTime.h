#pragma once
// Date-times are day counts from 30 December 1899 held in a double; the
// fraction is the time of day (one minute is 1/1440).
#include <cstdint>
#include <string>

namespace lectorio {

using TDateTime = double;

struct CivilDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  bool operator==(const CivilDateTime&) const = default;
};

constexpr double kMinutesPerDay = 1440.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMillisecondsPerDay = 86400000.0;

// Builds the day count of a calendar date and time (proleptic Gregorian).
TDateTime EncodeDateTime(const CivilDateTime& value);
// Splits a day count into date and time, rounding to the millisecond.
// Negative day counts count back from 1899-12-30, with the fraction still
// meaning the time of that day, as the stored format has it.
CivilDateTime DecodeDateTime(TDateTime value);
// "YYYY-MM-DD HH:MM:SS"
std::string FormatDateTime(TDateTime value);
// The current local time as a day count.
TDateTime Now();
// A duration in milliseconds from a day count (rounded).
std::int64_t DaysToMilliseconds(TDateTime days);
// The time of day of a date-time in milliseconds: hours, minutes, seconds and
// milliseconds of its time part; the day part is ignored (25 hours is 1 hour).
std::int64_t DateTimeToMilliseconds(TDateTime value);

}  // namespace lectorio
