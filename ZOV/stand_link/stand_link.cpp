/*
 * Carries out commands on a stand's port, from identifying the device at the first open to setting
 * it back at the last close. Send and PassThrough lead to Exchange, which may answer from the
 * memo; otherwise it drops old input, writes the line and lets ReadReply find the reply among the
 * lines that come in. Replies that timed out are remembered as owed, and commands not waited for
 * as unanswered, so that a late line is not taken for the answer to a newer command. This state is
 * guarded by one mutex, which is recursive because Open, Close and Identify send commands while
 * holding it.
 */
#include "ZOV/stand_link/stand_link.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/start_up.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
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
  // "ab\rcd" gives "cd"; a text that ends with a CR gives an empty part.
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

// A stand's master unit, as it answers a probe: what it is, in the words
// of a message, and the query whose answer begins with its identity.
struct MasterUnit {
  std::string_view unit;
  std::string_view kind;
  std::string_view detail;
  std::string_view identityQuery;
};
// The query depends on the unit that answered, so a stand other than the one expected can be asked
// for its name in its own command set.
constexpr MasterUnit kMasterUnits[] = {
    {"70", "a stand of the current generation", "master unit 70", qzcmd::stand::kDescription},
    {"20", "a current stand", "answering as unit 20", qzcmd::qzgyk::kDescription},
    {"50", "an older stand", "master unit 50", qzcmd::older::stand::kIdentity},
};
constexpr std::size_t kMaxIdentity = 32;  // characters of an identity a message names

// The empty text ProbeUnit gives for other answers matches no row, so it ends as nullptr like an
// unknown unit.
const MasterUnit* FindMasterUnit(std::string_view unit) {
  for (const MasterUnit& master : kMasterUnits) {
    if (master.unit == unit) return &master;
  }
  return nullptr;
}

// The first word of an identity answer (" QZ5000 70 71 ...": "QZ5000"), cut
// to kMaxIdentity characters; "" when it begins with no printable one.
std::string IdentityWord(std::string_view answer) {
  const std::size_t start = answer.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string word;
  for (const char c : answer.substr(start)) {
    if (std::isgraph(static_cast<unsigned char>(c)) == 0 || word.size() == kMaxIdentity) break;
    word += c;
  }
  return word;
}

// The stand that answered, in the words of a message: "QZ5000 (a stand of
// the current generation, master unit 70)"; without an identity "a stand
// of the current generation (master unit 70)".
std::string DescribedStand(const MasterUnit& master, const std::string& identity) {
  const std::string detail = std::string(master.kind) + (identity.empty() ? " (" : ", ") + std::string(master.detail);
  return identity.empty() ? detail + ")" : identity + " (" + detail + ")";
}

// Whether a line answers an axis command: the code itself, or the code
// with 1, 2 or 3 as its third digit (the axis's error lines).
bool AnswersAxis(std::string_view line, std::string_view code) {
  // Stricter than ParseReplyLine: a unit's general error line (UU9xx) is not taken for an axis
  // unless the code itself has that 9, since it does not tell which command it is about.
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
  // The flag is present by construction, but a caller may have come without a record.
  if (record_ != nullptr) *record_ = ErrorRecord{};
}

void BadData(std::string_view data, const Caller& caller) {
  // The view need not end with a NUL, which the error text needs, so a copy is made; it lives
  // until Fail returns.
  caller.Fail(qz::kClassPort, qz::kErrBadData, std::string(data).c_str());
}

std::optional<std::int32_t> NumberOrBadData(std::optional<std::int32_t> number, std::string_view data,
                                            const Caller& caller) {
  return OrBadData(number, data, caller);
}

// Hands its first argument back unchanged, so a check and its error report fit into one condition.
bool WholeOrBadData(bool whole, std::string_view data, const Caller& caller) {
  if (!whole) BadData(data, caller);
  return whole;
}

