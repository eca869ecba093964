#pragma once
// Helpers shared by the test suites: byte fixtures written as hex, a scratch
// folder per test, running a command line.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/MemoryStream.h"

namespace lectorio::test {

// "01 00 ff" -> {0x01, 0x00, 0xff}; blanks and line breaks are ignored.
Bytes HexBytes(std::string_view hex);
std::string ToHex(const Bytes& bytes);

// A fresh, empty folder for the running test, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

 private:
  std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

struct CommandResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs a shell command line, capturing both outputs.
CommandResult RunCommand(const std::string& commandLine);
// Quotes a text for a POSIX shell.
std::string ShellQuote(std::string_view text);

// Files a program may be told to open in place of a library it loads at run
// time, none of which it can use: a path that does not exist, a text file
// with the library's name, and `other`, a real library without the expected
// functions. Each comes with part of the loader's reason for refusing it.
struct UnloadableLibrary {
  const char* name;
  std::string file;
  std::string reason;
};
std::vector<UnloadableLibrary> UnloadableLibraries(const ScratchDir& dir, const std::string& fileName,
                                                   const std::string& other, const std::string& firstFunction);

// Whether ffmpeg is there to make media files for a test.
bool HaveFfmpeg();
// Makes the media file `out` with ffmpeg from the given inputs and codec
// options (quietly, overwriting).
CommandResult RunFfmpeg(const std::filesystem::path& out, const std::string& inputsAndCodecs);

// Sets environment variables for one test and restores them when it goes.
class EnvironmentScope {
 public:
  void Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~EnvironmentScope() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    for (auto& s : saved_)
      if (s.first == name) return;
    const char* v = getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lectorio::test
