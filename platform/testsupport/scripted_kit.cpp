/*
 * Runs the kit script, takes the simulator's line and process id from the files it leaves in the
 * kit, and points COM1 and the registry there. Later calls talk to the simulator by signals and
 * read its answer from a state file. Each signal goes through SimulatorPid, which compares the
 * process's start time with the one recorded at the beginning.
 */
#include "platform/testsupport/scripted_kit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ini.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/temp_kit.h"

namespace qztest {

namespace {

// When the process started (the 22nd field of its stat line, in clock
// ticks since boot); 0 for none.
unsigned long long StartTimeOf(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold blanks or a ')', so the fields are
  // counted from the last one: "7 (a) b) S 1" goes on at "S".
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  // The fields after the name begin with the 3rd, the state.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long start = 0;
  fields >> start;
  return start;
}

}  // namespace

std::vector<std::string> ScriptedKit::Stands(const std::string& script) {
  std::vector<std::string> stands;
  FILE* list = ::popen((script + " --stands").c_str(), "r");
  if (list == nullptr) return stands;
  char line[128];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::string stand(line);
    while (!stand.empty() && (stand.back() == '\n' || stand.back() == '\r')) stand.pop_back();
    if (!stand.empty()) stands.push_back(stand);
  }
  ::pclose(list);
  return stands;
}

ScriptedKit::ScriptedKit(const std::string& script, const std::string& binaryParent, const std::string& kit,
                         const std::string& stand)
    : kit_(kit) {
  const std::string output = kit + ".out";
  // The shell splits this command at blanks, so the paths must hold none.
  std::string command = script + " " + binaryParent + " " + kit;
  if (!stand.empty()) command += " " + stand;
  if (std::system((command + " >" + output + " 2>&1").c_str()) != 0) {
    error_ = "the kit script failed: " + ReadFile(output);
    return;
  }
  const std::string setting = ReadFile(kit + "/simulator.env");
  const std::string prefix = "export QZ_COMPORT_1=";
  if (setting.rfind(prefix, 0) != 0) {
    error_ = "no COM1 setting: " + setting;
    return;
  }
  // For "export QZ_COMPORT_1=/dev/pts/5" the prefix has 20 characters and the line break is at 30,
  // which leaves the 10 of the device path.
  const std::string line = setting.substr(prefix.size(), setting.find('\n') - prefix.size());
  com1_ = std::make_unique<ScopedEnv>("QZ_COMPORT_1", line.c_str());
  // O_NOCTTY keeps the line from becoming the test's controlling terminal, and O_CLOEXEC keeps
  // programs the test starts from holding it open too.
  lineHeld_ = ::open(line.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  simulatorPid_ = std::atoi(ReadFile(kit + "/simulator.pid").c_str());
  simulatorStart_ = simulatorPid_ > 0 ? StartTimeOf(simulatorPid_) : 0;
  if (simulatorStart_ == 0) simulatorPid_ = 0;
  // COM1 must be set by now: SetRegistry gives a port without a value a pseudo-terminal of its
  // own, and the kit would then not reach the simulator.
  if (!TempKit::SetRegistry(kit.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE")) error_ = "the registry was not set";
}

std::string ScriptedKit::StandState() const {
  const std::string path = kit_ + "/LOG/qzstandsim.state";
  const int pid = SimulatorPid();
  std::error_code ignored;
  // The old state goes before the signal, so a file that appears is the answer to this request.
  std::filesystem::remove(path, ignored);
  if (pid <= 0 || ::kill(pid, SIGUSR1) != 0) return std::string();
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path, ignored)) return ReadFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::string();
}

bool ScriptedKit::StartStandFaults() const {
  const int pid = SimulatorPid();
  return pid > 0 && ::kill(pid, SIGUSR2) == 0;
}

int ScriptedKit::StandFaults(const std::string& kind) const {
  const std::string state = StandState();
  const std::size_t section = state.find("[RandomFaults]");
  if (section == std::string::npos) return -1;
  // The line break before the name lets it match only at the start of a line. The 2 added below
  // skips that break and the '=': for "lost" the number begins 6 characters on.
  const std::size_t at = state.find("\n" + kind + "=", section);
  return at == std::string::npos ? -1 : std::atoi(state.c_str() + at + kind.size() + 2);
}

bool ScriptedKit::SetReplyTimeout(int milliseconds) const {
  const std::string value = std::to_string(milliseconds);
  for (const auto& entry : std::filesystem::directory_iterator(kit_ + "/mic")) {
    const std::string path = entry.path().string();
    // Files without the section are left as they are, since writing the value would add the
    // section to them. A failed write ends the loop with earlier files already changed.
    if (ReadFile(path).find("[InputOutputOperData]") == std::string::npos) continue;
    if (!plat::WritePrivateProfileString("InputOutputOperData", "Timeout", value.c_str(), path.c_str())) return false;
  }
  return true;
}

int ScriptedKit::SimulatorPid() const {
  return simulatorPid_ > 0 && StartTimeOf(simulatorPid_) == simulatorStart_ ? simulatorPid_ : 0;
}

bool ScriptedKit::SignalSimulator(int signal) const {
  const int pid = SimulatorPid();
  return pid > 0 && ::kill(pid, signal) == 0;
}

ScriptedKit::~ScriptedKit() {
  const int pid = SimulatorPid();
  // Members are destroyed after this body, so COM1 gets its former value only once the simulator
  // was told to end.
  if (pid > 0) ::kill(pid, SIGTERM);
  if (lineHeld_ >= 0) ::close(lineHeld_);
}

}  // namespace qztest
