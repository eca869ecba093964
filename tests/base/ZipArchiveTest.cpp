/*
 * Checks that archives survive a round trip through ZipWriter and ZipArchive, that the command
 * line zip tools agree with both, and that bad input ends in an ArchiveError of the right kind
 * rather than in wrong data. Most tests build an archive in a scratch folder, from the same sample
 * members, and read it back through a shared comparison. The damage tests first locate headers and
 * data with a small directory parser of their own, then alter chosen bytes in a copy. Opening and
 * extracting are separate steps: a wrong password or damaged member data shows up only on
 * extraction.
 */
#include "base/ZipArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::RunCommand;
using test::ScratchDir;
using test::ShellQuote;
using test::WriteFileBytes;
using Kind = ArchiveError::Kind;

// Some tests search error texts for this password to prove it is not disclosed, so it must not be
// a word that the messages or scratch paths contain by chance.
constexpr const char* kPassword = "secret";
// "lección.txt" as the course archives store it: Windows-1252, 0xF3 for ó.
const std::string kAccentedName = "lecci\xf3n.txt";

// Turns a kind into text for failure messages and for the set of kinds seen. The switch has no
// default, so compilers that check enum switches can point out a kind added later.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::CannotOpen: return "CannotOpen";
    case Kind::NotAnArchive: return "NotAnArchive";
    case Kind::MissingMember: return "MissingMember";
    case Kind::WrongPassword: return "WrongPassword";
    case Kind::Damaged: return "Damaged";
    case Kind::TooLarge: return "TooLarge";
    case Kind::CannotWrite: return "CannotWrite";
  }
  return "?";
}

