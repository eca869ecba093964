#pragma once
// ZIP archives whose members are encrypted with the traditional PKWARE
// password scheme, as every course and lesson archive is.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Limits.h"
#include "base/MemoryStream.h"

namespace lectorio {

class ArchiveError : public LectorioError {
 public:
  enum class Kind { CannotOpen, NotAnArchive, MissingMember, WrongPassword, Damaged, TooLarge, CannotWrite };
  // The start of the message when the archive library itself cannot be
  // loaded; the loader's reason follows in brackets.
  static constexpr const char* kNoLibraryMessage = "No se ha podido cargar la biblioteca de archivos comprimidos";
  ArchiveError(Kind kind, std::string message, std::string detail)
      : LectorioError(std::move(message), std::move(detail)), kind_(kind) {}
  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

struct ZipMemberInfo {
  std::string name;          // as stored (bytes, no conversion)
  std::uint64_t size = 0;    // uncompressed
  std::uint64_t compressedSize = 0;
  bool encrypted = false;
};

// One member's extraction: its contents, or the error extracting it gave.
struct ZipExtraction {
  Bytes contents;
  bool extracted = false;
  std::exception_ptr error;
};

class ZipArchive {
 public:
  // Opens the archive read-only. Throws ArchiveError (CannotOpen, NotAnArchive).
  static ZipArchive Open(const std::string& path, const std::string& password);
  // The same over bytes already in memory (the bytes are copied).
  static ZipArchive OpenFromMemory(Bytes data, const std::string& password);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::vector<ZipMemberInfo> Members() const;
  bool HasMember(const std::string& name) const;
  // Extracts the member named exactly `name` whole into memory.
  // Throws ArchiveError: MissingMember, WrongPassword, Damaged (CRC, inflate,
  // short data), TooLarge (past kMaxZipMemberSize).
  Bytes Extract(const std::string& name) const;
  // Extracts two members at once, each as Extract would (its contents or
  // what Extract would throw), in a little more than one's time.
  std::array<ZipExtraction, 2> ExtractTwo(const std::string& first, const std::string& second) const;

 private:
  // The checks before a member is read: it exists, its size is known and
  // allowed, its encryption can be undone. Throws as Extract does.
  struct Member;
  Member Checked(const std::string& name) const;
  Bytes ExtractThroughLibrary(const std::string& name, const Member& member) const;
  struct Impl;
  explicit ZipArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Writes a new archive (replacing any file at the path when Commit succeeds);
// every member is deflated and encrypted with the traditional PKWARE scheme
// under the password (stored unencrypted when the password is empty).
class ZipWriter {
 public:
  ZipWriter(const std::string& path, const std::string& password);
  ZipWriter(ZipWriter&&) noexcept;
  ~ZipWriter();  // discards an archive that was not committed

  void Add(const std::string& name, Bytes data);
  // Writes the archive to disk. Throws ArchiveError (CannotWrite).
  void Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lectorio
