// lectorio-course-server admin, run as a program on both engines: what each
// command leaves in the database, what a learner then can do through the
// server, and the statuses and messages of mistakes.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerDatabase.h"
#include "server/ServerHarness.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::DbEngine;

// Every test runs once per engine, on a database of its own. Commands are given the database's
// location directly and need no running server; a test starts the server only when it wants to see
// the effect as a learner would.
class Admin : public ::testing::TestWithParam<DbEngine> {
 protected:
  void SetUp() override { database = std::make_unique<test::ServerDatabase>(GetParam(), dir.Path()); }
  test::CommandResult Run(const std::string& arguments, const std::string& input = "") {
    return test::RunCourseAdmin(database->Location(), arguments, dir.Path(), input);
  }
  // Uses a new client for each attempt, so the answer depends on the password given and not on a
  // session left by an earlier sign-in. The server must have been started before this is called.
  bool SignsIn(const std::string& user, const std::string& password) {
    THttpClient c;
    c.UseProxy = false;
    return Login(c, server->BaseUrl(), LoginRequest{user, password, "C", ""}).Accepted();
  }

  // Members are destroyed in reverse order: the server stops before its database goes, and the
  // scratch folder that holds their files goes last.
  test::ScratchDir dir;
  std::unique_ptr<test::ServerDatabase> database;
  std::unique_ptr<test::CourseServerProcess> server;
};

INSTANTIATE_TEST_SUITE_P(Engines, Admin, ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres),
                         [](const auto& info) { return test::EngineName(info.param); });

