#include "base/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/Text1252.h"
#include "base/ZipLibrary.h"
#include "base/ZipMemberDecoder.h"

namespace lectorio {

namespace {

constexpr const char* kCannotOpenMessage = "No se puede abrir el archivo.";
constexpr const char* kNotAnArchiveMessage = "El archivo no es un archivo comprimido válido.";
constexpr const char* kWrongPasswordMessage = "La contraseña del archivo no es válida.";
constexpr const char* kDamagedMessage = "El archivo está dañado.";
constexpr const char* kCannotWriteMessage = "No se puede escribir el archivo.";

// Members are read in pieces of this size.
constexpr std::size_t kReadChunk = 64 * 1024;
// A member's stored bytes are read this much at a time when decoded here.
constexpr std::size_t kRawChunk = 256 * 1024;

// The end record of an archive with no members: signature and zero counts.
constexpr std::uint8_t kEmptyArchive[22] = {0x50, 0x4b, 0x05, 0x06};

// Member names are stored as bytes, in practice Windows-1252 on the course
// archives. For messages they are shown as UTF-8: a name that already is
// valid UTF-8 (as newer tools write them) stays as it is, any other is read
// as Windows-1252.
bool IsValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
      return false;
    i += extra + 1;
  }
  return true;
}

std::string DisplayName(const std::string& name) { return IsValidUtf8(name) ? name : Win1252ToUtf8(name); }

// The same, for the English detail: the name in quotes.
std::string Quoted(const std::string& name) { return "\"" + DisplayName(name) + "\""; }

std::string MissingMemberMessage(const std::string& name) {
  return "No se encuentra el elemento \"" + DisplayName(name) + "\" en el archivo.";
}

std::string TooLargeMessage(const std::string& name) {
  return "El elemento \"" + DisplayName(name) + "\" del archivo es demasiado grande.";
}

// The library, or an ArchiveError of that kind saying why it cannot be
// loaded (the loader's reason is in the message itself, as the player shows
// no detail). An archive keeps the functions it was opened with.
const ZipFunctions& ZipLibrary(ArchiveError::Kind kind) {
  const ZipLoad load = LoadZip();
  if (!load.functions)
    throw ArchiveError(kind, std::string(ArchiveError::kNoLibraryMessage) + " (" + load.error + ").", {});
  return *load.functions;
}

// A zip_error_t that cleans up after itself.
class ZipError {
 public:
  explicit ZipError(const ZipFunctions& zip) : zip(zip) { zip.error_init(&error_); }
  ~ZipError() { zip.error_fini(&error_); }
  ZipError(const ZipError&) = delete;
  ZipError& operator=(const ZipError&) = delete;
  zip_error_t* Get() { return &error_; }
  int Code() { return zip.error_code_zip(&error_); }
  std::string Text() { return zip.error_strerror(&error_); }

 private:
  const ZipFunctions& zip;
  zip_error_t error_;
};

// Failures of opening: the file cannot be reached at all, or what is there
// is not a readable archive.
ArchiveError OpenFailure(int code, const std::string& reason, const std::string& origin) {
  switch (code) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_MEMORY:
      return ArchiveError(ArchiveError::Kind::CannotOpen, kCannotOpenMessage, reason + ": " + origin);
    default:
      return ArchiveError(ArchiveError::Kind::NotAnArchive, kNotAnArchiveMessage, reason + ": " + origin);
  }
}

// Failures while opening or reading a member. Only a missing or refused
// password is reported as such; everything else (checksum, inflate, data
// ending early or running long) means the member cannot be trusted.
ArchiveError ReadFailure(int code, const std::string& reason, const std::string& name,
                         const std::string& origin) {
  const std::string detail = "member " + Quoted(name) + " of " + origin + ": " + reason;
  if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
    return ArchiveError(ArchiveError::Kind::WrongPassword, kWrongPasswordMessage, detail);
  return ArchiveError(ArchiveError::Kind::Damaged, kDamagedMessage, detail);
}

ArchiveError WriteFailure(const std::string& reason, const std::string& path) {
  return ArchiveError(ArchiveError::Kind::CannotWrite, kCannotWriteMessage, reason + ": " + path);
}

