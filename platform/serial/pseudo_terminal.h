// A pseudo-terminal pair standing in for a serial cable: the slave is the
// device a port name is mapped to, the master is the far end (a device, a
// simulator, a scripted peer).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::serial {

class PseudoTerminal {
 public:
  // Opens a pair: the master non-blocking, the slave in raw mode (no echo).
  // One slave descriptor stays open for the life of the pair, so the master
  // sees no hang-up while a port on the slave is closed and reopened.
  // nullptr with errno set on failure.
  static std::unique_ptr<PseudoTerminal> Open();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }  // -1 once closed
  int slaveFd() const { return slave_; }
  const std::string& slavePath() const { return slavePath_; }

  // The line rate a program set on the slave side (output speed), 0 when
  // it cannot be read or is no standard rate.
  std::uint32_t LineBaud() const;
  // Sets the slave's rate, as a program on it would; false for a rate that
  // is not standard.
  bool SetLineBaud(std::uint32_t baud);

  // Closes the master side: a port on the slave sees a hang-up.
  void CloseMaster();

 private:
  PseudoTerminal() = default;

  std::atomic<int> master_{-1};
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace plat::serial
