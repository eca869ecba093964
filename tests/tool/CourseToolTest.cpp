// lectorio-tool on courses: pack a JSON description, inspect what was packed,
// the exit statuses, and archives exchanged with Info-ZIP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/Picture.h"
#include "base/StreamPrimitives.h"
#include "base/ZipArchive.h"
#include "catalogue/CourseIndex.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunCommand;
using test::ShellQuote;

// Runs the built tool as a separate process and judges it by its exit status, its two output
// streams and the files it leaves. The fixture puts small pictures and attachments in a scratch
// folder, and the JSON description names them by bare file name. A typical test writes that
// description beside them, packs it into an output folder, and inspects the result as JSON. Other
// tests spoil one input at a time and expect a refusal with a telling message.
const std::string kTool = LECTORIO_TOOL_PATH;
const std::string kPassword = "clave-de-prueba";

// The arguments go to the shell as they are, so callers quote each path themselves. The result is
// a plain command line, which lets a test put an environment assignment in front of it.
std::string Tool(const std::string& args) { return ShellQuote(kTool) + " " + args; }

// Returns a new value on each call, so a test can spoil its own copy. Several entries are there
// for what packing makes of them: the two neighbouring records of kind 1 become one node, BaseUrl
// lacks its final slash, and b.txt is attached under another name. Changing them means changing
// the expectations in the pack and inspect test.
json Spec() {
  return json::parse(R"({
    "Version": 14, "Title": "Curso de prueba ñ", "SecondText": "segundo", "CourseId": "C-1",
    "CourseDate": 45000.25, "LocalUsers": true, "UsesServer": true, "BaseUrl": "http://127.0.0.1:1/s",
    "ServerTracking": true,
    "Users": [{"UserName": "ana", "Password": "secreta"}],
    "CatalogPicture": {"File": "fondo.jpg"},
    "LoginPicture": {"File": "acceso.bmp"},
    "Records": [
      {"Kind": 9, "ModuleId": "M1", "Title": "Capítulo 1", "Children": [
        {"Kind": 12, "LessonId": "L1", "Title": "Lección 1", "FileName": "L1.LEC"},
        {"Kind": 1, "Title": "x", "FileName": "a.pdf"},
        {"Kind": 1, "Title": "y", "FileName": "b.txt"},
        {"Kind": 4, "Title": "Preguntas", "Contents": ["uno", "dos"], "StoredNumber": 7},
        {"Kind": 17, "Title": "Web", "FileName": "http://x/", "OpenAsGiven": 1}
      ]}
    ],
    "Lessons": [{"FileName": "L1.LEC", "Lesson": {"Title": "Lección 1", "Scenes": [{"Name": "Única"}]}}],
    "Attachments": [{"File": "a.pdf"}, {"File": "b.txt", "Name": "notas.txt"}]
  })");
}

class CourseTool : public ::testing::Test {
 protected:
  // The picture sizes, 800 by 600 and 64 by 48, come back in the inspected JSON. b.txt has two
  // uses: an attachment, and a file that is refused when given as a picture.
  void SetUp() override {
    test::WriteFileBytes(dir_ / "fondo.jpg", EncodeJpeg(RgbaImage::Filled(800, 600, 20, 40, 200), 80));
    test::WriteFileBytes(dir_ / "acceso.bmp", EncodeBmp(RgbaImage::Filled(64, 48, 200, 10, 10)));
    test::WriteFileText(dir_ / "a.pdf", "%PDF-1.4 fake");
    test::WriteFileText(dir_ / "b.txt", "notas");
  }
  // The description has the same name each time, so a second call in one test replaces the first.
  // It lies in the folder of the files it names.
  fs::path WriteSpec(const json& spec) {
    fs::path p = dir_ / "course.json";
    test::WriteFileText(p, spec.dump());
    return p;
  }
  // GoogleTest makes a new fixture object for each test, so no test finds another's files here.
  test::ScratchDir dir_;
};

