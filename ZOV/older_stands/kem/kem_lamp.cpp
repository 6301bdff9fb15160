// Kem's lamp: intensity, change poll and the stand's error report, which
// the nosepiece shares.
#include <string>

#include "ZOV/older_stands/kem/kem.h"
#include "ZOV/older_stands/kem/kem_server.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

using kem::Link;
using kem::State;
using qzlink::Caller;

namespace stand = qzcmd::older::stand;

std::int32_t SetKemLamp(std::int32_t intensity, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // The command and the note for the poll belong under one hold, since GetKemLmpChanges reads and
  // clears that note under the same one.
  auto hold = Link().Hold();
  const std::int32_t result = Link().Send(stand::kSetLamp, std::to_string(intensity).c_str(), nullptr, caller);
  // Noted whatever the stand answered: a refused intensity such as 99 still makes the next poll
  // give 2.
  State().lampSet = kem::kSetByProgram;
  return result < 0 ? -1 : 1;
}

std::int32_t GetKemLamp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  std::string data;
  if (Link().Send(stand::kLamp, nullptr, &data, caller) < 0) return -1;
  // Empty data read as 0; data that are no number give -1 with the error set.
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(-1);
}

std::int32_t GetKemLmpError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::PollStandError(Link(), qzolder::ErrorView::kShort, Caller(typeId, err, rec));
}

// One function under both names.
extern "C" QZ_SERVER_EXPORT std::int32_t GetKemTurError(std::int32_t, std::uint32_t*, ErrorRecord*)
    __attribute__((alias("GetKemLmpError")));

std::int32_t GetKemLmpChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  kem::Put(changed, 0);
  // On a failed exchange the flag stays 0 and lampSet is kept, so the program's setting is still
  // reported by a later poll.
  if (!kem::ReadChangeWord(caller)) return 0;
  // Takes the lamp's character only. Focus and nosepiece changes that came in the same word stay
  // pending for their polls.
  std::int32_t flag = State().changes.Take(kem::kLampChanged) != 0 ? 1 : 0;
  // A turn of the knob (1) outranks the program's own setting (2); either way the setting is then
  // forgotten.
  if (flag == 0 && State().lampSet == kem::kSetByProgram) flag = kem::kSetByProgram;
  State().lampSet = 0;
  kem::Put(changed, flag);
  return 1;
}
