/*
 * Holds the one state object of the loaded library and the thin layer through which its helpers
 * reach the stand link. Asking hands the link a reply buffer and telling hands it none; both count
 * a negative result of the link as failure. The number helpers are built on these two, and the
 * same caller object goes down the whole chain to receive any error.
 */
#include "ZOV/current_stand/qzh2_server.h"

#include <algorithm>

#include <syslog.h>

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace qzh2 {

namespace {

// The system's debug output at load, as the serial port library writes it.
__attribute__((constructor)) void AnnounceLoad() { ::syslog(LOG_USER | LOG_DEBUG, "%s", "QZCOMSNG.DLL DllMain\r\n"); }

}  // namespace

// Built at the first call; later calls return the same object.
ServerState& Server() {
  static ServerState server;
  return server;
}

// The flags lie in the order of kListedUnits, so the place found there is also the flag's index. A
// unit outside that list counts as absent.
bool UnitPresent(const ServerState& server, std::int32_t unit) {
  const auto found = std::find(kListedUnits.begin(), kListedUnits.end(), unit);
  return found != kListedUnits.end() && server.unitPresent[static_cast<std::size_t>(found - kListedUnits.begin())];
}

bool Ask(std::string_view code, const char* params, std::string* reply, const qzlink::Caller& caller) {
  return Server().link.Send(code, params, reply, caller) >= 0;
}

bool Tell(std::string_view code, const char* params, const qzlink::Caller& caller) {
  return Server().link.Send(code, params, nullptr, caller) >= 0;
}

std::int32_t SetAndMark(std::string_view code, std::int32_t value, CachedItem& item, const qzlink::Caller& caller) {
  const bool sent = TellNumber(code, value, caller);
  item.setByProgram = true;
  return SendResult(sent);
}

std::string Parameter(std::int32_t value) { return " " + std::to_string(value); }

bool TellNumber(std::string_view code, std::int32_t value, const qzlink::Caller& caller) {
  return Tell(code, Parameter(value).c_str(), caller);
}

std::int32_t NotImplemented(const qzlink::Caller& caller, std::int32_t result) {
  caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return result;
}

std::optional<std::int32_t> AskNumber(std::string_view code, const char* params, const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(code, params, &reply, caller)) return std::nullopt;
  return RequiredNumber(reply, caller);
}

std::optional<std::int32_t> AskLeadingNumber(std::string_view code, const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(code, nullptr, &reply, caller)) return std::nullopt;
  // A reply of nothing but blanks ends here with no error set, so the caller sees a failure
  // without a reason.
  if (reply.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return qzlink::RequiredNumber(reply, caller);
}

}  // namespace qzh2
