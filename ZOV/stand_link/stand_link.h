// The stand link: the one module through which a server talks to its stand
// or unit over a port backend (port_backend.h). It opens the port for a
// device tag, identifies the device and switches it to the operational
// rate, sends command lines and reads and checks their replies (codec in
// stand_codec.h), runs the step handshake and the two-axis wait, and at the
// last close switches the device back. It is reference-counted: every
// component of a server opens it once and closes it once.
//
// Every exchange holds the link's mutex, so a client thread and the event
// channel never take each other's answers; Hold() keeps other threads out
// across several exchanges. A port shared between processes adds its own
// exchange lock (port_backend.h) around every Send and Step.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZOV/stand_link/answer_memo.h"
#include "ZOV/stand_link/owed_replies.h"
#include "ZOV/stand_link/port_backend.h"
#include "ZOV/stand_link/stand_codec.h"

namespace qzlink {

// The module id of a firmware-download link: it skips the identity check.
constexpr std::int32_t kDownloadModule = 100;

class StandLink {
 public:
  explicit StandLink(PortBackend& port) : port_(port) {}
  StandLink(const StandLink&) = delete;
  StandLink& operator=(const StandLink&) = delete;

  // 1 open (the first open opens the port and identifies the device; later
  // ones only count), 0 failed with the error set.
  std::int32_t Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                    const std::string& deviceTag, const Caller& caller);
  // 1; 0 when the link is not open. The last close sends the device's close
  // sequence and switches it back to the initial rate; an error the caller
  // had before is what the caller sees afterwards.
  std::int32_t Close(const Caller& caller);

  // Sends code + params + CR. With a reply, waits for the command's reply
  // and gives its data (from the sixth character on, whole); without one,
  // waits for the acknowledge in acknowledge mode 1. 1, or -1 with the
  // error set (a device's error line as 1/<number>).
  // What was received before the line goes out is no answer to it and is
  // dropped (logged as discarded), except, when this command is not waited
  // for either, the answers of commands sent earlier without waiting: a
  // caller may still collect those (WaitForAxes).
  // While a program starts (qzu::StartUpUnderWay), a question asked again
  // is answered from the answer kept and a setting the stand holds is not
  // written again, as answer_memo.h says.
  std::int32_t Send(std::string_view code, const char* params, std::string* reply, const Caller& caller);
  // Send for a client's raw command: never answered from what was kept,
  // and taken to change what its unit answers.
  std::int32_t PassThrough(std::string_view code, const char* params, std::string* reply, const Caller& caller);
  // While one lives, questions go to the stand, and an answer other than
  // the one kept drops what was kept: a change poll looks at the stand.
  class FreshAnswers {
   public:
    explicit FreshAnswers(StandLink& link) : link_(link), lock_(link.exchange_) { ++link_.freshReads_; }
    ~FreshAnswers() { --link_.freshReads_; }
    FreshAnswers(const FreshAnswers&) = delete;
    FreshAnswers& operator=(const FreshAnswers&) = delete;

   private:
    StandLink& link_;
    std::lock_guard<std::recursive_mutex> lock_;
  };
  FreshAnswers AskTheStand() { return FreshAnswers(*this); }
  // Takes answers until the command's reply or error line: 1 reply (data
  // given), 0 an answer without any line, -505 ... -511 an error line, -1
  // no answer within the time-out. Other lines are passed over. A read
  // that times out leaves its reply owed, and while replies of the code
  // are owed, its late replies are told from the answer as owed_replies.h
  // says. A time-out after a garbled line (IsGarbledLine) passed over is
  // no reply lost but one garbled: error 1/523 with that line; after the
  // start of a line whose end never came, 1/504.
  std::int32_t ReadReply(std::string_view code, std::string* reply, const Caller& caller);
  // Identifies the device and switches it to the operational rate: 1, or 0
  // with the error set.
  std::int32_t Identify(const Caller& caller);
  // The answer the device gave to query when its identity was checked at
  // the last open of the port, null when it was not asked that.
  const std::string* IdentityAnswer(std::string_view query) const;
  // The step handshake after a step command: 1 ended by the device, 0 not.
  std::int32_t Step(char* character, std::int32_t rounds, const Caller& caller);
  // After two axis commands sent without waiting: takes answers until both
  // axes answered (1). An error line of an axis ends its wait and is
  // reported (1/<number>, result 0); 0 on a time-out, which leaves the
  // replies of the axes not answered owed and tells a garbled line from a
  // lost one (as ReadReply). Commands sent
  // without waiting before it count as answered afterwards.
  std::int32_t WaitForAxes(std::string_view xCode, std::string_view yCode, const Caller& caller);

