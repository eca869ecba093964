// lectorio-tool on lessons: pack a lesson from JSON and payload files,
// inspect it, and pack what inspect printed back into the same lesson.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>

#include "base/Picture.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunCommand;
using test::ShellQuote;

// Drives the tool as a separate process and judges it by exit status, error text and printed JSON.
// The fixture writes payload files into a scratch directory, describes a lesson that uses them,
// and its Pack helper turns that description into a lesson archive and back into JSON. The first
// tests compare that JSON with the description and with a second trip through the tool; the next
// ones spoil the input and expect a refusal. The last two tests need no fixture: they pack the
// demo course themselves, then take stock of its lessons or render one scene.
const std::string kTool = LECTORIO_TOOL_PATH;

// The password goes before the command name, so commands built here share one password, and an
// archive made by one can be read by the next.
std::string Tool(const std::string& args) { return ShellQuote(kTool) + " --password pw " + args; }

// Removes the "File" keys that --payloads adds, to compare two printings.
void StripFiles(json& j) {
  // Erasing comes before the loop, so the object does not change while it is being iterated;
  // erasing an absent key does nothing. Scalars match neither branch and end the recursion.
  if (j.is_object()) {
    j.erase("File");
    for (auto& [k, v] : j.items()) StripFiles(v);
  } else if (j.is_array()) {
    for (auto& v : j) StripFiles(v);
  }
}

