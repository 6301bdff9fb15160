// Kem's stand functions: open and close of every component, manual
// control, acknowledge mode, time-out, pass-through and firmware version.
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/kem/kem.h"
#include "ZOV/older_stands/kem/kem_server.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

namespace kem {

namespace stand = qzcmd::older::stand;

// A local static is built at the first call, so no other static object can meet it before it
// exists, and every function of the library shares the one client.
qzclient::SerialClient& Client() {
  static qzclient::SerialClient client;
  return client;
}

KemState& State() {
  static KemState state;
  return state;
}

// Adds what the stand reports to the changes still pending. Any component's poll may read the
// word, so earlier bits must not be overwritten. When the exchange fails, the pending changes stay
// as they were.
bool ReadChangeWord(const qzlink::Caller& caller) {
  const std::optional<std::string> word = qzolder::AskWord(Link(), stand::kChangeWord, qzolder::kChangeWord, caller);
  if (!word) return false;
  State().changes.Note(*word, kChangeWordLength);
  return true;
}

// Asks for the position first, because a stand without a nosepiece answers it with blanks and then
// needs no identity query.
std::int32_t ReadTurretId(const qzlink::Caller& caller) {
  std::string data;
  if (Link().Send(stand::kNosepiecePosition, nullptr, &data, caller) < 0) return -1;
  // Garbled data are sorted out before the test for blanks, so they end as -1 and are not taken
  // for a missing nosepiece.
  if (!qzlink::OrBadData(qzolder::ParseNosepiecePosition(data), data, caller)) return -1;
  if (data.find_first_not_of(' ') == std::string::npos) return 0;  // blanks: no nosepiece
  if (Link().Send(stand::kNosepieceId, nullptr, &data, caller) < 0) return -1;
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(-1);
}

}  // namespace kem

using kem::Link;
using qzlink::Caller;

std::int32_t OpenKem(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  if (qzolder::OpenComponentLink(kem::Client(), component, kem::kDeviceTag, caller) == 0) return 0;
  // Only the open that starts the link reads the nosepiece; later components join it without
  // sending a line.
  if (qzolder::FirstOpenOnPrivatePort(Link())) {
    const std::int32_t id = kem::ReadTurretId(caller);
    if (id < 0) {
      kem::Client().Close(caller);  // the component is not open: neither is its link
      return 0;
    }
    // The starting point for GetKemTurChanges: without it the first poll would report the
    // nosepiece found at open as a new one.
    kem::State().turretId = id;
  }
  return 1;
}

std::int32_t CloseKem(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Covers the close, the test for the last user and the reset of the state, so that no poll works
  // on the state in between.
  auto hold = Link().Hold();
  kem::Client().Close(caller);
  // What the opens learnt of the stand goes with the last close.
  if (!Link().IsOpen()) kem::State() = kem::KemState{};
  // The users left on the port: with two components open, the first close gives 1 and the second
  // 0.
  return Link().PortUsers();
}

std::int32_t KemSetManualControl(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::SetManualControl(Link(), mode, Caller(typeId, err, rec));
}

// A refused mode gives -1 without touching err or rec, and nothing is sent to the stand in either
// case.
std::int32_t KemSetAckMode(std::int32_t mode, std::int32_t, std::uint32_t*, ErrorRecord*) {
  // The stand always acknowledges: mode 0 would leave its acknowledges unread.
  if (mode != 1 && mode != 2) return -1;
  return Link().SetAckMode(mode);
}

std::int32_t KemGetAckMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return Link().AckMode(); }

std::int32_t KemByPass(const char* code, const char* params, char* answer, std::int32_t typeId, std::uint32_t* err,
                       ErrorRecord* rec) {
  return qzolder::ByPass(Link(), code, params, answer, Caller(typeId, err, rec));
}

// Gives back the value it was handed, not one read from the link; KemGetTimeout does that.
std::int32_t KemSetTimeout(std::int32_t milliseconds, std::int32_t, std::uint32_t*, ErrorRecord*) {
  Link().SetTimeout(milliseconds);
  return milliseconds;
}

std::int32_t KemGetTimeout(std::int32_t, std::uint32_t*, ErrorRecord*) { return Link().Timeout(); }

// A length of 2 is refused before anything is sent; 3 is accepted and cuts "V1.2" to "V1" plus the
// closing zero.
std::int32_t GetKemEpromVersion(char* buffer, std::int32_t length, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec) {
  return qzolder::EpromVersion(Link(), buffer, length, Caller(typeId, err, rec));
}

std::int32_t KemGetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return Link().OpenCount(); }
