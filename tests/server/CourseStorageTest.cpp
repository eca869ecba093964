// The course server's storage, through the server as a process: schema
// versions and their migration, sessions that end in the database, the
// database's password kept out of sight, two servers on one PostgreSQL
// database (one of them killed in the middle of reports), and password
// hashing that keeps nobody else waiting.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>

#include "base/MemoryStream.h"
#include "base/Text1252.h"
#include "server/ClientServerMessage.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerDatabase.h"
#include "server/ServerHarness.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::DbEngine;

const char* kSeed = R"({
  "learners": [
    {"user": "maria", "password": "Secreto1", "names": "María", "id": "11111111-2222-4333-8444-555555555555"},
    {"user": "pedro", "password": "otra", "names": "Pedro"}
  ],
  "questionnaires": [
    {"id": "EV1", "module": "M1", "chapter": "1", "quota": 1, "questions": [
      {"key": "Q1", "text": "uno", "answers": [{"text": "sí", "correct": true}]}]}
  ]
})";
const char* kMaria = "11111111-2222-4333-8444-555555555555";

// The schema as servers wrote it before schema versions were recorded.
const char* kSchemaBeforeVersions = R"sql(
CREATE TABLE learners(id TEXT PRIMARY KEY, login TEXT NOT NULL, login_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL, form_password_hash TEXT NOT NULL, treatment TEXT NOT NULL DEFAULT '',
  names TEXT NOT NULL DEFAULT '', surnames TEXT NOT NULL DEFAULT '', number INTEGER NOT NULL DEFAULT 0);
CREATE TABLE sessions(token_hash TEXT PRIMARY KEY, learner_id TEXT NOT NULL REFERENCES learners(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL DEFAULT '', computer TEXT NOT NULL DEFAULT '', created {real} NOT NULL);
CREATE TABLE lesson_states(learner_id TEXT NOT NULL REFERENCES learners(id) ON DELETE CASCADE, module TEXT NOT NULL,
  lesson TEXT NOT NULL, file TEXT NOT NULL DEFAULT '', state TEXT NOT NULL, scene INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(learner_id, module, lesson));
CREATE TABLE viewings(id TEXT PRIMARY KEY, learner_id TEXT NOT NULL REFERENCES learners(id) ON DELETE CASCADE,
  module TEXT NOT NULL, lesson TEXT NOT NULL, started {real} NOT NULL, ended {real}, completed INTEGER,
  first_scene INTEGER, last_scene INTEGER);
CREATE TABLE questionnaires(id TEXT PRIMARY KEY, module TEXT NOT NULL, chapter TEXT NOT NULL, quota INTEGER NOT NULL,
  position INTEGER NOT NULL);
CREATE TABLE questions(questionnaire_id TEXT NOT NULL REFERENCES questionnaires(id) ON DELETE CASCADE,
  position INTEGER NOT NULL, key TEXT NOT NULL, text TEXT NOT NULL, explanation TEXT NOT NULL,
  points_correct INTEGER NOT NULL, points_wrong INTEGER NOT NULL, click INTEGER NOT NULL, picture {blob},
  area_left INTEGER NOT NULL DEFAULT 0, area_top INTEGER NOT NULL DEFAULT 0, area_width INTEGER NOT NULL DEFAULT 0,
  area_height INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(questionnaire_id, key));
CREATE TABLE answers(questionnaire_id TEXT NOT NULL REFERENCES questionnaires(id) ON DELETE CASCADE,
  question_key TEXT NOT NULL, position INTEGER NOT NULL, text TEXT NOT NULL, correct INTEGER NOT NULL);
CREATE TABLE attempts(id TEXT PRIMARY KEY, questionnaire_id TEXT NOT NULL REFERENCES questionnaires(id) ON DELETE CASCADE,
  learner_id TEXT REFERENCES learners(id) ON DELETE SET NULL, drawn {real} NOT NULL);
CREATE TABLE results(attempt_id TEXT PRIMARY KEY REFERENCES attempts(id) ON DELETE CASCADE, correct INTEGER NOT NULL,
  points INTEGER NOT NULL, stored {real} NOT NULL);
)sql";

std::string Hex(const unsigned char* data, std::size_t size) {
  std::string out;
  char b[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(b, sizeof b, "%02x", data[i]);
    out += b;
  }
  return out;
}

// What the server keeps of a session token.
std::string TokenHash(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return Hex(digest, sizeof digest);
}

// Days since 1899-12-30, as the server dates its rows.
double DaysNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0 + 25569.0;
}

