#pragma once
// Every error a window or player catches and deals with leaves a line in the
// log (category "lectorio"), with what the learner was told and, beside it,
// the detail the error carries. `where` says what was being done, in a few
// words ("opening the lesson", "reading the login answer").
#include <exception>
#include <string_view>

namespace lectorio::platform {

void LogCaught(std::string_view where, const std::exception& error);
// For a catch (...) that cannot name what it caught.
void LogCaughtUnknown(std::string_view where);
// For a failure kept as a result rather than thrown: its message and detail.
void LogFailure(std::string_view where, std::string_view message, std::string_view detail);

}  // namespace lectorio::platform
