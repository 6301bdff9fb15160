// Running test code in a child process, for behaviours across processes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qztest {

// Forks, runs fn in the child and returns its exit status: fn's result
// (0..255), 255 when it threw, 128 + signal when a signal ended it.
int RunInChild(const std::function<int()>& fn);

struct ChildOutcome {
  int status = -1;   // as RunInChild
  std::string text;  // what the child put into its text
};
// As RunInChild, and the text the child left in its argument comes back.
ChildOutcome RunInChildWithText(const std::function<int(std::string& text)>& fn);

// The child's side of a BlockingChild.
class ChildLink {
 public:
  ChildLink(int readyFd, int releaseFd) : readyFd_(readyFd), releaseFd_(releaseFd) {}
  // Tells the parent the child is ready, with a short text (no newline).
  void Ready(const std::string& text);
  // Blocks until the parent releases the child (or goes away).
  void WaitForRelease();

 private:
  int readyFd_;
  int releaseFd_;
};

// A child that runs body, which may report Ready and then wait to be
// released, so the parent can act while it holds something, or kill it.
class BlockingChild {
 public:
  explicit BlockingChild(const std::function<int(ChildLink&)>& body);
  ~BlockingChild();  // kills a child still running
  // The child's Ready text; nullopt when it ended or timed out first.
  std::optional<std::string> WaitReady(std::uint32_t timeoutMs = 10000);
  int Release();  // lets WaitForRelease return; the exit status as RunInChild
  void Kill();    // SIGKILL, then reaps the child
  pid_t pid() const { return pid_; }
  BlockingChild(const BlockingChild&) = delete;
  BlockingChild& operator=(const BlockingChild&) = delete;

 private:
  int Reap();
  pid_t pid_ = -1;
  int readyFd_ = -1;    // parent reads
  int releaseFd_ = -1;  // parent closes to release
  std::string pending_;
};

}  // namespace qztest
