// The client side of bench/server/run.sh, speaking the course server's
// messages as the player does (compressed messages, HTTP/1.0, a connection a
// request):
//
//   bench_server_client logins BASE_URL LEARNERS.csv CONCURRENCY
//       signs in every learner of the CSV (user,password,... with a header
//       line), CONCURRENCY at a time, and prints each login's time in
//       milliseconds, one a line, in the order they finished; fails when a
//       login is refused.
//   bench_server_client prepare BASE_URL USER PASSWORD FOLDER
//       signs the learner in and writes into FOLDER what the load generator
//       posts: lesson-start.body (a VELDARO_LECCION_INI message for her),
//       cookie (the session cookie, "NAME=VALUE") and lesson-start.answer (the
//       server's answer to one such message, which the reference server
//       answers with).
//   bench_server_client check BASE_URL FOLDER
//       posts lesson-start.body with the cookie once more and fails unless the
//       server carried it out.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/MemoryStream.h"
#include "server/ClientServerMessage.h"
#include "server/ServerCommands.h"

namespace {

using namespace lectorio;

// Holds what is left of BASE_URL after the scheme: "localhost:8080/curso" becomes host
// "localhost", port 8080 and path "/curso/".
struct Address {
  std::string host;
  int port = 0;
  std::string path;  // ends in "/"
};

Address ParseBaseUrl(const std::string& url) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) throw std::runtime_error("not an http:// address: " + url);
  std::string rest = url.substr(scheme.size());
  std::size_t slash = rest.find('/');
  std::string hostPort = slash == std::string::npos ? rest : rest.substr(0, slash);
  Address a;
  a.path = slash == std::string::npos ? "/" : rest.substr(slash);
  // The closing slash lets Post join path and command name by plain concatenation.
  if (a.path.back() != '/') a.path += '/';
  // Searched in the part before the first slash, so a colon inside the path is not taken for the
  // port's.
  std::size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("no port in " + url);
  a.host = hostPort.substr(0, colon);
  a.port = std::stoi(hostPort.substr(colon + 1));
  return a;
}

// Binary mode keeps the bytes as stored; lesson-start.body holds a compressed message that must go
// out unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder must exist, since ofstream creates no directories; a file that cannot be opened ends
// in the throw below.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Encode(TClientServerMessage& message) {
  MemoryStream body;
  message.SaveToStream(body, true);
  return std::string(body.Data().begin(), body.Data().end());
}

// setCookie is the raw header with its attributes, which CookiePair cuts off; it is empty when the
// server sent none.
struct Posted {
  int status = 0;
  std::string body;
  std::string setCookie;
};

// One POST on a connection of its own, with the player's headers.
Posted Post(const Address& address, const std::string& command, const std::string& body,
            const std::string& cookie = {}) {
  // The client is local to the call, so the worker threads of Logins can post at the same time
  // without sharing a connection.
  httplib::Client client(address.host, address.port);
  client.set_keep_alive(false);
  client.set_connection_timeout(30, 0);
  client.set_read_timeout(120, 0);
  httplib::Headers headers = {{"User-Agent", THttpClient::kUserAgent}, {"Accept", THttpClient::kAccept}};
  // Logins pass no cookie, and then the header is left out rather than sent empty.
  if (!cookie.empty()) headers.emplace("Cookie", cookie);
  auto res = client.Post((address.path + command).c_str(), headers, body, "text/html");
  // The result is empty only when the exchange itself failed. An answer with an error status, say
  // 500, comes back as a normal result and is left to Decode.
  if (!res) throw std::runtime_error(command + ": no answer (" + httplib::to_string(res.error()) + ")");
  Posted p;
  p.status = res->status;
  p.body = res->body;
  p.setCookie = res->get_header_value("Set-Cookie");
  return p;
}

// The answer as a message; throws unless the server carried the command out.
void Decode(const Posted& posted, const std::string& command, TClientServerMessage& answer) {
  // Checked before parsing, so an error page is not read as a message.
  if (posted.status != 200) throw std::runtime_error(command + ": status " + std::to_string(posted.status));
  MemoryStream in(Bytes(posted.body.begin(), posted.body.end()));
  answer.LoadFromStream(in);
  // Code 1 means carried out; with another code the server's ERROR_MSG becomes the text of the
  // exception.
  if (answer.Code != 1) throw std::runtime_error(command + " refused: " + answer.GetString("ERROR_MSG"));
}

std::string LoginBody(const std::string& user, const std::string& password) {
  TClientServerMessage request;
  request.SetString("USER", user);
  request.SetString("PASS", password);
  request.SetString("CURSO", "BENCH");
  request.SetString("COMPUTADORA", "bench");
  return Encode(request);
}

struct Credentials {
  std::string user, password;
};

// Splits at plain commas, with no quoting, and ignores the columns after the second. Blank lines
// are skipped.
std::vector<Credentials> ReadLearners(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::vector<Credentials> learners;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // The file is read in binary, so CRLF line ends leave a '\r' that would otherwise stay on the
    // line's last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The header is looked for on the first non-blank line alone; a file without one keeps its
    // first row, and a later learner called "user" is kept too.
    if (first && line.rfind("user,", 0) == 0) {
      first = false;
      continue;
    }
    first = false;
    // Two commas are required. In "ana,clave,1" a is 3 and b is 9, so the user is "ana" and the
    // password the 5 characters from 4, "clave".
    std::size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
    if (b == std::string::npos) throw std::runtime_error("bad line in " + path + ": " + line);
    learners.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1)});
  }
  return learners;
}

