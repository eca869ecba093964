// The programs run as their users run them: each command of lectorio-tool and
// the player's course walk as a real process, offscreen and on a virtual X
// display (where the machine has one), with no sound service to be found.
// A success ends with status 0 and says nothing on the error output; what
// the command makes is there and right.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;

const std::string kTool = LECTORIO_TOOL_PATH;
const std::string kPlayer = LECTORIO_PLAYER_PATH;

enum class Display { Offscreen, VirtualX };

std::string DisplayName(Display d) { return d == Display::Offscreen ? "Offscreen" : "VirtualX"; }

class Programs : public ::testing::TestWithParam<Display> {
 protected:
  void SetUp() override {
    if (GetParam() == Display::VirtualX && RunCommand("command -v xvfb-run").exitCode != 0)
      GTEST_SKIP() << "no xvfb-run on this machine";
    const std::string spec = std::string(LECTORIO_SOURCE_DIR) + "/examples/demo/course.json";
    auto packed = Run(ShellQuote(kTool) + " pack " + ShellQuote(spec) + " " + ShellQuote(course().string()));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  // The command line as the user types it, on the display of the test,
  // with no sound service to connect to.
  test::CommandResult Run(const std::string& command) {
    std::string environment = "PULSE_SERVER=unix:/nonexistent/pulse LECTORIO_VERBOSE= ";
    if (GetParam() == Display::Offscreen)
      return RunCommand("env -u DISPLAY QT_QPA_PLATFORM=offscreen " + environment + "timeout 240 " + command);
    return RunCommand("env -u QT_QPA_PLATFORM " + environment + "timeout 240 xvfb-run -a -s '-screen 0 1024x768x24' " +
                      command);
  }

  fs::path course() const { return dir_ / "curso"; }
  test::ScratchDir dir_;
};

TEST_P(Programs, EveryToolCommandEndsWithZeroAndAQuietErrorOutput) {
  const std::string tool = ShellQuote(kTool) + " ";

  auto r = Run(tool + "inspect-course " + ShellQuote(course().string()));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(nlohmann::json::accept(r.out)) << r.out.substr(0, 300);
  EXPECT_EQ(nlohmann::json::parse(r.out)["Title"], "Curso de ofimática básica");

  r = Run(tool + "inspect-lesson " + ShellQuote((course() / "Leccion01.LEC").string()));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(nlohmann::json::accept(r.out));

  const fs::path html = dir_ / "texto.html";
  test::WriteFileText(html, "<b>hola</b> <i>mundo</i>");
  const fs::path htmlPicture = dir_ / "texto.png";
  r = Run(tool + "render-html " + ShellQuote(html.string()) + " " + ShellQuote(htmlPicture.string()) +
          " --width 300 --height 50");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const QImage text(QString::fromStdString(htmlPicture.string()));
  EXPECT_EQ(text.size(), QSize(300, 50));

  for (const char* scene : {"0", "1", "2"}) {
    const fs::path scenePicture = dir_ / ("escena" + std::string(scene) + ".png");
    r = Run(tool + "render-scene " + ShellQuote((course() / "Leccion01.LEC").string()) + " " + scene + " " +
            ShellQuote(scenePicture.string()));
    EXPECT_EQ(r.exitCode, 0) << scene << ": " << r.err;
    EXPECT_EQ(r.err, "") << scene;
    EXPECT_EQ(QImage(QString::fromStdString(scenePicture.string())).size(), QSize(800, 600)) << scene;
  }

  r = Run(tool + "--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("render-scene"), std::string::npos);
}

TEST_P(Programs, TheCourseWalkEndsWithZeroAndAQuietErrorOutput) {
  const fs::path shots = dir_ / "imagenes";
  auto r = Run(ShellQuote(kPlayer) + " --course " + ShellQuote(course().string()) + " --walk " +
               ShellQuote(shots.string()) + " --walk-step 40");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Recorrido completo"), std::string::npos) << r.out;
  EXPECT_FALSE(QImage(QString::fromStdString((shots / "leccion1-escena01.png").string())).isNull());

  // the first picture is the catalogue as the screen shows it, not the
  // black of a window not painted yet: its title in blue on the light
  // background, the tree's pale face
  const QImage catalogue(QString::fromStdString((shots / "catalogo-inicio.png").string()));
  ASSERT_FALSE(catalogue.isNull());
  const auto count = [&](auto wanted) {
    int n = 0;
    for (int y = 0; y < catalogue.height(); y += 2)
      for (int x = 0; x < catalogue.width(); x += 2) n += wanted(catalogue.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(count([](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }), 100) << "the title";
  EXPECT_GT(count([](QColor c) { return c.lightness() > 200; }), catalogue.width() * catalogue.height() / 16)
      << "the catalogue's light faces";

  // the drag task's markers over the movies (the scene's, before the press;
  // the task's own, during the drag): the start box's blue cross and its
  // yellow tint, the end box's red cross
  const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
  const auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  // (a yellow tint over the movie's grey grid, or over its orange cell)
  const auto yellowish = [](QColor c) { return c.red() > 200 && c.blue() < c.red() - 50; };
  for (const char* picture : {"leccion4-escena03.png", "leccion4-escena03-paso2.png", "leccion4-escena03-paso4.png"}) {
    SCOPED_TRACE(picture);
    const QImage scene(QString::fromStdString((shots / picture).string()));
    ASSERT_FALSE(scene.isNull());
    // the vertical strokes of the crosses (boxes 150,200-210,240 and
    // 550,300-610,340; two pixels wide about their centres)
    const auto stroke = [&](int cx, int y, auto colour) { return colour(scene.pixelColor(cx, y)) || colour(scene.pixelColor(cx - 1, y)); };
    EXPECT_TRUE(stroke(180, 206, blue)) << "start cross";
    EXPECT_TRUE(stroke(580, 306, red)) << "end cross";
    EXPECT_TRUE(yellowish(scene.pixelColor(158, 208))) << "start fill";
    if (GetParam() == Display::VirtualX) {
      // and the movie is beneath them: its grey grid, away from the cell's path
      const QColor beside = scene.pixelColor(620, 140);
      EXPECT_TRUE(beside.lightness() > 180 && beside.lightness() < 250) << beside.name().toStdString();
    }
  }
}

// The walk lives in a module of its own: when it cannot be loaded the walk
// does not start, says so and ends with 1, before any window shows.
TEST_P(Programs, AWalkWhoseModuleCannotBeLoadedEndsWithOne) {
  const fs::path shots = dir_ / "imagenes";
  auto r = Run("env LECTORIO_WALK_MODULE=" + ShellQuote((dir_ / "ninguno.so").string()) + " " + ShellQuote(kPlayer) +
               " --course " + ShellQuote(course().string()) + " --walk " + ShellQuote(shots.string()));
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Recorrido incompleto: no se puede cargar el recorrido"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("ninguno.so"), std::string::npos) << "the reason names the file: " << r.err;
  EXPECT_FALSE(fs::exists(shots / "leccion1-escena01.png"));
}

// The start-up bench's way in: the catalogue is painted, then the program
// ends by itself, quietly, saying when on its output.
TEST_P(Programs, QuitWhenShownEndsOnceTheCatalogueIsPainted) {
  auto r = Run(ShellQuote(kPlayer) + " --course " + ShellQuote(course().string()) + " --quit-when-shown");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "catálogo dibujado\n");
}

TEST_P(Programs, MistakesOfTheUserEndWithTwoAndSayWhatWasWrong) {
  struct Case {
    std::string command;
    const char* says;
    const char* neverSays = nullptr;  // a secret given by mistake
  };
  const Case cases[] = {
      {ShellQuote(kTool), "uso: lectorio-tool"},
      {ShellQuote(kTool) + " render-html", "uso: lectorio-tool render-html"},
      {ShellQuote(kTool) + " render-scene " + ShellQuote((course() / "Leccion01.LEC").string()) + " x out.png",
       "ESCENA debe ser un n"},
      {ShellQuote(kTool) + " --nada inspect-course", "opción desconocida: --nada"},
      {ShellQuote(kTool) + " --password=Secreto-77 inspect-course", "opción desconocida: --password\n", "Secreto-77"},
      {ShellQuote(kPlayer) + " --nada", "opción desconocida: --nada"},
  };
  for (const Case& c : cases) {
    auto r = Run(c.command);
    EXPECT_EQ(r.exitCode, 2) << c.command << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.command << "\n" << r.err;
    if (c.neverSays) {
      EXPECT_EQ(r.err.find(c.neverSays), std::string::npos) << r.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, Programs, ::testing::Values(Display::Offscreen, Display::VirtualX),
                         [](const auto& info) { return DisplayName(info.param); });

}  // namespace
}  // namespace lectorio
