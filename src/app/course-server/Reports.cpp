/*
 * Turns the store's report rows into CSV text, with a fixed header line for each report and quotes
 * only around fields that need them.
 */
#include "app/course-server/Reports.h"

#include <vector>

namespace lectorio::courseserver {

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: a "b" is written as "a ""b""".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Csv(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  auto line = [&](const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + CsvField(row[i]);
    out += "\n";
  };
  line(header);
  for (const auto& row : rows) line(row);
  return out;
}

}  // namespace

std::string ViewingsCsv(CourseStore& store) {
  // These names must keep the order of the columns in ViewingsReport's rows, as nothing here
  // matches them up.
  return Csv({"user", "module", "lesson", "started", "ended", "completed", "first_scene", "last_scene"},
             store.ViewingsReport());
}

std::string ScoresCsv(CourseStore& store) {
  return Csv({"user", "questionnaire", "module", "chapter", "correct", "points", "stored"}, store.ScoresReport());
}

}  // namespace lectorio::courseserver