// A pool of threads draws learners from one shared counter. The address and the CSV are read
// before a thread starts, so errors in them go straight to main.
int Logins(const std::string& baseUrl, const std::string& csv, int concurrency) {
  const Address address = ParseBaseUrl(baseUrl);
  const std::vector<Credentials> learners = ReadLearners(csv);
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<double> times;
  std::vector<std::string> failures;
  std::vector<std::thread> workers;
  for (int w = 0; w < concurrency; ++w) {
    workers.emplace_back([&] {
      // The atomic increment hands out each index once. Every worker takes one index past the end
      // before it stops: with 3 learners and 2 workers, next finishes at 5.
      for (std::size_t i = next++; i < learners.size(); i = next++) {
        const std::string body = LoginBody(learners[i].user, learners[i].password);
        // Started after the body is encoded; the time covers connecting, the server's work and
        // decoding the answer.
        const auto t0 = std::chrono::steady_clock::now();
        // Caught inside the worker because an exception leaving a thread function ends the
        // process; the worker then goes on with the next learner.
        try {
          Posted p = Post(address, kCmdLogin, body);
          TClientServerMessage answer;
          Decode(p, kCmdLogin, answer);
          if (p.setCookie.empty()) throw std::runtime_error("login without a session cookie");
          // Taken before the lock, so waiting for other workers is not counted.
          const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
          std::lock_guard<std::mutex> hold(lock);
          times.push_back(ms);
        } catch (const std::exception& e) {
          std::lock_guard<std::mutex> hold(lock);
          failures.push_back(learners[i].user + ": " + e.what());
        }
      }
    });
  }
  // The workers hold references to the locals above, so they must end before this function does;
  // after the join the vectors can be read without the lock.
  for (auto& t : workers) t.join();
  // Times go to stdout and failures to stderr, which keeps stdout a pure list of numbers. A failed
  // login has no time there.
  for (double t : times) std::printf("%.3f\n", t);
  for (const auto& f : failures) std::cerr << "login failed: " << f << "\n";
  return failures.empty() ? 0 : 1;
}

// "NAME=VALUE" of a Set-Cookie header.
std::string CookiePair(const std::string& setCookie) { return setCookie.substr(0, setCookie.find(';')); }

// The files are written last, after both requests have succeeded, so a refusal leaves the folder
// as it was.
int Prepare(const std::string& baseUrl, const std::string& user, const std::string& password,
            const std::string& folder) {
  const Address address = ParseBaseUrl(baseUrl);
  Posted login = Post(address, kCmdLogin, LoginBody(user, password));
  TClientServerMessage answer;
  Decode(login, kCmdLogin, answer);
  const std::string cookie = CookiePair(login.setCookie);
  if (cookie.empty()) throw std::runtime_error("login without a session cookie");

  TClientServerMessage start;
  // Taken from the login's answer, so the saved body and the saved cookie belong to the same
  // learner.
  start.SetString("ALUMNO_UUID", answer.GetString("ALUMNO_UUID"));
  start.SetString("LESSON_UUID", "L-BENCH");
  start.SetString("MODULE_UUID", "M-BENCH");
  const std::string body = Encode(start);
  Posted started = Post(address, kCmdLessonStart, body, cookie);
  TClientServerMessage startAnswer;
  Decode(started, kCmdLessonStart, startAnswer);
  // Code 1 alone is not enough here: the saved answer must also carry a CURSADO_UUID.
  if (startAnswer.GetString("CURSADO_UUID").empty()) throw std::runtime_error("lesson start without a viewing");

  WriteFile(folder + "/lesson-start.body", body);
  WriteFile(folder + "/cookie", cookie + "\n");
  // The raw bytes as received, not a re-encoded message.
  WriteFile(folder + "/lesson-start.answer", started.body);
  return 0;
}

// Trims the newline Prepare puts after the cookie, which must not get into a header. Decode throws
// on a refusal, so returning 0 means success.
int Check(const std::string& baseUrl, const std::string& folder) {
  std::string cookie = ReadFile(folder + "/cookie");
  while (!cookie.empty() && (cookie.back() == '\n' || cookie.back() == '\r')) cookie.pop_back();
  Posted started = Post(ParseBaseUrl(baseUrl), kCmdLessonStart, ReadFile(folder + "/lesson-start.body"), cookie);
  TClientServerMessage answer;
  Decode(started, kCmdLessonStart, answer);
  return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for a failed run, 2 for a wrong command line.
int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    // At least one worker: with 0 no login would run and the empty failure list would count as
    // success.
    if (a.size() == 4 && a[0] == "logins") return Logins(a[1], a[2], std::max(1, std::stoi(a[3])));
    if (a.size() == 5 && a[0] == "prepare") return Prepare(a[1], a[2], a[3], a[4]);
    if (a.size() == 3 && a[0] == "check") return Check(a[1], a[2]);
  } catch (const std::exception& e) {
    std::cerr << "bench_server_client: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: bench_server_client logins BASE_URL LEARNERS.csv CONCURRENCY\n"
               "       bench_server_client prepare BASE_URL USER PASSWORD FOLDER\n"
               "       bench_server_client check BASE_URL FOLDER\n";
  return 2;
}
