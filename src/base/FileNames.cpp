/*
 * Takes apart file names stored with either slash or a drive colon, and turns a stored name into a
 * path under a given root. FileInsideFolder first demands a plain name, then resolves links and
 * compares real locations. Refusals come back as an empty string or the caller's fallback, not as
 * an exception of their own.
 */
#include "base/FileNames.h"

#include <filesystem>
#include <system_error>

namespace lectorio {

namespace fs = std::filesystem;

namespace {
bool IsDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }

// Whether `path` is `root` itself or lies below it; both are canonical.
bool IsWithin(const fs::path& path, const fs::path& root) {
  // Compares whole components: "/a/bc" seen from "/a/b" is "../bc", so it is outside.
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}
}  // namespace

std::string ExtractFileExt(const std::string& fileName) {
  for (std::size_t i = fileName.size(); i-- > 0;) {
    if (fileName[i] == '.') return fileName.substr(i);
    // A dot in a folder name does not count: "v1.2\intro" has no extension.
    if (IsDelimiter(fileName[i])) break;
  }
  return {};
}

std::string ExtractFileName(const std::string& fileName) {
  for (std::size_t i = fileName.size(); i-- > 0;) {
    if (IsDelimiter(fileName[i])) return fileName.substr(i + 1);
  }
  return fileName;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Both systems' separators are refused whichever one runs the program; a NUL would cut the name
  // short in system calls.
  for (char c : name)
    if (IsDelimiter(c) || c == '\0') return false;
  return true;
}

std::string FileInsideFolder(const std::string& root, const std::string& folder, const std::string& name) {
  if (root.empty() || !IsPlainFileName(name)) return {};
  const fs::path folderPath = folder.empty() ? fs::path(root) : fs::path(root) / folder;
  const fs::path file = folderPath / name;
  std::error_code error;
  const fs::path realRoot = fs::canonical(root, error);
  // The root itself must exist, or nothing can be compared with it.
  if (error) return {};
  // a link that leads nowhere could be made to lead anywhere
  const fs::file_status link = fs::symlink_status(file, error);
  if (fs::is_symlink(link) && !fs::exists(fs::status(file, error))) return {};
  // where the file really is: every link on the way followed
  const fs::path realFile = fs::weakly_canonical(file, error);
  // IsWithin also accepts the root itself, which is no file inside it.
  if (error || !IsWithin(realFile, realRoot) || realFile == realRoot) return {};
  return file.string();
}

std::string TempFileExtension(const std::string& storedFileName, const std::string& fallback) {
  const std::string ext = ExtractFileExt(storedFileName);
  // Sizes include the dot, so a lone "." falls back too.
  if (ext.size() < 2 || ext.size() > 16) return fallback;
  for (std::size_t i = 1; i < ext.size(); ++i) {
    const char c = ext[i];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return fallback;
  }
  return ext;
}

}  // namespace lectorio
