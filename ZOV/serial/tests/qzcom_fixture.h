// A kit root with a server data file, pseudo-terminals mapped to COM ports,
// and the error flag and record of one caller.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/serial/qzcomsng.h"
#include "platform/serial/serialport.h"
#include "platform/testsupport/pty_peer.h"
#include "platform/testsupport/qz_testsupport.h"

namespace qzcomtest {

using Clock = std::chrono::steady_clock;

inline long MillisSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits until the terminal's input queue (bytes not yet read by anyone)
// holds at least `bytes` bytes.
inline bool WaitQueued(int fd, int bytes, long timeoutMs = 5000) {
  const auto start = Clock::now();
  for (;;) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) == 0 && n >= bytes) return true;
    if (MillisSince(start) > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::int32_t kModule = 42;

class QzcomFixture : public ::testing::Test {
 protected:
  QzcomFixture() : kit_(env_.dir().path()) {
    EXPECT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), nullptr, nullptr, "ENG", nullptr));
  }
  ~QzcomFixture() override {
    for (std::int32_t id : opened_) QzComCloseConnection(id);
    plat::serial::SetModemStatusSource(nullptr);
  }

  // A server data file below the kit root holding the given settings lines.
  std::string WriteDataFile(const std::string& settings, const std::string& name = "mic/device.i&i") {
    return kit_.WriteFile(name, "[InputOutputOperData]\n" + settings);
  }
  // A new pseudo-terminal, reachable as COM<n>.
  qztest::PtyPair& MapPort(int n) {
    pairs_.push_back(std::make_unique<qztest::PtyPair>());
    ::setenv(("QZ_COMPORT_" + std::to_string(n)).c_str(), pairs_.back()->slavePath().c_str(), 1);
    return *pairs_.back();
  }
  std::int32_t Open(const std::string& portName, const std::string& dataFile, const std::string& tag = "QZVUD") {
    const std::int32_t id =
        QzComInitPort("C:\\kit\\servers\\dev.dll", dataFile.c_str(), portName.c_str(), tag.c_str(), kModule,
                      &flag_, &rec_);
    if (id != -1) opened_.push_back(id);
    return id;
  }
  void Close(std::int32_t id) {
    EXPECT_EQ(QzComCloseConnection(id), 1);
    std::erase(opened_, id);
  }
  // CID of the data file's settings section as text, "" when absent.
  static std::string CidOf(const std::string& dataFile) {
    const std::string text = ReadFile(dataFile);
    const auto at = text.find("CID=");
    if (at == std::string::npos) return {};
    return text.substr(at + 4, text.find_first_of("\r\n", at) - at - 4);
  }
  void ExpectError(std::int32_t number, const std::string& insert) {
    qztest::ExpectErrorRecord(flag_, rec_, {.module = kModule, .errClass = 1, .number = number, .textPart = insert});
  }
  void ClearError() {
    flag_ = 0;
    rec_ = ErrorRecord{};
  }

  qztest::TestEnv env_;
  qztest::TempKit kit_;
  std::vector<std::unique_ptr<qztest::PtyPair>> pairs_;
  std::vector<std::int32_t> opened_;
  std::uint32_t flag_ = 0;
  ErrorRecord rec_{};
};

}  // namespace qzcomtest
