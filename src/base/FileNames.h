#pragma once
// Parts of the file names that courses store, in the form they were written
// on the original system: folders separated by either slash, a drive letter
// before a colon. And the one rule by which a name that a course stores
// becomes a file of ours: a plain name, inside the folder it is looked for in,
// wherever its links lead.
#include <string>

namespace lectorio {

// The extension: the part from the last dot of the last path component, dot
// included; empty when there is none.
std::string ExtractFileExt(const std::string& fileName);
// The last path component (after either slash or a drive's colon).
std::string ExtractFileName(const std::string& fileName);

// Whether a stored name can stand for one file in a folder: not empty, not
// "." or "..", without a folder separator of either system, a drive's colon
// or a NUL byte.
bool IsPlainFileName(const std::string& name);

// The path of the file `name` in the folder `folder` of `root` (`folder`, a
// relative folder of the program's own such as "Adjuntos", may be empty):
// root + "/" + folder + "/" + name. Empty when the name is not plain, or when
// the file, its links and those of the folder followed, lies outside the root
// (its links followed too), or is a link that leads nowhere. A name that
// names no file at all is returned: whoever opens it finds it missing.
std::string FileInsideFolder(const std::string& root, const std::string& folder, const std::string& name);

// The extension of the temporary file a stored file is played from: the
// stored name's extension when it is a dot and at most 15 ASCII letters,
// digits, '_' or '-' (a name of that kind is all a player goes by), else
// `fallback`.
std::string TempFileExtension(const std::string& storedFileName, const std::string& fallback);

}  // namespace lectorio
