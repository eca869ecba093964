#include "server/CurlLibrary.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/SharedLibrary.h"

#ifndef LECTORIO_CURL_SONAME
#error "LECTORIO_CURL_SONAME names the libcurl to open (src/server/CMakeLists.txt)"
#endif

namespace lectorio {

namespace {

// What was loaded, by file name. Made once and never destroyed: clients
// that outlive static destruction (SharedHttpClient) still call through the
// functions when they go.
struct Registry {
  std::mutex lock;
  std::map<std::string, CurlLoad> byFile;
  // One set of functions per library, however many names reach it (the
  // SONAME and a full path to the same file), so that curl_global_init runs
  // once for each.
  std::map<void*, std::unique_ptr<CurlFunctions>> byHandle;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

CurlLoad Open(Registry& registry, const std::string& file) {
  CurlLoad load;
  OpenedLibrary opened = OpenLibrary(file);
  if (!opened.handle) {
    load.error = opened.error;
    return load;
  }
  void* handle = opened.handle;
  auto known = registry.byHandle.find(handle);
  if (known != registry.byHandle.end()) {
    ::dlclose(handle);  // the reference taken when it was first opened stays
    load.functions = known->second.get();
    return load;
  }
  auto functions = std::make_unique<CurlFunctions>();
  CurlFunctions& f = *functions;
  bool resolved = ResolveFunction(handle, file, "libcurl", "curl_global_init", f.global_init, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_easy_init", f.easy_init, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_easy_setopt", f.easy_setopt, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_easy_perform", f.easy_perform, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_easy_getinfo", f.easy_getinfo, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_easy_strerror", f.easy_strerror, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_easy_cleanup", f.easy_cleanup, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_slist_append", f.slist_append, load.error) &&
                  ResolveFunction(handle, file, "libcurl", "curl_slist_free_all", f.slist_free_all, load.error);
  if (!resolved) {
    ::dlclose(handle);
    return load;
  }
  CURLcode rc = f.global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) {
    // Its state is unknown after a failed start: kept open, never used.
    load.error = file + ": curl_global_init: " + f.easy_strerror(rc);
    return load;
  }
  load.functions = functions.get();
  registry.byHandle.emplace(handle, std::move(functions));
  return load;
}

}  // namespace

std::string CurlLibraryFile() { return LibraryFileFor("LECTORIO_CURL_LIBRARY", LECTORIO_CURL_SONAME); }

CurlLoad LoadCurl() {
  const std::string file = CurlLibraryFile();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto known = registry.byFile.find(file);
  if (known != registry.byFile.end()) return known->second;
  CurlLoad load = Open(registry, file);
  registry.byFile.emplace(file, load);
  return load;
}

}  // namespace lectorio
