#pragma once
// The two settings of the build: the password of all course and lesson
// archives and the address of the form login endpoint. Each comes from the
// build (a CMake cache variable) unless the environment overrides it
// (LECTORIO_ARCHIVE_PASSWORD, LECTORIO_FORM_LOGIN_URL). Neither is ever
// printed or logged.
#include <string>

namespace lectorio {

std::string ArchivePassword();
std::string FormLoginUrl();

}  // namespace lectorio
