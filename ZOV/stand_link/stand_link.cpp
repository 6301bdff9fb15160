#include "ZOV/stand_link/stand_link.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"
#include "platform/sync.h"

namespace qzlink {

namespace {

constexpr std::uint32_t kBaudSwitchSettleMs = 500;  // acknowledge mode 0: the device gets this long
constexpr std::size_t kMaxCutLine = 1024;           // longer unterminated input is noise
constexpr std::size_t kMaxUnanswered = 16;          // codes of commands not waited for, the newest kept

// The bytes behind the last CR: a line whose end has not come yet.
std::string_view UnterminatedPart(std::string_view answer) {
  const std::size_t lastEnd = answer.rfind(kLineEnd);
  return lastEnd == std::string_view::npos ? answer : answer.substr(lastEnd + 1);
}

// The text found by an identity check, as it goes into an error message.
std::string FoundText(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text.substr(0, kMaxCommandLine));
}

// The unit whose probe answer this is ("70999\r": "70"), "" for another answer.
std::string ProbeUnit(std::string_view answer) {
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n')) answer.remove_suffix(1);
  if (answer.size() != kCodeLength || answer.substr(2) != "999") return {};
  if (std::isdigit(static_cast<unsigned char>(answer[0])) == 0 || std::isdigit(static_cast<unsigned char>(answer[1])) == 0)
    return {};
  return std::string(answer.substr(0, 2));
}

// What answers a probe as that unit, in the words of a message.
std::string AnsweringDevice(const std::string& unit) {
  if (unit == "70") return "a stand of the current generation (master unit 70)";
  if (unit == "20") return "a current stand answering as unit 20";
  if (unit == "50") return "an older stand (master unit 50)";
  return "unit " + unit;
}

// Whether a line answers an axis command: the code itself, or the code
// with 1, 2 or 3 as its third digit (the axis's error lines).
bool AnswersAxis(std::string_view line, std::string_view code) {
  if (line.size() < kCodeLength || code.size() < kCodeLength) return false;
  if (line.substr(0, 2) != code.substr(0, 2) || line.substr(3, 2) != code.substr(3, 2)) return false;
  const char digit = line[2];
  return digit == code[2] || digit == '1' || digit == '2' || digit == '3';
}

}  // namespace

void Caller::Fail(std::int32_t errClass, std::int32_t number, const char* insert1, const char* insert2,
                  const char* insert3) const {
  SetError(flag_, module_, errClass, number, insert1, insert2, insert3, record_);
}

void Caller::Clear() const {
  *flag_ = 0;
  if (record_ != nullptr) *record_ = ErrorRecord{};
}

std::optional<std::int32_t> NumberOrBadData(std::optional<std::int32_t> number, std::string_view data,
                                            const Caller& caller) {
  if (!number) caller.Fail(qz::kClassPort, qz::kErrBadData, std::string(data).c_str());
  return number;
}

std::optional<std::int32_t> RequiredNumber(std::string_view data, const Caller& caller) {
  return NumberOrBadData(LeadingNumber(data), data, caller);
}

std::optional<std::int32_t> NumberOrEmpty(std::string_view data, std::int32_t empty, const Caller& caller) {
  return NumberOrBadData(LeadingNumberOr(data, empty), data, caller);
}

std::int32_t StandLink::Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                             const std::string& deviceTag, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  if (FindDeviceTag(deviceTag) == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrLogical);
    return 0;
  }
  if (openCount_ > 0) {
    ++openCount_;
    return 1;
  }
  tag_ = deviceTag;
  cutLine_.clear();
  unanswered_.clear();
  if (!port_.Open(serverPath, dataFile, portName, deviceTag, caller)) return 0;
  if (port_.UsageCount() == 1 && Identify(caller) == 0) {
    port_.Close();
    return 0;
  }
  openCount_ = 1;
  return 1;
}

std::int32_t StandLink::Close(const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  if (openCount_ == 0) return 0;
  if (openCount_ > 1) {
    --openCount_;
    return 1;
  }
  if (port_.UsageCount() == 1) {
    const bool hadError = caller.Failed();
    const ErrorRecord kept = caller.record() != nullptr ? *caller.record() : ErrorRecord{};
    *caller.flag() = 0;
    const DeviceTag* device = FindDeviceTag(tag_);
    if (device->closeSequence) SendCloseSequence(caller);
    const std::int32_t initial = port_.InitialBaud();
    if (initial != port_.OperationalBaud() && !device->baudCommand.empty()) {
      Send(device->baudCommand, BaudParameter(*device, initial, port_.Handshake()).c_str(), nullptr, caller);
    }
    if (hadError) {
      *caller.flag() = 1;
      if (caller.record() != nullptr) *caller.record() = kept;
    }
  }
  port_.Close();
  openCount_ = 0;
  cutLine_.clear();
  unanswered_.clear();
  return 1;
}

