#pragma once
// The administrator's reports as CSV (UTF-8, a header line, then a line a
// row): what `admin report` prints and what the tutors' page downloads.
#include <string>

#include "app/course-server/CourseStore.h"

namespace lectorio::courseserver {

std::string ViewingsCsv(CourseStore& store);
std::string ScoresCsv(CourseStore& store);

}  // namespace lectorio::courseserver
