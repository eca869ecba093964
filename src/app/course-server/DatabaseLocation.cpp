/*
 * Picks the default database path from the environment, making its folder when missing, and leaves
 * the masking of connection URIs to MaskedLocation.
 */
#include "app/course-server/DatabaseLocation.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/course-server/SqlConnection.h"

namespace lectorio::courseserver {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  // Building a string from a null pointer is undefined, so an unset variable becomes "" and is
  // passed over like an empty one.
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::string DefaultDatabaseLocation() {
  fs::path folder;
  std::string state = Env("STATE_DIRECTORY");
  std::string xdg = Env("XDG_STATE_HOME");
  std::string home = Env("HOME");
  if (!state.empty()) {
    // Without a ':' find gives npos and the whole value stays; "/a:/b" gives "/a".
    folder = state.substr(0, state.find(':'));  // systemd lists several with ':'
  } else if (!xdg.empty() && fs::path(xdg).is_absolute()) {
    folder = fs::path(xdg) / "lectorio";
  } else if (!home.empty()) {
    folder = fs::path(home) / ".local" / "state" / "lectorio";
  } else {
    throw std::runtime_error("no hay carpeta de estado: indique --db");
  }
  std::error_code error;
  if (!fs::exists(folder, error)) {
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("no se puede crear " + folder.string() + ": " + error.message());
    // Only a folder made just now gets this mode; one that was there keeps its own.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  return (folder / "cursos.db").string();
}

std::string DescribeLocation(const std::string& location) {
  if (location == ":memory:") return "memoria";
  return MaskedLocation(location);
}

}  // namespace lectorio::courseserver
