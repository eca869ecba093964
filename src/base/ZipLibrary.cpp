/*
 * Binds libzip at run time: LoadZip works out the file name and looks it up in a process-wide
 * registry under a lock, and on a miss Open loads the library and fills a whole table of
 * functions. Failures are remembered by file name as well as successes, so a file that failed once
 * is not tried again. The pointer handed out leads into a table the registry owns.
 */
#include "base/ZipLibrary.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/SharedLibrary.h"

#ifndef LECTORIO_ZIP_SONAME
#error "LECTORIO_ZIP_SONAME names the libzip to open (src/base/CMakeLists.txt)"
#endif

namespace lectorio {

namespace {

// What was loaded, by file name; made once and never destroyed, as archives
// may still be closed during static destruction.
struct Registry {
  std::mutex lock;
  std::map<std::string, ZipLoad> byFile;
  std::map<std::string, std::unique_ptr<ZipFunctions>> functions;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

ZipLoad Open(Registry& registry, const std::string& file) {
  ZipLoad load;
  OpenedLibrary opened = OpenLibrary(file);
  if (!opened.handle) {
    load.error = opened.error;
    return load;
  }
  auto functions = std::make_unique<ZipFunctions>();
  ZipFunctions& f = *functions;
  bool resolved = true;
// The && stops at the first name that fails, so no later lookup touches load.error.
#define LECTORIO_ZIP_RESOLVE(name) \
  resolved = resolved && ResolveFunction(opened.handle, file, "libzip", "zip_" #name, f.name, load.error);
  LECTORIO_ZIP_FUNCTIONS(LECTORIO_ZIP_RESOLVE)
#undef LECTORIO_ZIP_RESOLVE
  if (!resolved) {
    ::dlclose(opened.handle);
    return load;
  }
  // Taken before the move below empties `functions`; the table itself stays at the same address.
  load.functions = functions.get();
  registry.functions.emplace(file, std::move(functions));
  return load;
}

}  // namespace

std::string ZipLibraryFile() { return LibraryFileFor("LECTORIO_ZIP_LIBRARY", LECTORIO_ZIP_SONAME); }

ZipLoad LoadZip() {
  const std::string file = ZipLibraryFile();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto known = registry.byFile.find(file);
  if (known != registry.byFile.end()) return known->second;
  ZipLoad load = Open(registry, file);
  registry.byFile.emplace(file, load);
  return load;
}

}  // namespace lectorio
