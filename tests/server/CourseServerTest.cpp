// lectorio-course-server as a child process on a free loopback port, driven
// through the client: every command, the form login, sessions by cookie, what
// is stored, malformed bodies, the same through tinyproxy, and lectorio-tool's
// call command. Each runs on both engines: an SQLite file and a PostgreSQL
// database.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "base/Text1252.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerDatabase.h"
#include "server/ServerHarness.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const Bytes kPicture = {0xFF, 0xD8, 0xFF, 0xE0, 'p', 'i', 'c', 0x00, 0xFF, 0xD9};

// Texts as the server sends them (Windows-1252).
std::string W(const char* utf8) { return Utf8ToWin1252(utf8); }

const char* kSeed = R"({
  "learners": [
    {"user": "maria", "password": "Secreto1", "treatment": "Sra.", "names": "María", "surnames": "López",
     "number": 1042, "id": "11111111-2222-4333-8444-555555555555"},
    {"user": "pedro", "password": "otra", "names": "Pedro"}
  ],
  "lessonStates": [
    {"user": "maria", "module": "M1", "lesson": "L1", "file": "leccion1.zip", "state": "E", "scene": 4},
    {"user": "maria", "module": "M1", "lesson": "L2", "file": "leccion2.zip", "state": "F", "scene": 0}
  ],
  "questionnaires": [
    {"id": "EV1", "module": "M1", "chapter": "1 - Introducción", "quota": 2, "questions": [
      {"key": "Q1", "text": "¿Cuánto es dos más dos?", "explanation": "Cuatro.", "pointsIfCorrect": 10,
       "pointsIfWrong": -2, "answers": [{"text": "4", "correct": true}, {"text": "5"}, {"text": "22"}]},
      {"key": "Q2", "kind": "click", "text": "Pulse el botón", "pointsIfCorrect": 5, "picture": "pregunta.jpg",
       "area": {"left": 10, "top": 20, "width": 30, "height": 40}}
    ]},
    {"id": "EV2", "module": "M2", "chapter": "2 - Práctica", "quota": 1, "questions": [
      {"key": "A", "text": "uno", "answers": [{"text": "sí", "correct": true}]},
      {"key": "B", "text": "dos", "answers": [{"text": "no", "correct": true}]},
      {"key": "C", "text": "tres", "answers": [{"text": "tal vez", "correct": true}]}
    ]}
  ]
})";

// A server with the seed above, its database in the scratch folder or in
// the test cluster.
class CourseServer : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    test::WriteFileText(dir / "seed.json", kSeed);
    test::WriteFileBytes(dir / "pregunta.jpg", kPicture);
    database = std::make_unique<test::ServerDatabase>(GetParam(), dir.Path());
    server = std::make_unique<test::CourseServerProcess>(dir / "seed.json", database->Location(), dir / "server.err");
    client.UseProxy = false;
  }

  // Runs a query on the server's database and returns the first row's
  // columns as text.
  std::vector<std::string> QueryRow(const std::string& sql, const std::string& parameter = {}) {
    try {
      return database->QueryRow(sql, parameter.empty() ? std::vector<std::string>{} : std::vector<std::string>{parameter});
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return {};
    }
  }

  LoginResult LoginAs(THttpClient& c, const std::string& user, const std::string& password) {
    return Login(c, server->BaseUrl(), LoginRequest{user, password, "CURSO-1", "equipo-7"});
  }

  test::ScratchDir dir;
  std::unique_ptr<test::ServerDatabase> database;
  std::unique_ptr<test::CourseServerProcess> server;
  THttpClient client;
};

INSTANTIATE_TEST_SUITE_P(Engines, CourseServer, ::testing::Values(test::DbEngine::Sqlite, test::DbEngine::Postgres),
                         [](const auto& info) { return test::EngineName(info.param); });

