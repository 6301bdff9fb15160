// The lamp: intensity set ("77020") and read ("77021"). A set marks the
// intensity but leaves the cached value; the poll after the mark compares
// with the stand again.
#include "ZOV/current_stand/qzh2_lamp.h"

#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

using qzh2::Server;

std::int32_t Qzh2LmpSet(std::int32_t intensity, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  if (server.standType == qzh2::kQzgyk) return 1;  // no lamp control: nothing to send
  const auto hold = server.link.Hold();
  return qzh2::SetAndMark(qzcmd::lamp::kSetIntensity, intensity, server.cache.lampIntensity, caller);
}

std::int32_t Qzh2LmpGet(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  return qzh2::ReadLampIntensity(Server(), caller).value_or(-1);
}

std::int32_t Qzh2LmpGetChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // A change poll looks at the stand.
  const auto fresh = server.link.AskTheStand();
  std::int32_t flag = 0;
  if (const auto change = qzh2::ChangeFlag(server.cache.lampIntensity,
                                           [&] { return qzh2::ReadLampIntensity(server, caller); })) {
    flag = *change;
  }
  if (changed != nullptr) *changed = flag;
  return caller.Failed() ? 0 : 1;
}

std::int32_t Qzh2LmpGetError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}