// GoogleTest builds a new fixture for each test, so every test starts with its own payload files
// and an out directory that does not exist yet.
class LessonTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size has to agree with OriginalWidth 40 and OriginalHeight 30 in LessonSpec, and the
    // encoding with the PictureFormat given there.
    test::WriteFileBytes(dir_ / "foto.jpg", EncodeJpeg(RgbaImage::Filled(40, 30, 200, 10, 10), 85));
    test::WriteFileBytes(dir_ / "plano.bmp", EncodeBmp(RgbaImage::Filled(8, 6, 10, 200, 10)));
    test::WriteFileBytes(dir_ / "fondo.bmp", EncodeBmp(RgbaImage::Filled(64, 48, 200, 200, 200)));
    test::WriteFileBytes(dir_ / "zona.bmp", EncodeBmp(RgbaImage::Filled(20, 10, 0, 0, 250)));
    test::WriteFileBytes(dir_ / "logo.jpg", EncodeJpeg(RgbaImage::Filled(50, 20, 1, 2, 3), 80));
    // Plain filler bytes, not real sound or film: what the tests look at is the payload's length,
    // such as the 700 expected back for the sound of resource 4.
    test::WriteFileBytes(dir_ / "voz.mp3", Bytes(700, 0x5A));
    test::WriteFileBytes(dir_ / "clip.mpg", Bytes(1200, 0x11));
  }

  // Payloads are named by bare file name and lie in the same directory as the spec that Pack
  // writes. Resources are listed by number, 1 to 9, while the scenes place them in another order
  // on purpose, and resource 1 is placed twice. Tests address entries by position, so inserting a
  // resource or scene shifts the indices they use.
  json LessonSpec() {
    return json::parse(R"({
      "Title": "Lección de prueba", "ScreenMode": 1, "Logo": {"File": "logo.jpg"},
      "Resources": [
        {"Class": "TRecursoImagen", "Number": 1, "Name": "foto", "PictureFormat": 1, "FileName": "foto.jpg",
         "Content": {"File": "foto.jpg"}, "OriginalWidth": 40, "OriginalHeight": 30},
        {"Class": "TRecursoImagen", "Number": 2, "PictureFormat": 2, "Content": {"File": "plano.bmp"}},
        {"Class": "TRecursoTextoLibre", "Number": 3, "Text": "<b>Hola</b> ñandú", "Opacity": 70, "BackColor": 65280,
         "BorderColor": 255, "BorderWidth": 2},
        {"Class": "TRecursoTextoSonido", "Number": 4, "Text": "Escuche", "SoundFileName": "voz.mp3",
         "Sound": {"File": "voz.mp3"}},
        {"Class": "TRecursoSonido", "Number": 5, "FileName": "voz.mp3", "Content": {"File": "voz.mp3"}},
        {"Class": "TRecursoVideo", "Number": 6, "FileName": "clip.mpg", "Content": {"File": "clip.mpg"}},
        {"Class": "TRecursoCuadroHint", "Number": 7, "HintText": "Pista", "LineColor": 255},
        {"Class": "TRecursoCuadroFlujo", "Number": 8, "TargetSceneIndex": 1},
        {"Class": "TRecursoPantalla", "Number": 9, "Name": "Editor",
         "Screen": {"Width": 64, "Height": 48, "BackGround": {"File": "fondo.bmp"},
                    "Zones": [{"Class": "TEPZona", "Left": 4, "Top": 4, "Width": 20, "Height": 10,
                               "Option": "Archivo", "Hint": "Menú archivo", "NormalPicture": {"File": "zona.bmp"}}]}}
      ],
      "Scenes": [
        {"Name": "Uno", "MaxAttempts": 2, "TimeLimit": 0.5,
         "Placements": [{"Left": 0, "Top": 0, "Width": 40, "Height": 30, "ResourceNumber": 1},
                        {"Left": 10, "Top": 10, "Width": 100, "Height": 40, "ResourceNumber": 3},
                        {"Left": 0, "Top": 0, "Width": 64, "Height": 48, "ResourceNumber": 9}],
         "Interactivity": {"Class": "TControlInteractivity", "ScreenName": "Editor", "CorrectOption": "Archivo"}},
        {"Name": "Dos", "Placements": [{"ResourceNumber": 2}, {"ResourceNumber": 4}, {"ResourceNumber": 5},
                                        {"ResourceNumber": 6}, {"ResourceNumber": 7}, {"ResourceNumber": 8},
                                        {"ResourceNumber": 1}],
         "Interactivity": {"Class": "TQuestionsInteractivity", "Questions": [
            {"Class": "TInteractivityQuestion", "QuestionText": "¿Sí?", "StoredByte": 1, "Explanation": "Porque sí",
             "Answers": [{"Class": "TInteractivityQuestionAnswer", "Text": "Sí"},
                         {"Class": "TInteractivityQuestionAnswer", "Text": "No"}]}]}},
        {"Name": "Tres", "Interactivity": {"Class": "TClicInteractivity",
                                            "Box": {"Left": 1, "Top": 2, "Right": 30, "Bottom": 40}, "DoubleClick": true}}
      ],
      "Glossary": [{"Number": 1, "Term": "Menú", "Definition": "<i>lista</i> <img src=\"2\">"}],
      "Images": [{"Number": 2, "Picture": {"File": "plano.bmp"}}]
    })");
  }

  // Packs a course of one lesson into out and returns what inspect-lesson prints for it. A failed
  // inspection gives a null value, so callers check is_object() before going on. The checks here
  // are EXPECT because ASSERT needs a function that returns void.
  json Pack(const json& lesson, const std::string& name) {
    // The extra pair of braces around the lesson makes Lessons an array holding one object;
    // without it the two pairs would become the value of Lessons directly.
    json course = {{"Title", "C"}, {"Lessons", {{{"FileName", name}, {"Lesson", lesson}}}}};
    fs::path spec = dir_ / (name + ".json");
    test::WriteFileText(spec, course.dump());
    auto packed = RunCommand(Tool("pack " + ShellQuote(spec.string()) + " " + ShellQuote((dir_ / "out").string())));
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    auto inspected = RunCommand(Tool("inspect-lesson " + ShellQuote((dir_ / "out" / name).string())));
    EXPECT_EQ(inspected.exitCode, 0) << inspected.err;
    return inspected.exitCode == 0 ? json::parse(inspected.out) : json();
  }

  test::ScratchDir dir_;
};