// Blank data does not count as a number here, because WholeNumber wants exactly one field.
// NumberOrEmpty is for replies that may be blank.
std::optional<std::int32_t> RequiredNumber(std::string_view data, const Caller& caller) {
  return OrBadData(WholeNumber(data), data, caller);
}

bool PrintableOrBadData(std::string_view data, const Caller& caller) {
  return WholeOrBadData(IsPrintable(data), data, caller);
}

std::optional<std::int32_t> NumberOrEmpty(std::string_view data, std::int32_t empty, const Caller& caller) {
  return OrBadData(WholeNumberOr(data, empty), data, caller);
}

std::int32_t StandLink::Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                             const std::string& deviceTag, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  if (FindDeviceTag(deviceTag) == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrLogical);
    return 0;
  }
  // Further opens are only counted: the port, data file and tag of the first one stay in force,
  // and each open needs its own Close.
  if (openCount_ > 0) {
    ++openCount_;
    return 1;
  }
  // Set before the port opens, because Identify reads tag_ and already sends commands through the
  // memo and the lists reset here.
  tag_ = deviceTag;
  memo_.Reset();
  memo_.SetDevice(deviceTag);
  cutLine_.clear();
  identityQuery_.clear();
  identityAnswer_.clear();
  unanswered_.clear();
  owed_.Clear();
  if (!port_.Open(serverPath, dataFile, portName, deviceTag, caller)) return 0;
  // With other users on the port the device has already been brought to its operational rate, and
  // a probe at the initial rate would disturb them. If the check fails the port is closed again
  // and openCount_ stays 0, so no Close is due.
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
  // Only the last user sets the device back; others on the port still need its present rate and
  // acknowledge mode.
  if (port_.UsageCount() == 1) {
    // An error the caller already had outlives the commands sent here: flag and record are put
    // back afterwards. Without an earlier error, one from these commands may stay with the caller,
    // though Close still returns 1.
    const bool hadError = caller.Failed();
    const ErrorRecord kept = caller.record() != nullptr ? *caller.record() : ErrorRecord{};
    *caller.flag() = 0;
    // Not null here: Open accepts only known tags before it counts an open.
    const DeviceTag* device = FindDeviceTag(tag_);
    if (device->closeSequence) SendCloseSequence(caller);
    const std::int32_t initial = port_.InitialBaud();
    // The next open probes at the initial rate first, so the device is sent back to it. With an
    // initial rate of 9600 the parameter is "96", or " 96 1" in the blank form with handshake 1.
    if (initial != port_.OperationalBaud() && !device->baudCommand.empty()) {
      Send(device->baudCommand, BaudParameter(*device, initial, port_.Handshake()).c_str(), nullptr, caller);
    }
    if (hadError) {
      *caller.flag() = 1;
      if (caller.record() != nullptr) *caller.record() = kept;
    }
  }
  port_.Close();
  memo_.Reset();
  openCount_ = 0;
  cutLine_.clear();
  unanswered_.clear();
  owed_.Clear();
  return 1;
}

void StandLink::SendCloseSequence(const Caller& caller) {
  // Comes first because Exchange waits for commands without a reply only in mode 1; the commands
  // below are then acknowledged one by one.
  port_.SetAckMode(1);
  Send(qzcmd::older::stand::kSetAcknowledge, "1", nullptr, caller);
  std::string reply;
  // A unit that does not answer its status query is no failure of the close: the error is cleared
  // and its command is left out.
  if (Send(qzcmd::photo_unit::kStatus, nullptr, &reply, caller) < 0) {
    caller.Clear();
  } else {
    Send(qzcmd::photo_unit::kCommand070, "0", nullptr, caller);
  }
}

// While freshReads_ is above 0 the command is marked as a change poll, which makes Exchange ask
// the device and not the memo.
std::int32_t StandLink::Send(std::string_view code, const char* params, std::string* reply, const Caller& caller) {
  return Exchange(code, params, reply, caller,
                  freshReads_ > 0 ? AnswerMemo::Origin::kChangePoll : AnswerMemo::Origin::kServer);
}