TEST_P(CourseServer, LoginIsRefusedForUnknownLearnersAndWrongPasswords) {
  struct Case {
    const char* user;
    const char* password;
  };
  for (const Case& c : {Case{"nadie", "Secreto1"}, Case{"maria", "secreto1"}, Case{"maria", ""}, Case{"", ""}}) {
    LoginResult r = LoginAs(client, c.user, c.password);
    EXPECT_FALSE(r.carried) << c.user << "/" << c.password;
    EXPECT_EQ(client.Response.Code, 0);
    EXPECT_EQ(r.errorMessage, W("La combinación de Usuario y Contraseña ingresadas es inválida."));
    EXPECT_FALSE(r.lessonStates);
  }
  // User names are found without regard to letter case.
  EXPECT_TRUE(LoginAs(client, "MARIA", "Secreto1").Accepted());
}

TEST_P(CourseServer, PasswordsAreStoredOnlyAsSaltedHashes) {
  std::vector<std::string> row = QueryRow("SELECT password_hash, form_password_hash FROM learners WHERE login = ?1", "maria");
  ASSERT_EQ(row.size(), 2u);
  for (const auto& hash : row) {
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("Secreto1"), std::string::npos);
    EXPECT_EQ(hash.find("secreto1"), std::string::npos);
  }
  EXPECT_NE(row[0], row[1]);
  // Two learners never share a hash, even for the same password (salted).
  std::vector<std::string> pedro = QueryRow("SELECT password_hash FROM learners WHERE login = ?1", "pedro");
  ASSERT_EQ(pedro.size(), 1u);
  EXPECT_NE(pedro[0], row[0]);
}