TEST_F(LessonTool, PackedLessonInspectsAsDescribed) {
  json j = Pack(LessonSpec(), "L1.LEC");
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["Version"], 33);
  EXPECT_EQ(j["Title"], "Lección de prueba");
  EXPECT_EQ(j["ScreenMode"], 1);
  // Whole objects are compared, so an additional key would fail too: without --payloads no File
  // key may appear.
  EXPECT_EQ(j["Logo"], json::parse(R"({"Format": "jpeg", "Width": 50, "Height": 20})"));
  ASSERT_EQ(j["Resources"].size(), 9u);
  // the table is in load order: the order in which placements first use them
  std::vector<int> order;
  for (const auto& r : j["Resources"]) order.push_back(r["Number"]);
  // Scene Uno places 1, 3, 9; scene Dos then adds 2, 4, 5, 6, 7, 8. Its last placement, 1 again,
  // adds no second entry, and Tres places nothing.
  EXPECT_EQ(order, (std::vector<int>{1, 3, 9, 2, 4, 5, 6, 7, 8}));
  // Looks up by number because positions in the printed table differ from those in the spec:
  // resource 9 is third. The explicit return type avoids copying, and the static null keeps the
  // returned reference valid when no number matches.
  auto resource = [&](int number) -> const json& {
    for (const auto& r : j["Resources"])
      if (r["Number"] == number) return r;
    static const json none;
    return none;
  };
  const json& image = resource(1);
  EXPECT_EQ(image["Class"], "TRecursoImagen");
  EXPECT_EQ(image["Picture"], json::parse(R"({"Format": "jpeg", "Width": 40, "Height": 30})"));
  // The archive must hold the picture file at its full length, beside the format and size read
  // from it.
  EXPECT_EQ(image["Content"]["Size"], fs::file_size(dir_ / "foto.jpg"));
  EXPECT_EQ(image["ReservedA"], "00000000");
  EXPECT_EQ(resource(3)["Text"], "<b>Hola</b> ñandú");
  EXPECT_EQ(resource(4)["Sound"]["Size"], 700);
  const json& screen = resource(9);
  ASSERT_TRUE(screen.contains("Screen"));
  EXPECT_EQ(screen["Screen"]["Version"], 33);
  EXPECT_EQ(screen["Screen"]["BMPformat"], false) << "a bitmap background is kept as JPEG once read";
  EXPECT_EQ(screen["Screen"]["BackGround"]["Format"], "jpeg");
  EXPECT_EQ(screen["Screen"]["Zones"][0]["Option"], "Archivo");
  EXPECT_EQ(screen["Screen"]["Zones"][0]["Hint"], "Menú archivo");

  const json& first = j["Scenes"][0];
  EXPECT_EQ(first["MaxAttempts"], 2);
  EXPECT_EQ(first["Placements"][0]["ResourceType"], 1) << "filled in from the resource";
  // Placement 2 refers to resource 9, the screen, so its type must differ from that of the image
  // in placement 0.
  EXPECT_EQ(first["Placements"][2]["ResourceType"], 6);
  EXPECT_EQ(first["Interactivity"]["Class"], "TControlInteractivity");
  EXPECT_EQ(first["Interactivity"]["CorrectOption"], "Archivo");
  const json& question = j["Scenes"][1]["Interactivity"]["Questions"][0];
  EXPECT_EQ(question["QuestionText"], "¿Sí?");
  EXPECT_EQ(question["Answers"].size(), 2u);
  EXPECT_EQ(j["Scenes"][2]["Interactivity"]["Box"], json::parse(R"({"Left": 1, "Top": 2, "Right": 30, "Bottom": 40})"));
  EXPECT_EQ(j["Scenes"][2]["Interactivity"]["DoubleClick"], true);
  EXPECT_EQ(j["Scenes"][2]["BackStop"], true) << "defaults for what the description leaves out";
  EXPECT_EQ(j["Glossary"][0]["Term"], "Menú");
  // Unlike the screen's background, a bitmap in the image list stays a bitmap.
  EXPECT_EQ(j["Images"][0]["Picture"]["Format"], "bmp");
}

