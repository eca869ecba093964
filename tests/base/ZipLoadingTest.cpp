// The archive library as the programs load it: not at the start, but by the
// first archive opened or written; a library that cannot be loaded failing
// every archive with its reason, and the archives work again once it can.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ZipArchive.h"
#include "base/ZipLibrary.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using Kind = ArchiveError::Kind;

// Whether the file is loaded in this process, without loading it.
bool AlreadyLoaded(const std::string& file) {
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string WriteArchive(const test::ScratchDir& dir, const std::string& name) {
  const std::string path = (dir / name).string();
  ZipWriter writer(path, "clave");
  writer.Add("a.txt", Text("contenido"));
  writer.Commit();
  return path;
}

TEST(ZipLibraryFile, TheEnvironmentNamesAnotherFileWhenSetAndNotEmpty) {
  test::EnvironmentScope env;
  env.Unset("LECTORIO_ZIP_LIBRARY");
  const std::string built = ZipLibraryFile();
  EXPECT_NE(built.find("libzip"), std::string::npos) << built;
  env.Set("LECTORIO_ZIP_LIBRARY", "");
  EXPECT_EQ(ZipLibraryFile(), built);
  env.Set("LECTORIO_ZIP_LIBRARY", "/opt/other/libzip.so.4");
  EXPECT_EQ(ZipLibraryFile(), "/opt/other/libzip.so.4");
}

// In a process of its own (a fresh run of this test), so that no earlier
// test has loaded the library yet: the test program links the archive code
// as the programs do. The child reports each step on standard error.
TEST(ZipLoadingDeathTest, TheFirstArchiveLoadsTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        test::EnvironmentScope env;
        env.Unset("LECTORIO_ZIP_LIBRARY");
        const std::string file = ZipLibraryFile();
        std::string report = std::string("start=") + (AlreadyLoaded(file) ? "loaded" : "no");
        test::ScratchDir dir;
        const std::string path = WriteArchive(dir, "a.zip");
        report += std::string(" written=") + (AlreadyLoaded(file) ? "loaded" : "no");
        const Bytes read = ZipArchive::Open(path, "clave").Extract("a.txt");
        report += " read=" + std::string(read.begin(), read.end());
        std::fprintf(stderr, "%s\n", report.c_str());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "start=no written=loaded read=contenido");
}

class MissingZipLibrary : public ::testing::Test {
 protected:
  using Case = test::UnloadableLibrary;
  std::vector<Case> Cases() {
    return test::UnloadableLibraries(dir, "libzip.so.4", LECTORIO_TEST_OTHER_LIBRARY, "zip_");
  }

  static void ExpectTheLibraryFailure(const std::function<void()>& action, Kind kind, const Case& c,
                                      const char* what) {
    try {
      action();
      ADD_FAILURE() << c.name << ", " << what << ": no failure";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.GetKind(), kind) << c.name << ", " << what;
      const std::string start = std::string(ArchiveError::kNoLibraryMessage) + " (";
      EXPECT_EQ(e.Message().rfind(start, 0), 0u) << c.name << ", " << what << ": " << e.Message();
      EXPECT_EQ(e.Message().substr(e.Message().size() - 2), ").") << c.name << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.file), std::string::npos) << c.name << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << c.name << ": " << e.Message();
    }
  }

  test::ScratchDir dir;
};

TEST_F(MissingZipLibrary, EveryArchiveFailsWithTheReasonAndWorksOnceTheLibraryIsFound) {
  const std::string existing = WriteArchive(dir, "existing.zip");
  const Bytes inMemory = test::ReadFileBytes(existing);
  for (const Case& c : Cases()) {
    const std::string target = (dir / "new.zip").string();
    {
      test::EnvironmentScope env;
      env.Set("LECTORIO_ZIP_LIBRARY", c.file);
      ExpectTheLibraryFailure([&] { ZipArchive::Open(existing, "clave"); }, Kind::CannotOpen, c, "open");
      ExpectTheLibraryFailure([&] { ZipArchive::OpenFromMemory(inMemory, "clave"); }, Kind::CannotOpen, c,
                              "open from memory");
      ZipWriter writer(target, "clave");
      writer.Add("b.txt", Text("otro"));
      ExpectTheLibraryFailure([&] { writer.Commit(); }, Kind::CannotWrite, c, "commit");
      EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
      // Asking again gives the same answer.
      ExpectTheLibraryFailure([&] { ZipArchive::Open(existing, "clave"); }, Kind::CannotOpen, c, "open again");
    }
    // With the build's library the same archives open and write.
    const Bytes read = ZipArchive::Open(existing, "clave").Extract("a.txt");
    EXPECT_EQ(std::string(read.begin(), read.end()), "contenido") << c.name;
    ZipWriter writer(target, "clave");
    writer.Add("b.txt", Text("otro"));
    writer.Commit();
    EXPECT_TRUE(ZipArchive::Open(target, "clave").HasMember("b.txt")) << c.name;
    std::filesystem::remove(target);
  }
}

// An archive keeps the library it was opened with: naming a missing one
// afterwards changes nothing for it.
TEST_F(MissingZipLibrary, AnOpenArchiveKeepsReading) {
  const std::string path = WriteArchive(dir, "kept.zip");
  ZipArchive archive = ZipArchive::Open(path, "clave");
  test::EnvironmentScope env;
  env.Set("LECTORIO_ZIP_LIBRARY", (dir / "missing.so").string());
  const Bytes read = archive.Extract("a.txt");
  EXPECT_EQ(std::string(read.begin(), read.end()), "contenido");
  EXPECT_EQ(archive.Members().size(), 1u);
  EXPECT_THROW(ZipArchive::Open(path, "clave"), ArchiveError);
}

}  // namespace
}  // namespace lectorio
