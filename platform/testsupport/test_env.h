// Environment isolation for one test: the registry file, the shared-state
// name prefix and the lock directory get values no other test uses, and so
// do the serial ports (below). The previous values come back on destruction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

class PtyPair;

// Serial ports: no test reaches a serial port of the machine. COM1 to COM8
// (the ports the configuration editor probes) name no device while the
// environment lives (QZ_COMPORT_<n> is a path in its directory where
// nothing is, "qz-no-line-COM<n>"), unless a test has given the port a line
// of its own already (a pseudo-terminal, any path that is no serial device
// of the machine). A port a kit names gets a line of its own, a silent
// pseudo-terminal, when a test points the registry at the kit
// (ProvideLines, from TempKit::SetRegistry).
class TestEnv {
 public:
  TestEnv();
  ~TestEnv();  // restores the variables, closes the lines, removes leftover shared blocks
  const TempDir& dir() const { return temp_; }
  const std::string& registryFile() const { return registryFile_; }  // $QZ_REGISTRY (not yet created)
  const std::string& shmPrefix() const { return shmPrefix_; }        // $QZ_SHM_PREFIX
  const std::string& lockDir() const { return lockDir_; }            // $QZ_LOCK_DIR
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  // Every port "COM<n>" the kit's logical configuration and data files
  // (mic/*.dat) name that has no line yet gets one, held by the innermost
  // live environment (by the process without one). False, with the reason
  // on standard error, when a port the kit names would reach a device of
  // the machine.
  static bool ProvideLines(const std::string& kitRoot, const std::string& logicalFile);
  // Whether the path names a device of the machine that a port must not
  // reach (a serial port such as /dev/ttyS0): a character device that is no
  // pseudo-terminal.
  static bool IsMachineDevice(const std::string& path);

 private:
  TempDir temp_;
  std::string registryFile_;
  std::string shmPrefix_;
  std::string lockDir_;
  ScopedEnv registryVar_;
  ScopedEnv shmVar_;
  ScopedEnv lockVar_;
  // In the order set; restored in reverse.
  std::vector<std::unique_ptr<ScopedEnv>> portVars_;
  std::vector<std::unique_ptr<PtyPair>> lines_;
};

}  // namespace qztest