std::string ErrnoText(int err) { return std::system_category().message(err); }

// Closes a member being read unless told otherwise.
class OpenMember {
 public:
  OpenMember(const ZipFunctions& zip, zip_file_t* file) : zip(zip), file_(file) {}
  ~OpenMember() {
    if (file_) zip.fclose(file_);
  }
  OpenMember(const OpenMember&) = delete;
  OpenMember& operator=(const OpenMember&) = delete;
  OpenMember& operator=(OpenMember&& other) noexcept {
    if (this != &other) {
      if (file_) zip.fclose(file_);
      file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
  }
  zip_file_t* Get() const { return file_; }
  // Closes now and returns libzip's verdict on the whole read (0 when fine).
  int Close() {
    const int result = zip.fclose(file_);
    file_ = nullptr;
    return result;
  }

 private:
  const ZipFunctions& zip;
  zip_file_t* file_;
};

}  // namespace

namespace {

// A member's stored bytes read as they are and decoded here
// (ZipMemberDecoder.h), which is several times quicker than libzip's
// decryption of the traditional encryption. When the decoder gives up or
// the read fails, the member is read through libzip, whose verdict stands,
// so that a damaged member or a wrong password gets the same error as ever.
class DirectRead {
 public:
  DirectRead(const ZipFunctions& zip, zip_t* za, zip_uint64_t index, const zip_stat_t& st,
             const std::string& password)
      : zip_(zip), raw_(zip, nullptr), compressedSize_(st.comp_size) {
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & kNeeded) != kNeeded) return;
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return;
    const bool encrypted = st.encryption_method == ZIP_EM_TRAD_PKWARE;
    if (!encrypted && st.encryption_method != ZIP_EM_NONE) return;
    if (encrypted && password.empty()) return;
    ZipMemberLayout layout;
    layout.encrypted = encrypted;
    layout.deflated = st.comp_method == ZIP_CM_DEFLATE;
    layout.size = st.size;
    layout.crc = st.crc;
    // libzip turned the stored DOS time into local time; back again, its
    // high byte is what a member written with a data descriptor checks
    // against
    if (st.valid & ZIP_STAT_MTIME) {
      std::tm local{};
      if (localtime_r(&st.mtime, &local)) layout.timeCheckByte = ((local.tm_hour << 3) | (local.tm_min >> 3)) & 0xFF;
    }
    raw_ = OpenMember(zip, zip.fopen_index_encrypted(za, index, ZIP_FL_ENCRYPTED, nullptr));
    if (!raw_.Get()) return;
    decoder_.emplace(layout, password);
    chunk_.resize(static_cast<std::size_t>(std::min<zip_uint64_t>(compressedSize_, kRawChunk)) + 1);
    reading_ = !decoder_->Failed();
  }

  // Still reading: not given up, not at the end.
  bool Reading() const { return reading_; }
  ZipMemberDecoder& Decoder() { return *decoder_; }
  // The next stored bytes read; empty at the end, or when the read failed
  // (given up).
  std::pair<std::uint8_t*, std::size_t> Next() {
    const zip_int64_t got = zip_.fread(raw_.Get(), chunk_.data(), chunk_.size());
    total_ += got > 0 ? static_cast<zip_uint64_t>(got) : 0;
    if (got <= 0 || total_ > compressedSize_) {
      failed_ = failed_ || got != 0 || total_ > compressedSize_;
      reading_ = false;
      return {nullptr, 0};
    }
    return {chunk_.data(), static_cast<std::size_t>(got)};
  }
  void Fed(bool fine) {
    if (!fine) {
      failed_ = true;
      reading_ = false;
    }
  }
  // The contents, or nothing when given up.
  std::optional<Bytes> Finish() {
    if (!decoder_ || failed_ || total_ != compressedSize_ || raw_.Close() != 0) return std::nullopt;
    Bytes contents;
    if (!decoder_->Finish(contents)) return std::nullopt;
    return contents;
  }

 private:
  const ZipFunctions& zip_;
  OpenMember raw_;
  zip_uint64_t compressedSize_;
  zip_uint64_t total_ = 0;
  std::optional<ZipMemberDecoder> decoder_;
  Bytes chunk_;
  bool reading_ = false;
  bool failed_ = false;
};

