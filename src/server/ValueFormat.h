#pragma once
// Number and date texts shared by the message values and the table fields:
// how a value is shown (the user's locale conventions, fixed here to the
// Spanish ones: "," as decimal separator, day/month/year dates, 24-hour times)
// and the strict parsing of the decimal integers that values carry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace lectorio {

constexpr char kDecimalSeparator = ',';

// General form with up to 15 significant digits: "2,5", "1E20", "0".
std::string FormatFloatGeneral(double value);
// "dd/mm/yyyy"
std::string FormatShortDate(TDateTime value);
// "dd/mm/yyyy hh:mm:ss", the time left out when it is exactly midnight.
std::string FormatShortDateTime(TDateTime value);

// A decimal integer with an optional sign that fits 32 bits, nothing else.
std::optional<std::int32_t> ParseInt32(std::string_view text);
// A decimal number with "." as separator (blanks around it allowed).
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace lectorio