// The ArchiveError `action` throws, or nothing when it returns normally.
// Any other exception fails the test.
std::optional<ArchiveError> ErrorOf(const std::function<void()>& action) {
  // An unexpected std::exception also yields nullopt, after recording a failure. Callers that need
  // an error therefore assert on the result before they use it. The error is returned by value, so
  // it outlives the handler.
  try {
    action();
  } catch (const ArchiveError& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
    return std::nullopt;
  }
  return std::nullopt;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Repeatable bytes that do not compress.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  // The + 1 keeps seed 0 from producing a zero state, which the xorshift steps below could not
  // leave. The same size and seed give the same bytes on each run.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

// Four rounds of 0 to 255 make 1024 bytes. They include NUL, CR and LF, so any text conversion or
// stop at a NUL on the way would change the content.
Bytes AllByteValues() {
  Bytes out;
  for (int round = 0; round < 4; ++round)
    for (int v = 0; v < 256; ++v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A page of readable text, repeated: compresses well, so its deflated data
// is a real stream rather than stored blocks.
Bytes LessonText() {
  std::string s;
  // The literal is split after \xe1 because the c that follows is itself a hex digit and would be
  // taken into the escape.
  for (int i = 0; i < 400; ++i)
    s += "Lecci\xf3n " + std::to_string(i) + ": la pr\xe1" "ctica hace al maestro.\r\n";
  return Text(s);
}

struct Member {
  std::string name;
  Bytes data;
};

// The set covers an empty member, incompressible data longer than 65535 bytes, highly compressible
// data, a name outside ASCII and a folder prefix. The order matters: the comparisons go by index,
// and one test takes the first element to be indice.txt.
std::vector<Member> SampleMembers() {
  return {
      {"indice.txt", Text("Curso de ejemplo\r\nTres lecciones\r\n")},
      {"datos/imagen.bin", Noise(70000, 7)},
      {"vacio.dat", {}},
      {kAccentedName, AllByteValues()},
      {"datos/ceros.bin", Bytes(200000, 0)},
      {"texto.txt", LessonText()},
  };
}

// Adds the members in the given order and commits; without Commit no file would appear. An empty
// password produces a plain archive.
void WriteArchive(const fs::path& path, const std::vector<Member>& members, const std::string& password) {
  ZipWriter writer(path.string(), password);
  for (const auto& m : members) writer.Add(m.name, m.data);
  writer.Commit();
}

std::uint32_t Le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
// Bytes 50 4b 05 06 give 0x4b50 and 0x0605, which combine to 0x06054b50. Le16 returns an unsigned
// 32-bit value, so the shift by 16 cannot overflow a signed int, and at() throws on an offset
// outside the buffer.
std::uint32_t Le32(const Bytes& b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
// Overwrites four bytes in place, lowest first. The length stays the same, so offsets already
// taken from a layout remain valid.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where each member sits in an archive, read from its central directory
// (archives without a comment and without ZIP64 records, as the tests make).
struct EntryLayout {
  std::string name;
  std::uint32_t flags = 0;
  std::uint32_t method = 0;
  // For an encrypted member this includes the 12-byte encryption header that precedes the
  // compressed data.
  std::uint32_t compressedSize = 0;
  std::size_t central = 0;  // offset of the central directory entry
  std::size_t local = 0;    // offset of the local header
  std::size_t data = 0;     // offset of the member's data (after the local header)
};

// Starts from the 22-byte end record, takes the entry count and the directory offset from it, and
// walks the directory entry by entry. It does not use ZipArchive, so the tests can check the
// writer's headers and aim damage independently of the reader.
std::vector<EntryLayout> ReadLayout(const Bytes& zip) {
  // These checks are EXPECT and not ASSERT because ASSERT macros need a function returning void.
  // After a failure the walk goes on, and at() throws if an offset leaves the buffer.
  EXPECT_GE(zip.size(), 22u);
  const std::size_t end = zip.size() - 22;
  EXPECT_EQ(Le32(zip, end), 0x06054b50u) << "end record not where expected";
  const std::uint32_t count = Le16(zip, end + 10);
  std::size_t at = Le32(zip, end + 16);
  std::vector<EntryLayout> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(Le32(zip, at), 0x02014b50u);
    EntryLayout e;
    e.central = at;
    e.flags = Le16(zip, at + 8);
    e.method = Le16(zip, at + 10);
    e.compressedSize = Le32(zip, at + 20);
    const std::uint32_t nameLength = Le16(zip, at + 28);
    e.name.assign(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength);
    e.local = Le32(zip, at + 42);
    EXPECT_EQ(Le32(zip, e.local), 0x04034b50u);
    // The local header has its own name and extra field lengths, and its extra field may differ in
    // size from the one in the directory. The data start must be worked out from the local
    // lengths, after 30 fixed bytes.
    e.data = e.local + 30 + Le16(zip, e.local + 26) + Le16(zip, e.local + 28);
    entries.push_back(e);
    // A directory entry is 46 fixed bytes followed by the name, the extra field and the comment;
    // leaving out any of the three would put the next read in the wrong place.
    at += 46 + nameLength + Le16(zip, at + 30) + Le16(zip, at + 32);
  }
  return entries;
}

// The result refers into the given layout, so the layout must outlive it. A missing name throws,
// which ends the test instead of aiming damage at a wrong offset.
const EntryLayout& EntryNamed(const std::vector<EntryLayout>& layout, const std::string& name) {
  for (const auto& e : layout)
    if (e.name == name) return e;
  throw std::runtime_error("no entry " + name + " in the layout");
}

// Makes an archive with the command line tool from files written to `dir`.
Bytes MakeWithZipTool(const ScratchDir& dir, const std::vector<Member>& members, const std::string& options) {
  // The sources get a folder of their own, and zip runs inside it so that the stored names are
  // relative, such as datos/imagen.bin. The archive is written outside that folder as tool.zip, a
  // fixed name that one test opens again.
  const fs::path source = dir / "src";
  std::string names;
  for (const auto& m : members) {
    fs::create_directories((source / m.name).parent_path());
    WriteFileBytes(source / m.name, m.data);
    names += " " + ShellQuote(m.name);
  }
  const fs::path archive = dir / "tool.zip";
  // The options are left unquoted on purpose: an empty string then adds no argument. The names are
  // listed in member order, which the index-based comparison relies on.
  const auto r = RunCommand("cd " + ShellQuote(source.string()) + " && zip -q " + options + " -P " +
                            ShellQuote(kPassword) + " " + ShellQuote(archive.string()) + names);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadFileBytes(archive);
}

// Compares order, names, sizes, encryption marks and contents. The count is asserted first because
// the loop indexes both lists; that ASSERT leaves only this helper, and the calling test carries
// on.
void ExpectMembersRead(const ZipArchive& archive, const std::vector<Member>& expected, bool encrypted) {
  const auto members = archive.Members();
  ASSERT_EQ(members.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(members[i].name, expected[i].name);
    EXPECT_EQ(members[i].size, expected[i].data.size());
    EXPECT_EQ(members[i].encrypted, encrypted);
    EXPECT_TRUE(archive.HasMember(expected[i].name));
    EXPECT_EQ(archive.Extract(expected[i].name), expected[i].data);
  }
}

// ---------------------------------------------------------------------------
// Our writer, read back by our reader

class ZipRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    members_ = SampleMembers();
    path_ = dir_ / "curso.zip";
    WriteArchive(path_, members_, kPassword);
  }
  ScratchDir dir_;
  fs::path path_;
  std::vector<Member> members_;
};

TEST_F(ZipRoundTripTest, ReadsBackEveryMemberByteForByte) {
  const auto archive = ZipArchive::Open(path_.string(), kPassword);
  ExpectMembersRead(archive, members_, true);
}

TEST_F(ZipRoundTripTest, OpenFromMemoryReadsTheSameAsOpen) {
  const auto fromFile = ZipArchive::Open(path_.string(), kPassword);
  std::optional<ZipArchive> fromMemory;
  {
    // The archive keeps its own copy: the caller's bytes may go away.
    Bytes bytes = ReadFileBytes(path_);
    fromMemory.emplace(ZipArchive::OpenFromMemory(bytes, kPassword));
    // Overwriting the buffer before it is freed makes the check reliable. An archive that only
    // pointed at the caller's bytes would now read zeros, whereas freed memory might still hold
    // the old content by luck.
    std::fill(bytes.begin(), bytes.end(), 0);
  }
  ExpectMembersRead(*fromMemory, members_, true);
  const auto a = fromFile.Members();
  const auto b = fromMemory->Members();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].size, b[i].size);
    EXPECT_EQ(a[i].compressedSize, b[i].compressedSize);
    EXPECT_EQ(a[i].encrypted, b[i].encrypted);
  }
}

TEST_F(ZipRoundTripTest, HeadersMarkEncryptionAndDeflateAndStoreNamesAsGiven) {
  const auto layout = ReadLayout(ReadFileBytes(path_));
  ASSERT_EQ(layout.size(), members_.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    SCOPED_TRACE(members_[i].name);
    EXPECT_EQ(layout[i].name, members_[i].name);  // raw bytes, 0xF3 included
    EXPECT_TRUE(layout[i].flags & 0x0001) << "encrypted flag";
    // This flag would tell other tools to read the name as UTF-8, and the lone 0xF3 of the
    // accented name is not valid UTF-8.
    EXPECT_FALSE(layout[i].flags & 0x0800) << "UTF-8 flag must not be set";
    // Deflate is expected for the empty and the incompressible member too, not only where it saves
    // space.
    EXPECT_EQ(layout[i].method, 8u) << "deflate";
  }
}

