// The tutors' pages of the course server, run as a process on both engines
// and read as a browser without scripts would: signing in and out, the
// tokens of the forms, sessions kept apart from the learners', what the pages
// show (escaped) and the two downloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <httplib.h>

#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerDatabase.h"
#include "server/ServerHarness.h"

namespace lectorio {
namespace {

namespace fs = std::filesystem;
using test::DbEngine;

const char* kBadSignIn = "Usuario o contraseña incorrectos.";
const char* kRefusedForm = "El formulario no es válido o ha caducado, y no se hizo nada.";
const char* kLearnersHeading = "<h1>Alumnos</h1>";
const char* kSignInForm = "<form method=\"post\" action=\"entrar\"";

// Learners whose names are markup, and a chapter too.
const char* kLearnersCsv =
    "user,password,treatment,names,surnames,number\n"
    "ana,clave1,,\"<b>Ana & \"\"Bea\"\"</b>\",O'Hara <script>,1\n"
    "luis,clave2,,Luis,Gómez,2\n";
const char* kQuestionnaires = R"({"questionnaires": [{"id": "EV1", "module": "M1", "chapter": "<i>1 & 2</i>",
  "quota": 1, "questions": [{"key": "Q1", "text": "uno", "answers": [{"text": "sí", "correct": true}]}]}]})";

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// What a browser keeps between requests, done by hand: the cookies it was
// given, sent back on every request; redirects are not followed.
class Browser {
 public:
  explicit Browser(int port) : client_("127.0.0.1", port) {}

  httplib::Result Get(const std::string& path) { return Keep(client_.Get(path, Cookies())); }
  httplib::Result Post(const std::string& path, const httplib::Params& form) {
    return Keep(client_.Post(path, Cookies(), form));
  }
  // The token of the first form of the last page; empty without one.
  std::string FormToken() const {
    std::smatch m;
    return std::regex_search(lastBody_, m, std::regex("name=\"csrf\" value=\"([0-9a-f]*)\"")) ? m[1].str() : "";
  }
  // GET /tutores/, then its form filled in with the token it carries.
  httplib::Result SignIn(const std::string& user, const std::string& password) {
    Get("/tutores/");
    return Post("/tutores/entrar", {{"csrf", FormToken()}, {"usuario", user}, {"contrasena", password}});
  }

  std::map<std::string, std::string> cookies;
  // The last Set-Cookie line of each name in the last answer.
  std::map<std::string, std::string> setCookies;

 private:
  httplib::Headers Cookies() const {
    std::string header;
    for (const auto& [name, value] : cookies) header += (header.empty() ? "" : "; ") + name + "=" + value;
    return header.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", header}};
  }
  httplib::Result Keep(httplib::Result r) {
    setCookies.clear();
    if (!r) return r;
    lastBody_ = r->body;
    for (std::size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
      const std::string line = r->get_header_value("Set-Cookie", i);
      const std::string name = line.substr(0, line.find('='));
      const std::string value = line.substr(name.size() + 1, line.find(';') - name.size() - 1);
      setCookies[name] = line;
      if (line.find("Max-Age=0") != std::string::npos)
        cookies.erase(name);
      else
        cookies[name] = value;
    }
    return r;
  }

  httplib::Client client_;
  std::string lastBody_;
};

bool Has(const httplib::Result& r, const std::string& text) { return r && r->body.find(text) != std::string::npos; }

// A redirect to the sign-in form.
bool SentToSignIn(const httplib::Result& r) {
  return r && r->status == 303 && r->get_header_value("Location") == "/tutores/";
}

