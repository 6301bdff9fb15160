// Scripted faults: what happens to the next reply (or "$" message) the
// device sends. One fault may combine several effects; they apply in the
// order replace, insert, garble, precede, then hold / merge / delay / split.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qzsim {

struct Fault {
  std::optional<std::string> code;         // only the reply to this command ("71023"); none: the next reply
  std::optional<std::string> replyStart;   // only a reply whose bytes begin so ("82032 3 12 ")
  std::size_t skip = 0;                    // replies it would apply to that pass by first
  bool event = false;                      // the next "$" message instead of a reply
  bool swallow = false;                    // nothing is sent
  std::optional<std::string> replaceWith;  // these bytes are sent instead (an error line, garbage)
  std::optional<std::pair<std::size_t, std::string>> insert;  // raw bytes put in at a byte position
  std::string precede;                 // sent right before (another unit's line, a stale acknowledge)
  bool mergeWithNext = false;          // held back and written together with the next output
  // Held back until the device takes the next command of the reply's code
  // (a reply without a code: the next command or handshake byte), then
  // written right before that command's own reply: a late reply.
  bool holdUntilNextCommand = false;
  // One character of the reply is garbled into 'Z': the first digit of its
  // data ("73033 100000" becomes "73033 Z00000"), or, for a reply without
  // a digit there, the last digit of its code ("78028" becomes "7802Z").
  bool garbleDigit = false;
  // The last byte of the reply's data (before its CR) gets the high bit, as
  // a line error sets it: "82027 3 DISKC" comes as "82027 3 DISK\xc3".
  bool highBitLast = false;
  // The byte at this position of the reply (0: its code's first digit)
  // gets its high bit set, as a line error does ("85024 2 H" at 8 becomes
  // "85024 2 \xc8"); a position past the reply's end changes nothing.
  std::optional<std::size_t> highBitAt;
  std::chrono::milliseconds delay{0};  // device time before the bytes go out
  std::optional<std::size_t> splitAt;  // written in two parts, the second after `gap`
  std::chrono::milliseconds gap{0};

  static Fault Replace(std::string bytes);  // e.g. "71222\r" for a busy error
  static Fault Swallow();
  static Fault Delay(std::chrono::milliseconds by);
  static Fault Precede(std::string line);
  static Fault Split(std::size_t at, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  static Fault Merge();
  static Fault HoldUntilNextCommand();
  static Fault Garbage(std::string bytes = "\x9f\xe3\xb4");  // the reply is replaced by bytes without a CR
  static Fault Insert(std::size_t at, std::string bytes);
  static Fault GarbleDigit();
  static Fault HighBitLast();
  static Fault HighBit(std::size_t at);

  Fault For(std::string commandCode) const;  // a copy that waits for that command's reply
  Fault ForReply(std::string start) const;   // a copy that waits for a reply that begins so
  Fault OnEvent() const;                     // a copy for the next "$" message
  Fault Skipping(std::size_t replies) const;  // a copy for the reply after that many more
};

// A held reply as qzstandsim's --hold-reply and a profile's HoldReply give
// it: "CODE" (the next reply to that command) or "CODE,N" (its N-th reply
// from now, N >= 1); nullopt for another text.
std::optional<Fault> ParseHeldReply(std::string_view spec);
// A garbled reply as --garble-reply and a profile's GarbleReply give it,
// named as ParseHeldReply takes it: GarbleDigit, or with "@POS" after the
// name ("76033,75@11") HighBit(POS).
std::optional<Fault> ParseGarbledReply(std::string_view spec);
// The bytes of a reply line with the garbling of GarbleDigit, of HighBitLast.
std::string GarbledDigit(std::string bytes);
std::string WithHighBitLast(std::string bytes);
// The bytes of a reply as the fault changes them: replaced, bytes
// inserted, a digit or a byte garbled, another line put before (in this
// order). Whether and when they go out is the simulator's to apply.
std::string FaultedBytes(const Fault& fault, std::string bytes);

// The reply faults a profile's [Stand] key and a qzstandsim option give,
// each a blank-separated list, or the option again, of "CODE[,N]".
struct ReplyFaultKind {
  const char* key;     // "HoldReply"
  const char* option;  // "--hold-reply"
  std::optional<Fault> (*parse)(std::string_view spec);
};
inline constexpr ReplyFaultKind kReplyFaultKinds[] = {{"HoldReply", "--hold-reply", ParseHeldReply},
                                                      {"GarbleReply", "--garble-reply", ParseGarbledReply}};

}  // namespace qzsim
