// The host side of a simulator in a test: the kit's serial port on the
// simulator's slave, mapped as COM<n>.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/serial/serialport.h"
#include "simulator/qz_simulator.h"

namespace qzsimtest {

class SimHost {
 public:
  SimHost(const qzsim::Simulator& simulator, int comPort, std::uint32_t baud = 9600) {
    const std::string variable = "QZ_COMPORT_" + std::to_string(comPort);
    ::setenv(variable.c_str(), simulator.slavePath().c_str(), 1);
    port_ = plat::serial::SerialPort::Open("COM" + std::to_string(comPort));
    EXPECT_TRUE(port_ != nullptr);
    if (port_) SetBaud(baud);
  }

  void SetBaud(std::uint32_t baud) {
    plat::serial::LineSettings settings;
    settings.baud = baud;
    EXPECT_TRUE(port_->Apply(settings));
  }
  void Send(const std::string& bytes) { EXPECT_TRUE(port_->Write(bytes.data(), bytes.size())); }

  // Reads until `crs` carriage returns came (counted from the call) or the
  // time-out passed; everything read.
  std::string ReadLines(int crs = 1, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string got;
    int seen = 0;
    while (seen < crs) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      char byte = 0;
      if (port_->ReadByte(&byte, static_cast<std::uint32_t>(left.count())) != 1) break;
      got += byte;
      if (byte == '\r') ++seen;
    }
    return got;
  }
  // Bytes until `count` bytes came or the time-out passed.
  std::string ReadBytes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    std::string got;
    char byte = 0;
    while (got.size() < count && port_->ReadByte(&byte, static_cast<std::uint32_t>(timeout.count())) == 1) got += byte;
    return got;
  }
  std::string Exchange(const std::string& line, int crs = 1) {
    Send(line + "\r");
    return ReadLines(crs);
  }

 private:
  std::unique_ptr<plat::serial::SerialPort> port_;
};

}  // namespace qzsimtest
