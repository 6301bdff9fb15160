// A port backend for the targets that fuzz what servers make of replies: an
// open port in acknowledge mode 1 whose answers come from the input.
//
// The input is cut into answers at '|'. Each line written is answered by
// the next one: as "<the line's code><answer>\r", or, for an answer that
// begins with '=', by the bytes behind the '=' as they are (other codes,
// cut lines, error lines). A step byte is the first byte of the next
// answer. With no answer left a read fails (error 1/503).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/port_backend.h"
#include "fuzz/fuzz_support.h"

namespace qzfuzz {

class ReplyBackend : public qzlink::PortBackend {
 public:
  explicit ReplyBackend(std::string_view input) {
    for (std::size_t start = 0;;) {
      const std::size_t bar = input.find('|', start);
      answers_.emplace_back(input.substr(start, bar == std::string_view::npos ? input.npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  }
  bool Exhausted() const { return answers_.empty(); }
  // Everything handed out as answers, in order.
  const std::string& received() const { return received_; }

  bool Open(const std::string&, const std::string&, const std::string&, const std::string&,
            const qzlink::Caller&) override {
    return true;
  }
  void Close() override {}
  bool IsOpen() const override { return true; }
  std::int32_t UsageCount() const override { return 1; }
  std::int32_t InitialBaud() const override { return 9600; }
  std::int32_t OperationalBaud() const override { return 9600; }
  std::int32_t Handshake() const override { return 0; }
  bool SetupLine(std::int32_t) override { return true; }
  void WaitForDsr() override {}
  std::int32_t Probe(std::string*, const qzlink::Caller& caller) override {
    caller.Fail(qz::kClassPort, qz::kErrTimeout, "FUZZ");
    return -1;
  }
  bool Write(std::string_view bytes, const qzlink::Caller&) override {
    FUZZ_CHECK(!bytes.empty());
    if (bytes.size() == 1) return true;  // a step byte
    FUZZ_CHECK(bytes.back() == '\r');
    written_.assign(bytes.substr(0, 5));
    if (answers_.empty()) return true;
    std::string& next = answers_.front();
    if (!next.empty() && next[0] == '=') {
      pending_.push_back(next.substr(1));
    } else {
      pending_.push_back(written_ + next + "\r");
    }
    answers_.pop_front();
    return true;
  }
  bool ReadAnswer(std::string* answer, const qzlink::Caller& caller) override {
    if (pending_.empty()) {
      caller.Fail(qz::kClassPort, qz::kErrTimeout, "FUZZ");
      return false;
    }
    *answer = std::move(pending_.front());
    pending_.pop_front();
    received_ += *answer;
    return true;
  }
  bool ReadByte(char* byte, const qzlink::Caller& caller) override {
    if (answers_.empty() || answers_.front().empty()) {
      if (!answers_.empty()) answers_.pop_front();
      caller.Fail(qz::kClassPort, qz::kErrTimeout, "FUZZ");
      return false;
    }
    *byte = answers_.front()[0];
    answers_.pop_front();
    return true;
  }
  std::int32_t SetAckMode(std::int32_t mode) override { return mode >= 0 && mode <= 2 ? ack_ = mode : -1; }
  std::int32_t AckMode() const override { return ack_; }
  std::int32_t SetTimeout(std::int32_t milliseconds) override { return milliseconds; }
  std::int32_t Timeout() const override { return 1000; }
  bool TrafficLogOn() const override { return false; }
  void LogText(std::string_view) override {}

 private:
  std::deque<std::string> answers_;
  std::deque<std::string> pending_;
  std::string written_;
  std::string received_;
  std::int32_t ack_ = 1;
};

}  // namespace qzfuzz
