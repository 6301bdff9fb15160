// A port backend without a port, for the stand link's tests: it records
// what the link writes and answers from a script.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/port_backend.h"
#include "ZOV/stand_link/stand_codec.h"

namespace qzlinktest {

class ScriptedBackend : public qzlink::PortBackend {
 public:
  // Answers queued when a line (without its CR) is written.
  std::map<std::string, std::vector<std::string>> onWrite;
  std::deque<std::string> answers;  // taken by ReadAnswer; none left is a time-out
  std::deque<std::string> waiting;  // received before the next write: what DiscardReceived finds
  std::deque<std::int32_t> probeResults;  // none left: the probe is answered
  std::string probeAnswer = "70999\r";
  std::deque<char> bytes;  // taken by ReadByte

  std::vector<std::string> written;
  std::vector<std::string> discarded;  // lines dropped before a write, without their CR
  std::vector<std::int32_t> lineRates;  // every SetupLine
  std::string log;
  int probes = 0;
  int dsrWaits = 0;
  int answerReads = 0;  // every ReadAnswer, also those that timed out

  std::int32_t initial = 9600;
  std::int32_t operational = 9600;
  std::int32_t handshake = 0;
  std::int32_t ack = 1;
  std::int32_t timeout = 1000;
  std::int32_t users = 1;
  std::uint64_t messages = 0;  // the stand's "$" lines received
  bool open = false;
  bool logOn = false;
  bool failWrites = false;

  bool Open(const std::string&, const std::string&, const std::string&, const std::string&,
            const qzlink::Caller&) override {
    open = true;
    return true;
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  std::int32_t UsageCount() const override { return users; }
  std::int32_t InitialBaud() const override { return initial; }
  std::int32_t OperationalBaud() const override { return operational; }
  std::int32_t Handshake() const override { return handshake; }
  bool SetupLine(std::int32_t baud) override {
    lineRates.push_back(baud);
    return true;
  }
  void WaitForDsr() override { ++dsrWaits; }
  std::int32_t Probe(std::string* reply, const qzlink::Caller& caller) override {
    ++probes;
    written.emplace_back("  ");
    if (!probeResults.empty()) {
      const std::int32_t result = probeResults.front();
      probeResults.pop_front();
      if (result != 0) {
        if (result == -1) caller.Fail(qz::kClassPort, qz::kErrTimeout, "TEST");
        return result;
      }
    }
    *reply = probeAnswer;
    return 0;
  }
  bool Write(std::string_view bytesWritten, const qzlink::Caller& caller) override {
    if (failWrites) {
      caller.Fail(qz::kClassPort, qz::kErrPortError, "TEST", "5");
      return false;
    }
    std::string line(bytesWritten);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    written.push_back(line);
    const auto found = onWrite.find(line);
    if (found != onWrite.end()) answers.insert(answers.end(), found->second.begin(), found->second.end());
    return true;
  }
  // What was received first is taken first.
  bool ReadAnswer(std::string* answer, const qzlink::Caller& caller) override {
    ++answerReads;
    std::deque<std::string>& from = waiting.empty() ? answers : waiting;
    if (from.empty()) {
      caller.Fail(qz::kClassPort, qz::kErrTimeout, "TEST");
      return false;
    }
    *answer = from.front();
    from.pop_front();
    return true;
  }
  bool ReadByte(char* byte, const qzlink::Caller& caller) override {
    if (bytes.empty()) {
      caller.Fail(qz::kClassPort, qz::kErrTimeout, "TEST");
      return false;
    }
    *byte = bytes.front();
    bytes.pop_front();
    return true;
  }
  // Lines of `waiting` the claim accepts go before the answers still to come.
  void DiscardReceived(const LineClaim& claimed) override {
    std::string kept;
    for (const std::string& answer : waiting) {
      qzlink::AnswerLines lines(answer);
      while (const std::optional<std::string_view> line = lines.Next()) {
        if (claimed && claimed(*line)) {
          kept.append(*line).push_back('\r');
        } else {
          discarded.emplace_back(*line);
        }
      }
    }
    waiting.clear();
    if (!kept.empty()) answers.push_front(kept);
  }
  std::int32_t SetAckMode(std::int32_t mode) override {
    if (mode < 0 || mode > 2) return -1;
    ack = mode;
    return mode;
  }
  std::int32_t AckMode() const override { return ack; }
  std::int32_t SetTimeout(std::int32_t milliseconds) override { return timeout = milliseconds; }
  std::int32_t Timeout() const override { return timeout; }
  std::uint64_t MessagesReceived() const override { return messages; }
  bool TrafficLogOn() const override { return logOn; }
  void LogText(std::string_view text) override { log.append(text); }
};

}  // namespace qzlinktest