// The first packing already puts the table in load order and fills in defaults, so packing its
// printing again must change nothing. The two archives are compared through their printed
// descriptions, not byte by byte.
TEST_F(LessonTool, PackingWhatInspectPrintedGivesTheSameLesson) {
  json first = Pack(LessonSpec(), "A.LEC");
  ASSERT_TRUE(first.is_object());
  fs::path payloads = dir_ / "payloads";
  // The same archive is inspected a second time, now writing its payloads out, because the
  // printing that Pack returned names no files to pack from.
  auto withFiles = RunCommand(Tool("inspect-lesson --payloads " + ShellQuote(payloads.string()) + " " +
                                   ShellQuote((dir_ / "out" / "A.LEC").string())));
  ASSERT_EQ(withFiles.exitCode, 0) << withFiles.err;
  json printed = json::parse(withFiles.out);
  EXPECT_TRUE(printed["Resources"][0]["Content"].contains("File"));
  json second = Pack(printed, "B.LEC");
  StripFiles(second);
  // The library keeps object keys sorted, so equal values give equal text, and comparing indented
  // text makes a failure readable line by line.
  EXPECT_EQ(second.dump(1), first.dump(1));
}

TEST_F(LessonTool, BadLessonDescriptionsAreRefused) {
  struct Case {
    std::string name;
    // Changes one thing in an otherwise valid lesson, so the refusal can only come from that
    // change.
    std::function<void(json&)> spoil;
    std::string errorContains;
  };
  // Indices follow the order of LessonSpec, not load order: Resources[4] is the sound numbered 5,
  // and giving Resources[1] the number 1 clashes with Resources[0].
  const Case cases[] = {
      {"unknown resource class", [](json& l) { l["Resources"][0]["Class"] = "TRecursoRaro"; }, "TRecursoRaro"},
      {"repeated number", [](json& l) { l["Resources"][1]["Number"] = 1; }, "repetido"},
      {"placement without resource", [](json& l) { l["Scenes"][0]["Placements"][0]["ResourceNumber"] = 77; }, "77"},
      {"unknown task class", [](json& l) { l["Scenes"][0]["Interactivity"]["Class"] = "TNada"; }, "TNada"},
      {"picture not matching its format", [](json& l) { l["Resources"][0]["PictureFormat"] = 3; }, "Resources[0]"},
      {"wrong field type", [](json& l) { l["Scenes"][0]["MaxAttempts"] = "tres"; }, "MaxAttempts"},
      {"unknown question class", [](json& l) { l["Scenes"][1]["Interactivity"]["Questions"][0]["Class"] = "X"; }, "X"},
      {"missing payload file", [](json& l) { l["Resources"][4]["Content"]["File"] = "nada.mp3"; }, "nada.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh description for each case, so that one case's damage does not carry over into the
    // next.
    json lesson = LessonSpec();
    c.spoil(lesson);
    json course = {{"Title", "C"}, {"Lessons", {{{"FileName", "X.LEC"}, {"Lesson", lesson}}}}};
    fs::path spec = dir_ / "bad.json";
    test::WriteFileText(spec, course.dump());
    // The loop variable is a reference into the array, so the pointer difference is the case's
    // index, 0 to 7. Separate directories keep one case's output from deciding the index check of
    // another.
    fs::path out = dir_ / ("bad-" + std::to_string(&c - cases));
    auto r = RunCommand(Tool("pack " + ShellQuote(spec.string()) + " " + ShellQuote(out.string())));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.errorContains), std::string::npos) << r.err;
    // A refused course must not leave an index behind, or the directory would look like a packed
    // course.
    EXPECT_FALSE(fs::exists(out / "Index.DCD"));
  }
}

TEST_F(LessonTool, InspectRefusesDamagedLessonsWithTheReadersMessage) {
  ASSERT_TRUE(Pack(LessonSpec(), "ok.LEC").is_object());
  // The archive was packed with the password that Tool adds; this call leaves Tool out to give a
  // different one. Only the presence of a message is checked, not its wording.
  auto wrong = RunCommand(ShellQuote(kTool) + " inspect-lesson --password otra " +
                          ShellQuote((dir_ / "out" / "ok.LEC").string()));
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_FALSE(wrong.err.empty());
  auto missing = RunCommand(Tool("inspect-lesson " + ShellQuote((dir_ / "none.LEC").string())));
  EXPECT_EQ(missing.exitCode, 1);
  auto usage = RunCommand(Tool("inspect-lesson"));
  // Status 2 marks a command line that is itself incomplete, while 1 means the command was
  // understood but failed on its input.
  EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
}  // namespace lectorio