// A lesson start sent with the given session cookie; true when carried out.
bool StartWithCookie(int port, const std::string& token) {
  TClientServerMessage m;
  m.SetString("ALUMNO_UUID", kMaria);
  m.SetString("MODULE_UUID", "M1");
  m.SetString("LESSON_UUID", "L9");
  MemoryStream out;
  m.SaveToStream(out, true);
  const Bytes body = out.TakeData();
  httplib::Client raw("127.0.0.1", port);
  auto res = raw.Post("/VELDARO_LECCION_INI", {{"Cookie", std::string("LECTORIO_SESSION=") + token}},
                      std::string(body.begin(), body.end()), "text/html");
  if (!res || res->status != 200) return false;
  TClientServerMessage answer;
  MemoryStream in(Bytes(res->body.begin(), res->body.end()));
  answer.LoadFromStream(in);
  return answer.Code == 1 && answer.GetString("ERROR_MSG").empty();
}

std::string ReadText(const fs::path& path) {
  const Bytes b = test::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

LoginResult LoginAs(THttpClient& c, const std::string& baseUrl, const std::string& user, const std::string& password) {
  return Login(c, baseUrl, LoginRequest{user, password, "CURSO-1", "equipo"});
}

// ---------------------------------------------------------------- both engines

class CourseStorage : public ::testing::TestWithParam<DbEngine> {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    test::WriteFileText(dir / "seed.json", kSeed);
    database = std::make_unique<test::ServerDatabase>(GetParam(), dir.Path());
    client.UseProxy = false;
  }
  std::unique_ptr<test::CourseServerProcess> Start(bool seeded, const std::string& log = "server.err") {
    return std::make_unique<test::CourseServerProcess>(seeded ? dir / "seed.json" : fs::path(), database->Location(),
                                                       dir / log);
  }

  test::ScratchDir dir;
  std::unique_ptr<test::ServerDatabase> database;
  THttpClient client;
};

INSTANTIATE_TEST_SUITE_P(Engines, CourseStorage, ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres),
                         [](const auto& info) { return test::EngineName(info.param); });

// A database written before versions were kept is brought to the newest
// version with what it held: its learner signs in with her password, her
// lesson state comes back, a session of today still counts and one of three
// days ago has ended.
TEST_P(CourseStorage, ADatabaseOfAnEarlierSchemaIsMigratedWithItsData) {
  ASSERT_NO_THROW(database->Execute(database->ForEngine(kSchemaBeforeVersions)));
  char hash[crypto_pwhash_STRBYTES];
  const std::string password = "Clave-7";
  ASSERT_EQ(crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE),
            0);
  const std::string now = std::to_string(DaysNow());
  const std::string threeDaysAgo = std::to_string(DaysNow() - 3);
  ASSERT_NO_THROW(database->Execute(
      std::string("INSERT INTO learners(id, login, login_key, password_hash, form_password_hash, names) VALUES('") +
      kMaria + "', 'maria', 'MARIA', '" + hash + "', '" + hash + "', 'María');"
      "INSERT INTO lesson_states(learner_id, module, lesson, file, state, scene) VALUES('" + kMaria +
      "', 'M1', 'L1', 'l1.zip', 'E', 5);"
      "INSERT INTO sessions(token_hash, learner_id, created) VALUES('" + TokenHash("today") + "', '" + kMaria + "', " +
      now + ");"
      "INSERT INTO sessions(token_hash, learner_id, created) VALUES('" + TokenHash("before") + "', '" + kMaria +
      "', " + threeDaysAgo + ");"));

  auto server = Start(false);
  EXPECT_EQ(database->Scalar("SELECT MAX(version) FROM schema_version"), "3");
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM schema_version"), "1");
  LoginResult login = LoginAs(client, server->BaseUrl(), "maria", password);
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  ASSERT_TRUE(login.lessonStates);
  ASSERT_TRUE(login.lessonStates->Locate("MODULO_UUID;LESSON_UUID", {"M1", "L1"}));
  EXPECT_EQ(login.lessonStates->AsInteger(2), 5);
  EXPECT_TRUE(StartWithCookie(server->Port(), "today"));
  EXPECT_FALSE(StartWithCookie(server->Port(), "before"));

  // Started again, the migrated database is left as it is.
  ASSERT_TRUE(server->Process().Stop());
  server = Start(false);
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM schema_version"), "1");
  EXPECT_TRUE(StartWithCookie(server->Port(), "today"));
}