void StandLink::SendCloseSequence(const Caller& caller) {
  port_.SetAckMode(1);
  Send(qzcmd::older::stand::kSetAcknowledge, "1", nullptr, caller);
  std::string reply;
  if (Send(qzcmd::photo_unit::kStatus, nullptr, &reply, caller) < 0) {
    caller.Clear();
  } else {
    Send(qzcmd::photo_unit::kCommand070, "0", nullptr, caller);
  }
}

std::int32_t StandLink::Send(std::string_view code, const char* params, std::string* reply, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  if (!port_.IsOpen()) {
    caller.Fail(qz::kClassConfig, qz::kErrNotOpen, tag_.c_str());
    return -1;
  }
  const std::optional<std::string> line = CommandLine(code, params != nullptr ? params : "");
  if (!line) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  const ExchangeLock exchange(port_, caller);
  if (!exchange) return -1;
  const bool waits = reply != nullptr || port_.AckMode() == 1;
  DiscardUnread(!waits);
  if (!port_.Write(*line, caller)) return -1;
  if (!waits) {
    NoteUnanswered(code);
    return 1;
  }
  std::string acknowledge;
  return ReadReply(code, reply != nullptr ? reply : &acknowledge, caller) < 0 ? -1 : 1;
}

void StandLink::DiscardUnread(bool keepUnanswered) {
  // The start of a line cut short by the last read: logged when it was read.
  cutLine_.clear();
  if (!keepUnanswered) unanswered_.clear();
  port_.DiscardReceived([this](std::string_view line) {
    return std::any_of(unanswered_.begin(), unanswered_.end(), [line](const std::string& code) {
      return ParseReplyLine(line, code).kind != LineKind::kOther;
    });
  });
}

void StandLink::NoteUnanswered(std::string_view code) {
  if (std::find(unanswered_.begin(), unanswered_.end(), code) != unanswered_.end()) return;
  if (unanswered_.size() == kMaxUnanswered) unanswered_.erase(unanswered_.begin());
  unanswered_.emplace_back(code);
}

bool StandLink::NextAnswer(std::string* answer, const Caller& caller) {
  std::string received;
  if (!port_.ReadAnswer(&received, caller)) return false;
  if (cutLine_.empty()) {
    *answer = std::move(received);
  } else {
    answer->assign(cutLine_).append(received);
  }
  cutLine_ = UnterminatedPart(*answer);
  if (cutLine_.size() > kMaxCutLine) cutLine_.clear();
  answer->resize(answer->size() - UnterminatedPart(*answer).size());
  return true;
}

std::int32_t StandLink::ReadReply(std::string_view code, std::string* reply, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  bool passedOver = false;
  for (;;) {
    std::string answer;
    if (!NextAnswer(&answer, caller)) return -1;
    AnswerLines lines(answer);
    while (const std::optional<std::string_view> line = lines.Next()) {
      const ParsedLine parsed = ParseReplyLine(*line, code);
      if (parsed.kind == LineKind::kAnswer) {
        if (reply != nullptr) reply->assign(parsed.data);
        return 1;
      }
      if (parsed.kind == LineKind::kError) {
        ReportErrorLine(parsed.error, caller);
        return -parsed.error;
      }
      passedOver = true;
    }
    // A line cut short is waited for; an answer without any line ends here.
    if (!passedOver && cutLine_.empty()) {
      if (reply != nullptr) reply->clear();
      return 0;
    }
  }
}

void StandLink::ReportErrorLine(std::int32_t number, const Caller& caller) {
  caller.Fail(qz::kClassPort, number);
  if (port_.TrafficLogOn() && caller.record() != nullptr) {
    const ErrorRecord& record = *caller.record();
    port_.LogText(std::string(record.text, ::strnlen(record.text, sizeof record.text)) + "\r\n");
  }
}

std::int32_t StandLink::Identify(const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  const DeviceTag* device = FindDeviceTag(tag_);
  if (device == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrLogical);
    return 0;
  }
  if (!port_.SetupLine(port_.InitialBaud())) {
    caller.Fail(qz::kClassPort, qz::kErrPortSettings);
    return 0;
  }
  if (device->waitsForDsr) port_.WaitForDsr();
  return ProbeCheckAndSwitch(*device, caller);
}

