/*
 * Plays the device at the far end of a serial line. PtyPair moves raw bytes through the master
 * side; PtyPeer reads that side on its own thread, cuts the input at each CR and answers from a
 * script of PeerSteps. The test's thread sees the peer only through the mutex-guarded line lists
 * and the atomic counters. The pair must outlive the peer, which keeps a reference to it.
 */
#include "platform/testsupport/pty_peer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <poll.h>
#include <unistd.h>

namespace qztest {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

// Never negative, since poll takes a negative time-out as waiting without end.
int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Counts the steps before the first repeating one. A repeating step never gives way to the next,
// so what follows it is not reached: Answer, Answer, Every counts 2.
std::size_t CountFinite(const std::vector<PeerStep>& script) {
  std::size_t n = 0;
  while (n < script.size() && !script[n].repeat) ++n;
  return n;
}

}  // namespace

bool RawExchange(int fd, std::string_view line, char* buffer, std::size_t size, std::uint32_t timeoutMs) {
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  std::size_t got = 0;
  while (got == 0 || buffer[got - 1] != '\r') {
    pollfd p{fd, POLLIN, 0};
    // The time-out starts again with each poll, so a reply that trickles in may take longer in
    // all. A reply may have size - 1 bytes with its CR: 7 for a buffer of 8. No NUL is added.
    if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0 || got + 1 >= size) return false;
    const ssize_t n = ::read(fd, buffer + got, size - 1 - got);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return true;
}

PtyPair::PtyPair() : pty_(plat::serial::PseudoTerminal::Open()) {
  if (!pty_) Die("pseudo-terminal");
}

bool PtyPair::Send(std::string_view bytes) const {
  const int master = pty_->master();
  while (!bytes.empty()) {
    const ssize_t n = ::write(master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A full line is no failure: the loop waits up to a second for room, then goes on with the
    // bytes that remain.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{master, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0) return false;
  }
  return true;
}

std::string PtyPair::Receive(std::uint32_t timeoutMs, char until) const {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int master = pty_->master();
  std::string got;
  while (got.find(until) == std::string::npos) {
    char chunk[512];
    // Reading comes before the clock is checked, so bytes already waiting are returned even with a
    // time-out of 0. The result may run on past the awaited character, or lack it after a
    // time-out.
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    const int left = MillisLeft(deadline);
    if (left == 0) break;
    pollfd p{master, POLLIN, 0};
    ::poll(&p, 1, left);
  }
  return got;
}

PeerStep PeerStep::Answer(std::string expect, std::string reply) {
  return PeerStep{std::move(expect), {std::move(reply)}};
}

PeerStep PeerStep::AnswerAny(std::string reply) { return PeerStep{std::nullopt, {std::move(reply)}}; }

PeerStep PeerStep::Delayed(std::string expect, std::string reply, std::uint32_t delayMs) {
  PeerStep step = Answer(std::move(expect), std::move(reply));
  step.delayMs = delayMs;
  return step;
}

PeerStep PeerStep::Split(std::string expect, std::vector<std::string> chunks, std::uint32_t gapMs) {
  PeerStep step{std::move(expect), std::move(chunks)};
  step.gapMs = gapMs;
  return step;
}

// An empty reply writes nothing, yet the step is used up and counts as answered.
PeerStep PeerStep::Drop(std::string expect) { return PeerStep{std::move(expect), {}}; }

PeerStep PeerStep::Every(std::string reply) {
  PeerStep step = AnswerAny(std::move(reply));
  step.repeat = true;
  return step;
}

// The thread is the last member, so all that Run uses is set up before it starts.
PtyPeer::PtyPeer(PtyPair& pair, std::vector<PeerStep> script)
    : pair_(pair), script_(std::move(script)), thread_([this] { Run(); }) {}

PtyPeer::~PtyPeer() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> PtyPeer::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> PtyPeer::mismatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mismatches_;
}

bool PtyPeer::WaitDone(std::uint32_t timeoutMs) const {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The script does not change after construction, so it is read here without the lock.
  const std::size_t finite = CountFinite(script_);
  while (answered_ < finite) {
    if (MillisLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PtyPeer::Run() {
  std::string partial;
  while (!stop_) {
    const int master = pair_.master();
    if (master < 0) return;
    pollfd p{master, POLLIN, 0};
    // The short wait bounds how long the destructor waits for an idle peer to see stop_.
    if (::poll(&p, 1, 20) <= 0) continue;
    char chunk[512];
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n <= 0) continue;
    partial.append(chunk, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one: "A\rB" answers "A" and keeps "B" for the
    // next read.
    for (std::size_t cr; (cr = partial.find('\r')) != std::string::npos;) {
      const std::string line = partial.substr(0, cr);
      partial.erase(0, cr + 1);
      Answer(line);
    }
  }
}

void PtyPeer::Answer(const std::string& line) {
  const PeerStep* step = next_ < script_.size() ? &script_[next_] : nullptr;
  {
    // The lock covers the recording alone, so lines() and mismatches() need not wait out a step's
    // delays. A line that does not match still gets the step's reply and uses the step up.
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    if (!step || (step->expect && *step->expect != line)) mismatches_.push_back(line);
  }
  if (!step) return;
  if (step->delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(step->delayMs));
  for (std::size_t i = 0; i < step->reply.size() && !stop_; ++i) {
    if (i > 0 && step->gapMs) std::this_thread::sleep_for(std::chrono::milliseconds(step->gapMs));
    pair_.Send(step->reply[i]);
  }
  if (!step->repeat) {
    ++next_;
    // Counted after the reply's last chunk, so WaitDone does not return in the middle of a split
    // reply.
    ++answered_;
  }
}

}  // namespace qztest