// A database of a version this program does not know is left alone: the
// server does not start, says why, and exits with 1.
TEST_P(CourseStorage, ADatabaseOfANewerSchemaIsRefused) {
  { auto first = Start(true); }
  ASSERT_NO_THROW(database->Execute("UPDATE schema_version SET version = 99"));
  test::CommandResult r = test::RunCommand("timeout 60 " + test::ShellQuote(LECTORIO_COURSE_SERVER_PATH) +
                                           " --port 0 --db " + test::ShellQuote(database->Location()));
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("escuchando"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("schema version 99"), std::string::npos) << r.err;
  EXPECT_EQ(database->Scalar("SELECT version FROM schema_version"), "99") << "nothing was changed";
}

// Sessions end by what the database says, whichever server looks.
TEST_P(CourseStorage, ASessionEndsWhenTheDatabaseSaysSo) {
  auto server = Start(true);
  LoginResult login = LoginAs(client, server->BaseUrl(), "maria", "Secreto1");
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  const long long expires = std::stoll(database->Scalar("SELECT expires FROM sessions"));
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  EXPECT_GT(expires, now + 23 * 3600) << "a day from the login";
  EXPECT_LE(expires, now + 25 * 3600);
  EXPECT_TRUE(StartLesson(client, server->BaseUrl(), kMaria, "L1", "M1").carried);
  ASSERT_NO_THROW(database->Execute("UPDATE sessions SET expires = " + std::to_string(now - 1)));
  LessonStartResult late = StartLesson(client, server->BaseUrl(), kMaria, "L1", "M1");
  EXPECT_FALSE(late.carried);
  EXPECT_EQ(late.errorMessage, Utf8ToWin1252("No hay una sesión iniciada."));
  // the next login clears what has ended and starts a new session
  ASSERT_TRUE(LoginAs(client, server->BaseUrl(), "maria", "Secreto1").Accepted());
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM sessions"), "1");
  EXPECT_TRUE(StartLesson(client, server->BaseUrl(), kMaria, "L1", "M1").carried);
}

// While a crowd of logins hashes their passwords (no more at once than there
// are cores), a lesson start of a learner already in is answered between
// them, not after them.
TEST_P(CourseStorage, LoginsHashingKeepNoReportWaiting) {
  auto server = Start(true);
  ASSERT_TRUE(LoginAs(client, server->BaseUrl(), "maria", "Secreto1").Accepted());
  constexpr int kLogins = 12;
  std::atomic<int> finished{0};
  std::atomic<int> accepted{0};
  std::vector<std::thread> crowd;
  for (int i = 0; i < kLogins; ++i) {
    crowd.emplace_back([&, base = server->BaseUrl()] {
      THttpClient c;
      c.UseProxy = false;
      if (LoginAs(c, base, "pedro", "otra").Accepted()) ++accepted;
      ++finished;
    });
  }
  // once the first login is through, the others are queued or hashing
  for (int i = 0; i < 30000 && finished.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int before = finished.load();
  ASSERT_GE(before, 1) << "no login came back";
  LessonStartResult start = StartLesson(client, server->BaseUrl(), kMaria, "L1", "M1");
  const int after = finished.load();
  for (auto& t : crowd) t.join();
  EXPECT_TRUE(start.carried) << start.errorMessage;
  EXPECT_EQ(accepted.load(), kLogins);
  // Logins come back one core's hash after another; the report took no
  // more than a few of them, where waiting behind the crowd takes them all.
  EXPECT_LT(after - before, (kLogins - before) / 2) << "before " << before << ", after " << after;
}

// ---------------------------------------------------------------- PostgreSQL

class SharedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileText(dir / "seed.json", kSeed);
    database = std::make_unique<test::ServerDatabase>(DbEngine::Postgres, dir.Path());
    a = std::make_unique<test::CourseServerProcess>(dir / "seed.json", database->Location(), dir / "a.err");
    b = std::make_unique<test::CourseServerProcess>(fs::path(), database->Location(), dir / "b.err");
  }

  test::ScratchDir dir;
  std::unique_ptr<test::ServerDatabase> database;
  std::unique_ptr<test::CourseServerProcess> a, b;
};