TEST_F(CourseTool, PackThenInspectGivesTheCourseBack) {
  fs::path out = dir_ / "out";
  auto packed = RunCommand(Tool("pack --password " + kPassword + " " + ShellQuote(WriteSpec(Spec()).string()) + " " +
                                ShellQuote(out.string())));
  // Fatal, unlike most checks here, because everything below reads what this command wrote.
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_TRUE(fs::exists(out / "Index.DCD"));
  EXPECT_TRUE(fs::exists(out / "L1.LEC"));
  // The attachment is stored under its Name, notas.txt, with the bytes of the File it came from,
  // b.txt.
  EXPECT_EQ(test::ReadFileBytes(out / "Adjuntos" / "notas.txt"), test::ReadFileBytes(dir_ / "b.txt"));
  EXPECT_TRUE(fs::exists(out / "Adjuntos" / "a.pdf"));

  auto inspected = RunCommand(Tool("inspect-course --password " + kPassword + " " + ShellQuote(out.string())));
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
  json j = json::parse(inspected.out);
  EXPECT_EQ(j["Version"], 14);
  EXPECT_EQ(j["Title"], "Curso de prueba ñ");
  EXPECT_EQ(j["SecondText"], "segundo");
  EXPECT_EQ(j["CourseId"], "C-1");
  EXPECT_EQ(j["CourseDate"], 45000.25);
  EXPECT_EQ(j["LocalUsers"], true);
  // The description gives the address without a final slash; it comes back with one.
  EXPECT_EQ(j["BaseUrl"], "http://127.0.0.1:1/s/");
  EXPECT_EQ(j["ServerTracking"], true);
  // Passwords are masked unless --show-secrets is given, as the last command of this test does.
  EXPECT_EQ(j["Users"], json::parse(R"([{"UserName": "ana", "Password": "***"}])"));
  EXPECT_EQ(j["CatalogPicture"], json::parse(R"({"Format": "jpeg", "Width": 800, "Height": 600})"));
  EXPECT_EQ(j["LoginPicture"], json::parse(R"({"Format": "jpeg", "Width": 64, "Height": 48})"))
      << "a BMP is stored in the index as JPEG";
  const json& chapter = j["Nodes"][0];
  EXPECT_EQ(chapter["Caption"], "Capítulo 1");
  EXPECT_EQ(chapter["NodeKind"], 9);
  EXPECT_EQ(chapter["Object"], json::parse(R"({"Class": "TCapitulo", "Title": "Capítulo 1", "ModuleId": "M1"})"));
  const json& kids = chapter["Children"];
  // Five child records give four nodes, because a.pdf and b.txt are gathered into a single
  // TMateriales. The indexes below follow the nodes, so the questionnaire, fourth in the
  // description, is kids[2].
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids[0]["NodeKind"], 12);
  // The lesson's record has no ModuleId of its own: M1 comes from the chapter that holds it.
  // ResumeScene is not in the description either and comes out as 0.
  EXPECT_EQ(kids[0]["Object"], json::parse(R"({"Class": "TLeccion", "Title": "Lección 1", "FileName": "L1.LEC",
                                               "ModuleId": "M1", "LessonId": "L1", "ResumeScene": 0})"));
  EXPECT_EQ(kids[1]["Caption"], "Material didáctico");
  EXPECT_EQ(kids[1]["Object"], json::parse(R"({"Class": "TMateriales", "Files": ["a.pdf", "b.txt"], "ModuleId": "M1"})"));
  // The questionnaire is the one child here whose object shows no ModuleId.
  EXPECT_EQ(kids[2]["Object"], json::parse(R"({"Class": "TCuestionario", "Title": "Preguntas",
                                               "Contents": ["uno", "dos"], "StoredNumber": 7})"));
  EXPECT_EQ(kids[3]["Object"], json::parse(R"({"Class": "TRecursoExterno", "Title": "Web", "FileName": "http://x/",
                                               "OpenAsGiven": 1, "ModuleId": "M1"})"));
  EXPECT_EQ(kids[3]["NodeKind"], 17);

  // This time the index file itself is given instead of its folder; the tool takes both.
  auto secrets = RunCommand(Tool("inspect-course --show-secrets --password " + kPassword + " " +
                                 ShellQuote((out / "Index.DCD").string())));
  ASSERT_EQ(secrets.exitCode, 0) << secrets.err;
  EXPECT_EQ(json::parse(secrets.out)["Users"][0]["Password"], "secreta");
}

