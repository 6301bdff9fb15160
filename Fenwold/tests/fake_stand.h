// A recording fake of the logical microscope for the microscope part: it
// answers raw stand commands from a table of lines (or a handler), fails
// chosen lines with a stand error, and logs every line and every open and
// close of a handle.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Fenwold/microscope_link.h"

namespace fake_stand {

constexpr std::intptr_t kDownloadHandle = 0x5100;
constexpr std::intptr_t kCallerHandle = 0x5300;

// An error of the logical microscope: by default one the stand answered
// (class 2); line faults carry the port class.
struct StandError {
  std::int32_t number = 805;
  std::string text = "Stand error";
  std::int32_t errClass = 2;
};
// The stand's own "no such entry": an error line refusing the parameters.
inline StandError Refused() { return {509, "Command has illegal parameters.", 1}; }
// Faults of the line: no answer in time, and a port that failed.
inline StandError TimedOut() { return {503, "Device QZKEV2 timed out.", 1}; }
inline StandError PortFailed() { return {502, "Device QZKEV2 reports port error 5.", 1}; }

class FakeStand : public fenwold::MicroscopeLink {
 public:
  // The answer of a line: the command and its parameters as sent.
  void Answer(const std::string& line, const std::string& answer) { answers_[line] = answer; }
  void Fail(const std::string& line, StandError error = {}) { failures_[line] = error; }
  // Lines that begin with the prefix answer "" (a set acknowledged).
  void Acknowledge(const std::string& prefix) { acknowledged_.push_back(prefix); }
  void Forget(const std::string& line) {
    answers_.erase(line);
    failures_.erase(line);
  }
  // Lines in neither table: the handler's answer; none fails them as an
  // unknown command.
  std::function<std::optional<std::string>(const std::string& line)> handler;

  std::vector<std::string> lines;   // every line sent, in order
  std::vector<std::string> events;  // opens and closes
  std::vector<std::intptr_t> handles;  // the handle of each line
  int pauses = 0;
  std::uint32_t pausedMs = 0;
  bool downloadOpenFails = false;
  bool downloadCloseFails = false;

  std::string Lines() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
  std::string Events() const {
    std::string all;
    for (const std::string& event : events) all += event + "\n";
    return all;
  }
  void ClearLog() {
    lines.clear();
    events.clear();
    handles.clear();
    pauses = 0;
    pausedMs = 0;
  }

  std::intptr_t DownloadOpen(std::uint32_t* err) override {
    events.push_back("DownloadOpen");
    if (!downloadOpenFails) return kDownloadHandle;
    Raise(err, {8, "No server"});
    return 0;
  }
  std::int32_t DownloadClose(std::intptr_t handle, std::uint32_t* err) override {
    events.push_back("DownloadClose " + Hex(handle));
    if (downloadCloseFails) Raise(err, {2, "Close failed"});
    return 0;
  }
  std::int32_t ByPass(std::intptr_t handle, const char* command, const char* params, char* answer,
                      std::int32_t size, std::uint32_t* err) override {
    *err = 0;
    const std::string line = std::string(command) + (params != nullptr ? params : "");
    lines.push_back(line);
    handles.push_back(handle);
    std::optional<std::string> reply;
    if (const auto failure = failures_.find(line); failure != failures_.end()) {
      Raise(err, failure->second);
      return 0;
    }
    if (const auto found = answers_.find(line); found != answers_.end()) reply = found->second;
    for (const std::string& prefix : acknowledged_)
      if (!reply && line.rfind(prefix, 0) == 0) reply = std::string();
    if (!reply && handler) reply = handler(line);
    if (!reply) {
      Raise(err, {808, "Unknown command " + line});
      return 0;
    }
    if (answer != nullptr && size > 0) std::snprintf(answer, static_cast<std::size_t>(size), "%s", reply->c_str());
    return 1;
  }
  std::int32_t GetLastError(ErrorRecord* record) override {
    *record = record_;
    record_ = {};
    return 0;
  }
  void Pause(std::uint32_t ms) override {
    ++pauses;
    pausedMs += ms;
  }

 private:
  static std::string Hex(std::intptr_t handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%#lx", static_cast<long>(handle));
    return text;
  }
  void Raise(std::uint32_t* err, const StandError& error) {
    *err = 1;
    record_ = {};
    record_.module = 10;
    record_.errClass = error.errClass;
    record_.number = error.number;
    std::snprintf(record_.text, sizeof record_.text, "%s", error.text.c_str());
  }

  std::map<std::string, std::string> answers_;
  std::map<std::string, StandError> failures_;
  std::vector<std::string> acknowledged_;
  ErrorRecord record_{};
};

}  // namespace fake_stand