std::optional<Bytes> ExtractDirect(DirectRead& read) {
  while (read.Reading()) {
    const auto [data, size] = read.Next();
    if (data) read.Fed(read.Decoder().Feed(data, size));
  }
  return read.Finish();
}

// Two members read side by side, their decryption interleaved.
void ExtractDirectTogether(DirectRead& a, DirectRead& b) {
  while (a.Reading() || b.Reading()) {
    const auto [aData, aSize] = a.Reading() ? a.Next() : std::pair<std::uint8_t*, std::size_t>{nullptr, 0};
    const auto [bData, bSize] = b.Reading() ? b.Next() : std::pair<std::uint8_t*, std::size_t>{nullptr, 0};
    if (aData && bData) {
      bool aFine = false, bFine = false;
      ZipMemberDecoder::FeedTogether(a.Decoder(), aData, aSize, aFine, b.Decoder(), bData, bSize, bFine);
      a.Fed(aFine);
      b.Fed(bFine);
    } else if (aData) {
      a.Fed(a.Decoder().Feed(aData, aSize));
    } else if (bData) {
      b.Fed(b.Decoder().Feed(bData, bSize));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

struct ZipArchive::Impl {
  const ZipFunctions& zip;
  zip_t* archive = nullptr;
  // The archive's bytes when it was opened from memory; the buffer source
  // reads straight from here, so it must outlive `archive` (members are
  // destroyed after the body of the destructor has run).
  Bytes memory;
  std::string password;
  std::string origin;  // the path, for error details
  // Stored name -> index, the first of equal names winning. libzip's own
  // lookup compares against names converted to UTF-8 from their guessed
  // encoding, so a Windows-1252 name asked for as stored would not be found.
  std::unordered_map<std::string, zip_uint64_t> index;

  explicit Impl(const ZipFunctions& functions) : zip(functions) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (archive) zip.discard(archive);
  }

  void BuildIndex() {
    const zip_int64_t count = zip.get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip.get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (name) index.emplace(name, static_cast<zip_uint64_t>(i));
    }
  }

  // Index of the member named exactly `name` (byte for byte), or -1.
  zip_int64_t Locate(const std::string& name) const {
    const auto found = index.find(name);
    return found == index.end() ? -1 : static_cast<zip_int64_t>(found->second);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipArchive ZipArchive::Open(const std::string& path, const std::string& password) {
  // libzip takes an empty file for an empty archive; an archive always has
  // at least its end record, so an empty file is not one.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
    throw ArchiveError(ArchiveError::Kind::NotAnArchive, kNotAnArchiveMessage, "empty file: " + path);

  const ZipFunctions& zip = ZipLibrary(ArchiveError::Kind::CannotOpen);
  auto impl = std::make_unique<Impl>(zip);
  impl->password = password;
  impl->origin = path;
  int code = 0;
  // Read-only and without the strict consistency check, which rejects
  // archives written by older tools that every other reader accepts.
  impl->archive = zip.open(path.c_str(), ZIP_RDONLY, &code);
  if (!impl->archive) {
    ZipError error(zip);
    zip.error_init_with_code(error.Get(), code);
    throw OpenFailure(code, error.Text(), path);
  }
  impl->BuildIndex();
  return ZipArchive(std::move(impl));
}

ZipArchive ZipArchive::OpenFromMemory(Bytes data, const std::string& password) {
  const std::string origin = "archive in memory";
  if (data.empty())
    throw ArchiveError(ArchiveError::Kind::NotAnArchive, kNotAnArchiveMessage, "no data: " + origin);

  const ZipFunctions& zip = ZipLibrary(ArchiveError::Kind::CannotOpen);
  auto impl = std::make_unique<Impl>(zip);
  impl->password = password;
  impl->origin = origin;
  impl->memory = std::move(data);

  ZipError error(zip);
  zip_source_t* source = zip.source_buffer_create(impl->memory.data(), impl->memory.size(), 0, error.Get());
  if (!source) throw OpenFailure(error.Code(), error.Text(), origin);
  impl->archive = zip.open_from_source(source, ZIP_RDONLY, error.Get());
  if (!impl->archive) {
    zip.source_free(source);  // still ours when the open fails
    throw OpenFailure(error.Code(), error.Text(), origin);
  }
  impl->BuildIndex();
  return ZipArchive(std::move(impl));
}

std::vector<ZipMemberInfo> ZipArchive::Members() const {
  if (!impl_) throw std::logic_error("ZipArchive used after being moved from");
  const ZipFunctions& zip = impl_->zip;
  std::vector<ZipMemberInfo> members;
  const zip_int64_t count = zip.get_num_entries(impl_->archive, 0);
  if (count <= 0) return members;
  members.reserve(static_cast<std::size_t>(std::min<zip_int64_t>(count, 65536)));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip.stat_init(&st);
    if (zip.stat_index(impl_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0)
      throw ArchiveError(ArchiveError::Kind::Damaged, kDamagedMessage,
                         "entry " + std::to_string(i) + " of " + impl_->origin + ": " +
                             zip.strerror(impl_->archive));
    ZipMemberInfo info;
    if (st.valid & ZIP_STAT_NAME) info.name = st.name;
    if (st.valid & ZIP_STAT_SIZE) info.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) info.compressedSize = st.comp_size;
    info.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    members.push_back(std::move(info));
  }
  return members;
}

bool ZipArchive::HasMember(const std::string& name) const {
  if (!impl_) throw std::logic_error("ZipArchive used after being moved from");
  return impl_->Locate(name) >= 0;
}

struct ZipArchive::Member {
  zip_uint64_t index = 0;
  zip_stat_t st;
};

ZipArchive::Member ZipArchive::Checked(const std::string& name) const {
  if (!impl_) throw std::logic_error("ZipArchive used after being moved from");
  const ZipFunctions& zip = impl_->zip;
  zip_t* za = impl_->archive;
  const std::string& origin = impl_->origin;

  const zip_int64_t index = impl_->Locate(name);
  if (index < 0)
    throw ArchiveError(ArchiveError::Kind::MissingMember, MissingMemberMessage(name),
                       "no member " + Quoted(name) + " in " + origin);

  zip_stat_t st;
  zip.stat_init(&st);
  if (zip.stat_index(za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0)
    throw ReadFailure(zip.error_code_zip(zip.get_error(za)), zip.strerror(za), name, origin);
  if (!(st.valid & ZIP_STAT_SIZE))
    throw ReadFailure(ZIP_ER_INCONS, "size unknown", name, origin);
  const std::uint64_t declared = st.size;
  if (declared > kMaxZipMemberSize)
    throw ArchiveError(ArchiveError::Kind::TooLarge, TooLargeMessage(name),
                       "member " + Quoted(name) + " of " + origin + " declares " + std::to_string(declared) +
                           " bytes, more than the " + std::to_string(kMaxZipMemberSize) + " allowed");

  // A member whose encryption libzip cannot undo (the strong-encryption
  // flag, an unknown method) is refused here: libzip 1.7 leaks the sources it
  // has stacked up when its open of such a member fails.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
      !zip.encryption_method_supported(st.encryption_method, 0)) {
    ZipError error(zip);
    zip.error_init_with_code(error.Get(), ZIP_ER_ENCRNOTSUPP);
    throw ReadFailure(ZIP_ER_ENCRNOTSUPP, error.Text(), name, origin);
  }
  return Member{static_cast<zip_uint64_t>(index), st};
}

Bytes ZipArchive::Extract(const std::string& name) const {
  const Member member = Checked(name);
  DirectRead direct(impl_->zip, impl_->archive, member.index, member.st, impl_->password);
  if (std::optional<Bytes> contents = ExtractDirect(direct)) return std::move(*contents);
  return ExtractThroughLibrary(name, member);
}

std::array<ZipExtraction, 2> ZipArchive::ExtractTwo(const std::string& first, const std::string& second) const {
  std::array<ZipExtraction, 2> out;
  const std::string* names[2] = {&first, &second};
  std::optional<Member> member[2];
  bool checked[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    try {
      member[i] = Checked(*names[i]);
      checked[i] = true;
    } catch (...) {
      out[i].error = std::current_exception();
    }
  }
  if (checked[0] && checked[1]) {
    DirectRead a(impl_->zip, impl_->archive, member[0]->index, member[0]->st, impl_->password);
    DirectRead b(impl_->zip, impl_->archive, member[1]->index, member[1]->st, impl_->password);
    ExtractDirectTogether(a, b);
    std::optional<Bytes> contents[2] = {a.Finish(), b.Finish()};
    for (int i = 0; i < 2; ++i) {
      if (!contents[i]) continue;
      out[i].contents = std::move(*contents[i]);
      out[i].extracted = true;
    }
  }
  // what the decoder gave up on, or what was not read side by side (the
  // other member failed its checks), goes through libzip, whose verdict
  // Extract would give too
  for (int i = 0; i < 2; ++i) {
    if (out[i].extracted || !checked[i]) continue;
    try {
      out[i].contents = ExtractThroughLibrary(*names[i], *member[i]);
      out[i].extracted = true;
    } catch (...) {
      out[i].error = std::current_exception();
    }
  }
  return out;
}

Bytes ZipArchive::ExtractThroughLibrary(const std::string& name, const Member& member) const {
  const zip_uint64_t index = member.index;
  const zip_stat_t& st = member.st;
  const ZipFunctions& zip = impl_->zip;
  zip_t* za = impl_->archive;
  const std::string& origin = impl_->origin;
  const std::uint64_t declared = st.size;

  // An empty password means none: libzip then reports an encrypted member
  // as needing one.
  const char* password = impl_->password.empty() ? nullptr : impl_->password.c_str();
  OpenMember file(zip, zip.fopen_index_encrypted(za, static_cast<zip_uint64_t>(index), 0, password));
  if (!file.Get()) throw ReadFailure(zip.error_code_zip(zip.get_error(za)), zip.strerror(za), name, origin);

  // The whole member is read, up to the end libzip reports: only then has it
  // compared the checksum, which is what catches a wrong password that got
  // past the one-byte check of the encryption header.
  Bytes data;
  data.reserve(static_cast<std::size_t>(std::min(declared, kZipInitialReserve)));
  Bytes chunk(kReadChunk);
  for (;;) {
    const zip_int64_t got = zip.fread(file.Get(), chunk.data(), chunk.size());
    if (got < 0) {
      zip_error_t* error = zip.file_get_error(file.Get());
      throw ReadFailure(zip.error_code_zip(error), zip.error_strerror(error), name, origin);
    }
    if (got == 0) break;
    if (static_cast<std::uint64_t>(got) > declared - data.size())
      throw ReadFailure(ZIP_ER_INCONS, "more data than the declared " + std::to_string(declared) + " bytes", name,
                        origin);
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  if (data.size() != declared)
    throw ReadFailure(ZIP_ER_EOF,
                      "data ends after " + std::to_string(data.size()) + " of the declared " +
                          std::to_string(declared) + " bytes",
                      name, origin);
  if (const int result = file.Close(); result != 0) {
    ZipError error(zip);
    zip.error_init_with_code(error.Get(), result);
    throw ReadFailure(result, error.Text(), name, origin);
  }
  return data;
}

// ---------------------------------------------------------------------------
// Writing

struct ZipWriter::Impl {
  std::string path;
  std::string password;
  std::vector<std::pair<std::string, Bytes>> members;
};

ZipWriter::ZipWriter(const std::string& path, const std::string& password) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->password = password;
}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;

// Nothing reaches the disk before Commit, so there is nothing to discard.
ZipWriter::~ZipWriter() = default;

void ZipWriter::Add(const std::string& name, Bytes data) {
  if (!impl_) throw std::logic_error("ZipWriter used after being moved from");
  if (name.empty() || name.find('\0') != std::string::npos)
    throw WriteFailure("invalid member name " + Quoted(name), impl_->path);
  for (const auto& member : impl_->members)
    if (member.first == name) throw WriteFailure("two members named " + Quoted(name), impl_->path);
  impl_->members.emplace_back(name, std::move(data));
}

namespace {

// Builds the archive in memory and returns its bytes.
Bytes BuildArchive(const std::vector<std::pair<std::string, Bytes>>& members, const std::string& password,
                   const std::string& path) {
  // libzip writes nothing at all for an archive without members; such an
  // archive is just its end record.
  if (members.empty()) return Bytes(std::begin(kEmptyArchive), std::end(kEmptyArchive));

  const ZipFunctions& zip = ZipLibrary(ArchiveError::Kind::CannotWrite);
  ZipError error(zip);
  zip_source_t* target = zip.source_buffer_create(nullptr, 0, 0, error.Get());
  if (!target) throw WriteFailure(error.Text(), path);
  zip_t* za = zip.open_from_source(target, ZIP_TRUNCATE, error.Get());
  if (!za) {
    zip.source_free(target);
    throw WriteFailure(error.Text(), path);
  }
  // Keep the buffer past zip_close, which would otherwise free it with the
  // archive: the finished bytes are read from it afterwards.
  zip.source_keep(target);

  auto fail = [&](const std::string& what) {
    const std::string reason = what + ": " + zip.strerror(za);
    zip.discard(za);
    zip.source_free(target);
    return WriteFailure(reason, path);
  };

  for (const auto& [name, data] : members) {
    // Borrowed, not copied: `members` stays alive until zip_close is done.
    zip_source_t* source = zip.source_buffer(za, data.empty() ? nullptr : data.data(), data.size(), 0);
    if (!source) throw fail("member " + Quoted(name));
    // Declared CP437 so that the name goes in byte for byte, without the
    // UTF-8 flag; the course archives use Windows-1252 names.
    const zip_int64_t index = zip.file_add(za, name.c_str(), source, ZIP_FL_ENC_CP437);
    if (index < 0) {
      zip.source_free(source);
      throw fail("member " + Quoted(name));
    }
    const auto idx = static_cast<zip_uint64_t>(index);
    if (zip.set_file_compression(za, idx, ZIP_CM_DEFLATE, 0) != 0) throw fail("member " + Quoted(name));
    if (!password.empty() && zip.file_set_encryption(za, idx, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
      throw fail("member " + Quoted(name));
  }

  if (zip.close(za) != 0) throw fail("closing");

  Bytes bytes;
  auto readFailure = [&](const char* what) {
    const std::string reason = std::string(what) + ": " + zip.error_strerror(zip.source_error(target));
    zip.source_free(target);
    return WriteFailure(reason, path);
  };
  if (zip.source_open(target) != 0) throw readFailure("reading the finished archive");
  Bytes chunk(kReadChunk);
  for (;;) {
    const zip_int64_t got = zip.source_read(target, chunk.data(), chunk.size());
    if (got < 0) {
      zip.source_close(target);
      throw readFailure("reading the finished archive");
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  zip.source_close(target);
  zip.source_free(target);
  return bytes;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// a failure at any point leaves whatever was at `path` as it was.
void ReplaceFile(const std::string& path, const Bytes& bytes) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path();
  const std::string stem = "." + target.filename().string() + ".";

  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temp = (folder / (stem + suffix + ".tmp")).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw WriteFailure("cannot create a temporary file: " + ErrnoText(errno), path);
  }
  if (fd < 0) throw WriteFailure("cannot create a temporary file", path);

  auto fail = [&](const std::string& what, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return WriteFailure(what + ": " + ErrnoText(err), path);
  };

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail("writing", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) throw fail("flushing", errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) throw fail("closing", errno);
  if (std::rename(temp.c_str(), path.c_str()) != 0) throw fail("replacing the file", errno);
}

}  // namespace

void ZipWriter::Commit() {
  if (!impl_) throw std::logic_error("ZipWriter used after being moved from");
  ReplaceFile(impl_->path, BuildArchive(impl_->members, impl_->password, impl_->path));
}

}  // namespace lectorio
