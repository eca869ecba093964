#pragma once
// Servers for the server-link tests, all on 127.0.0.1 with free ports and all
// stopped by the test: the stand-in course server and tinyproxy as child
// processes, and small in-process HTTP servers that answer whatever a test
// needs (an empty body, a status 500, a body that does not inflate...).
//
// Every wait is bounded, so that a server that does not come up fails the
// test instead of hanging it.
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace lectorio::test {

// A port that was free a moment ago.
int FreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port (bounded wait).
bool WaitForPort(int port);

// A child process with its standard output readable line by line; its
// standard error goes to a file. Stopped (SIGTERM, then SIGKILL) when the
// object goes.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& errorLog);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of standard output; nullopt at its end or after a bounded
  // wait.
  std::optional<std::string> ReadLine();
  bool Running();
  // SIGTERM, then SIGKILL after 5 s; true when SIGTERM alone ended it (or
  // it had already ended).
  bool Stop();
  // SIGKILL: the process ends without a chance to tidy up.
  void Kill();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// lectorio-course-server on a free port, seeded from a file (none for an
// empty path: a database that is already there), with its database in a
// file the test may inspect, and any further options of the server.
class CourseServerProcess {
 public:
  CourseServerProcess(const std::filesystem::path& seed, const std::filesystem::path& db, const std::filesystem::path& log,
                      const std::vector<std::string>& options = {});
  const std::string& BaseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT/"
  int Port() const { return port_; }
  ChildProcess& Process() { return process_; }

 private:
  ChildProcess process_;
  std::string baseUrl_;
  int port_ = 0;
};

// lectorio-course-server admin on a database (its --db), with its standard
// input read from a file of `dir` holding `input` (never a password on the
// command line).
CommandResult RunCourseAdmin(const std::string& db, const std::string& arguments, const std::filesystem::path& dir,
                             const std::string& input = "");

// tinyproxy in the foreground with a configuration of its own, optionally
// asking for basic authentication.
class TinyProxy {
 public:
  TinyProxy(const std::filesystem::path& dir, const std::optional<std::pair<std::string, std::string>>& basicAuth);
  int Port() const { return port_; }
  // What tinyproxy logged so far.
  std::string Log() const;

 private:
  std::filesystem::path log_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

// An HTTP server in this process; the handler answers every POST.
class StubServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  explicit StubServer(Handler handler);
  ~StubServer();
  std::string Url(const std::string& path = "/") const;

  // The requests seen so far (copies, safe to read after the answer).
  struct Seen {
    std::string version, path, body;
    httplib::Headers headers;
  };
  std::vector<Seen> Requests();

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex lock_;
  std::vector<Seen> seen_;
};

}  // namespace lectorio::test
