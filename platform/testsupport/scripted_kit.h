// A kit made by the simulator's kit script (simulator/simulated_kit.sh) with
// its simulator running: while this lives, COM1 names the simulator's line
// and the registry points at the kit; at the end the simulator is stopped.
// The line's device stays held while this lives, so that once a test has
// stopped the simulator the system does not give the same /dev/pts name to
// another test's stand, which a program opening COM1 again would then reach.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/testsupport/test_env.h"

namespace qztest {

class ScriptedKit {
 public:
  // Runs "<script> <binaryParent> <kit> [stand]".
  ScriptedKit(const std::string& script, const std::string& binaryParent, const std::string& kit,
              const std::string& stand = "");
  ~ScriptedKit();
  ScriptedKit(const ScriptedKit&) = delete;
  ScriptedKit& operator=(const ScriptedKit&) = delete;

  // The stands the script makes kits for ("<script> --stands"), in its order.
  static std::vector<std::string> Stands(const std::string& script);

  // Whether the kit, its simulator, COM1 and the registry are ready; the
  // script's output or what is missing when not.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // What every unit of the simulated stand holds now ("[UnitNN]" and
  // "key=value" lines, written by the simulator on request); empty when it
  // did not answer within five seconds.
  std::string StandState() const;
  // Begins the random faults of a stand whose kit was made with
  // QZ_SIM_FAULT_RATE (and QZ_SIM_FAULTS_AFTER) set; false when the
  // simulator cannot be signalled.
  bool StartStandFaults() const;
  // The random faults the stand made so far: kind "lost" or "garbled" of
  // its state's "[RandomFaults]" section; -1 when the state has none.
  int StandFaults(const std::string& kind) const;
  // The time the kit's components wait for a reply (their files'
  // "[InputOutputOperData] Timeout"), so that a lost reply costs little;
  // false when a file could not be written.
  bool SetReplyTimeout(int milliseconds) const;
  // Sends the kit's simulator a signal (SIGSTOP, SIGCONT); false when it
  // is no longer the process the kit started.
  bool SignalSimulator(int signal) const;

 private:
  // The simulator's process id while that process is the one the kit
  // started (its start time as then), else 0: once it ended, the system
  // may give its id to another test's process, never to be signalled.
  int SimulatorPid() const;

  std::string kit_;
  std::string error_;
  int simulatorPid_ = 0;
  unsigned long long simulatorStart_ = 0;
  std::unique_ptr<ScopedEnv> com1_;
  int lineHeld_ = -1;
};

}  // namespace qztest
