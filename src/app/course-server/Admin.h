#pragma once
// lectorio-course-server admin: the administrator's commands on a database
// (README: "Administration"). Returns the exit status: 0 done, 1 failed, 2 a
// usage mistake.
namespace lectorio::courseserver {

int RunAdmin(int argc, char** argv);

}  // namespace lectorio::courseserver
