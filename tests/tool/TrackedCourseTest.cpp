// The tracked demo course played by the real program, offscreen, against the
// stand-in course server run as a process: the walk signs in through the
// login window, sees the learner's lesson states, plays every lesson and
// both chapter questionnaires, and the server has stored every viewing with
// its scene range and both scores; the same once through tinyproxy with
// basic authentication; a wrong password and a server that is down end the
// program before the catalogue, and the password is never printed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "base/Settings.h"
#include "server/ServerHarness.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;

const std::string kSource = LECTORIO_SOURCE_DIR;
const std::string kPassword = "demo-2026";

class TrackedCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<test::CourseServerProcess>(kSource + "/examples/demo/server/seed.json",
                                                         dir / "course.db", dir / "server.err");
    auto made = RunCommand("python3 " + ShellQuote(kSource + "/scripts/tracked-course.py") + " " +
                           ShellQuote(server->BaseUrl()) + " " + ShellQuote((dir / "course.json").string()));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto packed = RunCommand(ShellQuote(LECTORIO_TOOL_PATH) + " pack " + ShellQuote((dir / "course.json").string()) +
                             " " + ShellQuote((dir / "curso").string()));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    test::WriteFileText(dir / "no-proxy.ini", "ProxyEnable=0\n");
  }

  // The walk of the packed course, offscreen, signing in as given.
  test::CommandResult Walk(const std::string& user, const std::string& password, const std::string& extraEnv = "") {
    const std::string env = "QT_QPA_PLATFORM=offscreen http_proxy= HTTP_PROXY= LECTORIO_PROXY_SETTINGS=" +
                            ShellQuote((dir / "no-proxy.ini").string()) + " LECTORIO_WALK_USER=" + ShellQuote(user) +
                            " LECTORIO_WALK_PASSWORD=" + ShellQuote(password) + " " + extraEnv + " ";
    return RunCommand(env + "timeout 300 " + ShellQuote(LECTORIO_PLAYER_PATH) + " --course " +
                      ShellQuote((dir / "curso").string()) + " --walk " + ShellQuote((dir / "imagenes").string()) +
                      " --walk-step 40");
  }

  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dir / "course.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
          std::string row;
          for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "null");
          }
          rows.push_back(row);
        }
      } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
  }

  void ExpectEverythingStored() {
    EXPECT_EQ(Rows("SELECT lesson, completed, first_scene, last_scene FROM viewings ORDER BY rowid"),
              (std::vector<std::string>{"LEC-0101|1|0|5", "LEC-0102|1|1|2", "LEC-0201|1|0|1", "LEC-0202|1|0|3",
                                        "LEC-0203|1|0|12"}));
    EXPECT_EQ(Rows("SELECT a.questionnaire_id, r.correct, r.points FROM results r JOIN attempts a ON a.id = "
                   "r.attempt_id ORDER BY a.questionnaire_id"),
              (std::vector<std::string>{"EV-MOD-01|3|10", "EV-MOD-02|2|10"}));
  }

  test::ScratchDir dir;
  std::unique_ptr<test::CourseServerProcess> server;
};