// A learner signs in through one server and reports through the other: the
// session is the database's, and each report is stored once.
TEST_F(SharedDatabase, ALearnerSignsInThroughOneServerAndReportsThroughTheOther) {
  THttpClient c;
  c.UseProxy = false;
  LoginResult login = LoginAs(c, a->BaseUrl(), "maria", "Secreto1");
  ASSERT_TRUE(login.Accepted()) << login.errorMessage;
  LessonStartResult start = StartLesson(c, b->BaseUrl(), kMaria, "L1", "M1");
  ASSERT_TRUE(start.carried) << start.errorMessage;
  ASSERT_TRUE(EndLesson(c, a->BaseUrl(), start.viewingId, true, 1, 8).carried);
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM viewings"), "1");
  EXPECT_EQ(database->QueryRow("SELECT completed, last_scene, learner_id FROM viewings WHERE id = ?1", {start.viewingId}),
            (std::vector<std::string>{"1", "8", kMaria}));
  EXPECT_EQ(database->Scalar("SELECT state FROM lesson_states WHERE lesson = 'L1'"), "F");

  // A questionnaire drawn through one and answered through the other.
  QuestionnaireResult q = FetchQuestionnaire(c, b->BaseUrl(), "EV1", 1);
  ASSERT_TRUE(q.carried) << q.errorMessage;
  ASSERT_TRUE(SaveQuestionnaire(c, a->BaseUrl(), q.evaluationId, 1, 5).carried);
  EXPECT_EQ(database->QueryRow("SELECT COUNT(*), MAX(points) FROM results"), (std::vector<std::string>{"1", "5"}));

  // The next login, through the other server, sees what was stored.
  THttpClient other;
  other.UseProxy = false;
  LoginResult again = LoginAs(other, b->BaseUrl(), "maria", "Secreto1");
  ASSERT_TRUE(again.Accepted());
  ASSERT_TRUE(again.lessonStates->Locate("MODULO_UUID;LESSON_UUID", {"M1", "L1"}));
  EXPECT_EQ(again.lessonStates->AsString(1), "F");

  // A logout through one ends the session for both.
  EXPECT_TRUE(Logout(c, b->BaseUrl()).carried);
  EXPECT_FALSE(StartLesson(c, a->BaseUrl(), kMaria, "L2", "M1").carried);
}