std::int32_t StandLink::PassThrough(std::string_view code, const char* params, std::string* reply,
                                    const Caller& caller) {
  return Exchange(code, params, reply, caller, AnswerMemo::Origin::kPassThrough);
}

// Returns 1 or -1 only. The number of an error line is left in the caller's record, and an answer
// without any line counts as success.
std::int32_t StandLink::Exchange(std::string_view code, const char* params, std::string* reply, const Caller& caller,
                                 AnswerMemo::Origin origin) {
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
  // The line without its CR is what is kept.
  const std::string_view command(line->data(), line->size() - 1);
  // Comes before both lookups below, so that they work on a memo already told of the messages
  // received and of other users on the port.
  memo_.Check(qzu::StartUpUnderWay(), port_.MessagesReceived(), port_.UsageCount() != 1, AnswerMemo::Clock::now());
  // Only a server's own commands may be met from the memo; change polls and passed-through
  // commands go to the port each time. Without a reply wanted, a command the memo holds is not
  // sent again.
  if (origin == AnswerMemo::Origin::kServer) {
    if (reply != nullptr) {
      if (const std::string* kept = memo_.Answer(command, AnswerMemo::Clock::now())) {
        reply->assign(*kept);
        return 1;
      }
    } else if (memo_.Holds(command, AnswerMemo::Clock::now())) {
      return 1;
    }
  }
  std::int32_t read = -1;  // ReadReply's result; 1 also for a command not waited for
  {
    // Covers discarding, writing and reading as one piece, so another process cannot put its
    // command between this one and its reply. The scope ends the lock before the memo is updated.
    const ExchangeLock exchange(port_, caller);
    if (!exchange) return -1;
    const bool waits = reply != nullptr || port_.AckMode() == 1;
    // Right before the write, so that input from earlier is not read as this command's answer. A
    // command that is waited for gives up the uncollected replies too, as they would come first;
    // one that is not leaves them for their collector.
    DiscardUnread(!waits);
    if (port_.Write(*line, caller)) {
      if (!waits) {
        NoteUnanswered(code);
        read = 1;
      } else {
        std::string acknowledge;
        read = ReadReply(code, reply != nullptr ? reply : &acknowledge, caller);
      }
    }
  }
  // An answer without any line is no answer to keep.
  memo_.Sent(command, read == 1 && reply != nullptr ? reply : nullptr, read >= 0, origin, AnswerMemo::Clock::now());
  return read < 0 ? -1 : 1;
}

void StandLink::DiscardUnread(bool keepUnanswered) {
  // The start of a line cut short by the last read: logged when it was read.
  cutLine_.clear();
  if (!keepUnanswered) unanswered_.clear();
  // A line is handed back when it is an answer or an error line for one of the unanswered codes. A
  // unit's general error line therefore stays as long as one code of that unit is listed.
  port_.DiscardReceived([this](std::string_view line) {
    const bool kept = std::any_of(unanswered_.begin(), unanswered_.end(), [line](const std::string& code) {
      return ParseReplyLine(line, code).kind != LineKind::kOther;
    });
    // A kept line may be the late one: its collector tells.
    if (!kept) NoteArrival(line);
    return kept;
  });
}

// Strikes off an owed reply whose line turns up while something else is read or discarded.
// Otherwise the next ReadReply of that code would wait for a line that has already come. The code
// being read is left out, because its reader counts those lines itself.
void StandLink::NoteArrival(std::string_view line, std::string_view read) {
  if (owed_.empty()) return;
  owed_.ArrivedIf([line, read](std::string_view code) {
    if (code == read) return false;
    // The unit's own error lines (UU9xx) name no command: they pay nothing.
    const ParsedLine parsed = ParseReplyLine(line, code);
    return parsed.kind == LineKind::kAnswer ||
           (parsed.kind == LineKind::kError && parsed.error >= qz::kErrIllegalParameters);
  });
}