class TutorPages : public ::testing::TestWithParam<DbEngine> {
 protected:
  void SetUp() override {
    database = std::make_unique<test::ServerDatabase>(GetParam(), dir.Path());
    test::WriteFileText(dir / "alumnos.csv", kLearnersCsv);
    test::WriteFileText(dir / "q.json", kQuestionnaires);
    for (const auto& [arguments, input] : std::vector<std::pair<std::string, std::string>>{
             {"tutors add profe", "Tutor-1\n"},
             {"learners import " + test::ShellQuote((dir / "alumnos.csv").string()), ""},
             {"questionnaires import " + test::ShellQuote((dir / "q.json").string()), ""}}) {
      test::CommandResult r = Admin(arguments, input);
      ASSERT_EQ(r.exitCode, 0) << arguments << ": " << r.err;
    }
    server = Start();
  }
  std::unique_ptr<test::CourseServerProcess> Start(const std::vector<std::string>& options = {},
                                                   const std::string& log = "server.err") {
    return std::make_unique<test::CourseServerProcess>(fs::path(), database->Location(), dir / log, options);
  }
  test::CommandResult Admin(const std::string& arguments, const std::string& input = "") {
    return test::RunCourseAdmin(database->Location(), arguments, dir.Path(), input);
  }
  // Ana, through the learners' protocol: lesson L1 seen to the end (scenes
  // 1 to 9), L2 started and left open, questionnaire EV1 answered.
  void AnaStudies() {
    THttpClient c;
    c.UseProxy = false;
    LoginResult login = Login(c, server->BaseUrl(), LoginRequest{"ana", "clave1", "C", ""});
    ASSERT_TRUE(login.Accepted()) << login.errorMessage;
    LessonStartResult first = StartLesson(c, server->BaseUrl(), login.learnerId, "L1", "M1");
    ASSERT_TRUE(first.carried);
    ASSERT_TRUE(EndLesson(c, server->BaseUrl(), first.viewingId, true, 1, 9).carried);
    ASSERT_TRUE(StartLesson(c, server->BaseUrl(), login.learnerId, "L2", "M1").carried);
    QuestionnaireResult q = FetchQuestionnaire(c, server->BaseUrl(), "EV1", 1);
    ASSERT_TRUE(q.carried) << q.errorMessage;
    ASSERT_TRUE(SaveQuestionnaire(c, server->BaseUrl(), q.evaluationId, 1, 7).carried);
  }

  test::ScratchDir dir;
  std::unique_ptr<test::ServerDatabase> database;
  std::unique_ptr<test::CourseServerProcess> server;
};

INSTANTIATE_TEST_SUITE_P(Engines, TutorPages, ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres),
                         [](const auto& info) { return test::EngineName(info.param); });

// A tutor's login (in any letter case) with her password opens the pages;
// anything else gets the same refusal, and no session.
TEST_P(TutorPages, SignInTakesATutorsPasswordOnly) {
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  };
  int sessions = 0;
  for (const Case& c : {Case{"profe", "Tutor-1", true}, Case{"PROFE", "Tutor-1", true},
                        Case{"profe", "tutor-1", false}, Case{"profe", "", false}, Case{"nadie", "Tutor-1", false},
                        Case{"ana", "clave1", false}}) {
    SCOPED_TRACE(std::string(c.user) + " / " + c.password);
    Browser b(server->Port());
    auto r = b.SignIn(c.user, c.password);
    ASSERT_TRUE(r);
    if (c.accepted) {
      ++sessions;
      EXPECT_TRUE(SentToSignIn(r)) << r->status;
      ASSERT_EQ(b.cookies.count("lectorio_tutor"), 1u);
      const std::string token = b.cookies["lectorio_tutor"];
      EXPECT_EQ(b.cookies.count("lectorio_tutor_form"), 0u) << "the sign-in form's cookie is dropped";
      EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM tutor_sessions WHERE token_hash = ?1", {token}), "0")
          << "only a hash of the token is stored";
      auto home = b.Get("/tutores/");
      EXPECT_TRUE(Has(home, kLearnersHeading));
      EXPECT_TRUE(Has(home, "<span>profe</span>"));
    } else {
      EXPECT_EQ(r->status, 401);
      EXPECT_TRUE(Has(r, kBadSignIn));
      EXPECT_TRUE(Has(r, kSignInForm)) << "the form again";
      EXPECT_EQ(b.cookies.count("lectorio_tutor"), 0u);
    }
    EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM tutor_sessions"), std::to_string(sessions));
  }
  const long long expires = std::stoll(database->Scalar("SELECT MIN(expires) FROM tutor_sessions"));
  EXPECT_GT(expires, UnixNow() + 7 * 3600) << "eight hours from signing in";
  EXPECT_LE(expires, UnixNow() + 8 * 3600);
}

