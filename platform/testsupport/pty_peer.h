// A pseudo-terminal pair standing in for a serial cable, and a scripted
// device on its far end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial/pseudo_terminal.h"

namespace qztest {

// A plat::serial::PseudoTerminal for tests: the slave side is what a port
// name is mapped to, the master side is the device.
class PtyPair {
 public:
  PtyPair();  // aborts the test program on failure
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return pty_->master(); }
  int slaveFd() const { return pty_->slaveFd(); }  // for inspecting line settings
  const std::string& slavePath() const { return pty_->slavePath(); }

  // Writes all bytes to the device side.
  bool Send(std::string_view bytes) const;
  // Reads from the device side until `until` arrived or timeoutMs passed.
  std::string Receive(std::uint32_t timeoutMs, char until = '\r') const;
  // Closes the device side: the port sees a hang-up.
  void CloseMaster() { pty_->CloseMaster(); }

 private:
  std::unique_ptr<plat::serial::PseudoTerminal> pty_;
};

// The raw exchange on a port's side of a line (benchmarks use it as the
// baseline): writes the line, then reads into buffer until a CR came.
// False when the write fails or nothing comes within timeoutMs.
bool RawExchange(int fd, std::string_view line, char* buffer, std::size_t size, std::uint32_t timeoutMs = 1000);

// One step of a peer's script: the line awaited and what answers it.
struct PeerStep {
  std::optional<std::string> expect;  // a line without its CR; nullopt takes any line
  std::vector<std::string> reply;     // written chunk by chunk; none drops the reply
  std::uint32_t delayMs = 0;          // before the first chunk
  std::uint32_t gapMs = 0;            // between chunks
  bool repeat = false;                // the step answers every further line

  static PeerStep Answer(std::string expect, std::string reply);
  static PeerStep AnswerAny(std::string reply);
  static PeerStep Delayed(std::string expect, std::string reply, std::uint32_t delayMs);
  static PeerStep Split(std::string expect, std::vector<std::string> chunks, std::uint32_t gapMs);
  static PeerStep Drop(std::string expect);
  static PeerStep Every(std::string reply);  // answers every line with reply
};

// A device on the master side of a pair, run on its own thread: splits what
// it receives into CR-terminated lines and answers each with the next step.
class PtyPeer {
 public:
  PtyPeer(PtyPair& pair, std::vector<PeerStep> script);
  ~PtyPeer();  // stops the thread
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // Lines received so far, without their CR.
  std::vector<std::string> lines() const;
  // Lines that did not match their step, or came after the script ended.
  std::vector<std::string> mismatches() const;
  // Waits until every non-repeating step was answered; false on time-out.
  bool WaitDone(std::uint32_t timeoutMs) const;

 private:
  void Run();
  void Answer(const std::string& line);

  PtyPair& pair_;
  std::vector<PeerStep> script_;
  std::size_t next_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::string> mismatches_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> answered_{0};
  std::thread thread_;
};

}  // namespace qztest
