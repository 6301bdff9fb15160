// What one loaded Qzh2 keeps for all its components: the port layer, the
// stand link over it and, while the link is open, the stand type, the unit
// list, the change cache, the filter-name table and the stage calibration;
// and the helpers every export file uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZOV/common/stage_calibration/stage_calibration.h"
#include "ZOV/current_stand/change_cache.h"
#include "ZOV/current_stand/qzh2_port.h"
#include "ZOV/current_stand/stand_replies.h"
#include "ZOV/current_stand/stand_type.h"
#include "ZOV/stand_link/stand_link.h"

namespace qzh2 {


inline constexpr std::size_t kFilterNames = 40;

// What the server learns of the stand while the stand link is open. It
// belongs to that open: the last close forgets it, so that the next first
// open (of another kit, perhaps) starts from nothing.
struct StandState {
  std::int32_t standType = 0;  // 1 ... 9, set by every open
  bool unitListRead = false;
  UnitPresence unitPresent{};
  ChangeCache cache;
  std::array<FilterName, kFilterNames> filterNames{};  // index 1 ... 40 at 0 ... 39
  // The stand's number of filter entries once the table above holds them
  // all as the stand does (loaded at open, kept by this server's writes);
  // 0 while it does not, and the entries are asked of the stand.
  std::int32_t filterEntries = 0;
  qzcal::StageCalibration stageCalibration;
};

struct ServerState : StandState {
  PortLayer ports;
  Qzh2PortBackend backend{ports};
  qzlink::StandLink link{backend};

  // After the last close: the stand as a library just loaded knows it.
  void ForgetStand() { static_cast<StandState&>(*this) = StandState{}; }
};

// The state of this loaded library.
ServerState& Server();

// Whether the unit list named the unit.
bool UnitPresent(const ServerState& server, std::int32_t unit);

// Sends one command with its reply; false with the error set.
bool Ask(std::string_view code, const char* params, std::string* reply, const qzlink::Caller& caller);
// Sends one command without a reply; false with the error set.
bool Tell(std::string_view code, const char* params, const qzlink::Caller& caller);
// One decimal parameter preceded by a blank (" -5").
std::string Parameter(std::int32_t value);
// Sends one command with one decimal parameter; false with the error set.
bool TellNumber(std::string_view code, std::int32_t value, const qzlink::Caller& caller);
// The result of a plain send: 1 sent, -1 failed.
inline std::int32_t SendResult(bool sent) { return sent ? 1 : -1; }
// Sends one command with one decimal parameter and marks the item set by
// the program (sent or not); the plain send's result.
std::int32_t SetAndMark(std::string_view code, std::int32_t value, CachedItem& item, const qzlink::Caller& caller);
// Error 3/28 ("Function not implemented."); the result given.
std::int32_t NotImplemented(const qzlink::Caller& caller, std::int32_t result);
// The one whole number of a reply; anything else is error 1/523 with the
// reply's data.
using qzlink::RequiredNumber;
// Asks and reads the one whole number of the reply.
std::optional<std::int32_t> AskNumber(std::string_view code, const char* params, const qzlink::Caller& caller);
// Asks without parameters and reads the one whole number of the reply;
// nullopt for a failed exchange, for an empty reply and (error 1/523) for
// a reply that holds anything else.
std::optional<std::int32_t> AskLeadingNumber(std::string_view code, const qzlink::Caller& caller);
// Asks and reads the reply whole with parse (stand_replies.h); a reply it
// does not take is error 1/523 with the reply's data.
template <typename Parse>
auto AskWhole(std::string_view code, const char* params, Parse parse, const qzlink::Caller& caller)
    -> decltype(parse(std::string_view())) {
  std::string reply;
  if (!Ask(code, params, &reply, caller)) return std::nullopt;
  return qzlink::OrBadData(parse(reply), reply, caller);
}

}  // namespace qzh2
