// Environment isolation for one test: the registry file, the shared-state
// name prefix and the lock directory get values no other test uses. The
// previous values come back on destruction.
#pragma once

#include <optional>
#include <string>

#include "platform/testsupport/temp_dir.h"

namespace qztest {

// Sets (or, with nullptr, unsets) one variable until destruction.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Makes dir the working directory until destruction; ok() tells whether it
// could.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ~ScopedWorkingDirectory();
  bool ok() const { return !previous_.empty(); }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

class TestEnv {
 public:
  TestEnv();
  ~TestEnv();  // restores the variables, removes leftover shared blocks
  const TempDir& dir() const { return temp_; }
  const std::string& registryFile() const { return registryFile_; }  // $QZ_REGISTRY (not yet created)
  const std::string& shmPrefix() const { return shmPrefix_; }        // $QZ_SHM_PREFIX
  const std::string& lockDir() const { return lockDir_; }            // $QZ_LOCK_DIR
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

 private:
  TempDir temp_;
  std::string registryFile_;
  std::string shmPrefix_;
  std::string lockDir_;
  ScopedEnv registryVar_;
  ScopedEnv shmVar_;
  ScopedEnv lockVar_;
};

}  // namespace qztest
