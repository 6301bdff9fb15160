/*
 * Runs test code in forked children and brings back an exit status, a text or a handshake. A child
 * ends through FinishChild, which turns the callback's result into the exit code that the parent
 * collects with WaitStatus. BlockingChild adds two channels: a pipe for the child's newline-ended
 * Ready texts and a socket pair for the byte that lets it go on. Release, Kill or the destructor
 * reaps the child, and pid_ is then -1 so that it is not waited for twice.
 */
#include "platform/testsupport/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qztest {

namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) Die("pipe2");
}

pid_t ForkOrDie() {
  std::fflush(nullptr);  // no buffered output is written twice
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  return pid;
}

// Runs fn in the child and leaves without running the parent's clean-ups.
[[noreturn]] void FinishChild(const std::function<int()>& fn) {
  // Stays 255 when fn throws. The exception must end here, or it would unwind into the child's
  // copy of the caller's frames.
  int rc = 255;
  try {
    rc = fn();
  } catch (...) {
  }
  std::fflush(nullptr);
  // Only the low 8 bits reach the parent, so a result of 256 reads as 0.
  _exit(rc & 0xff);
}

int WaitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string ReadToEnd(int fd) {
  std::string text;
  char buf[512];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

int RunInChild(const std::function<int()>& fn) {
  const pid_t pid = ForkOrDie();
  if (pid == 0) FinishChild(fn);
  return WaitStatus(pid);
}

ChildOutcome RunInChildWithText(const std::function<int(std::string& text)>& fn) {
  int fds[2];
  MakePipe(fds);
  const pid_t pid = ForkOrDie();
  if (pid == 0) {
    close(fds[0]);
    FinishChild([&] {
      std::string text;
      const int rc = fn(text);
      WriteAll(fds[1], text);
      return rc;
    });
  }
  // The parent's copy of the write end must go first, or ReadToEnd would never see the end of
  // file.
  close(fds[1]);
  ChildOutcome outcome;
  // Reads before waiting: a child with more text than the pipe holds blocks in write until someone
  // reads.
  outcome.text = ReadToEnd(fds[0]);
  close(fds[0]);
  outcome.status = WaitStatus(pid);
  return outcome;
}

void ChildLink::Ready(const std::string& text) { WriteAll(readyFd_, text + "\n"); }

void ChildLink::WaitForRelease() {
  char c;
  while (read(releaseFd_, &c, 1) < 0 && errno == EINTR) {
  }
}

BlockingChild::BlockingChild(const std::function<int(ChildLink&)>& body) {
  int ready[2];
  int release[2];
  MakePipe(ready);
  // A socket pair and not a pipe, because Release uses send, which works only on sockets.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, release) != 0) Die("socketpair");
  pid_ = ForkOrDie();
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);
    ChildLink link(ready[1], release[0]);
    FinishChild([&] { return body(link); });
  }
  close(ready[1]);
  close(release[0]);
  readyFd_ = ready[0];
  releaseFd_ = release[1];
}

BlockingChild::~BlockingChild() {
  Kill();
  if (readyFd_ >= 0) close(readyFd_);
}

std::optional<std::string> BlockingChild::WaitReady(std::uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // One read may bring several lines: after "a\nb\n" this call returns "a" and the next one "b"
    // without polling.
    const std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string text = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return text;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || readyFd_ < 0) return std::nullopt;
    pollfd p{readyFd_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is computed anew, so
    // the deadline holds for the whole call.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    const ssize_t n = read(readyFd_, buf, sizeof buf);
    if (n == 0) return std::nullopt;  // the child ended
    if (n > 0) pending_.append(buf, static_cast<std::size_t>(n));
  }
}

int BlockingChild::Release() {
  if (releaseFd_ >= 0) {
    // A byte, not only the close: children forked later hold copies of this
    // end, so the child would see no end of file while they live.
    // MSG_NOSIGNAL: a child that has ended already is no SIGPIPE here.
    while (send(releaseFd_, "r", 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    close(releaseFd_);
    releaseFd_ = -1;
  }
  return Reap();
}

void BlockingChild::Kill() {
  // The check matters because pid_ is -1 after reaping, and kill with -1 would signal every
  // process the caller may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap();
  }
  // Closed only after the child is dead; closing earlier could wake WaitForRelease and let the
  // body run on.
  if (releaseFd_ >= 0) {
    close(releaseFd_);
    releaseFd_ = -1;
  }
}

int BlockingChild::Reap() {
  if (pid_ <= 0) return -1;
  const int status = WaitStatus(pid_);
  pid_ = -1;
  return status;
}

}  // namespace qztest