void StandLink::NoteUnanswered(std::string_view code) {
  // A code is listed once and keeps its old place when it is sent again.
  if (std::find(unanswered_.begin(), unanswered_.end(), code) != unanswered_.end()) return;
  // The oldest code goes first. Its reply is then claimed by nobody, and DiscardUnread lets it be
  // dropped.
  if (unanswered_.size() == kMaxUnanswered) unanswered_.erase(unanswered_.begin());
  unanswered_.emplace_back(code);
}

// Hands on complete lines only and carries the rest over: after "70030 1" the bytes "2\r" give
// "70030 12\r". When the read fails, cutLine_ stays as it was, and ReportTimeOut uses it to tell a
// missing CR from silence.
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
  // The tail is measured again on the answer itself, as cutLine_ may just have been emptied for
  // its length. It must have been copied before this cut.
  answer->resize(answer->size() - UnterminatedPart(*answer).size());
  return true;
}

OwedReplies::Clock::time_point StandLink::OneTimeOutFromNow() const {
  // The port gives -1 as its time-out when there is none; that counts as no waiting.
  return OwedReplies::Clock::now() + std::chrono::milliseconds(std::max(port_.Timeout(), 0));
}

bool StandLink::NextAnswerBefore(OwedReplies::Clock::time_point until, std::string* answer) {
  // Rounded up, so 0.4 ms left still waits 1 ms. Rounded down it would return before the deadline,
  // which WaitForAxes takes as a failed port.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - OwedReplies::Clock::now()).count();
  if (left <= 0) return false;
  const std::int32_t timeout = port_.Timeout();
  // The port's own time-out is lowered for this one read and put back whether or not something
  // came. With 300 ms left of 1000 the port waits 300.
  port_.SetTimeout(static_cast<std::int32_t>(std::min<std::int64_t>(left, timeout)));
  // Silence is an expected outcome here, so the error goes to a throwaway caller and not to the
  // one waiting.
  const Caller quiet(0, nullptr, nullptr);
  const bool got = NextAnswer(answer, quiet);
  port_.SetTimeout(timeout);
  return got;
}

// Returns 1 for an answer, 0 for an answer without any line, -1 when nothing fitting came, and the
// negative error number for an error line, such as -510.
std::int32_t StandLink::ReadReply(std::string_view code, std::string* reply, const Caller& caller) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  // With replies of the code owed, the answer is the (owed+1)-th line of
  // the code, or the last of fewer once a time-out passed after the first.
  // Replies are owed per code, whatever the command line held after it.
  const std::string_view key = code.substr(0, kCodeLength);
  // With one reply owed, the first matching line is taken for the late one and the second for
  // ours. If no second comes within a time-out, the late one was lost and the first is used.
  const int owed = owed_.empty() ? 0 : owed_.Owed(key);
  int matched = 0;
  std::int32_t error = 0;
  OwedReplies::Clock::time_point lastChance;
  bool passedOver = false;
  std::string garbled;
  for (;;) {
    std::string answer;
    if (matched == 0) {
      // Until a line matches, each read waits a full time-out, so unrelated lines prolong the
      // wait. On failure the reply is noted as owed, since it may still arrive and would then pass
      // for the answer to the same command sent again.
      if (!NextAnswer(&answer, caller)) {
        // Still owed: the garbled line may have been another command's.
        owed_.Note(key, OwedKeptFor(port_.Timeout()));
        ReportTimeOut(garbled, caller);
        return -1;
      }
    } else if (!NextAnswerBefore(lastChance, &answer)) {
      break;
    }
    AnswerLines lines(answer);
    while (const std::optional<std::string_view> line = lines.Next()) {
      const ParsedLine parsed = ParseReplyLine(*line, code);
      if (parsed.kind == LineKind::kOther) {
        passedOver = true;
        if (garbled.empty() && IsGarbledLine(*line)) garbled = *line;
        NoteArrival(*line, key);
        continue;
      }
      if (matched++ == 0) lastChance = OneTimeOutFromNow();
      // Each matching line overrules the one before, so an error in a late reply does not fail the
      // present command.
      error = parsed.kind == LineKind::kError ? parsed.error : 0;
      // Copied, because the data is a view into the answer, which ends with this round of the
      // loop.
      if (error == 0 && reply != nullptr) reply->assign(parsed.data);
      if (matched > owed) break;
    }
    if (matched > owed) break;
    // A line cut short is waited for; an answer without any line ends here.
    if (matched == 0 && !passedOver && cutLine_.empty()) {
      if (reply != nullptr) reply->clear();
      if (owed > 0) owed_.Settle(key);
      return 0;
    }
  }
  if (owed > 0) owed_.Settle(key);
  if (error != 0) {
    ReportErrorLine(error, caller);
    return -error;
  }
  return 1;
}

