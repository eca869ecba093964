/*
 * Starts, watches and stops the servers that tests talk to over loopback. Child processes are
 * spawned with their output on a pipe, and their pid and read end are kept in ChildProcess, which
 * the course server and tinyproxy wrappers build on. The course server picks its own port and
 * announces it on its first output line, while tinyproxy is handed a port found beforehand and is
 * polled until it accepts a connection. The stub server instead runs on a thread of the test
 * process and records requests under a mutex. Constructors return only once the port is known, and
 * throw when startup fails.
 */
#include "server/ServerHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lectorio::test {

namespace {

// Upper bounds of the waits: far beyond what a working machine needs, there
// only so that a broken server cannot hang the suite.
constexpr int kLineWaitMs = 30000;
// 3000 pauses of 10 ms give about 30 s, the same bound as kLineWaitMs.
constexpr int kPortAttempts = 3000;  // 10 ms apart

// Port and address are stored in network byte order, as the socket calls expect. Port 0 asks the
// kernel to choose a free one when binding.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("no free port");
  socklen_t len = sizeof a;
  // After binding to port 0 only the kernel knows the port, so the address is read back from the
  // socket before it is closed.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

bool WaitForPort(int port) {
  for (int i = 0; i < kPortAttempts; ++i) {
    // Each attempt uses a new socket, because the state of a socket after a failed connect is
    // unspecified.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// ---------------------------------------------------------------- child process

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& errorLog) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The pointers refer to the strings of argv, which outlive the spawn call. The list must end in
  // a null pointer, and argv must not be empty. posix_spawn does not search PATH, so argv[0] has
  // to be a path.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its copy of the write end; while it held one, ReadLine would never see end
  // of file after the child exits.
  close(pipeFds[1]);
  out_ = pipeFds[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

// The child is ended before the read end closes, so output it writes while shutting down does not
// hit a broken pipe.
ChildProcess::~ChildProcess() {
  Stop();
  if (out_ >= 0) close(out_);
}

// Buffered text is searched before the pipe is read, since one read may bring several lines:
// "a\nb\nc" yields "a", then "b" without another read, and leaves "c" pending. Text without a
// final newline stays in pending_ and is not returned. The deadline covers the whole call, however
// many reads it takes.
std::optional<std::string> ChildProcess::ReadLine() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineWaitMs);
  while (true) {
    std::size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked before poll, to which a negative timeout would mean waiting without limit.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[512];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Finding that the child has exited also reaps it, so pid_ becomes -1 here as well; Stop and Kill
// then do nothing rather than signal a pid the system may have reused.
bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

bool ChildProcess::Stop() {
  if (pid_ <= 0) return true;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 500; ++i) {  // up to 5 s for a clean exit
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  int status = 0;
  // SIGKILL cannot be ignored, so this wait needs no polling; it also reaps the child.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return false;
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// ---------------------------------------------------------------- course server

namespace {

std::vector<std::string> CourseServerArguments(const std::filesystem::path& seed, const std::filesystem::path& db,
                                               const std::vector<std::string>& options) {
  // Port 0 leaves the choice to the server, which reports it in its first line. The extra options
  // come last.
  std::vector<std::string> argv = {LECTORIO_COURSE_SERVER_PATH, "--port", "0", "--db", db.string()};
  if (!seed.empty()) argv.insert(argv.end(), {"--seed", seed.string()});
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

}  // namespace

CourseServerProcess::CourseServerProcess(const std::filesystem::path& seed, const std::filesystem::path& db,
                                         const std::filesystem::path& log, const std::vector<std::string>& options)
    : process_(CourseServerArguments(seed, db, options), log) {
  // The announcement has to be the first line on standard output; any other line, or none in time,
  // counts as a failed start. If this body throws, process_ is already built, so its destructor
  // stops the child.
  std::optional<std::string> line = process_.ReadLine();
  const std::string prefix = "lectorio-course-server: escuchando en http://127.0.0.1:";
  if (!line || line->rfind(prefix, 0) != 0) {
    std::ifstream in(log);
    std::stringstream err;
    err << in.rdbuf();
    throw std::runtime_error("the course server did not start: " + line.value_or("(no output)") + " / " + err.str());
  }
  // stoi stops at the first character that is not a digit, so "40123/" gives 40123.
  port_ = std::stoi(line->substr(prefix.size()));
  baseUrl_ = "http://127.0.0.1:" + std::to_string(port_) + "/";
}

CommandResult RunCourseAdmin(const std::string& db, const std::string& arguments, const std::filesystem::path& dir,
                             const std::string& input) {
  // Standard input is redirected even when input is empty, so the command cannot read the test's
  // own. The file name is fixed: calls sharing a dir must not overlap. The arguments reach the
  // shell unquoted, so callers quote paths within them.
  const std::filesystem::path in = dir / "admin-stdin";
  WriteFileText(in, input);
  return RunCommand(ShellQuote(LECTORIO_COURSE_SERVER_PATH) + " admin --db " + ShellQuote(db) + " " + arguments +
                    " < " + ShellQuote(in.string()));
}

// ---------------------------------------------------------------- tinyproxy

TinyProxy::TinyProxy(const std::filesystem::path& dir,
                     const std::optional<std::pair<std::string, std::string>>& basicAuth) {
  port_ = FreeLoopbackPort();
  log_ = dir / "tinyproxy.log";
  std::filesystem::path config = dir / "tinyproxy.conf";
  std::ofstream c(config);
  c << "Port " << port_ << "\n"
    << "Listen 127.0.0.1\n"
    << "Timeout 60\n"
    << "MaxClients 20\n"
    << "Allow 127.0.0.1\n"
    << "LogFile \"" << log_.string() << "\"\n"
    << "LogLevel Info\n";
  if (basicAuth) c << "BasicAuth " << basicAuth->first << " " << basicAuth->second << "\n";
  // Closing flushes the configuration to disk before tinyproxy starts and reads it.
  c.close();
  // With -d tinyproxy stays in the foreground, so the pid held by ChildProcess is the proxy
  // itself.
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config.string()},
                                            dir / "tinyproxy.err");
  if (!WaitForPort(port_)) throw std::runtime_error("tinyproxy did not start: " + Log());
}

std::string TinyProxy::Log() const {
  std::ifstream in(log_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------- stub server

StubServer::StubServer(Handler handler) {
  server_.Post(R"(/.*)", [this, handler](const httplib::Request& req, httplib::Response& res) {
    {
      // httplib runs handlers on its worker threads, so seen_ needs the lock. The request is
      // recorded before it is answered, so a test holding the answer finds it in Requests(). The
      // lock is released before the handler runs, so a slow handler does not block Requests().
      std::lock_guard<std::mutex> guard(lock_);
      seen_.push_back(Seen{req.version, req.path, req.body, req.headers});
    }
    handler(req, res);
  });
  // Binding here rather than in the thread makes port_ known before Url() can be called, and lets
  // a failure throw to the test.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the stub server cannot bind");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

StubServer::~StubServer() {
  // listen_after_bind returns only once the server stops, so stopping has to come before the join.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string StubServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<StubServer::Seen> StubServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return seen_;
}

}  // namespace lectorio::test
