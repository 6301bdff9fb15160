// Qzho's link: open and close for both components, and the exchanges every
// command export uses.
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/qzho/qzho.h"
#include "ZOV/devices/qzho/qzho_server.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"

namespace qzho {

// The object is built on the first call and shared by all later ones. Link() reaches the link
// through it, so every exchange uses the same client.
qzclient::SerialClient& Client() {
  static qzclient::SerialClient client;
  return client;
}

TubePositions& Positions() {
  static TubePositions positions;
  return positions;
}

std::int32_t SendValue(std::string_view code, std::int64_t value, const Caller& caller) {
  return Link().Send(code, std::to_string(value).c_str(), nullptr, caller);
}

std::int32_t SendTextValue(std::string_view code, const char* text, std::string* reply, const Caller& caller) {
  const std::string_view value = text != nullptr ? std::string_view(text) : std::string_view();
  // The null test comes first, and a null text was replaced by an empty view above, because
  // building a view from null is undefined.
  if (text == nullptr || !qzlink::IsCommandText(value, value.size()) || !qzlink::CommandLine(code, value)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  // Folds any negative result to -1 and the rest to 1, which keeps 0 free for a refused text.
  return Link().Send(code, text, reply, caller) < 0 ? -1 : 1;
}

std::optional<std::string> Query(std::string_view code, std::string_view params, const Caller& caller) {
  std::string data;
  // The copy supplies the terminating zero a view need not have. Empty params go out as an empty
  // string, not as null.
  if (Link().Send(code, std::string(params).c_str(), &data, caller) < 0) return std::nullopt;
  return data;
}

std::int32_t StatusNumber(std::string_view code, const Caller& caller) {
  const std::optional<std::string> data = Query(code, {}, caller);
  return data ? qzlink::NumberOrEmpty(*data, 0, caller).value_or(-1) : -1;
}

}  // namespace qzho

using qzho::Link;
using qzlink::Caller;

std::int32_t OpenQzho(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Held until the function returns, so the steps of opening run under one hold.
  auto hold = Link().Hold();
  return qzolder::OpenComponentLink(qzho::Client(), component, qzho::kDeviceTag, caller);
}

std::int32_t CloseQzho(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  // Only the last user of the port asks for the zoom status before closing; with two users left
  // nothing is sent. The answer is dropped, and a failure does not stop the close.
  if (Link().PortUsers() == 1) {
    std::string unused;
    Link().Send(qzcmd::photo_tv::kZoomStat, nullptr, &unused, caller);
  }
  qzho::Client().Close(caller);
  // The positions remembered belong to this use of the unit.
  if (!Link().IsOpen()) qzho::Positions() = qzho::TubePositions{};
  // Gives the users still on the port after this close, not a success flag.
  return Link().PortUsers();
}

std::int32_t QzhoGetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return Link().OpenCount(); }