TEST_F(TrackedCourse, SignsInPlaysEverythingAndTheServerKeepsIt) {
  auto r = Walk("ana", kPassword);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* line : {
           "  aviso: Ha ingresado Sra. Ana Gómez\n",
           "Recorrido del curso: 7 lecciones\n",
           // resumed where the server said it was left
           "  Abrir y guardar documentos: 2 escenas mostradas, 2 tareas resueltas, 0 tareas dadas por hechas, completada\n",
           "  Cuestionario Evaluativo (Capítulo 1 - Primeros pasos): 1 escenas mostradas, 1 tareas resueltas, 0 tareas "
           "dadas por hechas, completada\n",
           "  Cuestionario Evaluativo (Capítulo 2 - Textos y tablas): 1 escenas mostradas, 1 tareas resueltas, 0 tareas "
           "dadas por hechas, completada\n",
           "Recorrido completo\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find(kPassword), std::string::npos);
  ExpectEverythingStored();
  // the catalogue as signed in, and a questionnaire graded with its score
  EXPECT_EQ(QImage(QString::fromStdString((dir / "imagenes" / "catalogo-inicio.png").string())).size(), QSize(800, 600));
  EXPECT_EQ(QImage(QString::fromStdString((dir / "imagenes" / "leccion3-escena01-paso5.png").string())).size(),
            QSize(800, 600));
}

TEST_F(TrackedCourse, ThroughAProxyThatAsksForBasicAuthentication) {
  test::TinyProxy proxy(dir.Path(), std::make_pair(std::string("lector"), std::string("clave-proxy")));
  test::WriteFileText(dir / "proxy.ini", "ProxyServer=127.0.0.1:" + std::to_string(proxy.Port()) + "\nProxyEnable=1\n");
  // with every library's complaint let through, and a temporary path of the
  // test's own to look into afterwards
  fs::create_directories(dir / "tmp");
  const std::string viaProxy = "LECTORIO_PROXY_SETTINGS=" + ShellQuote((dir / "proxy.ini").string()) +
                               " LECTORIO_WALK_PROXY_USER=lector LECTORIO_WALK_PROXY_PASSWORD=clave-proxy"
                               " LECTORIO_VERBOSE=1 TMPDIR=" + ShellQuote((dir / "tmp").string());
  auto r = Walk("ana", kPassword, viaProxy);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Recorrido completo\n"), std::string::npos) << r.out;
  ExpectEverythingStored();
  const std::string log = proxy.Log();
  for (const char* command : {"VELDARO_CD_LOGIN", "Cuestionarios", "Cuestionario", "CuestionarioGuardar",
                              "VELDARO_LECCION_INI", "VELDARO_LECCION_FIN", "VELDARO_CD_LOGOUT"})
    EXPECT_NE(log.find("POST " + server->BaseUrl() + command), std::string::npos) << command << "\n" << log;
  // the proxy user is remembered for the next time, its password never
  const Bytes saved = test::ReadFileBytes(dir / "proxy.ini");
  const std::string settings(saved.begin(), saved.end());
  EXPECT_NE(settings.find("ProxyUser"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("clave-proxy"), std::string::npos) << settings;
  // No secret (the learner's password, the proxy's, the archives') is
  // printed, logged, kept by the server or left in a temporary file; the
  // program's temporary folder is gone.
  const std::string secrets[] = {kPassword, "clave-proxy", ArchivePassword()};
  for (const std::string& secret : secrets) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
  for (const fs::path& folder : {dir / "tmp", dir.Path()}) {
    const bool deep = folder != dir.Path();
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
      if (!deep && it.depth() == 0 && it->is_directory()) it.disable_recursion_pending();
      if (!it->is_regular_file()) continue;
      const std::string name = it->path().filename().string();
      if (deep) {
        EXPECT_EQ(name.rfind("zodl_", 0), std::string::npos) << it->path() << " was left behind";
      }
      // the proxy's own files; the course maker's
      if (name == "tinyproxy.log" || name == "tinyproxy.conf" || name == "course.json") continue;
      const Bytes bytes = test::ReadFileBytes(it->path());
      const std::string text(bytes.begin(), bytes.end());
      for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << it->path();
    }
    if (!deep) continue;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().filename().string().rfind("lectorio-", 0), 0u) << entry.path() << " was left behind";
  }
}

TEST_F(TrackedCourse, AWrongPasswordOrAServerThatIsDownNeverOpensTheCatalogue) {
  auto wrong = Walk("ana", "no-es-esta");
  EXPECT_EQ(wrong.exitCode, 1) << wrong.out << wrong.err;
  EXPECT_NE(wrong.out.find("aviso: La combinación de Usuario y Contraseña ingresadas es inválida."), std::string::npos)
      << wrong.out;
  EXPECT_NE(wrong.out.find("Recorrido incompleto: no se ingresó al Lectorio"), std::string::npos) << wrong.out;
  EXPECT_EQ(wrong.out.find("Recorrido del curso"), std::string::npos);
  EXPECT_EQ(wrong.out.find("no-es-esta"), std::string::npos);
  EXPECT_EQ(wrong.err.find("no-es-esta"), std::string::npos);

  ASSERT_TRUE(server->Process().Stop());
  auto down = Walk("ana", kPassword);
  EXPECT_EQ(down.exitCode, 1) << down.out << down.err;
  EXPECT_NE(down.out.find("aviso: No se ha podido consultar al servidor. "), std::string::npos) << down.out;
  EXPECT_EQ(down.out.find("inválida"), std::string::npos) << "a server that is down is no wrong password";
  EXPECT_TRUE(Rows("SELECT id FROM viewings").empty());
}

}  // namespace
}  // namespace lectorio
