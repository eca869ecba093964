// The sanitizer build catches a fault in a child process: the child fails
// and leaves its report in the report folder, whatever happens to its
// output. Runs the probe with the report folder moved into a scratch folder,
// so that the run's own folder stays clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace lectorio::test;

namespace {

struct ProbeCase {
  const char* mode;
  bool fails;
  // what the report file must say, one of texts separated by "|" (a
  // leak's file may hold only its summary, its detail going to the output)
  const char* reportText;
};

std::string Reports(const fs::path& dir) {
  std::string all;
  for (const auto& entry : fs::directory_iterator(dir)) {
    lectorio::Bytes b = ReadFileBytes(entry.path());
    all.append(b.begin(), b.end());
  }
  return all;
}

class SanitizerSelfCheck : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(SanitizerSelfCheck, AFaultInAChildIsReportedAndFailsIt) {
  const ProbeCase& c = GetParam();
  ScratchDir scratch;
  std::string reports = (scratch.Path() / "r").string();
  // Only the log path is overridden: the probe's compiled-in defaults
  // (leaks checked, undefined behaviour fatal) stay.
  std::string env = "ASAN_OPTIONS=" + ShellQuote("log_path=" + reports) +
                    " UBSAN_OPTIONS=" + ShellQuote("print_stacktrace=1:halt_on_error=1:log_path=" + reports) + " ";
  CommandResult r = RunCommand(env + ShellQuote(LECTORIO_SANITIZE_PROBE) + " " + c.mode + " 2>&1");
  std::string text = Reports(scratch.Path());
  if (c.fails) {
    EXPECT_NE(r.exitCode, 0) << r.out;
    bool found = false;
    std::string wanted = c.reportText;
    for (std::size_t at = 0; at <= wanted.size();) {
      std::size_t bar = wanted.find('|', at);
      if (bar == std::string::npos) bar = wanted.size();
      if (text.find(wanted.substr(at, bar - at)) != std::string::npos) found = true;
      at = bar + 1;
    }
    EXPECT_TRUE(found) << "wanted " << wanted << "\nreport:\n" << text << "\noutput:\n" << r.out;
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(text, "") << "a clean run left a report";
    EXPECT_NE(r.out.find("probe finished"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Probe, SanitizerSelfCheck,
                         ::testing::Values(ProbeCase{"clean", false, nullptr},
                                           ProbeCase{"overflow", true, "heap-buffer-overflow|insufficient space"},
                                           ProbeCase{"undefined", true, "signed integer overflow"},
                                           ProbeCase{"leak", true, "leaked"}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
