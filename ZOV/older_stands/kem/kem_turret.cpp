// Kem's nosepiece: position, identity and change poll, all read from the
// stand.
#include <string>

#include "ZOV/older_stands/kem/kem.h"
#include "ZOV/older_stands/kem/kem_server.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

using kem::Link;
using kem::State;
using qzlink::Caller;

namespace stand = qzcmd::older::stand;

std::int32_t GetKemActiveLens(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  std::string data;
  if (Link().Send(stand::kNosepiecePosition, nullptr, &data, caller) < 0) return -1;
  // Unlike ReadTurretId, this makes no separate test for blanks.
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(-1);
}

std::int32_t GetKemTurretID(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const std::int32_t id = kem::ReadTurretId(Caller(typeId, err, rec));
  // A failed exchange and a stand without nosepiece both give 0; the error tells them apart.
  return id < 0 ? 0 : id;
}

std::int32_t GetKemTurChanges(std::int32_t* position, std::int32_t* immersionMode, std::int32_t* turretId,
                              std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  // immersionMode gets no other value than this 0.
  for (std::int32_t* out : {position, immersionMode, turretId}) kem::Put(out, 0);
  if (!kem::ReadChangeWord(caller)) return 0;
  kem::Put(position, State().changes.Take(kem::kNosepieceChanged) != 0 ? 1 : 0);
  // The change word has no character for the identity, so each poll asks for it and compares it
  // with the one seen last. That costs one more exchange, or two when a nosepiece is there.
  const std::int32_t id = kem::ReadTurretId(caller);
  if (id < 0) return 0;
  if (id != State().turretId) {
    // Stored at once, so a new nosepiece is reported by one poll only.
    State().turretId = id;
    kem::Put(turretId, 1);
  }
  return 1;
}
