// lectorio-course-server: a stand-in course server that answers every command
// the player sends, and the form login, for tests, demos and small
// deployments. See README.md ("lectorio-course-server") for the options and
// the seed file.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "app/course-server/Admin.h"
#include "app/course-server/CourseService.h"
#include "app/course-server/CourseStore.h"
#include "app/course-server/DatabaseLocation.h"
#include "app/course-server/HttpCookies.h"
#include "app/course-server/SeedImport.h"
#include "app/course-server/TutorPages.h"
#include "base/Limits.h"

namespace {

using namespace lectorio;
using namespace lectorio::courseserver;

const char* kUsage =
    "uso: lectorio-course-server [--host DIRECCION] [--port PUERTO] [--seed ARCHIVO.json] [--db BASE]\n"
    "                            [--tutor-cookie-secure]\n"
    "     lectorio-course-server admin [--db BASE] ORDEN ...   (admin --help: las órdenes)\n"
    "\n"
    "  --host DIRECCION  dirección en la que escucha (127.0.0.1 si no se indica)\n"
    "  --port PUERTO     puerto (8080 si no se indica; 0 elige uno libre)\n"
    "  --seed ARCHIVO    carga alumnos, estados y cuestionarios de un JSON\n"
    "  --db BASE         un archivo SQLite, :memory: (en memoria) o un URI de PostgreSQL\n"
    "                    (postgresql://...); sin él, cursos.db en la carpeta de estado\n"
    "                    ($STATE_DIRECTORY, $XDG_STATE_HOME/lectorio o ~/.local/state/lectorio)\n"
    "  --tutor-cookie-secure\n"
    "                    las cookies de la página de tutores (/tutores/) llevan Secure,\n"
    "                    para un servidor al que se llega por HTTPS (un proxy inverso)\n";

// The largest request body accepted (base/Limits.h).
constexpr std::size_t kMaxRequestBody = kMaxRequestBodySize;
// Workers answering at once, and how long a connection may stay silent:
// while reading a request, and between two requests of one connection.
constexpr std::size_t kWorkers = 64;
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kKeepAliveSeconds = 2;

// A Content-Length header's value; nullopt unless it is decimal digits alone.
std::optional<std::uint64_t> DeclaredLength(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

void Send(httplib::Response& res, const ServiceAnswer& answer) {
  res.status = answer.status;
  res.set_content(std::string(answer.body.begin(), answer.body.end()), answer.contentType);
  if (answer.newSessionToken) {
    if (answer.newSessionToken->empty())
      res.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly");
    else
      res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + *answer.newSessionToken + "; Path=/; HttpOnly");
  }
}

std::string LastSegment(const std::string& path) {
  std::string p = path;
  std::size_t q = p.find('?');
  if (q != std::string::npos) p.resize(q);
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "admin") return RunAdmin(argc - 2, argv + 2);
  std::string host = "127.0.0.1", seedPath, dbPath;
  int port = 8080;
  TutorPageOptions tutorOptions;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* option) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << option << " necesita un valor\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--host") {
      host = value("--host");
    } else if (a == "--port") {
      std::string p = value("--port");
      char* end = nullptr;
      long n = std::strtol(p.c_str(), &end, 10);
      if (p.empty() || *end || n < 0 || n > 65535) {
        std::cerr << "puerto inválido: " << p << "\n";
        return 2;
      }
      port = static_cast<int>(n);
    } else if (a == "--seed") {
      seedPath = value("--seed");
    } else if (a == "--db") {
      dbPath = value("--db");
    } else if (a == "--tutor-cookie-secure") {
      tutorOptions.secureCookies = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "opción desconocida: " << a << "\n" << kUsage;
      return 2;
    }
  }

  // SIGINT and SIGTERM end the server cleanly: a thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<CourseStore> store;
  try {
    if (dbPath.empty()) dbPath = DefaultDatabaseLocation();
    // where the data lives, for the administrator (never a password)
    std::cerr << "lectorio-course-server: datos en " << DescribeLocation(dbPath) << std::endl;
    store = std::make_unique<CourseStore>(dbPath);
    if (!seedPath.empty()) {
      std::ifstream in(seedPath, std::ios::binary);
      if (!in) {
        std::cerr << "no se puede leer " << seedPath << "\n";
        return 1;
      }
      nlohmann::json seed = nlohmann::json::parse(in);
      ImportSeed(*store, seed, std::filesystem::path(seedPath).parent_path());
    }
  } catch (const std::exception& e) {
    std::cerr << "lectorio-course-server: " << e.what() << "\n";
    return 1;
  }

  CourseService service(*store);
  httplib::Server server;
  server.set_payload_max_length(kMaxRequestBody);
  // A slow or silent client holds one worker for a few seconds at most, and
  // there are enough workers that a handful of them keep nobody out.
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_write_timeout(kReadTimeoutSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  // A declared length is judged before any of the body is read: a body
  // larger than the limit is refused at once rather than read and thrown
  // away, and a length that is not a number is a bad request.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_header("Content-Length")) return httplib::Server::HandlerResponse::Unhandled;
    const std::optional<std::uint64_t> length = DeclaredLength(req.get_header_value("Content-Length"));
    if (length && *length <= kMaxRequestBody) return httplib::Server::HandlerResponse::Unhandled;
    res.status = length ? 413 : 400;
    res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  });

  // The tutors' pages first: the learners' commands take every other POST.
  TutorPages tutorPages(*store, tutorOptions);
  tutorPages.AddTo(server);
  server.Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    std::string command = LastSegment(req.path);
    std::string token = CookieValue(req, kSessionCookie);
    if (command == "Login") {
      auto param = [&](const char* name) { return req.has_param(name) ? req.get_param_value(name) : std::string(); };
      Send(res, service.HandleFormLogin(param("USERNAME"), param("PASSWORD"), param("PRODUCTUUID"), token));
      return;
    }
    Bytes body(req.body.begin(), req.body.end());
    Send(res, service.HandleCommand(command, body, token));
  });

  int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    std::cerr << "lectorio-course-server: no se puede escuchar en " << host << ":" << port << "\n";
    return 1;
  }
  static std::atomic<bool> finished{false};  // read by the stopper, which may outlive main
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    // The listener closes at once; a worker may still be waiting on a
    // client that sends nothing. The server does not wait for it long.
    for (int i = 0; i < 40 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!finished) std::_Exit(0);
  });
  stopper.detach();

  std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::printf("lectorio-course-server: escuchando en http://%s:%d/\n", shownHost.c_str(), bound);
  std::fflush(stdout);
  bool ok = server.listen_after_bind();
  finished = true;
  return ok ? 0 : 1;
}
