/*
 * Turns hex text into bytes and back, reads and writes whole files, makes scratch folders and runs
 * shell commands for the test suites. A command runs with its outputs redirected into a scratch
 * folder, is read back from there, and the folder goes before the result is returned; the ffmpeg
 * helpers build on that path. Malformed hex and unreadable files throw, while a failing command is
 * reported through its exit code.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace lectorio::test {

namespace fs = std::filesystem;

// Digits pair up in the order they come, whatever stands between them: "0 1f f" gives 01 ff. Any
// other character is skipped, but the letters a to f count as digits even inside a word.
Bytes HexBytes(std::string_view hex) {
  Bytes out;
  // -1 means that no first digit is waiting for its partner.
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

std::string ToHex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ' ';
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

ScratchDir::ScratchDir() {
  fs::path base;
  if (const char* t = std::getenv("LECTORIO_TEST_TMP")) base = t;
  else base = fs::temp_directory_path() / "lectorio-tests";
  fs::create_directories(base);
  std::string name = "t";
  // Null outside a running test; the folder's name then starts with "t".
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterized tests contain slashes, which would otherwise make nested folders.
    for (char& c : name)
      if (c == '/') c = '_';
  }
  std::random_device rd;
  path_ = base / (name + "-" + std::to_string(rd()));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The overload with an error code does not throw on a file system error, which in a destructor
  // would end the program.
  fs::remove_all(path_, ec);
}

Bytes ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The files live in `dir`, so it must outlive their use. Nothing here creates the "missing"
// folder, which makes the first path fail.
std::vector<UnloadableLibrary> UnloadableLibraries(const ScratchDir& dir, const std::string& fileName,
                                                   const std::string& other, const std::string& firstFunction) {
  const fs::path lookalike = dir / ("lookalike-" + fileName);
  WriteFileText(lookalike,
                "This file only has the name of a shared library; its bytes are plain text, long enough "
                "for the loader to read a whole header from it and find it is no ELF file.\n");
  return {
      {"no such file", (dir / "missing" / fileName).string(), "No such file or directory"},
      {"a text file", lookalike.string(), "invalid ELF header"},
      {"a library without the functions", other, "undefined symbol: " + firstFunction},
  };
}

void WriteFileText(const fs::path& path, std::string_view text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

std::string ShellQuote(std::string_view text) {
  std::string s = "'";
  for (char c : text) {
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    if (c == '\'') s += "'\\''";
    else s += c;
  }
  return s + "'";
}

CommandResult RunCommand(const std::string& commandLine) {
  ScratchDir dir;
  fs::path outFile = dir / "stdout", errFile = dir / "stderr";
  // The parentheses make the redirections cover a whole list such as "a; b", and a command that
  // reads its input meets the end at once.
  std::string full = "( " + commandLine + " ) >" + ShellQuote(outFile.string()) + " 2>" +
                     ShellQuote(errFile.string()) + " </dev/null";
  int status = std::system(full.c_str());
  CommandResult r;
  // -1 stands for a shell that could not be started or did not exit normally, for instance one
  // ended by a signal.
  r.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  Bytes o = ReadFileBytes(outFile), e = ReadFileBytes(errFile);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  return r;
}

bool HaveFfmpeg() { return RunCommand("command -v ffmpeg").exitCode == 0; }

// The inputs and options go to the shell as they are, so the caller quotes any paths in them; only
// `out` is quoted here.
CommandResult RunFfmpeg(const fs::path& out, const std::string& inputsAndCodecs) {
  return RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y " + inputsAndCodecs + " " + ShellQuote(out.string()));
}

}  // namespace lectorio::test
