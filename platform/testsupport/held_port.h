// A serial line another process holds: while this lives, a child process
// of the test has COM<n> open (and so locked), as a second program on the
// same kit would; COM<n> names the device given, else a pseudo-terminal of
// its own.
#pragma once

#include <memory>
#include <string>

#include "platform/testsupport/child_process.h"
#include "platform/testsupport/pty_peer.h"
#include "platform/testsupport/test_env.h"

namespace qztest {

class HeldPort {
 public:
  explicit HeldPort(int comNumber = 1, const std::string& device = std::string());
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  // Whether the child holds the port.
  bool ok() const { return held_; }
  // The holder as the programs name it: "<program file> (process <id>)".
  std::string Holder() const;

 private:
  std::unique_ptr<PtyPair> pair_;
  std::unique_ptr<ScopedEnv> port_;
  std::unique_ptr<BlockingChild> child_;
  bool held_ = false;
};

}  // namespace qztest