TEST_F(CourseTool, PasswordComesFromTheEnvironmentWhenNotGiven) {
  fs::path out = dir_ / "out";
  // The shell applies an assignment written before a command to that command alone, so each run
  // that needs the variable repeats the prefix.
  std::string env = "LECTORIO_ARCHIVE_PASSWORD=" + ShellQuote("otra") + " ";
  ASSERT_EQ(RunCommand(env + Tool("pack " + ShellQuote(WriteSpec(Spec()).string()) + " " + ShellQuote(out.string())))
                .exitCode,
            0);
  EXPECT_EQ(RunCommand(env + Tool("inspect-course " + ShellQuote(out.string()))).exitCode, 0);
  // Runs without the prefix and with another password. The refusal must leave standard output
  // empty, so that a caller reading JSON from it gets nothing half done.
  auto wrong = RunCommand(Tool("inspect-course --password nada " + ShellQuote(out.string())));
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(wrong.out.empty());
  EXPECT_FALSE(wrong.err.empty());
  EXPECT_EQ(wrong.err.find("otra"), std::string::npos) << "the password is never printed";
}

TEST_F(CourseTool, RefusedFilesExitWithOneAndBadArgumentsWithTwo) {
  // Makes the scratch folder look like a course, so that the second case gets past finding the
  // index and fails on reading it.
  test::WriteFileText(dir_ / "Index.DCD", "not a zip archive at all");
  struct Case {
    std::string args;
    int status;
    std::string errorContains;
  };
  // Status 1 is for input that was named properly but cannot be used, status 2 for a command line
  // that is itself wrong: too few or too many arguments, an unknown command or option, or an
  // option without its value.
  const Case cases[] = {
      {"inspect-course " + ShellQuote((dir_ / "nothing").string()), 1, "No se encuentra el índice del Curso."},
      {"inspect-course " + ShellQuote(dir_.Path().string()), 1, "archivo"},
      {"inspect-course", 2, "uso"},
      {"inspect-course a b", 2, "uso"},
      {"pack " + ShellQuote((dir_ / "missing.json").string()) + " x", 1, "No se puede leer"},
      {"pack only-one", 2, "uso"},
      {"frobnicate", 2, "comando desconocido"},
      {"inspect-course --bogus x", 2, "opción desconocida"},
      {"inspect-course --password", 2, "--password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunCommand(Tool(c.args));
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    EXPECT_NE(r.err.find(c.errorContains), std::string::npos) << r.err;
  }
}

// Without its archive library the tool says so and why, for reading and
// for writing, and ends as for a file it refuses.
TEST_F(CourseTool, AnArchiveLibraryThatCannotBeLoadedIsReported) {
  test::WriteFileText(dir_ / "Index.DCD", "any bytes: the library is needed before they are looked at");
  // The folder does not exist, so loading must fail whatever libraries the machine has. The
  // message is expected to quote this path.
  const std::string missing = (dir_ / "missing" / "libzip.so.4").string();
  const std::string env = "LECTORIO_ZIP_LIBRARY=" + ShellQuote(missing) + " ";
  // One command reads an archive and the other writes one, so both ways into the library are
  // tried.
  const std::string commands[] = {
      "inspect-course --password " + kPassword + " " + ShellQuote(dir_.Path().string()),
      "pack --password " + kPassword + " " + ShellQuote(WriteSpec(Spec()).string()) + " " +
          ShellQuote((dir_ / "out").string()),
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    auto r = RunCommand(env + Tool(command));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("No se ha podido cargar la biblioteca de archivos comprimidos (" + missing), std::string::npos)
        << r.err;
  }
  // The failed pack must not leave an index behind. It is looked for in the output folder, since
  // the scratch folder has the one written above.
  EXPECT_FALSE(fs::exists(dir_ / "out" / "Index.DCD"));
}

TEST_F(CourseTool, InvalidIndexMemberPrintsTheReadersMessage) {
  {
    // The archive is sound, with the right password and member name, so only the member's content
    // can cause the refusal. The block closes the writer before the tool opens the file.
    ZipWriter w((dir_ / "Index.DCD").string(), kPassword);
    // Close to the real signature but not equal: a packed index begins with VORN_Cource_14,
    // spelled that way.
    std::string junk = "VORN_Curso_14 and more";
    w.Add("Index", Bytes(junk.begin(), junk.end()));
    w.Commit();
  }
  auto r = RunCommand(Tool("inspect-course --password " + kPassword + " " + ShellQuote(dir_.Path().string())));
  EXPECT_EQ(r.exitCode, 1);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with these words.
  EXPECT_EQ(r.err.rfind("Archivo inválido", 0), 0u) << r.err;
}