void StandLink::ReportTimeOut(std::string_view garbled, const Caller& caller) {
  // With neither a garbled nor a cut line the port's own error stands. A garbled line outranks a
  // cut one, as its text can be shown.
  if (garbled.empty() && cutLine_.empty()) return;
  if (garbled.empty()) {
    caller.Fail(qz::kClassPort, qz::kErrNoCarriageReturn);
  } else {
    caller.Fail(qz::kClassPort, qz::kErrBadData, std::string(garbled).c_str());
  }
  if (port_.TrafficLogOn() && caller.record() != nullptr) {
    const ErrorRecord& record = *caller.record();
    // The length is bounded by the array, so a text that fills it without a closing NUL is not
    // read past its end.
    port_.LogText(std::string(record.text, ::strnlen(record.text, sizeof record.text)) + "\r\n");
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
  // The line starts at the initial rate whatever it was set to before; the operational rate is
  // tried only after a failed probe.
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
    // Only a device that answered at the initial rate has to be switched. One found by the second
    // probe already runs at the operational rate, so the flag stays false for it.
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
  // Comes before the rate switch, so a device that fails the check does not get the baud command.
  // The download module is let through without it.
  if (caller.module() != kDownloadModule && !CheckIdentity(device, answer, caller)) return 0;
  if (!baudSwitchDue) return 1;
  const std::string parameter = BaudParameter(device, operational, port_.Handshake());
  if (Send(device.baudCommand, parameter.c_str(), nullptr, caller) < 0) {
    caller.Fail(qz::kClassPort, qz::kErrBaudRate, tag_.c_str(), std::to_string(operational).c_str());
    return 0;
  }
  // In this mode the command was written without waiting for an acknowledgement, so nothing tells
  // when the device has changed its rate; a fixed pause stands in for that.
  if (port_.AckMode() == 0) plat::Sleep(kBaudSwitchSettleMs);
  // The port follows after the device: changed earlier, it would send the command, or await its
  // acknowledgement, at a rate the device does not use yet.
  if (!port_.SetupLine(operational)) {
    caller.Fail(qz::kClassPort, qz::kErrPortSettings);
    return 0;
  }
  return 1;
}

// Uses a caller of its own, so a query that fails leaves the real caller's error alone. The empty
// result makes DescribedStand leave the name out.
std::string StandLink::AskAside(std::string_view code) {
  const Caller aside(0, nullptr, nullptr);
  std::string answer;
  return Send(code, nullptr, &answer, aside) >= 0 ? answer : std::string();
}

bool StandLink::CheckIdentity(const DeviceTag& device, const std::string& probeAnswer, const Caller& caller) {
  // Another stand's master unit may have answered the probe: the error then
  // names that stand, as its identity says, beside the device expected.
  const std::string unit = ProbeUnit(probeAnswer);
  const MasterUnit* master = FindMasterUnit(unit);
  const bool asks = device.check != IdentityCheck::kProbeContains;
  // That stand by the answer of its identity query (asked when the device's
  // own query was another).
  const auto answering = [&](const std::string& found) {
    // Saves a second query when the device's own one was already the query this stand identifies
    // itself with. master must not be null, which both users of this lambda test first.
    const bool identityAsked = asks && device.query == master->identityQuery;
    return DescribedStand(*master, IdentityWord(identityAsked ? found : AskAside(master->identityQuery)));
  };
  std::string found = probeAnswer;
  if (asks && Send(device.query, nullptr, &found, caller) < 0) {
    // When the unit that answered the probe is not the one the query was sent to, another stand is
    // connected, and this error replaces that of the failed query. Otherwise the query's own error
    // stays.
    if (!unit.empty() && device.query.substr(0, 2) != unit) {
      const std::string other = master != nullptr ? answering(std::string()) : "unit " + unit;
      caller.Fail(qz::kClassPort, qz::kErrWrongDevice, tag_.c_str(), other.c_str());
    }
    return false;
  }
  // A garbled answer names no device: it is a line fault.
  if (asks && !IsPrintable(found)) {
    BadData(found, caller);
    return false;
  }
  if (!IdentityMatches(device, found)) {
    const std::string other = master != nullptr ? answering(found) : FoundText(found);
    caller.Fail(qz::kClassPort, qz::kErrWrongDevice, tag_.c_str(), other.c_str());
    return false;
  }
  // Kept for IdentityAnswer, which can then serve the same query without asking the device again.
  if (asks) {
    identityQuery_ = std::string(device.query);
    identityAnswer_ = found;
  }
  switch (device.after) {
    case AfterIdentity::kNothing:
      return true;
    case AfterIdentity::kAckOffWhenModeZero:
      // Nothing is sent unless the mode is 0. In mode 0 the command is not waited for either, so
      // success means only that it was written.
      return port_.AckMode() != 0 || Send(qzcmd::older::stand::kSetAcknowledge, "0", nullptr, caller) >= 0;
    case AfterIdentity::kTellAckMode:
      return Send(qzcmd::stage_controller::kSetAcknowledge, port_.AckMode() != 0 ? "1" : "0", nullptr, caller) >= 0;
  }
  return true;
}

// Exchanges single characters until the device answers '6'. With 3 rounds, the first two send the
// caller's character and the third sends '6'; an answer of 'e' or 'u' brings that '6' forward to
// the next round. The caller's character is changed in place, and with no rounds nothing is sent.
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
  // The rounds are used up without a '6' coming back; this sets no error, unlike a failed write or
  // read.
  return 0;
}