TEST_F(ZipRoundTripTest, CompressesCompressibleMembers) {
  const auto archive = ZipArchive::Open(path_.string(), kPassword);
  bool seen = false;
  for (const auto& m : archive.Members()) {
    if (m.name != "datos/ceros.bin") continue;
    seen = true;
    EXPECT_EQ(m.size, 200000u);
    // 200000 / 50 puts the bound at 4000 bytes, far above what deflate needs for a run of zeros,
    // so the check does not hang on an exact compressed size.
    EXPECT_LT(m.compressedSize, m.size / 50);
  }
  // Without this check the test would pass without comparing anything if the member were not
  // listed.
  EXPECT_TRUE(seen);
}

TEST_F(ZipRoundTripTest, CommitReplacesAnExistingArchive) {
  // SetUp has already written six members to this path. The new archive must hold just the one
  // added here, so Commit replaces the old file and does not append to it.
  WriteArchive(path_, {{"nuevo.txt", Text("otro contenido")}}, kPassword);
  const auto archive = ZipArchive::Open(path_.string(), kPassword);
  ExpectMembersRead(archive, {{"nuevo.txt", Text("otro contenido")}}, true);
  EXPECT_FALSE(archive.HasMember("indice.txt"));
  // Only the archive is left in the folder: no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

TEST_F(ZipRoundTripTest, MovedArchiveKeepsReading) {
  auto first = ZipArchive::Open(path_.string(), kPassword);
  ZipArchive second = std::move(first);
  EXPECT_EQ(second.Extract("indice.txt"), members_[0].data);
  auto third = ZipArchive::OpenFromMemory(ReadFileBytes(path_), kPassword);
  // Move assignment onto an archive that is already open, where the line above it covered move
  // construction. The extraction then has to use the state taken over from second.
  third = std::move(second);
  EXPECT_EQ(third.Extract(kAccentedName), AllByteValues());
}

TEST(ZipWriterTest, WithoutPasswordMembersAreNotEncrypted) {
  ScratchDir dir;
  const auto members = SampleMembers();
  WriteArchive(dir / "plain.zip", members, "");
  // Bit 0 of the flags marks an encrypted member, so it must be clear throughout when the password
  // is empty.
  for (const auto& e : ReadLayout(ReadFileBytes(dir / "plain.zip"))) EXPECT_FALSE(e.flags & 0x0001) << e.name;
  ExpectMembersRead(ZipArchive::Open((dir / "plain.zip").string(), ""), members, false);
  // A password given to the reader does no harm on plain members.
  ExpectMembersRead(ZipArchive::Open((dir / "plain.zip").string(), kPassword), members, false);
}

TEST(ZipWriterTest, WriterWithNoMembersMakesAnEmptyArchive) {
  ScratchDir dir;
  ZipWriter(((dir / "empty.zip").string()), kPassword).Commit();
  // Committing with nothing added still has to create a file, and one that opens as a valid
  // archive with no members.
  ASSERT_TRUE(fs::exists(dir / "empty.zip"));
  const auto archive = ZipArchive::Open((dir / "empty.zip").string(), kPassword);
  EXPECT_TRUE(archive.Members().empty());
  EXPECT_FALSE(archive.HasMember("indice.txt"));
}

TEST(ZipWriterTest, MovedWriterCommitsWhatWasAdded) {
  ScratchDir dir;
  ZipWriter first((dir / "a.zip").string(), kPassword);
  first.Add("uno.txt", Text("1"));
  // One member is added before the move and one after it. Both must reach the file in that order,
  // so the pending content has to travel with the writer.
  ZipWriter second(std::move(first));
  second.Add("dos.txt", Text("22"));
  second.Commit();
  ExpectMembersRead(ZipArchive::Open((dir / "a.zip").string(), kPassword),
                    {{"uno.txt", Text("1")}, {"dos.txt", Text("22")}}, true);
}

TEST(ZipWriterTest, DestroyedWithoutCommitLeavesNoFile) {
  ScratchDir dir;
  {
    ZipWriter writer((dir / "never.zip").string(), kPassword);
    writer.Add("indice.txt", Text("contenido"));
    writer.Add("datos.bin", Noise(5000, 3));
  }
  // The folder must be completely empty: neither the archive nor any temporary file may outlive a
  // writer that was not committed.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(ZipWriterTest, DestroyedWithoutCommitKeepsTheExistingArchive) {
  ScratchDir dir;
  const fs::path path = dir / "curso.zip";
  WriteArchive(path, {{"viejo.txt", Text("viejo")}}, kPassword);
  const Bytes before = ReadFileBytes(path);
  {
    ZipWriter writer(path.string(), kPassword);
    writer.Add("nuevo.txt", Text("nuevo"));
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(ZipWriterTest, FailedCommitLeavesTheTargetAndNoTemporaryFile) {
  ScratchDir dir;
  // A folder with something in it cannot be replaced by a file.
  const fs::path target = dir / "curso.zip";
  fs::create_directories(target);
  WriteFileBytes(target / "dentro.txt", Text("intacto"));

  // Creating the writer and adding a member happen outside ErrorOf, so neither may fail although
  // the target cannot be replaced; the error is expected from Commit alone.
  ZipWriter writer(target.string(), kPassword);
  writer.Add("indice.txt", Text("contenido"));
  const auto error = ErrorOf([&] { writer.Commit(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetKind(), Kind::CannotWrite);
  EXPECT_EQ(error->Message(), "No se puede escribir el archivo.");
  // The detail must name the target path so that the failure can be traced, while the password
  // must stay out of the full description.
  EXPECT_NE(error->Detail().find(target.string()), std::string::npos) << error->Detail();
  EXPECT_EQ(error->Describe().find(kPassword), std::string::npos);

  EXPECT_EQ(ReadFileBytes(target / "dentro.txt"), Text("intacto"));
  // Listing the folder by name shows both that the target is still there and that no half-written
  // file remains beside it.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.Path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"curso.zip"});
}

TEST(ZipWriterTest, CommitIntoMissingFolderFails) {
  ScratchDir dir;
  // The parent folder does not exist. As in the test above, the problem may surface only in
  // Commit, which must also not create the missing folder.
  ZipWriter writer((dir / "no-existe" / "curso.zip").string(), kPassword);
  writer.Add("indice.txt", Text("contenido"));
  const auto error = ErrorOf([&] { writer.Commit(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetKind(), Kind::CannotWrite);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(ZipWriterTest, RefusesDuplicateAndUnstorableNames) {
  ScratchDir dir;
  ZipWriter writer((dir / "curso.zip").string(), kPassword);
  writer.Add("indice.txt", Text("uno"));
  // A duplicate, an empty name and one with a NUL inside. The explicit length 3 is needed because
  // a plain C string would end at the NUL and become the acceptable name "a".
  for (const std::string& bad : {std::string("indice.txt"), std::string(), std::string("a\0b", 3)}) {
    const auto error = ErrorOf([&] { writer.Add(bad, Text("dos")); });
    ASSERT_TRUE(error) << "name accepted: " << test::ToHex(Text(bad));
    EXPECT_EQ(error->GetKind(), Kind::CannotWrite);
  }
  // A refused Add leaves the writer usable: the commit succeeds, and indice.txt keeps its first
  // content, "uno", not "dos".
  writer.Commit();
  ExpectMembersRead(ZipArchive::Open((dir / "curso.zip").string(), kPassword), {{"indice.txt", Text("uno")}},
                    true);
}

// ---------------------------------------------------------------------------
// The command line zip tools and our code agree

class ZipToolArchiveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ZipToolArchiveTest, ReaderReadsArchiveMadeByZipTool) {
  ScratchDir dir;
  const auto members = SampleMembers();
  const Bytes bytes = MakeWithZipTool(dir, members, GetParam());
  ExpectMembersRead(ZipArchive::OpenFromMemory(bytes, kPassword), members, true);
  // The same archive is read once more from the file that the helper left in the scratch folder,
  // so both ways of opening meet the tool's output.
  ExpectMembersRead(ZipArchive::Open((dir / "tool.zip").string(), kPassword), members, true);
}

// The tool runs with its default compression, with stored data (-0) and with the strongest
// compression (-9). Stored members matter because the project's own writer deflates the samples,
// so only the tool supplies that method.
INSTANTIATE_TEST_SUITE_P(ZipToolOptions, ZipToolArchiveTest, ::testing::Values("", "-0", "-9"),
                         [](const auto& info) {
                           // Copied into a std::string so that == compares the text; on the raw
                           // pointers it would compare addresses.
                           const std::string o = info.param;
                           return o.empty() ? std::string("Default") : o == "-0" ? "Stored" : "Best";
                         });

TEST(ZipToolInteropTest, UnzipTestsAndExtractsOurArchive) {
  ScratchDir dir;
  const auto members = SampleMembers();
  const fs::path path = dir / "curso.zip";
  WriteArchive(path, members, kPassword);

  const auto tested = RunCommand("unzip -t -P " + ShellQuote(kPassword) + " " + ShellQuote(path.string()));
  EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
  EXPECT_NE(tested.out.find("No errors detected"), std::string::npos) << tested.out;

  for (const auto& m : members) {
    SCOPED_TRACE(m.name);
    // With -p unzip sends only the member's bytes to standard output, so the captured output can
    // be compared directly, binary members included.
    const auto r = RunCommand("unzip -p -P " + ShellQuote(kPassword) + " " + ShellQuote(path.string()) + " " +
                              ShellQuote(m.name));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Text(r.out), m.data);
  }

  // The members really are encrypted: another password gets nothing out.
  const auto refused = RunCommand("unzip -t -P nosecret " + ShellQuote(path.string()));
  EXPECT_NE(refused.exitCode, 0) << refused.out;
}

TEST(ZipToolInteropTest, UnzipReadsPlainArchiveWithoutPassword) {
  ScratchDir dir;
  const fs::path path = dir / "plain.zip";
  WriteArchive(path, {{"indice.txt", LessonText()}}, "");
  // No password is passed, so the member can be extracted only if it was really stored
  // unencrypted.
  const auto r = RunCommand("unzip -p " + ShellQuote(path.string()) + " indice.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Text(r.out), LessonText());
}

// ---------------------------------------------------------------------------
// Wrong passwords

struct PasswordCase {
  const char* label;
  bool fromTool;  // made by the command line tool (else by our writer)
  const char* toolOptions;
};
// GoogleTest finds this overload by argument type and prints the label for a failing case instead
// of a dump of the struct's bytes.
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.label; }

class ZipWrongPasswordTest : public ::testing::TestWithParam<PasswordCase> {
 protected:
  // The tests of this suite run the same way on the writer's archive and on the tool's, deflated
  // and stored. The single member is long text, so a wrong key has plenty of data to garble.
  void SetUp() override {
    member_ = {"leccion.txt", LessonText()};
    if (GetParam().fromTool) {
      bytes_ = MakeWithZipTool(dir_, {member_}, GetParam().toolOptions);
    } else {
      WriteArchive(dir_ / "curso.zip", {member_}, kPassword);
      bytes_ = ReadFileBytes(dir_ / "curso.zip");
    }
  }
  ScratchDir dir_;
  Member member_;
  Bytes bytes_;
};

TEST_P(ZipWrongPasswordTest, RightPasswordReads) {
  EXPECT_EQ(ZipArchive::OpenFromMemory(bytes_, kPassword).Extract(member_.name), member_.data);
}

TEST_P(ZipWrongPasswordTest, MissingPasswordIsWrongPassword) {
  // Opening without a password succeeds because the directory itself is not encrypted; the member
  // can even be listed as encrypted. The refusal comes with Extract.
  const auto archive = ZipArchive::OpenFromMemory(bytes_, "");
  EXPECT_TRUE(archive.Members().at(0).encrypted);
  const auto error = ErrorOf([&] { archive.Extract(member_.name); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetKind(), Kind::WrongPassword) << error->Describe();
  EXPECT_EQ(error->Message(), "La contraseña del archivo no es válida.");
}

// The encryption header checks a single byte, so about one wrong password in
// a hundred or so gets past it; the data is then garbage and only the
// checksum (or the inflater) stops it. Passwords are tried until several of
// those have come up, and none may ever yield data.
TEST_P(ZipWrongPasswordTest, NoWrongPasswordYieldsData) {
  int tried = 0;
  int pastHeader = 0;
  std::set<std::string> kinds;
  // At least 300 passwords are tried, and more until three have got past the header check. With
  // two found after 300 the loop goes on; with three found after 100 it still runs to 300. The cap
  // of 50000 keeps the test finite if none get through.
  while ((tried < 300 || pastHeader < 3) && tried < 50000) {
    // The fixed prefix means no candidate can equal the real password. The odd characters make it
    // unlikely that one appears in an error text by chance, which the searches below depend on.
    const std::string password = "Clave#" + std::to_string(tried) + "!x";
    ++tried;
    const auto archive = ZipArchive::OpenFromMemory(bytes_, password);
    const auto error = ErrorOf([&] {
      const Bytes got = archive.Extract(member_.name);
      ADD_FAILURE() << "password " << password << " returned " << got.size() << " bytes";
    });
    // Extract returning normally leaves error empty, so the test stops at the first password that
    // yields data.
    ASSERT_TRUE(error) << "password " << password;
    kinds.insert(KindName(error->GetKind()));
    if (error->GetKind() == Kind::WrongPassword) {
      EXPECT_EQ(error->Message(), "La contraseña del archivo no es válida.");
    } else {
      ASSERT_EQ(error->GetKind(), Kind::Damaged) << error->Describe();
      EXPECT_EQ(error->Message(), "El archivo está dañado.");
      ++pastHeader;
    }
    ASSERT_EQ(error->Describe().find(password), std::string::npos) << error->Describe();
    ASSERT_EQ(error->Describe().find(kPassword), std::string::npos) << error->Describe();
  }
  // If the loop stopped at the cap instead, the checksum path was not exercised enough, and this
  // reports it.
  EXPECT_GE(pastHeader, 3) << "after " << tried << " passwords";
  EXPECT_TRUE(kinds.count("WrongPassword"));
}

INSTANTIATE_TEST_SUITE_P(ZipSources, ZipWrongPasswordTest,
                         ::testing::Values(PasswordCase{"OurWriter", false, ""},
                                           PasswordCase{"ZipToolDeflated", true, ""},
                                           PasswordCase{"ZipToolStored", true, "-0"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// Member names

class ZipMemberNameTest : public ::testing::Test {
 protected:
  // The archive is opened from a file and not from memory because one test expects the error
  // detail to contain the file's path.
  void SetUp() override {
    WriteArchive(dir_ / "curso.zip", SampleMembers(), kPassword);
    archive_.emplace(ZipArchive::Open((dir_ / "curso.zip").string(), kPassword));
  }
  ScratchDir dir_;
  std::optional<ZipArchive> archive_;
};

TEST_F(ZipMemberNameTest, OnlyTheExactNameIsFound) {
  // The two names with explicit lengths keep their NUL. The 12-byte one is "indice.txt", a NUL and
  // an x: a comparison that stops at the NUL would wrongly find the stored member.
  const std::vector<std::string> missing = {
      "ausente.txt",
      "INDICE.TXT",          // names are case-sensitive
      "indice.tx",           // a prefix of a stored name
      "indice.txt ",         // a longer one
      "/indice.txt",
      "imagen.bin",          // the file name without its folder
      "datos",               // the folder alone
      "datos/",
      "lecci\xc3\xb3n.txt",  // the stored name, but in UTF-8
      std::string("indice.txt\0x", 12),
      std::string("\0", 1),
      "",
  };
  for (const auto& name : missing) {
    SCOPED_TRACE(test::ToHex(Text(name)));
    EXPECT_FALSE(archive_->HasMember(name));
    const auto error = ErrorOf([&] { archive_->Extract(name); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetKind(), Kind::MissingMember) << error->Describe();
  }
  // Names that do exist are checked last, so a reader that simply found nothing could not pass
  // this test.
  EXPECT_TRUE(archive_->HasMember("indice.txt"));
  EXPECT_TRUE(archive_->HasMember("datos/imagen.bin"));
  EXPECT_TRUE(archive_->HasMember(kAccentedName));
}

TEST_F(ZipMemberNameTest, MissingMemberMessageNamesTheMember) {
  const auto error = ErrorOf([&] { archive_->Extract("ausente.txt"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Message(), "No se encuentra el elemento \"ausente.txt\" en el archivo.");
  EXPECT_NE(error->Detail().find((dir_ / "curso.zip").string()), std::string::npos) << error->Detail();
}

TEST_F(ZipMemberNameTest, MessagesShowWindows1252NamesAsUtf8) {
  // 0xF3 must become c3 b3, and 0x80 must become e2 82 ac, the euro sign. The second byte tells
  // Windows-1252 from Latin-1, where 0x80 is a control character.
  const auto error = ErrorOf([&] { archive_->Extract("notas de la lecci\xf3n \x80.txt"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Message(), "No se encuentra el elemento \"notas de la lecci\xc3\xb3n \xe2\x82\xac.txt\" en el archivo.");
  // A name that already is UTF-8 is shown as it is, not converted twice.
  const auto utf8 = ErrorOf([&] { archive_->Extract("lecci\xc3\xb3n.txt"); });
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->Message(), "No se encuentra el elemento \"lecci\xc3\xb3n.txt\" en el archivo.");
}

// ---------------------------------------------------------------------------
// Files that are not archives

struct NotArchiveCase {
  const char* label;
  Bytes contents;
};
void PrintTo(const NotArchiveCase& c, std::ostream* os) { *os << c.label; }

// Each content is tried both as a file and as a buffer in memory. Only the file variant can check
// that the detail names the path.
class ZipNotAnArchiveTest : public ::testing::TestWithParam<NotArchiveCase> {};

TEST_P(ZipNotAnArchiveTest, OpenRefusesIt) {
  ScratchDir dir;
  const fs::path path = dir / "curso.zip";
  WriteFileBytes(path, GetParam().contents);
  const auto error = ErrorOf([&] { ZipArchive::Open(path.string(), kPassword); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetKind(), Kind::NotAnArchive) << error->Describe();
  EXPECT_EQ(error->Message(), "El archivo no es un archivo comprimido válido.");
  EXPECT_NE(error->Detail().find(path.string()), std::string::npos) << error->Detail();
}

TEST_P(ZipNotAnArchiveTest, OpenFromMemoryRefusesIt) {
  const auto error = ErrorOf([&] { ZipArchive::OpenFromMemory(GetParam().contents, kPassword); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetKind(), Kind::NotAnArchive) << error->Describe();
}

// The record declares two entries in a directory of 0x2e = 46 bytes at offset 0x10 = 16. That
// directory would end at byte 62, but the whole buffer is the 22 bytes of the record.
Bytes EndRecordClaimingEntries() {
  // An end record that promises two members in a directory that is not there.
  return test::HexBytes("50 4b 05 06 00 00 00 00 02 00 02 00 2e 00 00 00 10 00 00 00 00 00");
}

INSTANTIATE_TEST_SUITE_P(
    ZipContents, ZipNotAnArchiveTest,
    ::testing::Values(NotArchiveCase{"Empty", {}}, NotArchiveCase{"Text", Text("Esto no es un archivo zip.\n")},
                      NotArchiveCase{"Noise", Noise(4096, 11)},
                      NotArchiveCase{"LocalHeaderOnly", test::HexBytes("50 4b 03 04 14 00 00 00 08 00")},
                      NotArchiveCase{"EndRecordWithoutDirectory", EndRecordClaimingEntries()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipOpenTest, MissingFileCannotBeOpened) {
  ScratchDir dir;
  const std::string path = (dir / "no-existe.zip").string();
  const auto error = ErrorOf([&] { ZipArchive::Open(path, kPassword); });
  ASSERT_TRUE(error);
  // A file that is absent has a kind of its own, separate from the one for a file that opens but
  // holds no archive.
  EXPECT_EQ(error->GetKind(), Kind::CannotOpen) << error->Describe();
  EXPECT_EQ(error->Message(), "No se puede abrir el archivo.");
  EXPECT_NE(error->Detail().find(path), std::string::npos) << error->Detail();
  EXPECT_EQ(error->Describe().find(kPassword), std::string::npos);
}

TEST(ZipOpenTest, FolderIsRefused) {
  ScratchDir dir;
  const auto error = ErrorOf([&] { ZipArchive::Open(dir.Path().string(), kPassword); });
  ASSERT_TRUE(error);
  // Some systems let a folder be opened and fail only when it is read, while others refuse at
  // once, so either kind is accepted.
  EXPECT_TRUE(error->GetKind() == Kind::CannotOpen || error->GetKind() == Kind::NotAnArchive)
      << error->Describe();
}

// ---------------------------------------------------------------------------
// Damaged archives

// Reads every member; each must either come out exactly as written or fail
// with an ArchiveError. Returns whether anything failed.
bool ReadsOriginalOrFails(const Bytes& bytes, const std::vector<Member>& members, const std::string& label) {
  // The outer ErrorOf catches a failure to open or list, the inner one a failure of a single
  // member, so one bad member does not keep the others from being compared. Wrong data is recorded
  // here as a test failure and does not count as failed in the result.
  bool failed = false;
  const auto openError = ErrorOf([&] {
    const auto archive = ZipArchive::OpenFromMemory(bytes, kPassword);
    archive.Members();
    for (const auto& m : members) {
      const auto error = ErrorOf([&] {
        const Bytes got = archive.Extract(m.name);
        EXPECT_EQ(got, m.data) << label << ": member " << m.name << " read wrong";
      });
      if (error) failed = true;
    }
  });
  return failed || openError.has_value();
}

struct DamageCase {
  const char* label;
  bool fromTool;
  const char* toolOptions;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class ZipDamageTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    // The members are kept small because later tests reopen the archive once per byte position or
    // length. They still cover a very short text, compressible text and noise.
    members_ = {{"indice.txt", Text("Curso de ejemplo")}, {"leccion.txt", LessonText()}, {"imagen.bin", Noise(3000, 5)}};
    if (GetParam().fromTool) {
      bytes_ = MakeWithZipTool(dir_, members_, GetParam().toolOptions);
    } else {
      WriteArchive(dir_ / "curso.zip", members_, kPassword);
      bytes_ = ReadFileBytes(dir_ / "curso.zip");
    }
    layout_ = ReadLayout(bytes_);
  }
  ScratchDir dir_;
  std::vector<Member> members_;
  Bytes bytes_;
  std::vector<EntryLayout> layout_;
};

// Past the encryption header the password check is not involved, so a
// change there can only be caught as damage.
TEST_P(ZipDamageTest, ChangedMemberDataIsDamaged) {
  for (const auto& m : members_) {
    SCOPED_TRACE(m.name);
    const auto& entry = EntryNamed(layout_, m.name);
    // The three changed bytes must fall inside the data after the 12-byte header. With the
    // smallest accepted size, 17, the middle is offset 12 + 5 / 2 = 14, and offsets 14 to 16 just
    // fit.
    ASSERT_GT(entry.compressedSize, 12u + 4u);
    Bytes damaged = bytes_;
    const std::size_t middle = entry.data + 12 + (entry.compressedSize - 12) / 2;
    for (std::size_t i = middle; i < middle + 3; ++i) damaged.at(i) ^= 0x5a;

    // Opening lies outside ErrorOf: the directory is intact, so it has to succeed and the damage
    // may show only when the member is extracted.
    const auto archive = ZipArchive::OpenFromMemory(damaged, kPassword);
    const auto error = ErrorOf([&] {
      const Bytes got = archive.Extract(m.name);
      ADD_FAILURE() << "damaged member returned " << got.size() << " bytes";
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetKind(), Kind::Damaged) << error->Describe();
    EXPECT_EQ(error->Message(), "El archivo está dañado.");
    // The other members are untouched and still read.
    for (const auto& other : members_) {
      if (other.name == m.name) continue;
      EXPECT_EQ(archive.Extract(other.name), other.data) << other.name;
    }
  }
}

// Two members read side by side come out as each does alone: its bytes, or
// the same error, whichever of the two is damaged or missing.
TEST_P(ZipDamageTest, TwoAtOnceGiveWhatEachGivesAlone) {
  std::vector<std::string> names;
  for (const auto& m : members_) names.push_back(m.name);
  // A name that is not in the archive joins the pairs, so a missing member is also combined with
  // sound and damaged ones.
  names.push_back("no-esta.txt");
  for (const auto& damagedMember : members_) {
    SCOPED_TRACE("damaged: " + damagedMember.name);
    const auto& entry = EntryNamed(layout_, damagedMember.name);
    Bytes damaged = bytes_;
    const std::size_t middle = entry.data + 12 + (entry.compressedSize - 12) / 2;
    for (std::size_t i = middle; i < middle + 3; ++i) damaged.at(i) ^= 0x5a;
    const auto archive = ZipArchive::OpenFromMemory(damaged, kPassword);
    // Both orders of each pair are tried, which puts a bad member in either slot. Four names
    // without the equal pairs give 12 combinations for each damaged member.
    for (const auto& first : names) {
      for (const auto& second : names) {
        if (first == second) continue;
        SCOPED_TRACE(first + " with " + second);
        // ExtractTwo does not throw for a member that fails: each slot carries its own contents or
        // its own exception, so one failure leaves the other result usable.
        const std::array<ZipExtraction, 2> two = archive.ExtractTwo(first, second);
        const std::string* asked[2] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
          Bytes alone;
          // The single extraction is the reference. It runs on the same archive object after the
          // paired one, so the paired read must also leave the archive fit for further use.
          const auto error = ErrorOf([&] { alone = archive.Extract(*asked[i]); });
          if (error) {
            ASSERT_TRUE(two[i].error) << *asked[i] << " read side by side but not alone";
            EXPECT_FALSE(two[i].extracted);
            // The slot holds an exception pointer; rethrowing it inside ErrorOf gives back an
            // ArchiveError whose kind and message can be compared.
            const auto sideBySide = ErrorOf([&] { std::rethrow_exception(two[i].error); });
            ASSERT_TRUE(sideBySide);
            EXPECT_EQ(sideBySide->GetKind(), error->GetKind()) << sideBySide->Describe();
            EXPECT_EQ(sideBySide->Message(), error->Message());
          } else {
            EXPECT_FALSE(two[i].error) << *asked[i];
            EXPECT_TRUE(two[i].extracted) << *asked[i];
            EXPECT_EQ(two[i].contents, alone) << *asked[i];
          }
        }
      }
    }
  }
}

TEST_P(ZipDamageTest, ChangedEncryptionHeaderIsRefused) {
  const auto& entry = EntryNamed(layout_, "leccion.txt");
  // Each of the 12 header bytes is inverted in turn. Both kinds are allowed because the header
  // check may notice the change, or let it pass and leave the garbled data to be caught as damage.
  for (std::size_t at = 0; at < 12; ++at) {
    Bytes damaged = bytes_;
    damaged.at(entry.data + at) ^= 0xff;
    const auto error = ErrorOf([&] {
      const Bytes got = ZipArchive::OpenFromMemory(damaged, kPassword).Extract("leccion.txt");
      ADD_FAILURE() << "header byte " << at << ": returned " << got.size() << " bytes";
    });
    ASSERT_TRUE(error) << "header byte " << at;
    EXPECT_TRUE(error->GetKind() == Kind::WrongPassword || error->GetKind() == Kind::Damaged) << error->Describe();
  }
}

// A member marked with an encryption this reader cannot undo (the
// strong-encryption flag, found by fuzzing) is damage, and asking for it
// leaves nothing behind: the sanitizer build checks this suite for leaks.
TEST_P(ZipDamageTest, UnsupportedEncryptionIsDamageAndTheRestStillReads) {
  const auto& entry = EntryNamed(layout_, "leccion.txt");
  Bytes damaged = bytes_;
  // The flags are stored twice, at offset 8 of the directory entry and offset 6 of the local
  // header. Both copies are changed so that the two headers still agree.
  for (std::size_t flags : {entry.central + 8, entry.local + 6}) damaged.at(flags) |= 0x40;
  const auto archive = ZipArchive::OpenFromMemory(damaged, kPassword);
  // The second attempt shows that a refused member is refused the same way again, with no state
  // left over from the first.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto error = ErrorOf([&] {
      const Bytes got = archive.Extract("leccion.txt");
      ADD_FAILURE() << "returned " << got.size() << " bytes";
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetKind(), Kind::Damaged) << error->Describe();
  }
  EXPECT_EQ(archive.Extract("indice.txt"), members_[0].data);
}

TEST_P(ZipDamageTest, ArchiveCutInHalfFails) {
  // The central directory sits at the end of the archive, so the first half has lost it together
  // with the end record.
  const Bytes half(bytes_.begin(), bytes_.begin() + bytes_.size() / 2);
  EXPECT_TRUE(ReadsOriginalOrFails(half, members_, "half"));
  ScratchDir dir;
  WriteFileBytes(dir / "half.zip", half);
  // The error may come from Open or from any extraction, so the whole sequence is wrapped and only
  // the fact that it fails is checked.
  const auto error = ErrorOf([&] {
    const auto archive = ZipArchive::Open((dir / "half.zip").string(), kPassword);
    for (const auto& m : members_) archive.Extract(m.name);
  });
  EXPECT_TRUE(error);
}

// Every length the archive could have been cut to: never wrong data, never
// a crash.
TEST_P(ZipDamageTest, EveryTruncationFailsOrReadsTheOriginal) {
  // The full length is left out, since an intact archive reads completely and would not meet the
  // expectation of a failure. Length 0 is included and must be refused like the others.
  for (std::size_t length = 0; length < bytes_.size(); ++length) {
    const Bytes cut(bytes_.begin(), bytes_.begin() + length);
    EXPECT_TRUE(ReadsOriginalOrFails(cut, members_, "cut to " + std::to_string(length)))
        << "cut to " << length << " read everything";
  }
}

// Every byte of the archive changed in turn, outside the large member data
// (covered above): headers, names, sizes, checksums, the directory.
TEST_P(ZipDamageTest, EveryChangedHeaderByteFailsOrReadsTheOriginal) {
  // Collects, for each member, the local header, its name and extra field, the 12-byte encryption
  // header and the first 4 data bytes. To these come all bytes from the first directory entry to
  // the end of the archive.
  std::vector<std::size_t> positions;
  for (const auto& e : layout_)
    for (std::size_t at = e.local; at < e.data + 16 && at < bytes_.size(); ++at) positions.push_back(at);
  for (std::size_t at = layout_.front().central; at < bytes_.size(); ++at) positions.push_back(at);
  // The masks flip the lowest bit, the highest bit and all bits. That gives small and large
  // changes to numbers, and turns ASCII letters in names into bytes above 0x7f.
  for (const std::size_t at : positions)
    for (const std::uint8_t mask : {0x01, 0x80, 0xff}) {
      Bytes changed = bytes_;
      changed[at] ^= mask;
      // The result is ignored on purpose: a changed timestamp, for instance, need not stop a
      // member from reading. The real check is inside the helper, which reports any member that
      // comes out with different content.
      ReadsOriginalOrFails(changed, members_, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
    }
}

INSTANTIATE_TEST_SUITE_P(ZipSources, ZipDamageTest,
                         ::testing::Values(DamageCase{"OurWriter", false, ""}, DamageCase{"ZipToolDeflated", true, ""},
                                           DamageCase{"ZipToolStored", true, "-0"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// Declared sizes

struct SizeCase {
  const char* label;
  bool relative;         // `value` is added to the real size (else it is the size)
  // Signed and 64 bits wide, because it holds small negative differences as well as sizes near
  // four gigabytes.
  std::int64_t value;
  Kind expected;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class ZipDeclaredSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The uncompressed size in both headers is changed; the data stays as it is.
TEST_P(ZipDeclaredSizeTest, SizeThatDoesNotMatchTheDataIsRefused) {
  ScratchDir dir;
  const Bytes data = LessonText();
  WriteArchive(dir / "curso.zip", {{"leccion.txt", data}}, kPassword);
  Bytes bytes = ReadFileBytes(dir / "curso.zip");
  const auto entry = ReadLayout(bytes).at(0);
  const std::int64_t declared = GetParam().relative ? std::int64_t(data.size()) + GetParam().value : GetParam().value;
  // The uncompressed size is at offset 24 of the directory entry and offset 22 of the local
  // header. Both get the same value, so the refusal cannot come from the two headers disagreeing.
  PutLe32(bytes, entry.central + 24, static_cast<std::uint32_t>(declared));
  PutLe32(bytes, entry.local + 22, static_cast<std::uint32_t>(declared));

  const auto archive = ZipArchive::OpenFromMemory(bytes, kPassword);
  // The false size is accepted on opening and listed as declared; only Extract refuses it. The
  // comparison also shows that the value survived the cut to 32 bits.
  EXPECT_EQ(archive.Members().at(0).size, std::uint64_t(declared));
  const auto error = ErrorOf([&] {
    const Bytes got = archive.Extract("leccion.txt");
    ADD_FAILURE() << "returned " << got.size() << " bytes";
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetKind(), GetParam().expected) << KindName(error->GetKind()) << ": " << error->Describe();
  if (GetParam().expected == Kind::TooLarge) {
    EXPECT_EQ(error->Message(), "El elemento \"leccion.txt\" del archivo es demasiado grande.");
  }
}

// The limit itself is still allowed: that case gets as far as the data and fails as Damaged
// because the text is shorter, while one byte more is TooLarge. 0xfffffffe stays just below
// 0xffffffff, the value that ZIP reserves to point to a ZIP64 record.
INSTANTIATE_TEST_SUITE_P(
    ZipSizes, ZipDeclaredSizeTest,
    ::testing::Values(SizeCase{"OneByteShort", true, -1, Kind::Damaged},
                      SizeCase{"OneByteOver", true, 1, Kind::Damaged},
                      SizeCase{"Zero", false, 0, Kind::Damaged},
                      SizeCase{"AtTheLimit", false, std::int64_t(kMaxZipMemberSize), Kind::Damaged},
                      SizeCase{"PastTheLimit", false, std::int64_t(kMaxZipMemberSize) + 1, Kind::TooLarge},
                      SizeCase{"NearlyFourGigabytes", false, 0xfffffffe, Kind::TooLarge}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace lectorio
