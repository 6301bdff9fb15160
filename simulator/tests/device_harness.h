// A device of a profile on a manual clock, fed lines directly (no
// pseudo-terminal): what it sends back for each line.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "simulator/qz_simulator.h"

namespace qzsimtest {

class DeviceHarness {
 public:
  explicit DeviceHarness(const std::string& profileName) {
    std::string error;
    std::optional<qzsim::Profile> profile = qzsim::LoadProfile(profileName, &error);
    EXPECT_TRUE(profile.has_value()) << error;
    if (profile) device_ = std::make_unique<qzsim::Device>(std::move(*profile), clock_);
  }
  explicit DeviceHarness(qzsim::Profile profile)
      : device_(std::make_unique<qzsim::Device>(std::move(profile), clock_)) {}

  qzsim::Device& device() { return *device_; }
  qzsim::ManualClock& clock() { return clock_; }

  // Feeds bytes at a line rate (0: the device's own) and returns everything
  // the device sent, concatenated.
  std::string Feed(const std::string& bytes, std::uint32_t lineBaud = 0) {
    device_->Receive(bytes, lineBaud ? lineBaud : device_->baud());
    device_->Advance();
    return Take();
  }
  std::string Send(const std::string& line) { return Feed(line + "\r"); }
  std::string Advance(std::chrono::milliseconds by) {
    clock_.Advance(by);
    device_->Advance();
    return Take();
  }
  std::string Take() {
    std::string sent;
    for (const qzsim::Output& output : device_->TakeOutput()) sent += output.bytes;
    return sent;
  }

 private:
  qzsim::ManualClock clock_;
  std::unique_ptr<qzsim::Device> device_;
};

// One line sent and the reply expected for it.
struct Exchange {
  std::string line;
  std::string reply;
};

// Sends the lines in order; each must get its reply.
inline void ExpectReplies(DeviceHarness& device, std::initializer_list<Exchange> exchanges) {
  for (const Exchange& exchange : exchanges) EXPECT_EQ(device.Send(exchange.line), exchange.reply) << exchange.line;
}

}  // namespace qzsimtest