std::int32_t StandLink::WaitForAxes(std::string_view xCode, std::string_view yCode, const Caller& caller) {
  using Clock = OwedReplies::Clock;
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  // The replies that DiscardUnread held back are collected from here on, so no later discard needs
  // to keep them.
  unanswered_.clear();
  // Each axis takes its reply as ReadReply does: the (owed+1)-th line, or
  // the last of fewer once a time-out passed after the first.
  struct Axis {
    explicit Axis(std::string_view axisCode) : code(axisCode) {}
    std::string_view code;
    int owed = 0;
    int matched = 0;
    std::int32_t error = 0;
    std::uint64_t errorOrder = 0;  // when its error line came
    Clock::time_point lastChance;
    // Without owed replies an axis is done at its first line. With one owed it waits for a second,
    // but no longer than a time-out after the first.
    bool Done(Clock::time_point now) const { return matched > owed || (matched > 0 && now >= lastChance); }
  };
  Axis axes[] = {Axis(xCode.substr(0, kCodeLength)), Axis(yCode.substr(0, kCodeLength))};
  for (Axis& axis : axes) axis.owed = owed_.empty() ? 0 : owed_.Owed(axis.code);
  const auto settle = [this, &axes] {
    for (const Axis& axis : axes) {
      // An axis that was not heard keeps its debt: no line has come that could pay it.
      if (axis.owed > 0 && axis.matched > 0) owed_.Settle(axis.code);
    }
  };
  std::uint64_t lineCount = 0;
  std::string garbled;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (axes[0].Done(now) && axes[1].Done(now)) break;
    // While one axis is silent the read uses the full time-out and its failure counts as an error.
    // Once both were heard, only lines that may follow a late reply are waited for, and silence is
    // normal.
    const bool unheard = axes[0].matched == 0 || axes[1].matched == 0;
    Clock::time_point until = Clock::time_point::max();
    for (const Axis& axis : axes) {
      // Takes the nearest deadline of the axes still waiting. It is used only when both were
      // heard, since a silent axis has no deadline set yet.
      if (!axis.Done(now)) until = std::min(until, axis.lastChance);
    }
    std::string answer;
    if (unheard ? !NextAnswer(&answer, caller) : !NextAnswerBefore(until, &answer)) {
      if (!unheard) {
        if (Clock::now() < until) break;  // the port failed: each axis takes its last
        continue;                         // a last chance is over
      }
      // Only the silent axis is noted as owed; the other's reply was received, though the wait as
      // a whole fails.
      for (const Axis& axis : axes) {
        if (axis.matched == 0) owed_.Note(axis.code, OwedKeptFor(port_.Timeout()));
      }
      settle();
      ReportTimeOut(garbled, caller);
      return 0;
    }
    AnswerLines lines(answer);
    while (const std::optional<std::string_view> line = lines.Next()) {
      ++lineCount;
      Axis* axis = nullptr;
      for (Axis& candidate : axes) {
        // An axis that has its lines takes no more. If both codes are the same and nothing is
        // owed, the first line therefore goes to the first axis and the second line to the other.
        if (axis == nullptr && candidate.matched <= candidate.owed && AnswersAxis(*line, candidate.code)) {
          axis = &candidate;
        }
      }
      if (axis == nullptr) {
        if (garbled.empty() && IsGarbledLine(*line)) garbled = *line;
        NoteArrival(*line);
        continue;
      }
      if (axis->matched++ == 0) axis->lastChance = OneTimeOutFromNow();
      const ParsedLine parsed = ParseReplyLine(*line, axis->code);
      axis->error = parsed.kind == LineKind::kError ? parsed.error : 0;
      axis->errorOrder = lineCount;
    }
  }
  settle();
  const Axis* failed = nullptr;
  for (const Axis& axis : axes) {
    if (axis.error != 0 && (failed == nullptr || axis.errorOrder < failed->errorOrder)) failed = &axis;
  }
  if (failed != nullptr) {
    ReportErrorLine(failed->error, caller);
    return 0;
  }
  return 1;
}

