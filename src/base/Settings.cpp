/*
 * Looks each setting up in the environment on every call and falls back to the value compiled in;
 * a variable set to an empty string counts as unset.
 */
#include "base/Settings.h"

#include <cstdlib>

#include "base/BuildSettings.h"

namespace lectorio {

namespace {

std::string FromEnvironmentOr(const char* variable, const char* built) {
  const char* v = std::getenv(variable);
  return (v && *v) ? std::string(v) : std::string(built);
}

}  // namespace

std::string ArchivePassword() { return FromEnvironmentOr("LECTORIO_ARCHIVE_PASSWORD", LECTORIO_BUILD_ARCHIVE_PASSWORD); }
std::string FormLoginUrl() { return FromEnvironmentOr("LECTORIO_FORM_LOGIN_URL", LECTORIO_BUILD_FORM_LOGIN_URL); }

}  // namespace lectorio
