#include "platform/testsupport/test_env.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/paths.h"
#include "platform/serial/serialport.h"
#include "platform/testsupport/pty_peer.h"

namespace qztest {

namespace {

// The ports the configuration editor probes: each names no device unless a
// test gives it a line.
constexpr int kProbedPorts = 8;
constexpr const char* kNoLine = "qz-no-line-COM";

// The environments alive now, the innermost last; lines go to it.
std::vector<TestEnv*>& LiveEnvs() {
  static std::vector<TestEnv*> envs;
  return envs;
}

std::string PortVariable(int n) { return "QZ_COMPORT_" + std::to_string(n); }

bool Unset(int n) {
  const char* value = std::getenv(PortVariable(n).c_str());
  return value == nullptr || *value == '\0';
}

// A port's variable that names nothing yet or a device of the machine.
bool NeedsOwnValue(int n) {
  return Unset(n) || TestEnv::IsMachineDevice(std::getenv(PortVariable(n).c_str()));
}

// A placeholder of a test session (this layer's or the Xvfb harness's): a
// path where nothing is, named for the port.
bool IsPlaceholder(int n) {
  const char* value = std::getenv(PortVariable(n).c_str());
  if (value == nullptr) return false;
  const std::filesystem::path path(value);
  std::error_code ec;
  return path.filename() == kNoLine + std::to_string(n) && !std::filesystem::exists(path, ec);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers of the "COM<n>" a text names (any letter case).
void CollectPorts(const std::string& text, std::set<int>& ports) {
  for (std::size_t at = 0; at + 3 < text.size(); ++at) {
    if (std::toupper(static_cast<unsigned char>(text[at])) != 'C' ||
        std::toupper(static_cast<unsigned char>(text[at + 1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(text[at + 2])) != 'M')
      continue;
    if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0) continue;
    std::size_t end = at + 3;
    int n = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0 && n < 1000)
      n = n * 10 + (text[end++] - '0');
    if (end > at + 3 && n > 0 && (end == text.size() || std::isalnum(static_cast<unsigned char>(text[end])) == 0))
      ports.insert(n);
  }
}

// Lines given while no environment lived: kept until the process ends.
std::vector<std::unique_ptr<PtyPair>>& ProcessLines() {
  static auto* lines = new std::vector<std::unique_ptr<PtyPair>>;
  return *lines;
}

// Unique among processes running now: pid plus a per-process counter.
std::string UniqueShmPrefix() {
  static std::atomic<int> counter{0};
  return "/qzt-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-";
}

// Shared memory objects of the prefix that a test left behind.
void RemoveSharedBlocks(const std::string& prefix) {
  const std::string stem = prefix.substr(1);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0) shm_unlink(("/" + name).c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) previous_ = old;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir) {
  char here[4096];
  if (::getcwd(here, sizeof here) != nullptr && ::chdir(dir.c_str()) == 0) previous_ = here;
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  // Later tests would run in the wrong place.
  if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
}

TestEnv::TestEnv()
    : registryFile_(temp_.Path("registry.ini")),
      shmPrefix_(UniqueShmPrefix()),
      lockDir_(temp_.Path("locks")),
      registryVar_("QZ_REGISTRY", registryFile_.c_str()),
      shmVar_("QZ_SHM_PREFIX", shmPrefix_.c_str()),
      lockVar_("QZ_LOCK_DIR", lockDir_.c_str()) {
  for (int n = 1; n <= kProbedPorts; ++n) {
    if (!NeedsOwnValue(n)) continue;
    const std::string none = temp_.Path(kNoLine + std::to_string(n));
    portVars_.push_back(std::make_unique<ScopedEnv>(PortVariable(n).c_str(), none.c_str()));
  }
  LiveEnvs().push_back(this);
}

TestEnv::~TestEnv() {
  auto& live = LiveEnvs();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  while (!portVars_.empty()) portVars_.pop_back();
  lines_.clear();
  RemoveSharedBlocks(shmPrefix_);
}

bool TestEnv::IsMachineDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Unix 98 pseudo-terminal slaves.
  const unsigned kind = major(st.st_rdev);
  return kind < 136 || kind > 143;
}

bool TestEnv::ProvideLines(const std::string& kitRoot, const std::string& logicalFile) {
  std::set<int> ports;
  std::error_code ec;
  CollectPorts(FileText(plat::MapPath(kitRoot + "\\" + logicalFile)), ports);
  const std::string mic = plat::MapPath(kitRoot + "\\mic");
  for (const auto& entry : std::filesystem::directory_iterator(mic, ec)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".dat") CollectPorts(FileText(entry.path()), ports);
  }
  TestEnv* env = LiveEnvs().empty() ? nullptr : LiveEnvs().back();
  bool ok = true;
  for (const int n : ports) {
    // A device of the machine here is the test's own choice: refused below.
    if (IsPlaceholder(n) || Unset(n)) {
      auto line = std::make_unique<PtyPair>();
      const std::string variable = PortVariable(n);
      if (env != nullptr) {
        env->portVars_.push_back(std::make_unique<ScopedEnv>(variable.c_str(), line->slavePath().c_str()));
        env->lines_.push_back(std::move(line));
      } else {
        ::setenv(variable.c_str(), line->slavePath().c_str(), 1);
        ProcessLines().push_back(std::move(line));
      }
    }
    const std::string device = plat::serial::DevicePathOf("COM" + std::to_string(n));
    if (IsMachineDevice(device)) {
      std::fprintf(stderr,
                   "qztest: the kit %s names COM%d, which would reach %s, a device of this machine; a test gives "
                   "it a line of its own (%s)\n",
                   kitRoot.c_str(), n, device.c_str(), PortVariable(n).c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace qztest
