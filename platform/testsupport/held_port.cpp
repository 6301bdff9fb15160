/*
 * Has another process open a COM port, so that a test can meet a port in use. An environment
 * variable maps the port number to a device, either the given one or a new pseudo terminal. The
 * holder is a forked BlockingChild that opens the port itself, or a copied helper program run
 * under a chosen name. The constructor waits for its "held" answer, and the destructor lets it go
 * and reaps it.
 */
#include "platform/testsupport/held_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/serial/serialport.h"

namespace qztest {

HeldPort::HeldPort(int comNumber, const std::string& device, const std::string& program) {
  const std::string com = "COM" + std::to_string(comNumber);
  if (device.empty()) pair_ = std::make_unique<PtyPair>();
  // Set before either child is forked, because a child sees only the environment it inherits.
  port_ = std::make_unique<ScopedEnv>(("QZ_COMPORT_" + std::to_string(comNumber)).c_str(),
                                      device.empty() ? pair_->slavePath().c_str() : device.c_str());
  if (!program.empty()) {
    RunNamed(com, program);
    return;
  }
  child_ = std::make_unique<BlockingChild>([com](ChildLink& link) {
    const auto port = plat::serial::SerialPort::Open(com);
    link.Ready(port != nullptr ? "held" : "not opened");
    link.WaitForRelease();
    return 0;
  });
  held_ = child_->WaitReady() == std::optional<std::string>("held");
}

void HeldPort::RunNamed(const std::string& com, const std::string& program) {
  program_ = program;
  folder_ = std::make_unique<TempDir>();
  const std::string file = folder_->Path(program);
  std::error_code error;
  if (!std::filesystem::copy_file(QZ_PORT_HOLDER, file, error)) return;
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return;
  }
  namedPid_ = ::fork();
  // dup2 leaves descriptors 0 and 1 open across execv, while the original pipe ends close there
  // through O_CLOEXEC.
  if (namedPid_ == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(com.c_str()), nullptr};
    ::execv(file.c_str(), argv);
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  // Kept open as long as the port is to be held; closing it gives the helper the end of file on
  // its input.
  release_ = input[1];
  std::string said;
  pollfd ready{output[0], POLLIN, 0};
  char byte = 0;
  // Reads a byte at a time and stops at the newline. The 10 seconds apply to each byte, not to the
  // whole answer.
  while (namedPid_ > 0 && said.find('\n') == std::string::npos && ::poll(&ready, 1, 10000) > 0 &&
         ::read(output[0], &byte, 1) == 1)
    said += byte;
  ::close(output[0]);
  held_ = said == "held\n";
}

HeldPort::~HeldPort() {
  if (child_) child_->Release();
  // Must come before waitpid, which would otherwise wait for a helper whose input is still open.
  if (release_ >= 0) ::close(release_);
  if (namedPid_ > 0) ::waitpid(namedPid_, nullptr, 0);
}

int HeldPort::pid() const { return child_ ? child_->pid() : namedPid_; }

std::string HeldPort::Holder() const {
  if (!program_.empty()) return program_ + " (process " + std::to_string(namedPid_) + ")";
  // The forked child never runs another program, so this process's own executable name is also the
  // child's.
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  return program.substr(program.rfind('/') + 1) + " (process " + std::to_string(child_->pid()) + ")";
}

}  // namespace qztest
