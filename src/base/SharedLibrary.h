#pragma once
// Libraries opened when they are first needed instead of being linked: a
// linked library is loaded, relocated and paged in at every start of every
// program, before main runs, whether or not that run ever calls it.
//
// Each such library is named at build time by its SONAME and may be named
// at run time by a variable of the environment (for another copy, or to see
// how the programs fail without it).
#include <dlfcn.h>

#include <string>

namespace lectorio {

// The file to open: the value of `variable` in the environment when set and
// not empty, else `built`.
std::string LibraryFileFor(const char* variable, const char* built);

// dlopen(file, RTLD_NOW | RTLD_LOCAL). On failure the handle is null and
// error holds the loader's own text, which names the file.
struct OpenedLibrary {
  void* handle = nullptr;
  std::string error;
};
OpenedLibrary OpenLibrary(const std::string& file);

// Looks `name` up in the library; when it is missing, fills error with
// "<file> is no <what>: <the loader's reason>" and returns false. The file is
// named as it was asked for: the loader's text may name another path to the
// same file, one loaded already.
template <typename Function>
bool ResolveFunction(void* handle, const std::string& file, const char* what, const char* name, Function& out,
                     std::string& error) {
  ::dlerror();  // clears an earlier failure
  void* address = ::dlsym(handle, name);
  if (!address) {
    const char* why = ::dlerror();
    error = file + " is no " + what + ": " + (why ? why : std::string(name) + " is null");
    return false;
  }
  out = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace lectorio
