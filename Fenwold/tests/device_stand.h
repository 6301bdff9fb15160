// The microscope part's link to a simulated stand at the device level: each
// raw command goes to a simulator device (no serial line, no stand server)
// as one line, and its reply line is read the way the stand server reads
// it: the data after the echoed code, or a stand error for an error line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Fenwold/microscope_link.h"
#include "simulator/qz_simulator.h"

namespace device_stand {

constexpr std::intptr_t kHandle = 0x7100;

class DeviceStand : public fenwold::MicroscopeLink {
 public:
  explicit DeviceStand(const std::string& profileName, qzsim::DeviceOptions options = {0.0}) {
    std::string error;
    std::optional<qzsim::Profile> profile = qzsim::LoadProfile(profileName, &error);
    if (profile) device_ = std::make_unique<qzsim::Device>(std::move(*profile), clock_, options);
  }
  bool ready() const { return device_ != nullptr; }
  qzsim::Device& device() { return *device_; }
  const std::vector<std::string>& lines() const { return lines_; }
  void ClearLines() { lines_.clear(); }
  // Sends a line as if from another program; its reply is dropped.
  void Poke(const std::string& line) {
    device_->Receive(line + "\r", 0);
    device_->Advance();
    device_->TakeOutput();
  }

  std::intptr_t DownloadOpen(std::uint32_t*) override { return kHandle; }
  std::int32_t DownloadClose(std::intptr_t, std::uint32_t*) override { return 0; }
  std::int32_t ByPass(std::intptr_t, const char* command, const char* params, char* answer, std::int32_t size,
                      std::uint32_t* err) override {
    *err = 0;
    const std::string line = std::string(command) + (params != nullptr ? params : "");
    lines_.push_back(line);
    device_->Receive(line + "\r", 0);
    device_->Advance();
    const std::string code = line.substr(0, 5);
    for (const qzsim::Output& output : device_->TakeOutput()) {
      if (output.kind != qzsim::Output::Kind::kReply) continue;
      std::string reply = output.bytes;
      while (!reply.empty() && reply.back() == '\r') reply.pop_back();
      if (reply.compare(0, 5, code) == 0) {
        if (answer != nullptr && size > 0)
          std::snprintf(answer, static_cast<std::size_t>(size), "%s", reply.size() > 5 ? reply.c_str() + 5 : "");
        return 1;
      }
      return Fail(err, "Error line " + reply);
    }
    return Fail(err, "No reply to " + line);
  }
  std::int32_t GetLastError(ErrorRecord* record) override {
    *record = record_;
    record_ = {};
    return 0;
  }
  void Pause(std::uint32_t) override {}

 private:
  std::int32_t Fail(std::uint32_t* err, const std::string& text) {
    *err = 1;
    record_ = {};
    record_.module = 10;
    record_.errClass = 1;
    record_.number = 509;
    std::snprintf(record_.text, sizeof record_.text, "%s", text.c_str());
    return 0;
  }

  qzsim::ManualClock clock_;
  std::unique_ptr<qzsim::Device> device_;
  std::vector<std::string> lines_;
  ErrorRecord record_{};
};

}  // namespace device_stand