// Reports go to both servers from several learners' programs at once; one
// server is killed (SIGKILL) in the middle of them. The other goes on, and
// every report either server acknowledged is in the database.
TEST_F(SharedDatabase, AKilledServerLosesNothingItAcknowledged) {
  constexpr int kReporters = 4;
  constexpr int kBeforeKill = 40, kAfterKill = 40;
  std::mutex lock;
  std::vector<std::string> startedIds, endedIds;
  std::atomic<int> acknowledged{0}, acknowledgedByB{0};
  std::atomic<bool> killed{false}, done{false};
  std::vector<std::thread> reporters;
  std::vector<std::unique_ptr<THttpClient>> clients;
  for (int r = 0; r < kReporters; ++r) {
    clients.push_back(std::make_unique<THttpClient>());
    clients.back()->UseProxy = false;
    ASSERT_TRUE(LoginAs(*clients.back(), r % 2 ? a->BaseUrl() : b->BaseUrl(), "maria", "Secreto1").Accepted());
  }
  for (int r = 0; r < kReporters; ++r) {
    reporters.emplace_back([&, r, baseA = a->BaseUrl(), baseB = b->BaseUrl()] {
      THttpClient& c = *clients[static_cast<std::size_t>(r)];
      for (int i = 0; !done; ++i) {
        const bool toB = (i + r) % 2 == 1;
        const std::string& base = toB ? baseB : baseA;
        LessonStartResult s = StartLesson(c, base, kMaria, "L" + std::to_string(r), "M1");
        if (!s.carried) continue;  // not acknowledged: nothing to find
        {
          std::lock_guard<std::mutex> guard(lock);
          startedIds.push_back(s.viewingId);
        }
        ++acknowledged;
        if (toB && killed) ++acknowledgedByB;
        if (EndLesson(c, toB ? baseA : baseB, s.viewingId, false, 0, i).carried) {
          std::lock_guard<std::mutex> guard(lock);
          endedIds.push_back(s.viewingId);
        }
      }
    });
  }
  auto waitFor = [&](const std::atomic<int>& count, int target) {
    for (int i = 0; i < 60000 && count.load() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return count.load() >= target;
  };
  const bool firstBatch = waitFor(acknowledged, kBeforeKill);
  a->Process().Kill();
  killed = true;
  const bool secondBatch = waitFor(acknowledgedByB, kAfterKill);
  done = true;
  for (auto& t : reporters) t.join();
  ASSERT_TRUE(firstBatch) << "reports were not answered before the kill";
  ASSERT_TRUE(secondBatch) << "the other server did not go on";
  EXPECT_TRUE(b->Process().Running());

  std::set<std::string> unique(startedIds.begin(), startedIds.end());
  EXPECT_EQ(unique.size(), startedIds.size()) << "two viewings were given one identifier";
  for (const std::string& id : startedIds)
    EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM viewings WHERE id = ?1", {id}), "1") << id;
  for (const std::string& id : endedIds)
    EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM viewings WHERE id = ?1 AND ended IS NOT NULL", {id}), "1") << id;
  // and nothing was stored that nobody asked for
  EXPECT_LE(std::stoul(database->Scalar("SELECT COUNT(*) FROM viewings")), startedIds.size() + kReporters);
}

// The database's password may come from the URI, a password file or the
// environment; it is never printed, neither when the server starts nor when
// the database refuses it.
TEST(DatabasePassword, ComesFromTheUriAFileOrTheEnvironmentAndIsNeverShown) {
  test::ScratchDir dir;
  test::PostgresCluster& cluster = test::PostgresCluster::Shared();
  const std::string name = cluster.CreateDatabase();
  const fs::path passFile = dir / "pgpass";
  test::WriteFileText(passFile, "127.0.0.1:*:*:lectorio:" + cluster.Password() + "\n");
  ASSERT_EQ(chmod(passFile.c_str(), 0600), 0);
  const std::string server = test::ShellQuote(LECTORIO_COURSE_SERVER_PATH);
  struct Case {
    const char* how;
    std::string environment, uri;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"in the URI", "", cluster.PasswordUri(name), true},
      {"in PGPASSFILE", "PGPASSFILE=" + test::ShellQuote(passFile.string()), cluster.UriWithoutPassword(name), true},
      {"in PGPASSWORD", "PGPASSWORD=" + test::ShellQuote(cluster.Password()), cluster.UriWithoutPassword(name), true},
      {"wrong, in the URI", "",
       "postgresql://lectorio:Equivocada-9@127.0.0.1:" +
           cluster.UriWithoutPassword(name).substr(cluster.UriWithoutPassword(name).rfind(':') + 1),
       false},
      {"nowhere", "PGPASSFILE=/nonexistent", cluster.UriWithoutPassword(name), false},
  };
  for (const Case& c : cases) {
    // a server that starts is asked to stop a moment later: its first lines are what it says at start
    const std::string command = "env -u PGPASSWORD " + c.environment + " timeout -s TERM 3 " + server +
                                " --port 0 --db " + test::ShellQuote(c.uri);
    test::CommandResult r = test::RunCommand(command);
    const bool started = r.out.find("escuchando en http://127.0.0.1:") != std::string::npos;
    EXPECT_EQ(started, c.starts) << c.how << ": " << r.out << r.err;
    if (!c.starts) EXPECT_EQ(r.exitCode, 1) << c.how;
    EXPECT_NE(r.err.find("datos en postgresql://lectorio"), std::string::npos) << c.how << ": " << r.err;
    for (const std::string& secret : {cluster.Password(), std::string("Equivocada-9")}) {
      EXPECT_EQ(r.out.find(secret), std::string::npos) << c.how;
      EXPECT_EQ(r.err.find(secret), std::string::npos) << c.how << ": " << r.err;
    }
  }
}

// Without --db, the data goes to the state folder the environment names,
// and the server says where.
TEST(DefaultDatabase, LivesInTheStateFolder) {
  test::ScratchDir dir;
  const std::string server = test::ShellQuote(LECTORIO_COURSE_SERVER_PATH);
  struct Case {
    std::string environment;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"STATE_DIRECTORY=" + test::ShellQuote((dir / "systemd").string()) + " HOME=" + test::ShellQuote((dir / "h1").string()),
       dir / "systemd" / "cursos.db"},
      {"XDG_STATE_HOME=" + test::ShellQuote((dir / "xdg").string()) + " HOME=" + test::ShellQuote((dir / "h2").string()),
       dir / "xdg" / "lectorio" / "cursos.db"},
      {"HOME=" + test::ShellQuote((dir / "h3").string()), dir / "h3" / ".local" / "state" / "lectorio" / "cursos.db"},
  };
  fs::create_directories(dir / "systemd");
  for (const Case& c : cases) {
    test::CommandResult r = test::RunCommand("env -u STATE_DIRECTORY -u XDG_STATE_HOME " + c.environment +
                                             " timeout -s TERM 3 " + server + " --port 0");
    EXPECT_NE(r.out.find("escuchando en"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("datos en " + c.expected.string() + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_regular_file(c.expected)) << c.expected;
  }
  EXPECT_EQ(fs::status(dir / "h3" / ".local" / "state" / "lectorio").permissions() & fs::perms::all,
            fs::perms::owner_all)
      << "a folder of its own, for its owner alone";
}

}  // namespace
}  // namespace lectorio
