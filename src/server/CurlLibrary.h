#pragma once
// libcurl, opened the first time the HTTP client needs it instead of being
// linked: the library and the two dozen it depends on (TLS, Kerberos, LDAP,
// ssh...) would otherwise be loaded at every program's start, though only
// courses with a course server ever make a request.
//
// The header is used for its types and constants only; every call goes
// through the function pointers of CurlFunctions. The file opened is the
// libcurl the build found (by its SONAME, LECTORIO_CURL_SONAME), unless
// LECTORIO_CURL_LIBRARY in the environment names another.
#include <curl/curl.h>

#include <string>

namespace lectorio {

// The functions the HTTP client calls, with the header's own types;
// curl_easy_setopt and curl_easy_getinfo stay variadic.
struct CurlFunctions {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// The outcome of loading: the functions, or null and the reason (the
// loader's own text, which names the file).
struct CurlLoad {
  const CurlFunctions* functions = nullptr;
  std::string error;
};

// The file LoadCurl opens now: $LECTORIO_CURL_LIBRARY when set and not
// empty, else the build's SONAME.
std::string CurlLibraryFile();

// Opens the file of CurlLibraryFile() (RTLD_NOW | RTLD_LOCAL), resolves every
// function and runs curl_global_init, once per file for the process's life:
// later calls for the same file give the same outcome at once, whether it
// was the functions or the reason they are missing. Safe from any thread.
// The library is never closed.
CurlLoad LoadCurl();

}  // namespace lectorio