namespace lectorio {
namespace {

// The demo course of the repository packs, and between its lessons every
// resource class and every task kind appears.
TEST(DemoCourse, PacksAndCoversEveryResourceClassAndTaskKind) {
  test::ScratchDir dir;
  const std::string spec = std::string(LECTORIO_SOURCE_DIR) + "/examples/demo/course.json";
  auto packed = RunCommand(ShellQuote(kTool) + " pack " + ShellQuote(spec) + " " + ShellQuote(dir.Path().string()));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  auto course = RunCommand(ShellQuote(kTool) + " inspect-course " + ShellQuote(dir.Path().string()));
  ASSERT_EQ(course.exitCode, 0) << course.err;
  std::set<std::string> classes, kinds;
  int lessons = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    // The course directory also holds entries that are not lessons, among them the Adjuntos
    // directory.
    if (entry.path().extension() != ".LEC") continue;
    ++lessons;
    auto inspected = RunCommand(ShellQuote(kTool) + " inspect-lesson " + ShellQuote(entry.path().string()));
    ASSERT_EQ(inspected.exitCode, 0) << entry.path() << inspected.err;
    json j = json::parse(inspected.out);
    // Sets drop repetitions, so the sizes checked at the end count distinct names across all the
    // lessons together. They are exact: a new class or kind in the demo course means changing the
    // number.
    for (const auto& r : j["Resources"]) classes.insert(r["Class"]);
    for (const auto& s : j["Scenes"])
      if (!s["Interactivity"].is_null()) kinds.insert(s["Interactivity"]["Class"]);
    EXPECT_GT(j["Scenes"].size(), 0u);
  }
  EXPECT_EQ(lessons, 5);
  EXPECT_EQ(classes.size(), 9u);
  EXPECT_EQ(kinds.size(), 12u);
  // Packing also brings along the course's attachment, not just its lessons.
  EXPECT_TRUE(fs::exists(dir / "Adjuntos" / "guia-del-curso.pdf"));
}

}  // namespace
}  // namespace lectorio

namespace lectorio {
namespace {

// A scene drawn offscreen as the player builds it.
TEST(RenderScene, DrawsADemoSceneAsThePlayerShowsIt) {
  test::ScratchDir dir;
  const std::string spec = std::string(LECTORIO_SOURCE_DIR) + "/examples/demo/course.json";
  ASSERT_EQ(RunCommand(ShellQuote(kTool) + " pack " + ShellQuote(spec) + " " + ShellQuote(dir.Path().string())).exitCode, 0);
  const std::string lesson = (dir / "Leccion01.LEC").string();
  const std::string png = (dir / "escena.png").string();
  auto r = RunCommand(ShellQuote(kTool) + " render-scene " + ShellQuote(lesson) + " 0 " + ShellQuote(png));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Bytes file = test::ReadFileBytes(png);
  // The checks below read up to byte 23, so a shorter file must stop the test here.
  ASSERT_GT(file.size(), 24u);
  EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 4), "PNG");
  // PNG stores numbers with the high byte first. After the 8-byte signature come the header
  // chunk's length and type, 4 bytes each, which puts the width at 16 and the height at 20. For
  // 800 the bytes are 0, 0, 3, 32: 3 * 256 + 32.
  auto be32 = [&](std::size_t at) { return (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3]; };
  EXPECT_EQ(be32(16), 800) << "the stage of a lesson in 800 x 600";
  EXPECT_EQ(be32(20), 600);
  // A well-formed number with no such scene fails with 1; on the next line, something that is not
  // a number is a usage mistake and gives 2.
  EXPECT_EQ(RunCommand(ShellQuote(kTool) + " render-scene " + ShellQuote(lesson) + " 99 " + ShellQuote(png)).exitCode, 1);
  EXPECT_EQ(RunCommand(ShellQuote(kTool) + " render-scene " + ShellQuote(lesson) + " x " + ShellQuote(png)).exitCode, 2);
}

}  // namespace
}  // namespace lectorio
