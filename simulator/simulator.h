// The simulator: one device (a profile) on the master side of a
// pseudo-terminal, served by a thread of its own until stopped. The slave
// path is what a COM port is pointed at (QZ_COMPORT_<n>=<slave path>).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial/pseudo_terminal.h"
#include "simulator/device.h"
#include "simulator/fault.h"
#include "simulator/profile.h"
#include "simulator/sim_clock.h"
#include "simulator/transcript.h"

namespace qzsim {

struct SimulatorOptions {
  Clock* clock = nullptr;      // not owned; nullptr: a steady clock of the simulator's own
  std::string transcriptPath;  // a file that logs every byte each way; empty for none
  bool keepTranscript = true;  // also in memory (transcript()); a long-running program turns it off
  double motionScale = 1.0;    // factor on the profile's motion times (0: motions end at once)
  bool loader = false;         // start in the loader of the firmware download
  bool lineTime = false;       // bytes take their time on the line (also the profile's LineTime=1)
  std::vector<Fault> faults;   // injected before the first byte (with the profile's HoldReply and GarbleReply)
  // Faults at random, as on a noisy line: each reply a scripted fault does
  // not take is lost or garbled (one byte of it replaced by a byte with the
  // high bit set) with this probability (0 ... 1), one as often as the other.
  // The same seed gives the same faults to the same replies.
  double faultRate = 0;
  std::uint32_t faultSeed = 1;
};

// The replies the random faults took so far.
struct RandomFaultCount {
  std::size_t lost = 0;
  std::size_t garbled = 0;
};

// The time `bytes` bytes take on a serial line at `baud`: 10 bits each
// (start bit, eight data bits, stop bit).
SimTime LineTime(std::uint32_t baud, std::size_t bytes);

class Simulator {
 public:
  // Opens a pseudo-terminal (the slave set to the device's rate) and starts
  // serving; nullptr with a message on failure.
  static std::unique_ptr<Simulator> Start(Profile profile, SimulatorOptions options = {}, std::string* error = nullptr);
  static std::unique_ptr<Simulator> Start(std::string_view profileName, SimulatorOptions options = {},
                                          std::string* error = nullptr);
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void Stop();  // ends the thread; the pseudo-terminal stays open until destruction

  const std::string& slavePath() const { return pty_->slavePath(); }
  // "QZ_COMPORT_<n>=<slave path>": the setting that points COMn at the device.
  std::string ComPortSetting(int n) const;
  const Profile& profile() const { return profile_; }
  const Transcript& transcript() const { return transcript_; }
  // Whether bytes take their time on the line: each way, one after the
  // other at the sender's rate, and a command is handled only once its
  // last byte arrived.
  bool takesLineTime() const { return lineTime_; }

  // Waits until the device has handled input that contains `text` (the
  // last 64 KiB of input, since the start or the last ClearTranscript).
  bool WaitHandled(std::string_view text, std::chrono::milliseconds timeout) const;
  void ClearTranscript();

  void Inject(Fault fault);
  // Drops the faults not yet applied and the replies held back.
  void ClearFaults();
  // Injected faults no reply has met yet.
  std::size_t PendingFaults() const;
  // Replies held back until the next command of their code.
  std::size_t HeldReplies() const;
  RandomFaultCount RandomFaults() const;
  // The share of the replies the random faults take from now on (0 ... 1).
  void SetFaultRate(double rate);
  // Sends bytes now, in order with the device's output.
  void EmitRaw(std::string bytes);
  // Sends bytes from the calling thread before it returns, when the device
  // has no output waiting (else false, and nothing is sent): a host command
  // written after the call comes after them on the line.
  bool EmitNow(std::string_view bytes);
  // Waits until the host has at least `bytes` bytes on its side of the
  // line that it has not read (what the device sent has reached the host's
  // input queue); false when that did not happen within the time-out.
  bool WaitHostUnread(std::size_t bytes, std::chrono::milliseconds timeout) const;

