// A serial line another process holds: while this lives, a child process
// of the test has COM<n> open (and so locked), as a second program on the
// same kit would; COM<n> names the device given, else a pseudo-terminal of
// its own. With a program name the child runs a program file of that name
// (any bytes but '/' and NUL: a name with a line break, a direction mark).
#pragma once

#include <memory>
#include <string>

#include "platform/testsupport/child_process.h"
#include "platform/testsupport/pty_peer.h"
#include "platform/testsupport/temp_dir.h"
#include "platform/testsupport/test_env.h"

namespace qztest {

class HeldPort {
 public:
  explicit HeldPort(int comNumber = 1, const std::string& device = std::string(),
                    const std::string& program = std::string());
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  // Whether the child holds the port.
  bool ok() const { return held_; }
  // The holder: "<program file> (process <id>)", its file name as it is.
  std::string Holder() const;
  int pid() const;

 private:
  void RunNamed(const std::string& com, const std::string& program);

  std::unique_ptr<PtyPair> pair_;
  std::unique_ptr<ScopedEnv> port_;
  std::unique_ptr<BlockingChild> child_;
  // A named holder: its folder, process and the end of its input.
  std::unique_ptr<TempDir> folder_;
  std::string program_;
  int namedPid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace qztest
