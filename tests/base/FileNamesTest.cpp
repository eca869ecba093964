// Names that courses store, taken apart as the original system wrote them,
// and the one rule by which such a name becomes a file of ours: hostile
// names of every kind, and links that lead out of the course's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/FileNames.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Checks how stored names are cut into parts and which of them may be turned into a path inside a
// course. The first tests work on strings alone: last component, extension, plain-name rule and
// extension for temporary files. The fixture then builds a real directory tree with symbolic
// links, because whether a link stays inside can only be settled on disk. The list of refused
// names serves both the string rule and the path lookup, so a name added there is tested in both.
TEST(FileNames, ExtensionAndLastComponentOfEitherSystem) {
  struct Case {
    std::string stored, name, ext;
  };
  // Slash, backslash and drive colon all end a folder part, and only the last dot of the last
  // component starts the extension. The dot in "carpeta.x" therefore gives none, while "fin."
  // gives a bare dot.
  for (const Case& c : {Case{"C:\\Cursos\\clip.mp4", "clip.mp4", ".mp4"}, Case{"a/b/c.tar.gz", "c.tar.gz", ".gz"},
                        Case{"D:video", "video", ""}, Case{"carpeta.x\\sin", "sin", ""}, Case{"fin.", "fin.", "."},
                        Case{"", "", ""}, Case{"..\\..\\x", "x", ""}}) {
    EXPECT_EQ(ExtractFileName(c.stored), c.name) << c.stored;
    EXPECT_EQ(ExtractFileExt(c.stored), c.ext) << c.stored;
  }
}

// Names that would leave the folder they are looked for in, whatever the
// system they were written for.
const std::string kHostileNames[] = {
    "",        ".",          "..",           "../secreto",        "..\\secreto",   "a/b",
    "a\\b",    "/etc/passwd", "\\\\servidor\\x", "C:\\Windows\\win.ini", "C:x",           "c:",
    "x/..",    "x\\..",      "./x",          "nombre\0/../x"s,    "guia.pdf\0"s,   "~/.ssh/id_rsa",
};

TEST(FileNames, OnlyPlainNamesStandForAFileOfAFolder) {
  // Some entries carry an embedded NUL and are built with the s suffix to keep what follows it;
  // passing them on as C strings would cut them to harmless-looking names.
  for (const std::string& name : kHostileNames) EXPECT_FALSE(IsPlainFileName(name)) << name;
  // Dots matter only when they make up the whole name, so "..oculto" and "a..b" pass. The first
  // literal is split because the "a" would otherwise be read as another hex digit of \xED.
  for (const char* name : {"gu\xED" "a.pdf", "..oculto", "a..b", "con espacios.doc", "~", "x."})
    EXPECT_TRUE(IsPlainFileName(name)) << name;
}

TEST(FileNames, TemporaryExtensionsAreShortAndPlain) {
  struct Case {
    std::string stored, expected;
  };
  // The limit is 15 characters after the dot: 15 letters are kept, 16 give the fallback. Letter
  // case is preserved, and a bare dot counts as no extension here, unlike in ExtractFileExt.
  for (const Case& c : {Case{"C:\\Cursos\\clip.MP4", ".MP4"}, Case{"voz.mp3", ".mp3"}, Case{"pelicula.swf", ".swf"},
                        Case{"sin-extension", "<none>"}, Case{"fin.", "<none>"},
                        Case{"largo." + std::string(16, 'a'), "<none>"}, Case{"justo." + std::string(15, 'a'), "." + std::string(15, 'a')},
                        Case{"raro.m p4", "<none>"}, Case{"nul.mp\0" "4"s, "<none>"},
                        Case{"acento.v\xED" "deo", "<none>"}, Case{"x.a\nb", "<none>"}, Case{"dir.x/pelicula", "<none>"},
                        Case{"dir.x\\..", "<none>"}}) {
    EXPECT_EQ(TempFileExtension(c.stored, "<none>"), c.expected) << c.stored;
  }
}

