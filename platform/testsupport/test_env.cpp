#include "platform/testsupport/test_env.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace qztest {

namespace {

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
      lockVar_("QZ_LOCK_DIR", lockDir_.c_str()) {}

TestEnv::~TestEnv() { RemoveSharedBlocks(shmPrefix_); }

}  // namespace qztest
