#include "base/FileNames.h"

namespace lectorio {

namespace {
bool IsDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }
}  // namespace

std::string ExtractFileExt(const std::string& fileName) {
  for (std::size_t i = fileName.size(); i-- > 0;) {
    if (fileName[i] == '.') return fileName.substr(i);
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

}  // namespace lectorio
