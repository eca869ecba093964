#pragma once
// Where the course server keeps its data when it is not told.
#include <string>

namespace lectorio::courseserver {

// cursos.db in the server's state folder: $STATE_DIRECTORY (its first entry)
// under systemd, else $XDG_STATE_HOME/lectorio, else ~/.local/state/lectorio.
// The folder is made (mode 0700) when missing. Throws std::runtime_error when
// there is no such folder to be had.
std::string DefaultDatabaseLocation();
// The location as it may be shown: "memoria" for :memory:, a URI without its
// password, a path as it is.
std::string DescribeLocation(const std::string& location);

}  // namespace lectorio::courseserver