// Both cookies are for the pages alone, out of scripts' and other sites'
// reach, and Secure when the server is told it is reached through HTTPS.
TEST_P(TutorPages, CookiesAreKeptToThePagesAndSecureWhenAsked) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "--tutor-cookie-secure" : "plain");
    auto s = secure ? Start({"--tutor-cookie-secure"}, "secure.err") : nullptr;
    Browser b(secure ? s->Port() : server->Port());
    b.Get("/tutores/");
    const std::string formCookie = b.setCookies["lectorio_tutor_form"];
    b.Post("/tutores/entrar", {{"csrf", b.FormToken()}, {"usuario", "profe"}, {"contrasena", "Tutor-1"}});
    const std::string sessionCookie = b.setCookies["lectorio_tutor"];
    for (const std::string& line : {formCookie, sessionCookie}) {
      EXPECT_NE(line.find("; Path=/tutores/"), std::string::npos) << line;
      EXPECT_NE(line.find("; HttpOnly"), std::string::npos) << line;
      EXPECT_NE(line.find("; SameSite=Strict"), std::string::npos) << line;
      EXPECT_EQ(line.find("; Secure") != std::string::npos, secure) << line;
    }
  }
}

// A form sent without its token, or with another one, is refused with 403
// and changes nothing: no session made, none ended.
TEST_P(TutorPages, FormsWithoutTheirTokenAreRefusedAndDoNothing) {
  Browser other(server->Port());
  other.Get("/tutores/");
  const std::string otherFormToken = other.FormToken();
  struct SignInCase {
    const char* how;
    bool withCookie;
    std::optional<std::string> field;  // the page's own token when empty
  };
  for (const SignInCase& c : {SignInCase{"no field", true, std::nullopt}, SignInCase{"an empty field", true, ""},
                              SignInCase{"another browser's token", true, otherFormToken},
                              SignInCase{"no cookie", false, "own"}}) {
    SCOPED_TRACE(c.how);
    Browser b(server->Port());
    b.Get("/tutores/");
    httplib::Params form = {{"usuario", "profe"}, {"contrasena", "Tutor-1"}};
    if (c.field) form.emplace("csrf", *c.field == "own" ? b.FormToken() : *c.field);
    if (!c.withCookie) b.cookies.erase("lectorio_tutor_form");
    auto r = b.Post("/tutores/entrar", form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_TRUE(Has(r, kRefusedForm));
    EXPECT_EQ(b.cookies.count("lectorio_tutor"), 0u);
    EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM tutor_sessions"), "0");
  }

  Browser signedIn(server->Port());
  ASSERT_TRUE(SentToSignIn(signedIn.SignIn("profe", "Tutor-1")));
  ASSERT_TRUE(SentToSignIn(other.SignIn("profe", "Tutor-1")));
  signedIn.Get("/tutores/");
  const std::string ownToken = signedIn.FormToken();
  other.Get("/tutores/");
  const std::string otherSessionToken = other.FormToken();
  ASSERT_FALSE(ownToken.empty());
  ASSERT_NE(ownToken, otherSessionToken) << "each session's forms have a token of their own";
  for (const std::optional<std::string>& field :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(otherSessionToken),
        std::optional<std::string>(otherFormToken), std::optional<std::string>(signedIn.cookies["lectorio_tutor"])}) {
    SCOPED_TRACE(field.value_or("(no field)"));
    httplib::Params form;
    if (field) form.emplace("csrf", *field);
    auto r = signedIn.Post("/tutores/salir", form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_TRUE(Has(r, kRefusedForm));
    EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM tutor_sessions"), "2");
    EXPECT_TRUE(Has(signedIn.Get("/tutores/"), kLearnersHeading)) << "still signed in";
  }
  EXPECT_TRUE(SentToSignIn(signedIn.Post("/tutores/salir", {{"csrf", ownToken}})));
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM tutor_sessions"), "1");
}

// Without a tutor's session every page but the sign-in form leads to it: a
// learner's session token opens nothing, under either cookie's name.
TEST_P(TutorPages, ALearnersSessionOpensNothing) {
  httplib::Client raw("127.0.0.1", server->Port());
  auto login = raw.Post("/Login", httplib::Params{{"USERNAME", "ana"}, {"PASSWORD", "clave1"}, {"PRODUCTUUID", "C"}});
  ASSERT_TRUE(login);
  std::smatch m;
  const std::string setCookie = login->get_header_value("Set-Cookie");
  ASSERT_TRUE(std::regex_search(setCookie, m, std::regex("LECTORIO_SESSION=([0-9a-f]+)"))) << login->body;
  const std::string learnerToken = m[1].str();
  ASSERT_EQ(database->Scalar("SELECT COUNT(*) FROM sessions"), "1") << "a live learner's session";
  const std::string ana = database->Scalar("SELECT id FROM learners WHERE login = 'ana'");

  for (const std::map<std::string, std::string>& cookies : std::vector<std::map<std::string, std::string>>{
           {}, {{"lectorio_tutor", learnerToken}}, {{"LECTORIO_SESSION", learnerToken}}, {{"lectorio_tutor", "x"}}}) {
    SCOPED_TRACE(cookies.empty() ? "no cookie" : cookies.begin()->first);
    Browser b(server->Port());
    for (const std::string& path : {"/tutores/alumno?id=" + ana, std::string("/tutores/puntuaciones"),
                                    std::string("/tutores/visualizaciones.csv"), std::string("/tutores/puntuaciones.csv")}) {
      b.cookies = cookies;
      auto r = b.Get(path);
      EXPECT_TRUE(SentToSignIn(r)) << path << ": " << (r ? r->status : 0);
      EXPECT_FALSE(Has(r, "user,")) << path;
    }
    b.cookies = cookies;
    EXPECT_TRUE(SentToSignIn(b.Post("/tutores/salir", {{"csrf", "x"}})));
    b.cookies = cookies;
    auto home = b.Get("/tutores/");
    EXPECT_TRUE(Has(home, kSignInForm));
    EXPECT_FALSE(Has(home, kLearnersHeading));
  }
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM sessions"), "1") << "the learner's session is left alone";
}

// What comes from the database is shown as text, never as markup; the
// pages are UTF-8, load nothing and may not be framed or kept.
TEST_P(TutorPages, PagesShowTheDataEscaped) {
  AnaStudies();
  Browser b(server->Port());
  ASSERT_TRUE(SentToSignIn(b.SignIn("profe", "Tutor-1")));

  auto learners = b.Get("/tutores/");
  ASSERT_TRUE(learners);
  EXPECT_EQ(learners->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(learners->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_EQ(learners->get_header_value("Cache-Control"), "no-store");
  const std::string policy = learners->get_header_value("Content-Security-Policy");
  EXPECT_EQ(policy.rfind("default-src 'none';", 0), 0u) << policy;
  EXPECT_EQ(policy.find("script"), std::string::npos) << policy;
  EXPECT_EQ(learners->body.find("<script"), std::string::npos);
  EXPECT_TRUE(Has(learners, "<td>&lt;b&gt;Ana &amp; &quot;Bea&quot;&lt;/b&gt;</td><td>O&#39;Hara &lt;script&gt;</td>"))
      << learners->body;
  EXPECT_FALSE(Has(learners, "<b>Ana"));
  // completed, then started (L1 done, L2 open); Luis has seen nothing
  EXPECT_TRUE(Has(learners, "</td><td class=\"n\">1</td><td class=\"n\">2</td></tr>")) << learners->body;
  EXPECT_TRUE(Has(learners, "<td>Luis</td><td>Gómez</td><td class=\"n\">0</td><td class=\"n\">0</td>"));
  for (const char* link : {"href=\"puntuaciones\"", "href=\"visualizaciones.csv\"", "href=\"puntuaciones.csv\""})
    EXPECT_TRUE(Has(learners, link)) << link;

  std::smatch m;
  ASSERT_TRUE(std::regex_search(learners->body, m, std::regex("<a href=\"(alumno\\?id=[^\"]+)\">ana</a>")));
  auto viewings = b.Get("/tutores/" + m[1].str());
  ASSERT_TRUE(viewings);
  EXPECT_EQ(viewings->status, 200);
  EXPECT_TRUE(Has(viewings, "<h1>Visualizaciones de &lt;b&gt;Ana &amp; &quot;Bea&quot;&lt;/b&gt; O&#39;Hara "
                            "&lt;script&gt;</h1>"))
      << viewings->body;
  // module, lesson, start, end, scenes, completed: L1 seen through, L2 open
  EXPECT_TRUE(std::regex_search(viewings->body, std::regex("<td>M1</td><td>L1</td><td>\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d</td>"
                                                           "<td>\\d{4}-[^<]+</td><td class=\"n\">1–9</td><td>Sí</td>")))
      << viewings->body;
  EXPECT_TRUE(std::regex_search(viewings->body,
                                std::regex("<td>M1</td><td>L2</td><td>\\d{4}-[^<]+</td><td>—</td><td class=\"n\">—</td><td>No</td>")))
      << viewings->body;
  auto unknown = b.Get("/tutores/alumno?id=%3Cnadie%3E");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_TRUE(Has(unknown, "El alumno no existe."));

  auto scores = b.Get("/tutores/puntuaciones");
  ASSERT_TRUE(scores);
  EXPECT_TRUE(std::regex_search(scores->body, std::regex("<td>ana</td><td>EV1</td><td>M1</td><td>&lt;i&gt;1 &amp; "
                                                         "2&lt;/i&gt;</td><td class=\"n\">1</td><td class=\"n\">7</td>")))
      << scores->body;
  EXPECT_FALSE(Has(scores, "<i>1"));
}

// The downloads are what admin report prints, byte for byte.
TEST_P(TutorPages, DownloadsAreTheAdministratorsReports) {
  AnaStudies();
  Browser b(server->Port());
  ASSERT_TRUE(SentToSignIn(b.SignIn("profe", "Tutor-1")));
  struct Case {
    const char* path;
    const char* report;
    const char* file;
  };
  for (const Case& c : {Case{"/tutores/visualizaciones.csv", "viewings", "visualizaciones.csv"},
                        Case{"/tutores/puntuaciones.csv", "scores", "puntuaciones.csv"}}) {
    SCOPED_TRACE(c.path);
    test::CommandResult report = Admin(std::string("report ") + c.report);
    ASSERT_EQ(report.exitCode, 0) << report.err;
    ASSERT_GT(std::count(report.out.begin(), report.out.end(), '\n'), 1) << "a header and rows";
    auto r = b.Get(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, report.out);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(r->get_header_value("Content-Disposition"), std::string("attachment; filename=\"") + c.file + "\"");
  }
}

// A session ends when the tutor signs out, when its time is up, and when
// her password is changed: its cookie opens nothing after that.
TEST_P(TutorPages, ASessionEnds) {
  struct Case {
    const char* how;
    std::function<void(Browser&)> end;
  };
  const std::vector<Case> cases = {
      {"signing out",
       [](Browser& b) {
         b.Get("/tutores/");
         EXPECT_TRUE(SentToSignIn(b.Post("/tutores/salir", {{"csrf", b.FormToken()}})));
         EXPECT_NE(b.setCookies["lectorio_tutor"].find("Max-Age=0"), std::string::npos) << "the cookie is dropped";
       }},
      {"its time up",
       [&](Browser&) {
         database->Execute("UPDATE tutor_sessions SET expires = " + std::to_string(UnixNow() - 1));
       }},
      {"a new password", [&](Browser&) { ASSERT_EQ(Admin("tutors add profe", "Tutor-1\n").exitCode, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Browser b(server->Port());
    ASSERT_TRUE(SentToSignIn(b.SignIn("profe", "Tutor-1")));
    const std::map<std::string, std::string> signedIn = b.cookies;
    ASSERT_TRUE(Has(b.Get("/tutores/"), kLearnersHeading));
    c.end(b);
    b.cookies = signedIn;  // the old cookie, kept by a browser that ignored its end
    EXPECT_TRUE(SentToSignIn(b.Get("/tutores/visualizaciones.csv")));
    b.cookies = signedIn;
    auto home = b.Get("/tutores/");
    EXPECT_TRUE(Has(home, kSignInForm));
    EXPECT_FALSE(Has(home, kLearnersHeading));
  }
}

// On one PostgreSQL database, a tutor signed in through one server is
// signed in on the other, and signing out through either ends it for both.
TEST(TutorPagesShared, ASessionIsTheDatabases) {
  test::ScratchDir dir;
  test::ServerDatabase database(DbEngine::Postgres, dir.Path());
  ASSERT_EQ(test::RunCourseAdmin(database.Location(), "tutors add profe", dir.Path(), "Tutor-1\n").exitCode, 0);
  test::CourseServerProcess a(fs::path(), database.Location(), dir / "a.err");
  test::CourseServerProcess b(fs::path(), database.Location(), dir / "b.err");
  Browser throughA(a.Port()), throughB(b.Port());
  ASSERT_TRUE(SentToSignIn(throughA.SignIn("profe", "Tutor-1")));
  throughB.cookies = throughA.cookies;
  EXPECT_TRUE(Has(throughB.Get("/tutores/"), kLearnersHeading));
  EXPECT_TRUE(SentToSignIn(throughB.Post("/tutores/salir", {{"csrf", throughB.FormToken()}})));
  EXPECT_TRUE(SentToSignIn(throughA.Get("/tutores/puntuaciones")));
}

}  // namespace
}  // namespace lectorio
