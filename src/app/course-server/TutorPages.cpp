/*
 * Serves the tutors' web pages under /tutores/: a sign-in form, the learners' progress, one
 * learner's viewings, questionnaire scores and two CSV downloads. AddTo registers each route with
 * a handler wrapped by Guarded, which turns exceptions into an error page, and mostly also by
 * ForTutors, which lets the request through only with a live session from the store. Page handlers
 * read rows from the store, escape them into HTML cells, and pass the result through Frame and
 * SendPage. Two cookies carry the state between requests: one for the session and one that ties a
 * sign-in form to its browser.
 */
#include "app/course-server/TutorPages.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/course-server/CourseService.h"
#include "app/course-server/HttpCookies.h"
#include "app/course-server/Reports.h"
#include "base/Text1252.h"
#include "server/HttpClient.h"

namespace lectorio::courseserver {

namespace {

// Serves as the redirect target and as the path of both cookies. It ends in a slash because the
// pages use relative links: "puntuaciones" resolves to /tutores/puntuaciones only from an address
// with that slash.
constexpr const char* kRoot = "/tutores/";
constexpr const char* kTutorCookie = "lectorio_tutor";
constexpr const char* kFormCookie = "lectorio_tutor_form";
// How long a sign-in form may wait for its submission.
constexpr std::int64_t kSignInFormSeconds = 60 * 60;

const char* kBadSignIn = "Usuario o contraseña incorrectos.";
const char* kRefusedForm =
    "El formulario no es válido o ha caducado, y no se hizo nada. Vuelva a intentarlo desde esta página.";
const char* kUnknownLearner = "El alumno no existe.";
const char* kInternal = "Error interno del servidor.";

// Embedded in each page by Frame, since the content policy set in SendPage allows inline styles
// but no style sheet loaded from an address.
const char* kStyle = R"css(
body{font-family:"DejaVu Sans",system-ui,sans-serif;margin:0;color:#1d2430;background:#f3f5f8;font-size:15px}
header{display:flex;flex-wrap:wrap;align-items:center;gap:.5em 1.5em;background:#1f4e79;color:#fff;padding:.6em 1.5em}
header a{color:#fff}
.marca{font-weight:bold;font-size:1.15em}
nav{display:flex;flex-wrap:wrap;gap:.3em 1.2em;flex:1}
nav a[aria-current]{font-weight:bold;text-decoration:none}
form.salir{display:flex;align-items:center;gap:.6em;margin:0}
main{padding:1em 1.5em;max-width:75em}
h1{font-size:1.4em;margin:.4em 0 .6em}
table{border-collapse:collapse;background:#fff;margin:.5em 0 1em}
th,td{border:1px solid #c5ced8;padding:.35em .8em;text-align:left;vertical-align:top}
thead th{background:#e2e9f1}
tbody tr:nth-child(even){background:#f6f8fa}
td.n{text-align:right;font-variant-numeric:tabular-nums}
.aviso{color:#7d1a1a;background:#fbeaea;border:1px solid #e3aeae;padding:.5em .8em;max-width:40em}
.nota{color:#4a5563}
form.entrar{background:#fff;border:1px solid #c5ced8;padding:1em 1.5em;max-width:22em}
form.entrar label{display:block;margin:.7em 0 .2em}
form.entrar input{display:block;width:100%;box-sizing:border-box;padding:.35em;font-size:1em}
form.entrar button{margin-top:1em}
button{padding:.3em 1.2em;font-size:1em}
)css";

// Makes text fit for element content and for quoted attribute values, hence both kinds of quote.
// It works byte by byte; the bytes of multi-byte UTF-8 characters never equal one of these five,
// so accented letters pass unchanged. Apply it once only: a second pass would turn "&amp;" into
// "&amp;amp;".
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A missing parameter reads as an empty string, so callers cannot tell it from one sent empty.
std::string Param(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// What is not one of our tokens (a cookie of someone else's making) is no token.
bool LooksLikeToken(const std::string& text) {
  // Tokens are 64 lower-case hexadecimal digits. The sign-in form and the Set-Cookie header insert
  // a token without escaping, which works because this alphabet has no quotes, semicolons or angle
  // brackets.
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A password hash to check against when there is no such tutor, so that the
// answer takes as long for an unknown login as for a wrong password.
const std::string& StandInHash() {
  // Hashed once, on first use, and then shared; C++ makes the initialisation of a local static
  // thread-safe. The input is a fresh token that is not kept.
  static const std::string hash = HashPassword(NewToken());
  return hash;
}

// `title` goes into the table as it is, so it must already be valid HTML; `number` right-aligns
// the column's cells.
struct Column {
  const char* title;
  bool number = false;
};

// A table of cells already written as HTML.
std::string Table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows) {
  std::string html = "<table>\n<thead><tr>";
  for (const Column& c : columns) html += std::string("<th scope=\"col\">") + c.title + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const auto& row : rows) {
    html += "<tr>";
    // Stops at the shorter of row and columns: surplus cells are dropped, and a short row simply
    // ends early.
    for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i)
      html += (columns[i].number ? "<td class=\"n\">" : "<td>") + row[i] + "</td>";
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string Notice(const std::string& text) { return "<p class=\"aviso\" role=\"alert\">" + Escape(text) + "</p>\n"; }

// Returns finished HTML, so the result must not go through Escape again.
std::string OrDash(const std::string& text) { return text.empty() ? "—" : Escape(text); }

// The token is kept beside the tutor because the sign-out form derives its hidden field from it
// and signing out deletes the session by it.
struct Session {
  Tutor tutor;
  std::string token;
};

}  // namespace

// The handlers registered by AddTo capture `this`, and the store is held by reference, so both
// this object and the store must outlive the server's use of those handlers.
struct TutorPages::Impl {
  Impl(CourseStore& store, const TutorPageOptions& options) : store_(store), options_(options) {}

  void AddTo(httplib::Server& server) {
    // Redirects to the address with the slash, without which the pages' relative links would
    // resolve outside /tutores/.
    server.Get("/tutores", [](const httplib::Request&, httplib::Response& res) { SeeOther(res); });
    // Uses Guarded rather than ForTutors because this is where ForTutors sends visitors without a
    // session; redirecting them from here would loop. The same address shows the learners to a
    // tutor and the sign-in form to others.
    server.Get(kRoot, Guarded("home", [this](const httplib::Request& req, httplib::Response& res) {
                 if (std::optional<Session> s = SignedIn(req)) {
                   LearnersPage(*s, res);
                   return;
                 }
                 ForgetStaleSession(req, res);
                 SignInPage(req, res, 200, std::string(), std::string());
               }));
    server.Post("/tutores/entrar",
                Guarded("sign-in", [this](const httplib::Request& req, httplib::Response& res) { SignIn(req, res); }));
    server.Post("/tutores/salir", ForTutors("sign-out", [this](const httplib::Request& req, httplib::Response& res,
                                                                const Session& s) { SignOut(req, res, s); }));
    server.Get("/tutores/alumno", ForTutors("learner", [this](const httplib::Request& req, httplib::Response& res,
                                                               const Session& s) { LearnerPage(req, res, s); }));
    server.Get("/tutores/puntuaciones",
               ForTutors("scores", [this](const httplib::Request&, httplib::Response& res, const Session& s) {
                 ScoresPage(res, s);
               }));
    server.Get("/tutores/visualizaciones.csv",
               ForTutors("viewings report", [this](const httplib::Request&, httplib::Response& res, const Session&) {
                 Download(res, "visualizaciones.csv", ViewingsCsv(store_));
               }));
    server.Get("/tutores/puntuaciones.csv",
               ForTutors("scores report", [this](const httplib::Request&, httplib::Response& res, const Session&) {
                 Download(res, "puntuaciones.csv", ScoresCsv(store_));
               }));
    // Nothing else under /tutores/ is a command of the learners' programs.
    server.Post(R"(/tutores/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  }

 private:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using SessionHandler = std::function<void(const httplib::Request&, httplib::Response&, const Session&)>;

  // A page that fails is an error page for the tutor and a line in the log.
  static Handler Guarded(const char* what, Handler handler) {
    // The lambda keeps the bare pointer `what`, so callers must pass a string that lives as long
    // as the server; here they are literals.
    return [what, handler](const httplib::Request& req, httplib::Response& res) {
      try {
        handler(req, res);
      } catch (const std::exception& e) {
        LogFailure(std::string("tutors' page ") + what, e);
        // Drops what the handler had set before it failed, such as a cookie, a redirect address or
        // a download's file name, so that none of it goes out with the error page.
        res.headers.clear();
        SendPage(res, 500, Frame("Error", nullptr, std::string(), Notice(kInternal)));
      }
    };
  }

  // A page for signed-in tutors; the others are sent to the sign-in form.
  Handler ForTutors(const char* what, SessionHandler handler) {
    // The session check runs inside Guarded too, so a store failure while looking up the session
    // also ends as the error page.
    return Guarded(what, [this, handler](const httplib::Request& req, httplib::Response& res) {
      std::optional<Session> s = SignedIn(req);
      if (!s) {
        ForgetStaleSession(req, res);
        SeeOther(res);
        return;
      }
      handler(req, res, *s);
    });
  }

  std::optional<Session> SignedIn(const httplib::Request& req) {
    const std::string token = CookieValue(req, kTutorCookie);
    // A malformed or missing cookie is turned away here without asking the store.
    if (!LooksLikeToken(token)) return std::nullopt;
    std::optional<Tutor> tutor = store_.SessionTutor(token);
    if (!tutor) return std::nullopt;
    return Session{*tutor, token};
  }

  // Builds the Set-Cookie value. Zero seconds makes the browser delete the cookie, which works
  // only because name and path match those it was set with. With 3600 seconds the attributes begin
  // "Max-Age=3600; Path=/tutores/". HttpOnly hides the cookie from scripts, and SameSite=Strict
  // keeps it off requests that start at another site.
  std::string Cookie(const char* name, const std::string& value, std::int64_t seconds) const {
    return std::string(name) + "=" + value + "; Max-Age=" + std::to_string(seconds) + "; Path=" + kRoot +
           "; HttpOnly; SameSite=Strict" + (options_.secureCookies ? "; Secure" : "");
  }

  // A tutor cookie that opens nothing any more is dropped.
  void ForgetStaleSession(const httplib::Request& req, httplib::Response& res) const {
    if (!CookieValue(req, kTutorCookie).empty()) res.set_header("Set-Cookie", Cookie(kTutorCookie, "", 0));
  }

  static void SeeOther(httplib::Response& res) {
    // After a 303 the browser fetches the new address with GET, even when it had sent a POST, so
    // reloading the page after signing in or out does not submit the form again.
    res.status = 303;
    res.set_header("Location", kRoot);
    res.set_header("Cache-Control", "no-store");
  }

  static void SendPage(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    // The policy blocks everything by default, scripts included, then allows the inline style
    // sheet and forms sent to this same origin. A page that later needs an image or a script must
    // extend it. The no-store header below keeps learners' data out of caches.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; "
                   "base-uri 'none'");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(html, "text/html; charset=utf-8");
  }

  // The page around its content: with a session, the sections (`current` is
  // the address of the one shown) and the sign-out form.
  static std::string Frame(const std::string& title, const Session* session, const std::string& current,
                           const std::string& content) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        Escape(title) + " · Tutores de Lectorio</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<header>\n" +
        "<span class=\"marca\">Lectorio · Tutores</span>\n";
    if (session) {
      html += "<nav aria-label=\"Secciones\">";
      // These addresses are relative to /tutores/ and double as the values for `current`: the page
      // that passes "puntuaciones" gets that link marked. An empty `current` marks none.
      const std::pair<const char*, const char*> sections[] = {
          {"./", "Alumnos"},
          {"puntuaciones", "Puntuaciones"},
          {"visualizaciones.csv", "Descargar visualizaciones (CSV)"},
          {"puntuaciones.csv", "Descargar puntuaciones (CSV)"}};
      for (const auto& [href, label] : sections)
        html += std::string("<a href=\"") + href + "\"" + (current == href ? " aria-current=\"page\"" : "") + ">" +
                label + "</a>";
      // The hidden field carries a value derived from the session token; SignOut derives it again
      // and compares.
      html += "</nav>\n<form method=\"post\" action=\"salir\" class=\"salir\">"
              "<input type=\"hidden\" name=\"csrf\" value=\"" +
              SessionFormToken(session->token) + "\"><span>" + Escape(session->tutor.login) +
              "</span><button type=\"submit\">Salir</button></form>\n";
    }
    return html + "</header>\n<main>\n" + content + "</main>\n</body>\n</html>\n";
  }

  // The sign-in form, with a new token for it unless the browser holds one.
  void SignInPage(const httplib::Request& req, httplib::Response& res, int status, const std::string& notice,
                  const std::string& user) const {
    // Reusing the browser's token keeps several open sign-in forms valid: a new one for each page
    // would replace the cookie and invalidate a form already open in another tab. Showing the form
    // again also renews the cookie's hour.
    std::string token = CookieValue(req, kFormCookie);
    if (!LooksLikeToken(token)) token = NewToken();
    // set_header adds a header instead of replacing one of the same name, so this cookie can go
    // out beside the one ForgetStaleSession clears.
    res.set_header("Set-Cookie", Cookie(kFormCookie, token, kSignInFormSeconds));
    std::string content = "<h1>Entrar</h1>\n" + (notice.empty() ? std::string() : Notice(notice)) +
                          "<form method=\"post\" action=\"entrar\" class=\"entrar\">\n"
                          "<input type=\"hidden\" name=\"csrf\" value=\"" + token + "\">\n"
                          "<label for=\"usuario\">Usuario</label>\n"
                          "<input id=\"usuario\" name=\"usuario\" autocomplete=\"username\" required value=\"" +
                          Escape(user) + "\">\n"
                          "<label for=\"contrasena\">Contraseña</label>\n"
                          "<input id=\"contrasena\" name=\"contrasena\" type=\"password\" "
                          "autocomplete=\"current-password\" required>\n"
                          "<button type=\"submit\">Entrar</button>\n</form>\n";
    SendPage(res, status, Frame("Entrar", nullptr, std::string(), content));
  }

  void SignIn(const httplib::Request& req, httplib::Response& res) {
    const std::string user = Param(req, "usuario");
    // The form's hidden field must equal the token in the browser's cookie. Another site can make
    // a browser post this form but can neither read nor choose that cookie's value. The check
    // comes first, so a refused form costs no password hashing.
    if (!SameToken(CookieValue(req, kFormCookie), Param(req, "csrf"))) {
      SignInPage(req, res, 403, kRefusedForm, user);
      return;
    }
    // The same check, and the same answer, whether the login is unknown or
    // the password wrong; the password as the administrator typed it
    // (admin tutors add keeps it in Windows-1252).
    std::optional<Tutor> tutor = store_.FindTutorByLogin(user);
    // Computed before looking at whether the tutor exists, so that the hashing takes place in both
    // cases. Testing `tutor` first would skip it for unknown logins.
    const bool matches = VerifyPassword(tutor ? tutor->passwordHash : StandInHash(), Utf8ToWin1252(Param(req, "contrasena")));
    if (!tutor || !matches) {
      SignInPage(req, res, 401, kBadSignIn, user);
      return;
    }
    // A browser signing in again would overwrite its cookie and leave the old session open in the
    // store, so that session is deleted first.
    const std::string previous = CookieValue(req, kTutorCookie);
    if (LooksLikeToken(previous)) store_.DeleteTutorSession(previous);
    res.set_header("Set-Cookie", Cookie(kTutorCookie, store_.CreateTutorSession(tutor->id),
                                        CourseStore::kTutorSessionSeconds));
    // The sign-in form has done its work, so its cookie is cleared; the next form gets a new
    // token.
    res.set_header("Set-Cookie", Cookie(kFormCookie, "", 0));
    SeeOther(res);
  }

  void SignOut(const httplib::Request& req, httplib::Response& res, const Session& s) {
    // On a mismatch the session stays open, and the page is framed with the session so that its
    // header offers a valid sign-out form for another try.
    if (!SameToken(SessionFormToken(s.token), Param(req, "csrf"))) {
      SendPage(res, 403, Frame("Salir", &s, std::string(), "<h1>Salir</h1>\n" + Notice(kRefusedForm)));
      return;
    }
    // Deleting the session in the store is what ends it; clearing the cookie only makes this
    // browser forget the token.
    store_.DeleteTutorSession(s.token);
    res.set_header("Set-Cookie", Cookie(kTutorCookie, "", 0));
    SeeOther(res);
  }

  void LearnersPage(const Session& s, httplib::Response& res) {
    std::vector<std::vector<std::string>> rows;
    // The id is URL-encoded for the query string and then escaped for the attribute, in that
    // order. The order of the cells must match the column list passed to Table below.
    for (const LearnerProgress& l : store_.LearnersProgress())
      rows.push_back({"<a href=\"alumno?id=" + Escape(UrlEncode(l.id)) + "\">" + Escape(l.login) + "</a>" +
                          (l.disabled ? " (deshabilitado)" : ""),
                      Escape(l.names), Escape(l.surnames), std::to_string(l.completed), std::to_string(l.started)});
    std::string content = "<h1>Alumnos</h1>\n";
    if (rows.empty()) {
      content += "<p>Todavía no hay alumnos.</p>\n";
    } else {
      content += Table({{"Usuario"}, {"Nombres"}, {"Apellidos"}, {"Lecciones completadas", true},
                        {"Lecciones empezadas", true}},
                       rows) +
                 "<p class=\"nota\">Empezadas: las lecciones en curso y las completadas. "
                 "Cada usuario lleva a sus visualizaciones.</p>\n";
    }
    SendPage(res, 200, Frame("Alumnos", &s, "./", content));
  }

  void LearnerPage(const httplib::Request& req, httplib::Response& res, const Session& s) {
    // A missing "id" is looked up as an empty string; whatever finds no learner ends in the 404
    // page.
    std::optional<Learner> learner = store_.FindLearnerById(Param(req, "id"));
    if (!learner) {
      SendPage(res, 404, Frame("Alumno", &s, std::string(), Notice(kUnknownLearner)));
      return;
    }
    // The space is added only when both parts are there: "Ana" and "Ruiz" give "Ana Ruiz", while
    // "Ana" alone gives "Ana" with no trailing space. With neither, the login stands in.
    std::string name = learner->names + (learner->names.empty() || learner->surnames.empty() ? "" : " ") +
                       learner->surnames;
    if (name.empty()) name = learner->login;
    std::vector<std::vector<std::string>> rows;
    // user, module, lesson, started, ended, completed, first scene, last scene
    for (const auto& v : store_.ViewingsReport(learner->id)) {
      // Shown only when both ends are known: "3" and "12" give "3–12", and otherwise the cell
      // becomes a dash. The indexes follow the column order noted above, so a change to the
      // report's columns must be carried over here.
      const std::string scenes = v[6].empty() || v[7].empty() ? std::string() : v[6] + "–" + v[7];
      rows.push_back({Escape(v[1]), Escape(v[2]), Escape(v[3]), OrDash(v[4]), OrDash(scenes),
                      v[5] == "1" ? "Sí" : "No"});
    }
    std::string content = "<h1>Visualizaciones de " + Escape(name) + "</h1>\n<p>Usuario: " +
                          Escape(learner->login) + (learner->disabled ? " (deshabilitado)" : "") + "</p>\n";
    if (rows.empty())
      content += "<p>Este alumno todavía no vio ninguna lección.</p>\n";
    else
      content += Table({{"Módulo"}, {"Lección"}, {"Inicio (UTC)"}, {"Fin (UTC)"}, {"Escenas vistas", true},
                        {"Completada"}},
                       rows);
    content += "<p><a href=\"./\">Volver a los alumnos</a></p>\n";
    SendPage(res, 200, Frame("Alumno " + learner->login, &s, std::string(), content));
  }

  void ScoresPage(httplib::Response& res, const Session& s) {
    // A row with an empty user is still listed, labelled "(sin sesión)", so results not tied to a
    // login stay visible.
    std::vector<std::vector<std::string>> rows;
    // user, questionnaire, module, chapter, correct, points, stored
    for (const auto& r : store_.ScoresReport())
      rows.push_back({r[0].empty() ? "(sin sesión)" : Escape(r[0]), Escape(r[1]), Escape(r[2]), Escape(r[3]),
                      Escape(r[4]), Escape(r[5]), Escape(r[6])});
    std::string content = "<h1>Puntuaciones de los cuestionarios</h1>\n";
    if (rows.empty())
      content += "<p>Todavía no hay cuestionarios respondidos.</p>\n";
    else
      content += Table({{"Usuario"}, {"Cuestionario"}, {"Módulo"}, {"Capítulo"}, {"Correctas", true},
                        {"Puntos", true}, {"Fecha (UTC)"}},
                       rows);
    SendPage(res, 200, Frame("Puntuaciones", &s, "puntuaciones", content));
  }

  // `file` goes into the quoted header value unescaped, so it must contain no quotes; the callers
  // pass fixed names. "attachment" makes the browser save the CSV and stay on the current page.
  static void Download(httplib::Response& res, const char* file, const std::string& csv) {
    res.set_header("Content-Disposition", std::string("attachment; filename=\"") + file + "\"");
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(csv, "text/csv; charset=utf-8");
  }

  CourseStore& store_;
  // Copied, unlike the store, so the caller's options need not live on.
  TutorPageOptions options_;
};

TutorPages::TutorPages(CourseStore& store, const TutorPageOptions& options)
    : impl_(std::make_unique<Impl>(store, options)) {}

// Defined here, where Impl is a complete type, because destroying the unique_ptr has to delete it.
TutorPages::~TutorPages() = default;

void TutorPages::AddTo(httplib::Server& server) { impl_->AddTo(server); }

}  // namespace lectorio::courseserver
