// The player started with no course as a learner starts an installed one:
// from an empty folder, with no course beside the program, on a virtual X
// display. It asks for the course's folder in a window of its own and waits
// for the learner; Escape there (what the test does to close it) ends it
// with status 0. And the course's index given on the command line, as the
// desktop entry passes it, opens the course.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;

const std::string kPlayer = LECTORIO_PLAYER_PATH;
const std::string kTool = LECTORIO_TOOL_PATH;

class CourseChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v xvfb-run && command -v xdotool").exitCode != 0)
      GTEST_SKIP() << "no xvfb-run or xdotool on this machine";
    fs::create_directories(empty());
  }
  fs::path empty() const { return dir_ / "vacia"; }

  // The command in the empty folder, with settings of its own (no recent
  // courses), on a virtual display, with no sound service to connect to.
  test::CommandResult OnScreen(const std::string& script) {
    return RunCommand("cd " + ShellQuote(empty().string()) + " && env -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" +
                      ShellQuote((dir_ / "config").string()) +
                      " PULSE_SERVER=unix:/nonexistent/pulse timeout 180 xvfb-run -a -s '-screen 0 1024x768x24' sh -c " +
                      ShellQuote(script));
  }

  test::ScratchDir dir_;
};

TEST_F(CourseChoice, WithNoCourseTheFolderDialogWaitsAndEscapeEndsWithZero) {
  const std::string script =
      ShellQuote(kPlayer) +
      " 2>player.err & pid=$!\n"
      "window=\n"
      "for i in $(seq 300); do\n"
      "  window=$(xdotool search --name 'Elija la carpeta del curso' 2>/dev/null | head -1)\n"
      "  [ -n \"$window\" ] && break\n"
      "  kill -0 $pid 2>/dev/null || break\n"
      "  sleep 0.1\n"
      "done\n"
      "[ -n \"$window\" ] && echo shown\n"
      "sleep 0.5\n"
      "kill -0 $pid 2>/dev/null && echo waiting\n"
      "[ -n \"$window\" ] && xdotool windowfocus --sync $window key Escape\n"
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
      "kill -0 $pid 2>/dev/null && { echo 'still running'; kill $pid; }\n"
      "wait $pid; echo \"status $?\"\n";
  const auto r = OnScreen(script);
  EXPECT_NE(r.out.find("shown\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("waiting\n"), std::string::npos) << "the program ended by itself: " << r.out;
  EXPECT_NE(r.out.find("status 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("still running"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "config" / "lectorio" / "recent-courses")) << "nothing was opened";
}

TEST_F(CourseChoice, TheCourseOrItsIndexOnTheCommandLineOpensItAndIsRemembered) {
  const fs::path course = dir_ / "curso";
  const std::string spec = std::string(LECTORIO_SOURCE_DIR) + "/examples/demo/course.json";
  const auto packed = RunCommand(ShellQuote(kTool) + " pack " + ShellQuote(spec) + " " + ShellQuote(course.string()));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  for (const fs::path& given : {course, course / "Index.DCD"}) {
    // --quit-when-shown: the catalogue painted, then the end
    auto r = OnScreen(ShellQuote(kPlayer) + " " + ShellQuote(given.string()) + " --quit-when-shown");
    EXPECT_EQ(r.exitCode, 0) << given << r.out << r.err;
    EXPECT_EQ(r.out, "catálogo dibujado\n") << given;
  }
  // the start-up measure is not a learner's: nothing remembered
  EXPECT_FALSE(fs::exists(dir_ / "config" / "lectorio" / "recent-courses"));

  // a learner's opening is remembered; the program is closed by the test
  const auto r = OnScreen(ShellQuote(kPlayer) + " " + ShellQuote((course / "Index.DCD").string()) +
                          " 2>/dev/null & pid=$!; for i in $(seq 300); do [ -s \"$XDG_CONFIG_HOME/lectorio/recent-courses\" ] "
                          "&& break; sleep 0.1; done; kill $pid; wait $pid");
  const Bytes remembered = test::ReadFileBytes(dir_ / "config" / "lectorio" / "recent-courses");
  EXPECT_EQ(std::string(remembered.begin(), remembered.end()), course.string() + "\n") << r.out << r.err;

  // a folder given that holds no course still says so and ends with 1
  const auto none = OnScreen("env LECTORIO_VERBOSE= " + ShellQuote(kPlayer) + " . --walk " +
                             ShellQuote((dir_ / "imagenes").string()));
  EXPECT_EQ(none.exitCode, 1) << none.out << none.err;
  EXPECT_NE(none.out.find("No se encuentra el índice del Curso."), std::string::npos) << none.out;
}

}  // namespace
}  // namespace lectorio
