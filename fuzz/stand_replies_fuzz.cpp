// What a current stand sends, as the server takes it in: the reader's split
// into whole lines, and the stand link reading replies from the answers.
//
// Input: the received bytes; '|' in them marks where one chunk ends and the
// next begins.
//
// Every received byte comes out once (in an answer, a "$" message with its
// CR, or kept for the next chunk) as long as no line grows past the kept
// limit; answers hold whole lines only, none of them a "$" line. The link
// gives a known result for every reply it reads, and the reply data is the
// end of a line that was received.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/receive_split.h"
#include "ZOV/stand_link/stand_link.h"
#include "fuzz/fuzz_support.h"

namespace {

// Answers from the split, nothing else.
class AnswerBackend : public qzlink::PortBackend {
 public:
  std::deque<std::string> answers;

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
  std::int32_t Probe(std::string*, const qzlink::Caller&) override { return -1; }
  bool Write(std::string_view, const qzlink::Caller&) override { return true; }
  bool ReadAnswer(std::string* answer, const qzlink::Caller& caller) override {
    if (answers.empty()) {
      caller.Fail(qz::kClassPort, qz::kErrTimeout, "FUZZ");
      return false;
    }
    *answer = answers.front();
    answers.pop_front();
    return true;
  }
  bool ReadByte(char*, const qzlink::Caller&) override { return false; }
  std::int32_t SetAckMode(std::int32_t mode) override { return mode; }
  std::int32_t AckMode() const override { return 2; }
  std::int32_t SetTimeout(std::int32_t milliseconds) override { return milliseconds; }
  std::int32_t Timeout() const override { return 0; }
  bool TrafficLogOn() const override { return false; }
  void LogText(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qzh2::ReceiveSplitter splitter;
  AnswerBackend backend;
  std::size_t received = 0;
  std::size_t delivered = 0;
  bool cut = false;
  std::string all;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('|', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view chunk = input.substr(start, end - start);
    received += chunk.size();
    all.append(chunk);
    cut = cut || splitter.pending().size() + chunk.size() > qzh2::kMaxPendingLine;
    qzh2::ReceiveSplitter::Split split = splitter.Feed(chunk);
    for (const std::string& message : split.messages) {
      FUZZ_CHECK(!message.empty() && message.front() == '$' && message.find('\r') == std::string::npos);
      delivered += message.size() + 1;
    }
    if (!split.answer.empty()) {
      FUZZ_CHECK(split.answer.back() == '\r');
      qzlink::AnswerLines lines(split.answer);
      while (const auto line = lines.Next()) FUZZ_CHECK(line->front() != '$');
      delivered += split.answer.size();
      backend.answers.push_back(std::move(split.answer));
    }
    FUZZ_CHECK(splitter.pending().size() <= qzh2::kMaxPendingLine);
    start = end + 1;
  }
  if (!cut) FUZZ_CHECK(delivered + splitter.pending().size() == received);

  qzlink::StandLink link(backend);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  while (!backend.answers.empty()) {
    const qzlink::Caller caller(2, &flag, &record);
    std::string reply;
    const std::int32_t result = link.ReadReply("71023", &reply, caller);
    FUZZ_CHECK(result == 1 || result == 0 || result == -1 || (result <= -505 && result >= -511));
    if (result == 1) FUZZ_CHECK(all.find("71023" + reply + "\r") != std::string::npos);
    for (const std::string_view field : qzlink::Fields(reply)) qzlink::LeadingNumber(field);
  }
  return 0;
}