TEST_P(Admin, LearnersComeFromACsvAndSignIn) {
  // The rows cover a comma inside quotes, doubled quotes inside a quoted field, CRLF line ends and
  // optional columns left empty.
  test::WriteFileText(dir / "alumnos.csv",
                      "user,password,treatment,names,surnames,number\r\n"
                      "ana,Clave1,Sra.,Ana,\"Pérez, María\",12\r\n"
                      "luis,\"con \"\"comillas\"\"\",,Luis,,\r\n");
  test::CommandResult r = Run("learners import " + test::ShellQuote((dir / "alumnos.csv").string()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("Clave1"), std::string::npos);
  EXPECT_EQ(database->QueryRow("SELECT treatment, names, surnames, number FROM learners WHERE login = ?1", {"ana"}),
            (std::vector<std::string>{"Sra.", "Ana", "Pérez, María", "12"}));
  // rfind with position 0 succeeds only at the very start, so this checks that the stored value
  // begins with the Argon2id marker and is not the plain password.
  EXPECT_EQ(database->Scalar("SELECT password_hash FROM learners WHERE login = ?1", {"luis"}).rfind("$argon2id$", 0), 0u);
  server = std::make_unique<test::CourseServerProcess>(fs::path(), database->Location(), dir / "server.err");
  EXPECT_TRUE(SignsIn("ana", "Clave1"));
  EXPECT_TRUE(SignsIn("luis", "con \"comillas\""));
  // The part of the password before the space and the quotes is not enough, so the field was not
  // cut short on import.
  EXPECT_FALSE(SignsIn("luis", "con"));
}

// A bad row is named by its line, and nothing of the file is kept.
TEST_P(Admin, ABadCsvRowKeepsTheWholeFileOut) {
  struct Case {
    const char* row;
    const char* message;
  };
  for (const Case& c : {Case{"zoe,,,,,", ":3: falta la contraseña de zoe"}, Case{",pw,,,,", ":3: falta el usuario"},
                        Case{"zoe,pw,,,,doce", ":3: el legajo no es un número entero: doce"},
                        Case{"zoe,pw,,,", ":3: se esperaban 6 columnas"},
                        Case{"ANA,pw,,,,", ":3: el usuario ANA ya está en una línea anterior"},
                        Case{"zoe,\"pw,,,,", ":3: unas comillas sin cerrar"}}) {
    test::WriteFileText(dir / "malo.csv", std::string("user,password,treatment,names,surnames,number\nana,a1,,,,\n") +
                                              c.row + "\n");
    test::CommandResult r = Run("learners import " + test::ShellQuote((dir / "malo.csv").string()));
    EXPECT_EQ(r.exitCode, 1) << c.row;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.row << ": " << r.err;
    // The valid row for ana must be left out as well. The database is shared by all the cases, so
    // a row kept by one of them would also upset the next.
    EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM learners"), "0") << c.row;
  }
}

TEST_P(Admin, PasswordsDisablingAndTutors) {
  // The password goes in as the command's input, not among its arguments.
  ASSERT_EQ(Run("learners add eva", "Primera\n").exitCode, 0);
  EXPECT_EQ(Run("learners add EVA", "otra\n").exitCode, 1) << "already there, whatever the case";
  // Empty input means no password was given, which fails with status 1; the count of learners at
  // the end confirms that nothing was stored.
  test::CommandResult empty = Run("learners add sin", "");
  EXPECT_EQ(empty.exitCode, 1);
  ASSERT_EQ(Run("tutors add profe", "Tutor-1\n").exitCode, 0);
  EXPECT_EQ(database->Scalar("SELECT password_hash FROM tutors WHERE login = ?1", {"profe"}).rfind("$argon2id$", 0), 0u);

  server = std::make_unique<test::CourseServerProcess>(fs::path(), database->Location(), dir / "server.err");
  EXPECT_TRUE(SignsIn("eva", "Primera"));
  // The server is already running, so the new password has to take effect without a restart.
  ASSERT_EQ(Run("learners password eva", "Segunda\n").exitCode, 0);
  EXPECT_FALSE(SignsIn("eva", "Primera"));
  EXPECT_TRUE(SignsIn("eva", "Segunda"));
  EXPECT_EQ(Run("learners password nadie", "x\n").exitCode, 1);

  // A disabled learner's session ends and she signs in no more.
  THttpClient c;
  // This client is kept from the sign-in to the lesson request below, so that request is made in
  // the session opened before the learner was disabled.
  c.UseProxy = false;
  LoginResult login = Login(c, server->BaseUrl(), LoginRequest{"eva", "Segunda", "C", ""});
  ASSERT_TRUE(login.Accepted());
  ASSERT_EQ(Run("learners disable eva").exitCode, 0);
  EXPECT_FALSE(StartLesson(c, server->BaseUrl(), login.learnerId, "L1", "M1").carried);
  EXPECT_FALSE(SignsIn("eva", "Segunda"));
  // Only eva is counted: disabling keeps her row, the refused "EVA" and "sin" left none, and the
  // tutor is stored in a table of his own.
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM learners"), "1") << "kept";
  EXPECT_EQ(Run("learners disable nadie").exitCode, 1);
}

TEST_P(Admin, QuestionnairesAndReports) {
  // The chapter name contains a comma so that the scores report has to quote it.
  test::WriteFileText(dir / "q.json", R"({"questionnaires": [{"id": "EV1", "module": "M1", "chapter": "1, intro",
    "quota": 1, "questions": [{"key": "Q1", "text": "uno", "answers": [{"text": "sí", "correct": true}]}]}]})");
  ASSERT_EQ(Run("questionnaires import " + test::ShellQuote((dir / "q.json").string())).exitCode, 0);
  ASSERT_EQ(Run("learners add ana", "Clave1\n").exitCode, 0);
  server = std::make_unique<test::CourseServerProcess>(fs::path(), database->Location(), dir / "server.err");
  THttpClient c;
  c.UseProxy = false;
  LoginResult login = Login(c, server->BaseUrl(), LoginRequest{"ana", "Clave1", "C", ""});
  ASSERT_TRUE(login.Accepted());
  LessonStartResult start = StartLesson(c, server->BaseUrl(), login.learnerId, "L1", "M1");
  ASSERT_TRUE(start.carried);
  // The values true, 1 and 9 come back in the viewings report as completed, first_scene and
  // last_scene, which is the ",1,1,9" looked for below.
  ASSERT_TRUE(EndLesson(c, server->BaseUrl(), start.viewingId, true, 1, 9).carried);
  QuestionnaireResult q = FetchQuestionnaire(c, server->BaseUrl(), "EV1", 1);
  ASSERT_TRUE(q.carried) << q.errorMessage;
  ASSERT_TRUE(SaveQuestionnaire(c, server->BaseUrl(), q.evaluationId, 1, 7).carried);

  test::CommandResult viewings = Run("report viewings");
  ASSERT_EQ(viewings.exitCode, 0) << viewings.err;
  const std::string header = "user,module,lesson,started,ended,completed,first_scene,last_scene\n";
  ASSERT_EQ(viewings.out.rfind(header, 0), 0u) << viewings.out;
  const std::string row = viewings.out.substr(header.size());
  // The start and end times change from run to run, so only the text on either side of them is
  // compared; counting line ends then shows that there is a single row.
  EXPECT_EQ(row.rfind("ana,M1,L1,", 0), 0u) << row;
  EXPECT_NE(row.find(",1,1,9\n"), std::string::npos) << row;
  EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1);

  test::CommandResult scores = Run("report scores");
  ASSERT_EQ(scores.exitCode, 0) << scores.err;
  // The 1 and 7 saved above appear as correct and points. The comparison stops before the stored
  // time, which is not predictable.
  EXPECT_EQ(scores.out.rfind("user,questionnaire,module,chapter,correct,points,stored\nana,EV1,M1,\"1, intro\",1,7,", 0),
            0u)
      << scores.out;
}

TEST_P(Admin, UsageMistakesAreStatusTwo) {
  // Status 2 is for a command line that cannot be understood, status 1 for a well-formed command
  // that fails. "learners add a b" gets no password either, yet gives 2, so the arguments are
  // judged before the missing password.
  for (const char* arguments : {"", "learners", "learners frob x", "learners add", "report", "report everything",
                                "--verbose report viewings", "learners add a b"}) {
    test::CommandResult r = Run(arguments);
    EXPECT_EQ(r.exitCode, 2) << arguments;
    EXPECT_NE(r.err.find("uso: lectorio-course-server admin"), std::string::npos) << arguments;
    EXPECT_EQ(r.out, "") << arguments;
  }
  test::CommandResult missing = Run("questionnaires import /nonexistent.json");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no se puede leer /nonexistent.json"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace lectorio
