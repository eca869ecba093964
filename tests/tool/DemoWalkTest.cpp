// The demo course played from start to end by the player's course walk,
// offscreen: every lesson opened from the catalogue, every scene shown and
// pictured, every lesson completed; and what the walk reports when the
// course or a lesson is missing (the boxes go to the output).
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;

const std::string kTool = LECTORIO_TOOL_PATH;
const std::string kPlayer = LECTORIO_PLAYER_PATH;

std::string Walk(const fs::path& course, const fs::path& shots) {
  return "QT_QPA_PLATFORM=offscreen timeout 240 " + ShellQuote(kPlayer) + " --course " + ShellQuote(course.string()) +
         " --walk " + ShellQuote(shots.string()) + " --walk-step 40";
}

class DemoWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string spec = std::string(LECTORIO_SOURCE_DIR) + "/examples/demo/course.json";
    auto packed = RunCommand(ShellQuote(kTool) + " pack " + ShellQuote(spec) + " " + ShellQuote(course().string()));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }
  fs::path course() const { return dir_.Path() / "curso"; }
  fs::path shots() const { return dir_.Path() / "imagenes"; }
  test::ScratchDir dir_;
};

TEST_F(DemoWalk, PlaysEveryLessonFromStartToEnd) {
  auto r = RunCommand(Walk(course(), shots()));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Recorrido del curso: 5 lecciones"), std::string::npos) << r.out;
  // The tasks of the kinds the player shows are done through input events
  // at their controls; the others are announced done.
  const struct {
    const char* line;
    int scenes;
    int lesson;
  } lessons[] = {
      {"El escritorio y las ventanas: 6 escenas mostradas, 4 tareas resueltas, 0 tareas dadas por hechas, completada\n",
       6, 1},
      {"Abrir y guardar documentos: 3 escenas mostradas, 3 tareas resueltas, 0 tareas dadas por hechas, completada\n",
       3, 2},
      {"Escribir y corregir texto: 2 escenas mostradas, 2 tareas resueltas, 0 tareas dadas por hechas, completada\n",
       2, 3},
      {"Tablas y listas: 4 escenas mostradas, 2 tareas resueltas, 0 tareas dadas por hechas, completada\n", 4, 4},
      {"Practicar las tareas: 13 escenas mostradas, 11 tareas resueltas, 0 tareas dadas por hechas, completada\n", 13,
       5},
  };
  for (const auto& l : lessons) {
    EXPECT_NE(r.out.find(l.line), std::string::npos) << r.out;
    for (int scene = 1; scene <= l.scenes; ++scene) {
      char name[64];
      std::snprintf(name, sizeof name, "leccion%d-escena%02d.png", l.lesson, scene);
      const QImage picture(QString::fromStdString((shots() / name).string()));
      EXPECT_EQ(picture.size(), QSize(800, 600)) << name;
    }
  }
  // the typing exercise a word a step, the form a field a step
  for (const char* step : {"leccion3-escena01-paso1.png", "leccion3-escena02-paso1.png", "leccion3-escena02-paso3.png"})
    EXPECT_FALSE(QImage(QString::fromStdString((shots() / step).string())).isNull()) << step;
  // the four lesson questions of lesson 4, an answer a step (each verdict
  // shows five seconds before the next question)
  for (int step = 1; step <= 4; ++step)
    EXPECT_FALSE(QImage(QString::fromStdString((shots() / ("leccion4-escena01-paso" + std::to_string(step) + ".png")).string()))
                     .isNull())
        << step;
  // the screen task of lesson 5, three levels deep: the menu, the entry on
  // the way and the option, each step pictured
  for (int step = 1; step <= 3; ++step)
    EXPECT_FALSE(QImage(QString::fromStdString((shots() / ("leccion5-escena11-paso" + std::to_string(step) + ".png")).string()))
                     .isNull())
        << step;
  EXPECT_NE(r.out.find("Recorrido completo"), std::string::npos);
  EXPECT_FALSE(QImage(QString::fromStdString((shots() / "catalogo.png").string())).isNull());
}

TEST_F(DemoWalk, MissingCourseAndMissingLessonAreReported) {
  // a lesson archive gone: the catalogue's box, the lesson not walked, the walk incomplete
  fs::remove(course() / "Leccion02.LEC");
  auto r = RunCommand(Walk(course(), shots()));
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("aviso: La lección seleccionada no se encuentra disponible."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Abrir y guardar documentos: no se pudo abrir"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Tablas y listas: 4 escenas mostradas"), std::string::npos) << "the walk goes on";
  EXPECT_NE(r.out.find("Recorrido incompleto"), std::string::npos);

  // no index at all: the box, then the end without a window
  const fs::path empty = dir_.Path() / "vacio";
  fs::create_directories(empty);
  r = RunCommand(Walk(empty, shots()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("aviso: No se encuentra el índice del Curso.\nEl curso no puede ser reproducido."),
            std::string::npos)
      << r.out;

  // an index that cannot be read: its box, an empty catalogue, and no walk
  // to call complete
  test::WriteFileText(empty / "Index.DCD", "no es un archivo comprimido");
  r = RunCommand(Walk(empty, shots()));
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("aviso: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Recorrido del curso: 0 lecciones\n  no hay lecciones que recorrer\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Recorrido incompleto"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Recorrido completo"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace lectorio