  // The device's state: a change by hand, a read; the device's own rate;
  // the loader mode.
  bool SetValue(int unit, std::string_view key, std::int64_t value);
  // The same change by hand when the device next takes a command of the
  // code, right before it answers it: a knob turned while a program talks
  // to the stand. False for an unknown unit or quantity.
  bool SetValueAt(std::string code, int unit, std::string key, std::int64_t value);
  std::optional<std::int64_t> Value(int unit, std::string_view key) const;
  // What every unit holds now (Device::StateText).
  std::string StateText() const;
  std::uint32_t deviceBaud() const;
  std::uint32_t lineBaud() const { return pty_->LineBaud(); }
  void SetLoaderMode(bool on);
  bool loaderMode() const;
  // A silent device takes no input until it is made to answer again.
  void SetSilent(bool on);
  // What the firmware download did to a module; nullopt before its first
  // download command.
  std::optional<ModuleFirmware> Firmware(int unit) const;

 private:
  struct Write {
    SimTime due;
    std::string bytes;
    std::uint32_t baud;
  };
  // Bytes the host sent, on their way to the device: byte i arrives at
  // start + LineTime(baud, i + 1).
  struct Arrival {
    SimTime start;
    std::string bytes;
    std::uint32_t baud;
    std::size_t delivered = 0;
  };

  Simulator(Profile profile, SimulatorOptions options, std::unique_ptr<plat::serial::PseudoTerminal> pty);
  void Run();
  void ReadInput();
  void DeliverDue();
  void Deliver(std::string_view bytes, std::uint32_t lineBaud);
  std::optional<SimTime> NextArrival() const;
  void Schedule(std::vector<Output> outputs);
  void QueueWrite(SimTime due, std::string bytes, std::uint32_t baud);
  std::optional<Fault> TakeFault(const Output& output);
  // Under mutex_: a random fault for a reply no scripted fault took.
  std::optional<Fault> RandomFault(const Output& output);
  // Under mutex_, as the device takes a command: the replies held for its
  // code go out, after what the device sent before.
  void ReleaseHeld(std::string_view code);
  // Under mutex_, as the device takes a command: the changes by hand due.
  void MakeHandChanges(std::string_view code);
  bool FlushDue();
  std::optional<SimTime> NextDeadline() const;
  void Wake() const;

  Profile profile_;
  const bool lineTime_;
  std::unique_ptr<SteadyClock> ownClock_;
  Clock& clock_;
  std::unique_ptr<plat::serial::PseudoTerminal> pty_;
  Transcript transcript_;
  int wakeFd_ = -1;
  int wakerId_ = 0;

  mutable std::mutex mutex_;  // guards the device, the faults and the writes
  Device device_;
  std::deque<Fault> faults_;
  double faultRate_;
  std::mt19937 faultRandom_;
  RandomFaultCount randomFaults_;
  std::deque<Write> writes_;
  SimTime outputFree_{0};              // when the device's last queued byte has passed the line
  std::string held_;                   // output merged with the next one
  struct HeldReply {
    std::string code;
    std::string bytes;
    std::uint32_t baud;
  };
  std::deque<HeldReply> heldReplies_;  // held until the next command of their code
  struct HandChange {
    std::string code;
    int unit;
    std::string key;
    std::int64_t value;
  };
  std::deque<HandChange> handChanges_;  // made when a command of their code comes
  // Held around writes to the line and around unwritten_, which only the
  // simulator's thread changes.
  std::mutex lineMutex_;
  std::deque<std::string> unwritten_;  // due writes the line did not take yet, one entry per write
  // Only the simulator's thread uses these.
  std::deque<Arrival> arrivals_;
  SimTime inputFree_{0};  // when the host's last byte read has passed the line

  mutable std::mutex handledMutex_;
  mutable std::condition_variable handledChanged_;
  std::string handled_;

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace qzsim