  std::int32_t SetAckMode(std::int32_t mode);
  std::int32_t AckMode() const;
  std::int32_t SetTimeout(std::int32_t milliseconds);
  std::int32_t Timeout() const;
  std::int32_t OpenCount() const;
  std::int32_t PortUsers() const;
  bool IsOpen() const { return OpenCount() > 0; }
  const std::string& deviceTag() const { return tag_; }

  // Keeps other threads' exchanges out until the lock is released.
  std::unique_lock<std::recursive_mutex> Hold() { return std::unique_lock<std::recursive_mutex>(exchange_); }
  // Keeps other processes sharing the port out as well, across several
  // exchanges (taken by every Send and Step on its own); test it before use.
  // Take Hold() first.
  ExchangeLock LockExchange(const Caller& caller) { return ExchangeLock(port_, caller); }

 private:
  // Probe (again at the operational rate when allowed), identity check,
  // baud switch: 1, or 0 with the error set.
  std::int32_t ProbeCheckAndSwitch(const DeviceTag& device, const Caller& caller);
  bool CheckIdentity(const DeviceTag& device, const std::string& probeAnswer, const Caller& caller);
  // The data of a query's answer, asked aside: a failure leaves the
  // caller's error as it was and gives "".
  std::string AskAside(std::string_view code);
  void SendCloseSequence(const Caller& caller);
  // The next answer with an unterminated line of the previous one in front.
  bool NextAnswer(std::string* answer, const Caller& caller);
  // When a read that starts now times out.
  OwedReplies::Clock::time_point OneTimeOutFromNow() const;
  // As NextAnswer, waiting only until the time given; no error is set.
  bool NextAnswerBefore(OwedReplies::Clock::time_point until, std::string* answer);
  // A line that is no answer to the code read: when it is the reply or an
  // error line of an owed code (not one of the unit's UU9xx), that code is
  // owed one fewer.
  void NoteArrival(std::string_view line, std::string_view read = {});
  void ReportErrorLine(std::int32_t number, const Caller& caller);
  // A read that timed out: the time-out the port reported, or the garbled
  // line (or the line without its end) that came in its place.
  void ReportTimeOut(std::string_view garbled, const Caller& caller);
  // Before a command is written: drops the input nobody took, keeping the
  // answers of commands sent without waiting when keepUnanswered.
  void DiscardUnread(bool keepUnanswered);
  void NoteUnanswered(std::string_view code);

  // Send with the command's origin for what it keeps.
  std::int32_t Exchange(std::string_view code, const char* params, std::string* reply, const Caller& caller,
                        AnswerMemo::Origin origin);

  PortBackend& port_;
  mutable std::recursive_mutex exchange_;
  AnswerMemo memo_;
  int freshReads_ = 0;  // AskTheStand scopes open
  std::int32_t openCount_ = 0;
  std::string tag_;
  std::string cutLine_;  // the start of a line whose CR has not come yet
  std::string identityQuery_;   // asked at the identity check, with its answer
  std::string identityAnswer_;
  // Codes of commands sent without waiting since the last one waited for:
  // their answers may still be collected.
  std::vector<std::string> unanswered_;
  // Replies of reads that timed out, still to come.
  OwedReplies owed_;
};

// A reply that is not what its command answers (not read whole): error
// 1/523 with its data.
void BadData(std::string_view data, const Caller& caller);
// A value read from a reply's data; none is error 1/523 with the data.
template <typename T>
std::optional<T> OrBadData(std::optional<T> value, std::string_view data, const Caller& caller) {
  if (!value) BadData(data, caller);
  return value;
}
std::optional<std::int32_t> NumberOrBadData(std::optional<std::int32_t> number, std::string_view data,
                                            const Caller& caller);
// A reply read whole (WholeReply, IsWord): true; else error 1/523 with the
// data, false.
bool WholeOrBadData(bool whole, std::string_view data, const Caller& caller);
// The one whole number a reply's data holds (WholeNumber of the codec);
// anything else (junk behind the digits, another field, a byte that is no
// character) is error 1/523 with the data, nullopt.
std::optional<std::int32_t> RequiredNumber(std::string_view data, const Caller& caller);
// Data handed on as text: data holding a byte that is no printable
// character (a garbled reply) is error 1/523 with the data, false.
bool PrintableOrBadData(std::string_view data, const Caller& caller);
// As RequiredNumber, but data without any field (empty or blanks only)
// gives `empty` without an error.
std::optional<std::int32_t> NumberOrEmpty(std::string_view data, std::int32_t empty, const Caller& caller);

}  // namespace qzlink
