// Wuk28's link: open and close.
#include "ZOV/WUK28/wuk28.h"
#include "ZOV/WUK28/wuk28_server.h"

namespace wuk28 {

// Built on the first call and shared from then on; Link() goes through it, so opening, closing and
// all commands meet on one link.
qzclient::SerialClient& Client() {
  static qzclient::SerialClient client;
  return client;
}

// Starts zero-filled, so a version asked for before any good read is an empty string.
std::array<char, kWuk28VersionBytes>& VersionField() {
  static std::array<char, kWuk28VersionBytes> version{};
  return version;
}

}  // namespace wuk28

using qzlink::Caller;
using wuk28::Link;

std::int32_t OpenWuk28(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  // A result of 1 is not enough: an error reported on the way also makes this 0.
  return qzolder::OpenComponentLink(wuk28::Client(), component, wuk28::kDeviceTag, caller) == 1 && !caller.Failed()
             ? 1
             : 0;
}

std::int32_t CloseWuk28(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Kept until the return, so the close, the IsOpen test and the user count stay together.
  auto hold = Link().Hold();
  wuk28::Client().Close(Caller(typeId, err, rec));
  // The version read last belongs to this use of the unit.
  if (!Link().IsOpen()) wuk28::VersionField().fill('\0');
  return Link().PortUsers();
}

std::int32_t Wuk28GetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return Link().OpenCount(); }