// Waits for a running exchange, which reads the mode to decide whether it waits for a reply.
std::int32_t StandLink::SetAckMode(std::int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.SetAckMode(mode);
}

std::int32_t StandLink::AckMode() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.AckMode();
}

// Without the lock a value set during a shortened read would be lost when NextAnswerBefore puts
// the old one back.
std::int32_t StandLink::SetTimeout(std::int32_t milliseconds) {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.SetTimeout(milliseconds);
}

// The lock also hides the lowered time-out that NextAnswerBefore sets for a while.
std::int32_t StandLink::Timeout() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.Timeout();
}

// The pointer leads to a member that the next first open clears and an identity check rewrites, so
// a caller that needs the text longer must copy it. Closing the link leaves it in place.
const std::string* StandLink::IdentityAnswer(std::string_view query) const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return !identityQuery_.empty() && identityQuery_ == query ? &identityAnswer_ : nullptr;
}

std::int32_t StandLink::OpenCount() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return openCount_;
}

// Counts the users of the port, which may include others than this link; OpenCount gives the opens
// of this link alone.
std::int32_t StandLink::PortUsers() const {
  std::lock_guard<std::recursive_mutex> lock(exchange_);
  return port_.IsOpen() ? port_.UsageCount() : 0;
}

}  // namespace qzlink
