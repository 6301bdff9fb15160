// The microscope part's link to a simulated stand at the device level: each
// raw command goes to a simulator device (no serial line, no stand server)
// as one line, and its reply line is read the way the stand server reads
// it: the data after the echoed code, the stand link's error for an error
// line, and a time-out when no line of the command's code comes.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Fenwold/microscope_link.h"
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_codec.h"
#include "simulator/qz_simulator.h"

namespace device_stand {

constexpr std::intptr_t kHandle = 0x7100;

class DeviceStand : public fenwold::MicroscopeLink {
 public:
  explicit DeviceStand(const std::string& profileName, qzsim::DeviceOptions options = {0.0})
      : DeviceStand(profileName, {}, options) {}
  // The profile changed before the device starts (a unit's keys).
  DeviceStand(const std::string& profileName, const std::function<void(qzsim::Profile&)>& change,
              qzsim::DeviceOptions options = {0.0}) {
    std::string error;
    std::optional<qzsim::Profile> profile = qzsim::LoadProfile(profileName, &error);
    if (!profile) return;
    if (change) change(*profile);
    device_ = std::make_unique<qzsim::Device>(std::move(*profile), clock_, options);
  }
  bool ready() const { return device_ != nullptr; }
  qzsim::Device& device() { return *device_; }
  const std::vector<std::string>& lines() const { return lines_; }
  void ClearLines() { lines_.clear(); }
  // The line gets no answer (a time-out), or its reply with a digit
  // garbled (qzsim::GarbledDigit), each time it is sent.
  void Lose(const std::string& line) { lost_.insert(line); }
  void Garble(const std::string& line) { garbled_.insert(line); }
  // The line is answered with the error line of an illegal parameter, as
  // the stand answers a row it does not have.
  void Refuse(const std::string& line) { refused_.insert(line); }
  // The next reply to the line (after fault.skip more) changed as the
  // simulator's fault changes a reply (qzsim::FaultedBytes), or lost when
  // it swallows it; once.
  void Inject(const std::string& line, qzsim::Fault fault) { injected_.emplace_back(line, std::move(fault)); }
  void ClearFaults() {
    lost_.clear();
    garbled_.clear();
    refused_.clear();
    injected_.clear();
  }
  // The bytes of the last reply the device gave the line, before any fault.
  std::string LastReply(const std::string& line) const {
    const auto found = replies_.find(line);
    return found == replies_.end() ? std::string() : found->second;
  }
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
    if (refused_.count(line)) {
      device_->Receive(line + "\r", 0);
      device_->Advance();
      device_->TakeOutput();
      return Fail(err, qz::kErrIllegalParameters, "Error line " + line.substr(0, 2) + "1" + line.substr(3, 2));
    }
    device_->Receive(line + "\r", 0);
    device_->Advance();
    const std::string code = line.substr(0, 5);
    for (const qzsim::Output& output : device_->TakeOutput()) {
      if (output.kind != qzsim::Output::Kind::kReply || lost_.count(line)) continue;
      replies_[line] = output.bytes;
      std::string reply = garbled_.count(line) ? qzsim::GarbledDigit(output.bytes) : output.bytes;
      if (const std::optional<qzsim::Fault> fault = TakeFault(line)) {
        if (fault->swallow) continue;
        reply = qzsim::FaultedBytes(*fault, std::move(reply));
      }
      while (!reply.empty() && reply.back() == '\r') reply.pop_back();
      const qzlink::ParsedLine parsed = qzlink::ParseReplyLine(reply, code);
      if (parsed.kind == qzlink::LineKind::kAnswer) {
        if (answer != nullptr && size > 0)
          std::snprintf(answer, static_cast<std::size_t>(size), "%s", std::string(parsed.data).c_str());
        return 1;
      }
      if (parsed.kind == qzlink::LineKind::kError) return Fail(err, parsed.error, "Error line " + reply);
    }
    return Fail(err, qz::kErrTimeout, "No reply to " + line);
  }
  std::int32_t GetLastError(ErrorRecord* record) override {
    *record = record_;
    record_ = {};
    return 0;
  }
  void Pause(std::uint32_t) override {}

 private:
  std::int32_t Fail(std::uint32_t* err, std::int32_t number, const std::string& text) {
    *err = 1;
    record_ = {};
    record_.module = 10;
    record_.errClass = qz::kClassPort;
    record_.number = number;
    std::snprintf(record_.text, sizeof record_.text, "%s", text.c_str());
    return 0;
  }

  std::optional<qzsim::Fault> TakeFault(const std::string& line) {
    for (auto it = injected_.begin(); it != injected_.end(); ++it) {
      if (it->first != line) continue;
      if (it->second.skip > 0) {
        --it->second.skip;
        return std::nullopt;
      }
      qzsim::Fault fault = std::move(it->second);
      injected_.erase(it);
      return fault;
    }
    return std::nullopt;
  }

  qzsim::ManualClock clock_;
  std::unique_ptr<qzsim::Device> device_;
  std::vector<std::string> lines_;
  std::set<std::string> lost_;
  std::set<std::string> garbled_;
  std::set<std::string> refused_;
  std::vector<std::pair<std::string, qzsim::Fault>> injected_;
  std::map<std::string, std::string> replies_;
  ErrorRecord record_{};
};

}  // namespace device_stand
