// What a stand link keeps of its exchanges while a program starts
// (qzu::StartUpUnderWay): the answer to a question, to answer the same
// question again without the line, and a setting written, not to write it
// again, as long as nothing sent since could have changed them.
//
// It knows the commands of the current stands and of the older stands
// (answer_rules.h); a link to another device keeps nothing. A question is
// kept only when its answer changes by a command or by hand alone (a
// position, a limit, a setting, a description: never a state word or a
// change word). A command drops the answers it may change: a setting the
// reads of that setting, a motion or any command not known the answers of
// its unit (of every unit for the stand itself, the nosepiece and on an
// older stand), whose questions then go to the stand for the rest of the
// start-up. Everything is dropped when the start-up ends, when the line was
// silent for longer than a pause (someone may have turned a knob
// meanwhile), at a message of the stand, at a change word read, when a
// change poll finds a value other than the one kept, and while another user
// shares the port.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "ZOV/stand_link/answer_rules.h"

namespace qzlink {

class AnswerMemo {
 public:
  using Clock = std::chrono::steady_clock;
  // A pause of the line after which nothing kept before it is used.
  static constexpr std::chrono::milliseconds kPause{500};

  // Why a command goes out.
  enum class Origin {
    kServer,       // the server's own command
    kChangePoll,   // a question that must see the stand (a change poll)
    kPassThrough,  // a client's raw command: its effect is unknown
  };

  // The device whose commands it knows, by its tag; none: it keeps nothing.
  void SetDevice(std::string_view deviceTag) { rules_ = AnswerRulesFor(deviceTag); }
  // Forgets everything (a port opened or closed).
  void Reset();

  // Before a command: drops what no longer holds. startUp is the start-up
  // under way (0: none), messages the count of the stand's messages the
  // port received, shared whether another user shares the port.
  void Check(std::uint64_t startUp, std::uint64_t messages, bool shared, Clock::time_point now);
  // The answer kept for a question line, or null. An answer given so
  // counts as an exchange (the program is busy, not waiting).
  const std::string* Answer(std::string_view line, Clock::time_point now);
  // Whether the setting the line writes is what the stand holds: the
  // answer kept of its read gives its value, or it was written so last
  // (a write left out so counts as an exchange).
  bool Holds(std::string_view line, Clock::time_point now);
  // After a command: answer is the data of the reply to a question (null
  // without one); taken whether the stand took the command.
  void Sent(std::string_view line, const std::string* answer, bool taken, Origin origin, Clock::time_point now);

 private:
  void Clear();
  const std::string* Kept(std::string_view line) const;
  // Whether a command sent to a unit in this start-up may still change
  // what `unit` answers (a motion under way): its answers are not kept.
  bool Unsettled(int unit) const;

  const AnswerRules* rules_ = nullptr;
  std::uint64_t startUp_ = 0;  // the start-up whose answers are kept, 0: none
  std::uint64_t messages_ = 0;
  Clock::time_point lastExchange_{};
  std::map<std::string, std::string, std::less<>> answers_;   // question line: its answer's data
  std::map<std::string, std::string, std::less<>> settings_;  // setting and key: the line written
  std::set<int> commanded_;  // units sent a command not known to move nothing
};

}  // namespace qzlink