TEST_F(CourseTool, BadPackInputIsRefusedWithAClearMessageAndWritesNoIndex) {
  struct Case {
    std::string name;
    // Changes one thing in a fresh description, so the refusal can be put down to that change
    // alone.
    std::function<void(json&)> spoil;
    std::string errorContains;
  };
  // The doubled braces give a JSON object: {{"File", "none.jpg"}} is a list of one key and value
  // pair, which the library turns into {"File": "none.jpg"}.
  const Case cases[] = {
      {"not representable", [](json& s) { s["Title"] = "日本"; }, "Windows-1252"},
      {"kind out of range", [](json& s) { s["Records"][0]["Kind"] = 300; }, "Kind"},
      {"missing picture file", [](json& s) { s["CatalogPicture"] = {{"File", "none.jpg"}}; }, "none.jpg"},
      {"picture not a picture", [](json& s) { s["CatalogPicture"] = {{"File", "b.txt"}}; }, "CatalogPicture"},
      {"attachment with folders", [](json& s) { s["Attachments"][1]["Name"] = "../fuera.txt"; }, "sin carpetas"},
      {"bad version", [](json& s) { s["Version"] = "1"; }, "Version"},
      {"wrong type", [](json& s) { s["LocalUsers"] = "yes"; }, "LocalUsers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json spec = Spec();
    c.spoil(spec);
    // The case's place in the table numbers its folder, out-0 to out-6, so an index left by one
    // case cannot be mistaken for another's. This needs c to be a reference into the array; a copy
    // would have an unrelated address.
    fs::path out = dir_ / ("out-" + std::to_string(&c - cases));
    auto r = RunCommand(Tool("pack " + ShellQuote(WriteSpec(spec).string()) + " " + ShellQuote(out.string())));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.errorContains), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "Index.DCD"));
    EXPECT_FALSE(fs::exists(dir_ / "fuera.txt"));
  }
  // The text stops after a key, so it fails as JSON before any field can be looked at.
  test::WriteFileText(dir_ / "broken.json", "{\"Title\": ");
  auto r = RunCommand(Tool("pack " + ShellQuote((dir_ / "broken.json").string()) + " " + ShellQuote((dir_ / "o").string())));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("JSON"), std::string::npos);
}

TEST_F(CourseTool, IndexWrittenByUsIsAcceptedByUnzipAndOneFromZipIsReadByUs) {
  fs::path out = dir_ / "out";
  ASSERT_EQ(RunCommand(Tool("pack --password " + kPassword + " " + ShellQuote(WriteSpec(Spec()).string()) + " " +
                            ShellQuote(out.string())))
                .exitCode,
            0);
  auto tested = RunCommand("unzip -P " + kPassword + " -t " + ShellQuote((out / "Index.DCD").string()));
  EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
  // The -p option sends the member's bytes to standard output. The file they go to must be called
  // Index, because zip names the member after it below.
  auto extracted = RunCommand("unzip -P " + kPassword + " -p " + ShellQuote((out / "Index.DCD").string()) + " Index > " +
                              ShellQuote((dir_ / "Index").string()));
  ASSERT_EQ(extracted.exitCode, 0);
  Bytes member = test::ReadFileBytes(dir_ / "Index");
  // Guards the next line, which reads 14 bytes from the start.
  ASSERT_GT(member.size(), 14u);
  EXPECT_EQ(std::string(member.begin(), member.begin() + 14), "VORN_Cource_14");

  // The same member zipped by Info-ZIP with its own encryption.
  fs::path other = dir_ / "other";
  fs::create_directories(other);
  // Changing to the folder first keeps directories out of the member names. b.txt goes in as well,
  // so the reader must find Index in an archive that holds something else too.
  auto zipped = RunCommand("cd " + ShellQuote(dir_.Path().string()) + " && zip -q -P " + kPassword + " " +
                           ShellQuote((other / "Index.DCD").string()) + " Index b.txt");
  ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
  auto inspected = RunCommand(Tool("inspect-course --password " + kPassword + " " + ShellQuote(other.string())));
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
  EXPECT_EQ(json::parse(inspected.out)["Title"], "Curso de prueba ñ");
}

}  // namespace
}  // namespace lectorio
