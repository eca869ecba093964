#pragma once
// Parts of the file names that courses store, in the form they were written
// on the original system: folders separated by either slash, a drive letter
// before a colon.
#include <string>

namespace lectorio {

// The extension: the part from the last dot of the last path component, dot
// included; empty when there is none.
std::string ExtractFileExt(const std::string& fileName);
// The last path component (after either slash or a drive's colon).
std::string ExtractFileName(const std::string& fileName);

}  // namespace lectorio
