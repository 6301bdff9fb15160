/*
 * Runs real programs through plat::StartProcess and checks started, exitCode and pid in its
 * result. With waiting on, the exit code is final when the call returns. With waiting off the call
 * hands back a running child, which the test collects itself with waitpid.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/testsupport/qz_testsupport.h"

namespace {

TEST(StartProcess, RunsArgumentVectorWithoutShell) {
  qztest::TempDir tmp;
  // sh -c takes the word after the script as $0, so this path is where the output goes, and "$@"
  // holds just the three words behind it.
  const std::string out = tmp.Path("out.txt");
  // The argument with shell syntax reaches the program as one plain word.
  const auto result = plat::StartProcess({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME;x", "*"}, true);
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a b|$HOME;x|*|");
}

TEST(StartProcess, ExitCodesAndFailures) {
  struct Case {
    std::vector<std::string> argv;
    bool started;
    int exitCode;
  };
  const Case cases[] = {
      {{"true"}, true, 0},
      {{"sh", "-c", "exit 3"}, true, 3},
      {{"sh", "-c", "kill -9 $$"}, true, -1},  // ended by a signal
      {{"/bin/sh", "-c", "exit 4"}, true, 4},  // a path, not a PATH lookup
      {{"no-such-program-qz"}, false, -1},
      {{"\\no\\such\\dir\\prog"}, false, -1},
      {{}, false, -1},
  };
  for (const Case& c : cases) {
    // back() must not be called on an empty vector, so the empty case gets a text of its own.
    SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv.back());
    const auto result = plat::StartProcess(c.argv, true);
    EXPECT_EQ(result.started, c.started);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST(StartProcess, WithoutWaitReturnsAtOnceWithPid) {
  // The child sleeps long enough for the WNOHANG check below to find it still running.
  const auto result = plat::StartProcess({"sleep", "0.3"}, false);
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, -1);
  ASSERT_GT(result.pid, 0);
  int status = 0;
  EXPECT_EQ(waitpid(result.pid, &status, WNOHANG), 0);  // still running
  // A blocking wait this time, which also reaps the child.
  ASSERT_EQ(waitpid(result.pid, &status, 0), result.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