std::int32_t StandLink::ProbeCheckAndSwitch(const DeviceTag& device, const Caller& caller) {
  const std::int32_t initial = port_.InitialBaud();
  const std::int32_t operational = port_.OperationalBaud();
  std::string answer;
  bool baudSwitchDue = false;
  std::int32_t probe = port_.Probe(&answer, caller);
  if (probe == 0) {
    baudSwitchDue = initial != operational && !device.baudCommand.empty();
  } else if (probe == qz::kErrNotConnected || !device.retriesAtOperationalRate) {
    caller.Fail(qz::kClassPort, qz::kErrNotConnected, tag_.c_str());
    return 0;
  } else {
    // The device may already run at the operational rate.
    caller.Clear();
    if (!port_.SetupLine(operational)) {
      caller.Fail(qz::kClassPort, qz::kErrPortSettings);
      return 0;
    }
    answer.clear();
    probe = port_.Probe(&answer, caller);
    if (probe != 0) {
      caller.Fail(qz::kClassPort, probe == qz::kErrNotConnected ? qz::kErrNotConnected : qz::kErrNoConnection,
                  tag_.c_str());
      return 0;
    }
  }
  if (caller.module() != kDownloadModule && !CheckIdentity(device, answer, caller)) return 0;
  if (!baudSwitchDue) return 1;
  const std::string parameter = BaudParameter(device, operational, port_.Handshake());
  if (Send(device.baudCommand, parameter.c_str(), nullptr, caller) < 0) {
    caller.Fail(qz::kClassPort, qz::kErrBaudRate, tag_.c_str(), std::to_string(operational).c_str());
    return 0;
  }
  if (port_.AckMode() == 0) plat::Sleep(kBaudSwitchSettleMs);
  if (!port_.SetupLine(operational)) {
    caller.Fail(qz::kClassPort, qz::kErrPortSettings);
    return 0;
  }
  return 1;
}

bool StandLink::CheckIdentity(const DeviceTag& device, const std::string& probeAnswer, const Caller& caller) {
  std::string found = probeAnswer;
  if (device.check != IdentityCheck::kProbeContains && Send(device.query, nullptr, &found, caller) < 0) {
    // Another stand's master unit answered the probe: say which, and which
    // device the kit expects, instead of the query's error line alone.
    const std::string unit = ProbeUnit(probeAnswer);
    if (!unit.empty() && device.query.substr(0, 2) != unit)
      caller.Fail(qz::kClassPort, qz::kErrWrongDevice, tag_.c_str(), AnsweringDevice(unit).c_str());
    return false;
  }
  if (!IdentityMatches(device, found)) {
    caller.Fail(qz::kClassPort, qz::kErrWrongDevice, tag_.c_str(), FoundText(found).c_str());
    return false;
  }
  switch (device.after) {
    case AfterIdentity::kNothing:
      return true;
    case AfterIdentity::kAckOffWhenModeZero:
      return port_.AckMode() != 0 || Send(qzcmd::older::stand::kSetAcknowledge, "0", nullptr, caller) >= 0;
    case AfterIdentity::kTellAckMode:
      return Send(qzcmd::stage_controller::kSetAcknowledge, port_.AckMode() != 0 ? "1" : "0", nullptr, caller) >= 0;
  }
  return true;
}

std::int32_t StandLink::Step(char* character, std::int32_t rounds, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  if (character == nullptr) return 0;
  const ExchangeLock exchange(port_, caller);
  if (!exchange) return 0;
  for (std::int32_t round = 1; round <= rounds; ++round) {
    if (round == rounds) *character = '6';
    if (!port_.Write(std::string_view(character, 1), caller)) return 0;
    char byte = 0;
    if (!port_.ReadByte(&byte, caller)) return 0;
    if (byte == '6') return 1;
    if (byte == 'e' || byte == 'u') *character = '6';
  }
  return 0;
}

std::int32_t StandLink::WaitForAxes(std::string_view xCode, std::string_view yCode, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  unanswered_.clear();
  bool xAnswered = false;
  bool yAnswered = false;
  std::int32_t error = 0;
  const auto note = [&error](std::string_view line, std::string_view code) {
    const ParsedLine parsed = ParseReplyLine(line, code);
    if (parsed.kind == LineKind::kError && error == 0) error = parsed.error;
  };
  while (!(xAnswered && yAnswered)) {
    std::string answer;
    if (!NextAnswer(&answer, caller)) return 0;
    AnswerLines lines(answer);
    while (const std::optional<std::string_view> line = lines.Next()) {
      if (!xAnswered && AnswersAxis(*line, xCode)) {
        xAnswered = true;
        note(*line, xCode);
      } else if (!yAnswered && AnswersAxis(*line, yCode)) {
        yAnswered = true;
        note(*line, yCode);
      }
    }
  }
  if (error != 0) {
    ReportErrorLine(error, caller);
    return 0;
  }
  return 1;
}

std::int32_t StandLink::SetAckMode(std::int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.SetAckMode(mode);
}

std::int32_t StandLink::AckMode() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.AckMode();
}

std::int32_t StandLink::SetTimeout(std::int32_t milliseconds) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.SetTimeout(milliseconds);
}

std::int32_t StandLink::Timeout() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.Timeout();
}

std::int32_t StandLink::OpenCount() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return openCount_;
}

std::int32_t StandLink::PortUsers() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.IsOpen() ? port_.UsageCount() : 0;
}

}  // namespace qzlink