// Everything the server keeps or prints after a login by message and one by
// form: no password and no session token in the clear, in the database
// (with its journal) or in what the server wrote.
TEST_P(CourseServer, NoPasswordNorSessionTokenIsKeptOrPrintedInTheClear) {
  ASSERT_TRUE(LoginAs(client, "maria", "Secreto1").carried);
  httplib::Client form("127.0.0.1", server->Port());
  const httplib::Result answer =
      form.Post("/Login", "USERNAME=maria&PASSWORD=secreto1&PRODUCTUUID=CURSO-1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  const std::string cookie = answer->get_header_value("Set-Cookie");
  const std::string prefix = "LECTORIO_SESSION=";
  ASSERT_EQ(cookie.rfind(prefix, 0), 0u) << cookie;
  const std::string token = cookie.substr(prefix.size(), cookie.find(';') - prefix.size());
  ASSERT_GE(token.size(), 16u) << cookie;
  EXPECT_EQ(QueryRow("SELECT COUNT(*) FROM sessions"), std::vector<std::string>{"2"}) << "both sessions are kept";
  ASSERT_TRUE(server->Process().Stop());
  std::vector<fs::path> files = database->StorageFiles();
  EXPECT_FALSE(files.empty());
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    if (entry.path().filename() != "seed.json") files.push_back(entry.path());  // not the administrator's own file
  std::vector<std::string> secrets = {"Secreto1", "secreto1", token};
  // the database's own password is not printed either
  if (GetParam() == test::DbEngine::Postgres) secrets.push_back(test::PostgresCluster::Shared().Password());
  for (const auto& file : files) {
    const Bytes bytes = test::ReadFileBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    for (const std::string& secret : secrets)
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << file;
  }
}

// The whole road of a tracked course through the shared client: the
// questionnaires, the login, a lesson viewing, a questionnaire with its
// result, the logout, and the next login seeing what was stored.
TEST_P(CourseServer, EveryCommandThroughTheSharedClient) {
  setenv("LECTORIO_PROXY_SETTINGS", (dir / "no-proxy.ini").c_str(), 1);
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  THttpClient& shared = SharedHttpClient();
  ASSERT_FALSE(shared.UseProxy);
  const std::string& base = server->BaseUrl();

  // Before signing in: the questionnaires by chapter are public...
  QuestionnairesResult list = FetchQuestionnaires(shared, base);
  ASSERT_TRUE(list.carried);
  ASSERT_TRUE(list.questionnaires);
  MemTable& chapters = *list.questionnaires;
  EXPECT_EQ(chapters.RecordCount(), 2);
  ASSERT_TRUE(chapters.Locate("MODULO_UUID;CAPITULO", {"m2", W("2 - PRÁCTICA")}));
  EXPECT_EQ(chapters.AsString(0), "EV2");
  EXPECT_EQ(chapters.AsString(1), "M2");
  EXPECT_EQ(chapters.AsInteger(3), 1);

  // ...but a viewing needs the session cookie.
  LessonStartResult early = StartLesson(shared, base, "11111111-2222-4333-8444-555555555555", "L1", "M1");
  EXPECT_FALSE(early.carried);
  EXPECT_EQ(early.errorMessage, W("No hay una sesión iniciada."));

  // Login.
  LoginResult login = LoginAs(shared, "maria", "Secreto1");
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  EXPECT_EQ(login.LearnerName(), W("Sra. María López"));
  EXPECT_EQ(login.learnerId, "11111111-2222-4333-8444-555555555555");
  EXPECT_EQ(login.learnerNumber, 1042);
  KeepLearner(shared, login);
  EXPECT_EQ(shared.LearnerNumber, 1042);
  EXPECT_EQ(shared.Response.DataSetCount(), 3);
  ASSERT_NE(shared.Response.DataSetOrNull(0), nullptr);
  EXPECT_FALSE(shared.Response.DataSetOrNull(0)->Active()) << "slot 0 of the login answer is empty";
  EXPECT_EQ(shared.Response.DataSetOrNull(1), nullptr) << "taken by the login call";
  ASSERT_TRUE(login.lessonStates);
  MemTable& states = *login.lessonStates;
  states.AddIndex("M", "MODULO_UUID;ARCHIVO");
  states.SetIndexName("M");
  ASSERT_TRUE(states.Locate("MODULO_UUID;LESSON_UUID", {"m1", "l1"}));
  EXPECT_EQ(states.AsString(1), "E");
  EXPECT_EQ(states.AsInteger(2), 4);
  ASSERT_TRUE(states.Locate("MODULO_UUID;LESSON_UUID", {"M1", "L2"}));
  EXPECT_EQ(states.AsString(1), "F");
  ASSERT_TRUE(login.chapterQuestionnaires);
  MemTable& byChapter = *login.chapterQuestionnaires;
  byChapter.First();
  EXPECT_EQ(byChapter.AsString(0), "EV1");
  EXPECT_EQ(byChapter.AsString(1), "M1");
  EXPECT_EQ(byChapter.AsString(2), W("1 - Introducción"));
  EXPECT_EQ(byChapter.AsInteger(3), 2);

  // A viewing: start, then end with completion and the range of scenes.
  LessonStartResult start = StartLesson(shared, base, shared.LearnerId, "L3", "M1");
  ASSERT_TRUE(start.carried) << start.errorMessage;
  ASSERT_FALSE(start.viewingId.empty());
  std::vector<std::string> open = QueryRow("SELECT state FROM lesson_states WHERE lesson = ?1", "L3");
  ASSERT_EQ(open, std::vector<std::string>{"E"});
  ServerReply end = EndLesson(shared, base, start.viewingId, true, 2, 6);
  ASSERT_TRUE(end.carried) << end.errorMessage;
  std::vector<std::string> viewing = QueryRow(
      "SELECT learner_id, module, lesson, completed, first_scene, last_scene, "
      "CASE WHEN ended IS NULL THEN 0 ELSE 1 END FROM viewings "
      "WHERE id = ?1",
      start.viewingId);
  EXPECT_EQ(viewing, (std::vector<std::string>{"11111111-2222-4333-8444-555555555555", "M1", "L3", "1", "2", "6", "1"}));
  // An unfinished viewing of L1 resumes where it stopped.
  LessonStartResult again = StartLesson(shared, base, shared.LearnerId, "L1", "M1");
  ASSERT_TRUE(again.carried);
  ASSERT_TRUE(EndLesson(shared, base, again.viewingId, false, 4, 7).carried);
  // Another learner's identifier, and a viewing that does not exist, are refused.
  EXPECT_FALSE(StartLesson(shared, base, "99999999-0000-4000-8000-000000000000", "L1", "M1").carried);
  ServerReply bogus = EndLesson(shared, base, "no-such-viewing", true, 0, 0);
  EXPECT_FALSE(bogus.carried);
  EXPECT_EQ(bogus.errorMessage, W("El cursado indicado no existe."));

  // A questionnaire: both questions (the quota is 2), then the result.
  QuestionnaireResult q = FetchQuestionnaire(shared, base, "EV1", 2);
  ASSERT_TRUE(q.carried) << q.errorMessage;
  EXPECT_EQ(q.dataSetCount, 2);
  ASSERT_FALSE(q.evaluationId.empty());
  ASSERT_TRUE(q.questions && q.answers);
  MemTable& questions = *q.questions;
  ASSERT_EQ(questions.RecordCount(), 2);
  questions.First();
  EXPECT_EQ(questions.AsString(0), "Q1");
  EXPECT_EQ(questions.AsString(1), W("¿Cuánto es dos más dos?"));
  EXPECT_EQ(questions.AsString(2), "Cuatro.");
  EXPECT_EQ(questions.AsInteger(3), 10);
  EXPECT_EQ(questions.AsInteger(4), -2);
  EXPECT_NE(questions.AsString(5), "C");
  EXPECT_TRUE(questions.AsBytes(6).empty());
  questions.Next();
  EXPECT_EQ(questions.AsString(0), "Q2");
  EXPECT_EQ(questions.AsString(5), "C");
  EXPECT_EQ(questions.AsBytes(6), kPicture);
  EXPECT_EQ(questions.AsInteger(7), 10);
  EXPECT_EQ(questions.AsInteger(8), 20);
  EXPECT_EQ(questions.AsInteger(9), 30);
  EXPECT_EQ(questions.AsInteger(10), 40);
  std::vector<std::string> answers;
  for (q.answers->First(); !q.answers->Eof(); q.answers->Next())
    answers.push_back(q.answers->AsString(0) + ":" + q.answers->AsString(1) + ":" + q.answers->AsString(2));
  EXPECT_EQ(answers, (std::vector<std::string>{"Q1:4:T", "Q1:5:F", "Q1:22:F"}));

  ServerReply saved = SaveQuestionnaire(shared, base, q.evaluationId, 1, 10);
  ASSERT_TRUE(saved.carried) << saved.errorMessage;
  std::vector<std::string> result = QueryRow(
      "SELECT r.correct, r.points, a.questionnaire_id, a.learner_id FROM results r JOIN attempts a ON a.id = "
      "r.attempt_id WHERE r.attempt_id = ?1",
      q.evaluationId);
  EXPECT_EQ(result, (std::vector<std::string>{"1", "10", "EV1", "11111111-2222-4333-8444-555555555555"}));
  ServerReply unknown = SaveQuestionnaire(shared, base, "no-such-draw", 1, 1);
  EXPECT_FALSE(unknown.carried);
  EXPECT_EQ(unknown.errorMessage, W("La evaluación indicada no existe."));

  // A quota below the number of questions draws that many.
  QuestionnaireResult drawn = FetchQuestionnaire(shared, base, "EV2", 1);
  ASSERT_TRUE(drawn.carried);
  ASSERT_EQ(drawn.questions->RecordCount(), 1);
  ASSERT_EQ(drawn.answers->RecordCount(), 1);
  EXPECT_EQ(drawn.answers->AsString(0), drawn.questions->AsString(0)) << "only the drawn question's answers";
  QuestionnaireResult missing = FetchQuestionnaire(shared, base, "EV9", 3);
  EXPECT_FALSE(missing.carried);
  EXPECT_EQ(missing.errorMessage, W("El cuestionario no existe."));

  // Logout drops the session: the cookie no longer signs anything in.
  EXPECT_TRUE(Logout(shared, base).carried);
  EXPECT_FALSE(StartLesson(shared, base, shared.LearnerId, "L1", "M1").carried);

  // The next login sees the stored states.
  LoginResult next = LoginAs(shared, "maria", "Secreto1");
  ASSERT_TRUE(next.Accepted());
  ASSERT_TRUE(next.lessonStates->Locate("MODULO_UUID;LESSON_UUID", {"M1", "L3"}));
  EXPECT_EQ(next.lessonStates->AsString(1), "F");
  EXPECT_EQ(next.lessonStates->AsInteger(2), 0);
  ASSERT_TRUE(next.lessonStates->Locate("MODULO_UUID;LESSON_UUID", {"M1", "L1"}));
  EXPECT_EQ(next.lessonStates->AsString(1), "E");
  EXPECT_EQ(next.lessonStates->AsInteger(2), 7);
}

TEST_P(CourseServer, SessionsBelongToTheirOwnClient) {
  ASSERT_TRUE(LoginAs(client, "maria", "Secreto1").Accepted());
  THttpClient other;
  other.UseProxy = false;
  ASSERT_TRUE(LoginAs(other, "pedro", "otra").Accepted());
  // Pedro's cookie does not let him report a viewing as Maria.
  EXPECT_FALSE(StartLesson(other, server->BaseUrl(), "11111111-2222-4333-8444-555555555555", "L1", "M1").carried);
  EXPECT_TRUE(StartLesson(client, server->BaseUrl(), "11111111-2222-4333-8444-555555555555", "L1", "M1").carried);
}

TEST_P(CourseServer, FormLoginAnswersTheNameOrZero) {
  std::string url = server->BaseUrl() + "Login";
  // The form lowers what was typed; the server keeps a hash of the lowered password.
  FormLoginResult ok = FormLogin(client, url, "MARIA", "SECRETO1", "CURSO-1");
  EXPECT_EQ(ok.body, W("Sra. María López"));
  EXPECT_FALSE(ok.Refused());
  // The form login signs in too.
  EXPECT_TRUE(StartLesson(client, server->BaseUrl(), "11111111-2222-4333-8444-555555555555", "L1", "M1").carried);
  FormLoginResult refused = FormLogin(client, url, "maria", "mala", "CURSO-1");
  EXPECT_TRUE(refused.Refused());
  EXPECT_TRUE(FormLogin(client, url, "nadie", "x", "CURSO-1").Refused());
}

TEST_P(CourseServer, MalformedBodiesAreAnsweredAndTheServerGoesOn) {
  httplib::Client raw("127.0.0.1", server->Port());
  const std::vector<std::string> bodies = {
      "", "x", std::string("\x01\x00\x01\x00garbage", 11), std::string("\x01\x00\x00\x00\xff\xff\xff\x7f", 8),
      std::string(100000, '\xff')};
  for (const auto& body : bodies) {
    auto res = raw.Post("/VELDARO_CD_LOGIN", body, "text/html");
    ASSERT_TRUE(res) << "the server answers";
    EXPECT_EQ(res->status, 200);
    TClientServerMessage answer;
    MemoryStream in(Bytes(res->body.begin(), res->body.end()));
    answer.LoadFromStream(in);
    EXPECT_EQ(answer.Code, 0);
    EXPECT_FALSE(answer.GetString("ERROR_MSG").empty());
  }
  // An unknown command is not found.
  client.Request.Clear();
  EXPECT_FALSE(client.SendMessage(server->BaseUrl() + "BORRAR_TODO"));
  EXPECT_EQ(client.Response.GetString("ERROR_MSG"), std::string(THttpClient::kFailurePrefix) + "HTTP/1.1 404 Not Found");
  // Still serving.
  EXPECT_TRUE(LoginAs(client, "maria", "Secreto1").Accepted());
  EXPECT_TRUE(server->Process().Running());
}

// A request the server cannot carry out (its database lost a table under
// it) is answered with a failure, and the administrator finds why on the
// server's standard error.
TEST_P(CourseServer, AFailureInsideTheServerIsAnsweredAndLoggedWithItsCause) {
  LoginResult login = LoginAs(client, "maria", "Secreto1");
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  ASSERT_NO_THROW(database->Execute("DROP TABLE viewings"));
  LessonStartResult start = StartLesson(client, server->BaseUrl(), login.learnerId, "L1", "M1");
  EXPECT_FALSE(start.carried);
  const Bytes err = test::ReadFileBytes(dir / "server.err");
  const std::string text(err.begin(), err.end());
  EXPECT_NE(text.find("VELDARO_LECCION_INI failed: SQL error"), std::string::npos) << text;
  EXPECT_NE(text.find("viewings"), std::string::npos) << text;
  EXPECT_TRUE(LoginAs(client, "maria", "Secreto1").Accepted()) << "still serving";
}

TEST_P(CourseServer, ThroughTinyproxyWithoutAuthentication) {
  test::TinyProxy proxy(dir.Path(), std::nullopt);
  client.UseProxy = true;
  client.ProxyHost = "127.0.0.1";
  client.ProxyPort = proxy.Port();
  LoginResult login = LoginAs(client, "maria", "Secreto1");
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  // The cookie travels through the proxy both ways.
  LessonStartResult start = StartLesson(client, server->BaseUrl(), login.learnerId, "L1", "M1");
  EXPECT_TRUE(start.carried) << start.errorMessage;
  std::string log = proxy.Log();
  EXPECT_NE(log.find("POST " + server->BaseUrl() + "VELDARO_CD_LOGIN"), std::string::npos) << log;
  EXPECT_NE(log.find("POST " + server->BaseUrl() + "VELDARO_LECCION_INI"), std::string::npos) << log;
}

TEST_P(CourseServer, ThroughTinyproxyWithBasicAuthentication) {
  test::TinyProxy proxy(dir.Path(), std::make_pair(std::string("lector"), std::string("clave-proxy")));
  client.UseProxy = true;
  client.ProxyHost = "127.0.0.1";
  client.ProxyPort = proxy.Port();

  // Without credentials the proxy refuses: a failed request. (tinyproxy
  // answers 407 and may close before reading the body, so the failure's own
  // text is either the status line or a reset connection.)
  LoginResult refused = LoginAs(client, "maria", "Secreto1");
  EXPECT_FALSE(refused.carried);
  EXPECT_EQ(refused.errorMessage.rfind(THttpClient::kFailurePrefix, 0), 0u) << refused.errorMessage;

  // Credentials without the basic-authentication choice are not sent.
  client.ProxyUser = "lector";
  client.ProxyPassword = "clave-proxy";
  EXPECT_FALSE(LoginAs(client, "maria", "Secreto1").carried);

  client.ProxyBasicAuth = true;
  client.ProxyPassword = "mala";
  EXPECT_FALSE(LoginAs(client, "maria", "Secreto1").carried);

  client.ProxyPassword = "clave-proxy";
  LoginResult login = LoginAs(client, "maria", "Secreto1");
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  EXPECT_TRUE(StartLesson(client, server->BaseUrl(), login.learnerId, "L1", "M1").carried);
  EXPECT_TRUE(FormLogin(client, server->BaseUrl() + "Login", "maria", "secreto1", "C").body == W("Sra. María López"));
}

TEST_P(CourseServer, ProxySettingsFileLeadsTheClientThroughTheProxy) {
  test::TinyProxy proxy(dir.Path(), std::nullopt);
  test::WriteFileText(dir / "proxy.ini", "ProxyServer=127.0.0.1:" + std::to_string(proxy.Port()) + "\n");
  setenv("LECTORIO_PROXY_SETTINGS", (dir / "proxy.ini").c_str(), 1);
  THttpClient viaSettings;
  unsetenv("LECTORIO_PROXY_SETTINGS");
  ASSERT_TRUE(viaSettings.UseProxy);
  EXPECT_TRUE(Logout(viaSettings, server->BaseUrl()).carried);
  EXPECT_NE(proxy.Log().find("POST " + server->BaseUrl() + "VELDARO_CD_LOGOUT"), std::string::npos);
}

// lectorio-tool call, run as a program.
TEST_P(CourseServer, ToolCallPrintsTheResponse) {
  std::string tool = test::ShellQuote(LECTORIO_TOOL_PATH);
  std::string env = "LECTORIO_PROXY_SETTINGS=" + test::ShellQuote((dir / "none.ini").string()) + " http_proxy= ";
  test::CommandResult ok = test::RunCommand(env + tool + " call " + server->BaseUrl() +
                                            " VELDARO_CD_LOGIN USER=S:maria PASS=S:Secreto1 CURSO=S:C1");
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  json out = json::parse(ok.out);
  EXPECT_EQ(out["Carried"], true);
  EXPECT_EQ(out["Code"], 1);
  EXPECT_EQ(out["Values"]["ALUMNO_NOMBRES"], "SMaría");
  EXPECT_EQ(out["Values"]["ALUMNO_LEGAJO"], "I1042");
  ASSERT_EQ(out["DataSets"].size(), 3u);
  EXPECT_TRUE(out["DataSets"][0].is_null());
  EXPECT_EQ(out["DataSets"][1]["Fields"][0],
            (json{{"Name", "MODULO_UUID"}, {"Type", "String"}, {"Size", 40}, {"Required", false}}));
  EXPECT_EQ(out["DataSets"][1]["Records"][0], (json{"M1", "E", 4, "L1", "leccion1.zip"}));

  // Blobs print as payloads; the base address may lack its last "/".
  std::string base = server->BaseUrl();
  base.pop_back();
  test::CommandResult q = test::RunCommand(env + tool + " call " + base + " Cuestionario UUID=S:EV1 CANTIDAD=I:2");
  ASSERT_EQ(q.exitCode, 0) << q.err;
  json questions = json::parse(q.out)["DataSets"][0]["Records"];
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1][6]["Size"], kPicture.size());
  EXPECT_EQ(questions[1][6]["Sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(questions[0][1], "¿Cuánto es dos más dos?");

  test::CommandResult refused =
      test::RunCommand(env + tool + " call " + server->BaseUrl() + " VELDARO_CD_LOGIN USER=S:maria PASS=S:no");
  EXPECT_EQ(refused.exitCode, 1);
  json r = json::parse(refused.out);
  EXPECT_EQ(r["Carried"], false);
  EXPECT_EQ(r["Code"], 0);
  EXPECT_EQ(r["Values"]["ERROR_MSG"], "SLa combinación de Usuario y Contraseña ingresadas es inválida.");

  int closed = test::FreeLoopbackPort();
  test::CommandResult down =
      test::RunCommand(env + tool + " call http://127.0.0.1:" + std::to_string(closed) + "/ Cuestionarios");
  EXPECT_EQ(down.exitCode, 1);
  std::string error = json::parse(down.out)["Values"]["ERROR_MSG"];
  EXPECT_EQ(error.rfind("SNo se ha podido consultar al servidor. \r", 0), 0u) << error;

  // A mistake in an argument names its field, never its value: the value
  // may be a password.
  for (const char* bad : {"PASS=Secreto1", "PASS=X:Secreto1", "PASS=I:Secreto1", "PASS=B:Secreto1", "=S:Secreto1",
                          "Secreto1"}) {
    test::CommandResult r2 =
        test::RunCommand(env + tool + " call " + server->BaseUrl() + " VELDARO_CD_LOGIN " + test::ShellQuote(bad));
    EXPECT_EQ(r2.exitCode, 2) << bad;
    EXPECT_EQ(r2.err.find("Secreto1"), std::string::npos) << r2.err;
    EXPECT_EQ(r2.out, "") << bad;
    if (bad[0] == 'P') {
      EXPECT_NE(r2.err.find("PASS"), std::string::npos) << r2.err;
    }
  }
  EXPECT_EQ(test::RunCommand(env + tool + " call " + server->BaseUrl()).exitCode, 2);
}


// --- requests that once kept every learner out ---

// A connection to the server on which a request's head was sent and nothing
// more; closed when it goes.
class OpenRequest {
 public:
  OpenRequest(int port, const std::string& head) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 send(fd_, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
  }
  ~OpenRequest() { close(fd_); }
  bool Connected() const { return connected_; }
  // The status line of the answer, waiting at most `seconds`; empty when
  // nothing came.
  std::string StatusLine(int seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, seconds * 1000) <= 0) return {};
    char buffer[256];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    const std::string text(buffer, static_cast<std::size_t>(n));
    return text.substr(0, text.find("\r\n"));
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string PostHead(const std::string& contentLength) {
  return "POST /VELDARO_CD_LOGIN HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/html\r\nContent-Length: " +
         contentLength + "\r\n\r\n";
}

// A login message whose one dataset has no fields and announces 1,048,576
// records (21 bytes as sent, compressed).
const Bytes kMillionEmptyRecords = {0x01, 0x00, 0x01, 0x00, 0xfb, 0xff, 0xff, 0xff, 0x7f, 0x06, 0x28,
                                    0x60, 0x04, 0x61, 0x46, 0x18, 0x8f, 0x41, 0x80, 0x01, 0x00};

TEST_P(CourseServer, AMessageAnnouncingAMillionEmptyRecordsKeepsNobodyWaiting) {
  // The message is refused as it is read, and others are served alongside.
  std::thread sender([port = server->Port()] {
    httplib::Client raw("127.0.0.1", port);
    for (int i = 0; i < 20; ++i)
      raw.Post("/VELDARO_CD_LOGIN",
               std::string(kMillionEmptyRecords.begin(), kMillionEmptyRecords.end()), "text/html");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(LoginAs(client, "maria", "Secreto1").Accepted());
  const auto waited = std::chrono::steady_clock::now() - start;
  sender.join();
  // Nothing like the hour such a message once cost: well inside the wait
  // of any learner.
  EXPECT_LT(waited, std::chrono::seconds(5));

  httplib::Client raw("127.0.0.1", server->Port());
  auto res = raw.Post("/VELDARO_CD_LOGIN", std::string(kMillionEmptyRecords.begin(), kMillionEmptyRecords.end()),
                      "text/html");
  ASSERT_TRUE(res);
  TClientServerMessage answer;
  MemoryStream in(Bytes(res->body.begin(), res->body.end()));
  answer.LoadFromStream(in);
  EXPECT_EQ(answer.Code, 0);
  EXPECT_EQ(answer.GetString("ERROR_MSG"), W("El mensaje recibido no es válido."));

  EXPECT_TRUE(server->Process().Stop()) << "SIGTERM ends the server";
}

TEST_P(CourseServer, DeclaredLengthsOverTheLimitAreRefusedAtOnce) {
  struct Case {
    const char* length;
    const char* status;
  };
  for (const Case& c : {Case{"1048577", "HTTP/1.1 413 Payload Too Large"},
                        Case{"99999999999999999999", "HTTP/1.1 400 Bad Request"},
                        Case{"-1", "HTTP/1.1 400 Bad Request"}, Case{"12x", "HTTP/1.1 400 Bad Request"}}) {
    OpenRequest request(server->Port(), PostHead(c.length));
    ASSERT_TRUE(request.Connected());
    // No body follows: the answer cannot wait for one.
    EXPECT_EQ(request.StatusLine(5), c.status) << c.length;
  }
}

TEST_P(CourseServer, ADozenLyingConnectionsKeepNobodyOut) {
  std::vector<std::unique_ptr<OpenRequest>> lying;
  for (int i = 0; i < 12; ++i) {
    // half announce a body they never send, half a body too large
    lying.push_back(std::make_unique<OpenRequest>(server->Port(), PostHead(i % 2 ? "500" : "999999999999")));
    ASSERT_TRUE(lying.back()->Connected());
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(LoginAs(client, "maria", "Secreto1").Accepted());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "not behind their time-outs";
  EXPECT_TRUE(server->Process().Stop()) << "SIGTERM ends the server with them open";
}

}  // namespace
}  // namespace lectorio