// Gives each test its own tree: the course in "curso" and, beside it, "fuera", which stands for
// everything outside.
class FilesInsideFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(course / "Adjuntos" / "sub");
    fs::create_directories(dir / "fuera");
    test::WriteFileText(course / "Adjuntos" / "guia.pdf", "guía");
    test::WriteFileText(course / "Adjuntos" / "sub" / "hoja.xls", "hoja");
    test::WriteFileText(course / "Leccion01.LEC", "lección");
    test::WriteFileText(dir / "fuera" / "secreto.txt", "secreto");
    // links of every kind in the attachments folder
    fs::create_symlink(dir / "fuera" / "secreto.txt", course / "Adjuntos" / "absoluto.txt");
    // A relative target is resolved from the folder that holds the link: two steps up from
    // Adjuntos is the scratch folder, so this one ends outside the course.
    fs::create_symlink("../../fuera/secreto.txt", course / "Adjuntos" / "relativo.txt");
    fs::create_symlink(dir / "fuera", course / "Adjuntos" / "carpeta");
    fs::create_symlink("guia.pdf", course / "Adjuntos" / "alias.pdf");
    fs::create_symlink("sub/hoja.xls", course / "Adjuntos" / "hoja.xls");
    fs::create_symlink("../Leccion01.LEC", course / "Adjuntos" / "leccion.lec");
    // The target is never created. The link must still be refused, since its file could appear
    // later.
    fs::create_symlink(dir / "fuera" / "todavia-no.txt", course / "Adjuntos" / "colgado.txt");
    fs::create_symlink("/etc/passwd", course / "Leccion99.LEC");
  }

  // An empty folder means the course folder itself.
  std::string Inside(const char* folder, const std::string& name) {
    return FileInsideFolder(course.string(), folder, name);
  }

  test::ScratchDir dir;
  // Initialised from dir, so it must stay declared after it.
  fs::path course = dir / "curso";
};

TEST_F(FilesInsideFolder, PlainNamesAndLinksThatStayInsideAreFound) {
  const std::string adjuntos = (course / "Adjuntos").string() + "/";
  EXPECT_EQ(Inside("Adjuntos", "guia.pdf"), adjuntos + "guia.pdf");
  // The answer keeps the link's own name; the target is used only to decide whether it lies
  // inside.
  EXPECT_EQ(Inside("Adjuntos", "alias.pdf"), adjuntos + "alias.pdf");
  EXPECT_EQ(Inside("Adjuntos", "hoja.xls"), adjuntos + "hoja.xls");
  EXPECT_EQ(Inside("Adjuntos", "leccion.lec"), adjuntos + "leccion.lec") << "elsewhere in the course is inside it";
  EXPECT_EQ(Inside("", "Leccion01.LEC"), (course / "Leccion01.LEC").string());
  EXPECT_EQ(Inside("Adjuntos", "no-existe.pdf"), adjuntos + "no-existe.pdf") << "a missing file is for its opener to find missing";
}

TEST_F(FilesInsideFolder, NamesAndLinksThatLeaveTheCourseAreRefused) {
  for (const std::string& name : kHostileNames) {
    EXPECT_EQ(Inside("Adjuntos", name), "") << name;
    EXPECT_EQ(Inside("", name), "") << name;
  }
  for (const char* link : {"absoluto.txt", "relativo.txt", "carpeta", "colgado.txt"})
    EXPECT_EQ(Inside("Adjuntos", link), "") << link;
  EXPECT_EQ(Inside("", "Leccion99.LEC"), "");
  EXPECT_EQ(Inside("", "Adjuntos"), (course / "Adjuntos").string()) << "a folder of the course is inside it";
  // A missing root gives nothing even for a plain name, whereas a missing file under an existing
  // root still gets its path.
  EXPECT_EQ(FileInsideFolder((dir / "no-existe").string(), "", "x"), "") << "no root, nothing inside";
}

TEST_F(FilesInsideFolder, AnAttachmentsFolderThatIsALinkOutOfTheCourseLeadsNowhere) {
  // remove_all deletes links without following them, so secreto.txt survives in "fuera" and the
  // refusal below is not due to a missing file.
  fs::remove_all(course / "Adjuntos");
  fs::create_symlink(dir / "fuera", course / "Adjuntos");
  EXPECT_EQ(Inside("Adjuntos", "secreto.txt"), "");
  // a course folder reached through a link of its own is still the course
  fs::create_symlink(course, dir / "enlace-al-curso");
  // The root is resolved too before comparing, yet the result is spelled through the link the
  // caller passed.
  EXPECT_EQ(FileInsideFolder((dir / "enlace-al-curso").string(), "", "Leccion01.LEC"),
            (dir / "enlace-al-curso" / "Leccion01.LEC").string());
}

}  // namespace
}  // namespace lectorio
