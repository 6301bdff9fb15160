// What the older stand servers (unit 50 and its sub-units) share on top of
// the serial-client module: the command and reply form, the stand's error
// and status words, change flags kept until their component polls, the open
// steps, the step handshake, and the bodies of the exports every older
// stand server has (manual control, pass-through, firmware version,
// functions the stand lacks).
//
// Command lines carry the parameter text right after the code, without a
// blank; reply data is everything after the code's five characters. A
// character a reply does not have counts as not set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZOV/older_server_scaffold/older_replies.h"
#include "ZOV/serial_client/serial_client.h"

namespace qzolder {

using qzlink::Caller;
using qzlink::StandLink;

// ---- replies

// Whether character `position` (from 1) of a word is `c`; false when the
// word is shorter.
bool CharacterIs(std::string_view word, std::size_t position, char c);

// ---- the stand's error word ("50012") and status word ("50013")

// Full: the focus drive's view (every character); short: the lamp's,
// nosepiece's and other units' view.
enum class ErrorView { kFull, kShort };

// The stand error number an error word or a status word reports, 0 for none.
std::int32_t ErrorWordError(std::string_view errorWord, ErrorView view);
std::int32_t StatusWordError(std::string_view statusWord, ErrorView view);

// Asks for a flag word and reads it whole (older_replies.h); nullopt with
// the error set when the exchange failed or (1/523) the word is not whole.
std::optional<std::string> AskWord(StandLink& link, std::string_view code, WordShape shape, const Caller& caller);

// Asks for the error word and, when it reports nothing, the status word. A
// stand error is reported as 2/<number> and returned; 0 for none; -1 when an
// exchange failed or a word was not read whole (its error set).
std::int32_t PollStandError(StandLink& link, ErrorView view, const Caller& caller);

// ---- change flags

// Change flags read from a stand's change word for the components whose own
// poll has not run yet: every poll notes what the word says for all
// components and takes only its own.
class PendingChanges {
 public:
  static constexpr std::size_t kPositions = 10;
  // Characters 1 .. count of the word: "1" and "2" note the flags 1 and 2;
  // other characters, and those the word lacks, leave the flag as it is.
  void Note(std::string_view word, std::size_t count);
  // The flag of a character position (from 1), reset to 0.
  std::int32_t Take(std::size_t position);
  std::int32_t Peek(std::size_t position) const;

 private:
  std::array<std::int32_t, kPositions> flags_{};
};

// ---- open

// Where a component's link goes: its server data file, port and server path.
struct LinkSettings {
  std::string dataFile;
  std::string portName;
  std::string serverPath;
};

// The component's server data file (3/10), port (1/517) and server library
// path (3/7), each with the component name as insert; nullopt on failure.
std::optional<LinkSettings> ReadLinkSettings(const char* component, const Caller& caller);

// Opens the link for a component: its settings, then the link with the
// device tag. 1, or 0 with the error set.
std::int32_t OpenComponentLink(qzclient::SerialClient& client, const char* component, const std::string& deviceTag,
                               const Caller& caller);

// Whether the link's first component opened it on a port no other process
// uses (then the server reads the stand's state at open).
bool FirstOpenOnPrivatePort(const StandLink& link);

// ---- exports every older stand server has

// 0 sends "50014", 1 sends "50015"; the mode, -1 for another mode (nothing
// sent, no error).
std::int32_t SetManualControl(StandLink& link, std::int32_t mode, const Caller& caller);
// Sends code + parameter text as given (raw: any text), with the answer's
// data copied into answer (kByPassAnswerSize bytes at most). 1 exchanged,
// 0 failed.
inline constexpr std::size_t kByPassAnswerSize = 256;
std::int32_t ByPass(StandLink& link, const char* code, const char* params, char* answer, const Caller& caller);
// "50025": the firmware version text into buffer (cut to its length). 1, or
// -1 with the error set; a length below 3 is error 3/17 with nothing sent.
std::int32_t EpromVersion(StandLink& link, char* buffer, std::int32_t length, const Caller& caller);
// A function the stand does not have: error 3/28, result 0.
std::int32_t NotImplemented(const Caller& caller);

// Sends code + a text parameter that goes into the command line. A text
// with a control character (any below 0x20, NUL, CR and LF among them, or
// 0x7F) or longer than the line allows is error 3/17 with nothing sent.
std::int32_t SendText(StandLink& link, std::string_view code, std::string_view text, std::string* reply,
                      const Caller& caller);

// ---- step handshake

// "50018", then the step handshake: count >= 0 steps up ('2', count + 1
// tries), count < 0 steps down ('3', 1 - count tries), the last try sending
// '6'. The command and the handshake form one exchange. 1 when the stand
// ended the handshake, else 0.
std::int32_t StepSequence(StandLink& link, std::int32_t count, const Caller& caller);

}  // namespace qzolder
