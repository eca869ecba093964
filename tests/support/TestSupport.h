#pragma once
// Helpers shared by the test suites: byte fixtures written as hex, a scratch
// folder per test, running a command line.
#include <filesystem>
#include <string>
#include <string_view>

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

// Whether ffmpeg is there to make media files for a test.
bool HaveFfmpeg();
// Makes the media file `out` with ffmpeg from the given inputs and codec
// options (quietly, overwriting).
CommandResult RunFfmpeg(const std::filesystem::path& out, const std::string& inputsAndCodecs);

}  // namespace lectorio::test
