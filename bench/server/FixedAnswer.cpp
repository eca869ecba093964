// The reference of bench/server/run.sh: the course server's HTTP library,
// set up as the course server sets it up (workers, timeouts, the largest
// body), answering every POST with the same bytes and nothing else to do.
//
//   bench_fixed_answer ANSWER_FILE
// listens on a free port of 127.0.0.1, prints "listening on http://127.0.0.1:PORT/"
// and serves until SIGINT or SIGTERM.
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_fixed_answer ANSWER_FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "bench_fixed_answer: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string answer{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.set_payload_max_length(1024 * 1024);
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(2);
  server.Post(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(answer, "application/octet-stream");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "bench_fixed_answer: cannot listen\n";
    return 1;
  }
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  std::printf("listening on http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  const bool ok = server.listen_after_bind();
  stopper.join();
  return ok ? 0 : 1;
}
