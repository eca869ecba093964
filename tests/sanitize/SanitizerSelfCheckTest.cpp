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
  const char* reportText;  // what the report must say; nullptr: no report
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
    EXPECT_NE(text.find(c.reportText), std::string::npos) << "report:\n" << text << "\noutput:\n" << r.out;
    EXPECT_EQ(r.out.find(c.reportText), std::string::npos) << "the report went to the output, not the folder";
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(text, "") << "a clean run left a report";
    EXPECT_NE(r.out.find("probe finished"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Probe, SanitizerSelfCheck,
                         ::testing::Values(ProbeCase{"clean", false, nullptr},
                                           ProbeCase{"overflow", true, "heap-buffer-overflow"},
                                           ProbeCase{"undefined", true, "signed integer overflow"},
                                           ProbeCase{"leak", true, "detected memory leaks"}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
