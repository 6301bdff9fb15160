#include "platform/testsupport/held_port.h"

#include <unistd.h>

#include "platform/serial/serialport.h"

namespace qztest {

HeldPort::HeldPort(int comNumber, const std::string& device) {
  const std::string com = "COM" + std::to_string(comNumber);
  if (device.empty()) pair_ = std::make_unique<PtyPair>();
  port_ = std::make_unique<ScopedEnv>(("QZ_COMPORT_" + std::to_string(comNumber)).c_str(),
                                      device.empty() ? pair_->slavePath().c_str() : device.c_str());
  child_ = std::make_unique<BlockingChild>([com](ChildLink& link) {
    const auto port = plat::serial::SerialPort::Open(com);
    link.Ready(port != nullptr ? "held" : "not opened");
    link.WaitForRelease();
    return 0;
  });
  held_ = child_->WaitReady() == std::optional<std::string>("held");
}

HeldPort::~HeldPort() {
  if (child_) child_->Release();
}

std::string HeldPort::Holder() const {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  return program.substr(program.rfind('/') + 1) + " (process " + std::to_string(child_->pid()) + ")";
}

}  // namespace qztest
