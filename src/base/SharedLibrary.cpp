/*
 * Picks a library's file name and opens it, handing a failure back as text in the result instead
 * of throwing.
 */
#include "base/SharedLibrary.h"

#include <cstdlib>

namespace lectorio {

std::string LibraryFileFor(const char* variable, const char* built) {
  const char* forced = std::getenv(variable);
  if (forced && *forced) return forced;
  return built;
}

OpenedLibrary OpenLibrary(const std::string& file) {
  OpenedLibrary opened;
  ::dlerror();
  opened.handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!opened.handle) {
    // dlerror forgets its message once read, so the one result is kept and tested.
    const char* why = ::dlerror();
    opened.error = why ? why : file + ": cannot be opened";
  }
  return opened;
}

}  // namespace lectorio
