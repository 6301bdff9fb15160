// Kem's focus drive: moves relative to the zero position, offsets (short
// ones as a step sequence), position, step width, change poll and errors.
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/kem/kem.h"
#include "ZOV/older_stands/kem/kem_server.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

using kem::Link;
using kem::State;
using qzlink::Caller;

namespace {

namespace stand = qzcmd::older::stand;

constexpr std::int32_t kAbsolutePosition = 2;  // the stand knows positions relative to its zero position only
constexpr std::int32_t kRelativeModesOnly = 1;
constexpr std::int32_t kShortestCommandedOffset = 60;  // shorter offsets go as steps when asked

}  // namespace

std::int32_t SetKemZDrivePos(std::int32_t position, std::int32_t type, std::int32_t typeId, std::uint32_t* err,
                             ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Refused before anything is sent or noted, so the drive stays where it is and the next focus
  // poll shows no setting by the program.
  if (type == kAbsolutePosition) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  // Held until the return, so that the command and the note of it in the state stay together; the
  // change polls take the same hold before they read and clear that note.
  auto hold = Link().Hold();
  const std::int32_t result = Link().Send(stand::kFocusMoveTo, std::to_string(position).c_str(), nullptr, caller);
  // Noted even when the command failed: the next successful focus poll then gives 2 for a move
  // that was only tried.
  State().focusSet = kem::kSetByProgram;
  return result < 0 ? -1 : 1;
}

std::int32_t SetKemZDriveOffs(std::int32_t offset, std::int32_t stepFlag, std::int32_t typeId, std::uint32_t* err,
                              ErrorRecord* rec) {
  // No move, so no line and no note in the state: the poll after it reports nothing.
  if (offset == 0) return 1;
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  State().focusSet = kem::kSetByProgram;
  // 60 with the step flag still goes as one command, "5000260". In a step sequence the offset
  // counts steps, not positions: 5 at a step width of 10 moves the drive by 50.
  if (stepFlag != 0 && offset < kShortestCommandedOffset) return qzolder::StepSequence(Link(), offset, caller);
  return Link().Send(stand::kFocusMoveBy, std::to_string(offset).c_str(), nullptr, caller) < 0 ? -1 : 1;
}

std::int32_t GetKemZDrivePos(std::int32_t type, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  if (type == kAbsolutePosition) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  std::string data;
  if (Link().Send(stand::kFocusPosition, nullptr, &data, caller) < 0) return -1;
  // An empty reply counts as 0 and erroneous data give -1. Since -1 is also a position just below
  // zero, only the error tells a failure from a reading.
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(-1);
}

// Asks for the full decoding, where the lamp and the nosepiece take the short one: error word
// "010000000" is 806 here and 0 there.
std::int32_t GetKemZdrError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::PollStandError(Link(), qzolder::ErrorView::kFull, Caller(typeId, err, rec));
}

std::int32_t GetKemZdrChanges(std::int32_t* position, std::int32_t* upperThreshold, std::int32_t* lowerThreshold,
                              std::int32_t* stepWidth, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  auto hold = Link().Hold();
  // All flags are cleared first, so a poll that fails below returns 0 with no stale flag in the
  // caller's variables.
  for (std::int32_t* out : {position, upperThreshold, lowerThreshold, stepWidth}) kem::Put(out, 0);
  if (!kem::ReadChangeWord(caller)) return 0;
  qzolder::PendingChanges& changes = State().changes;
  // Takes one character out of the pending changes and gives it as 0 or 1. Characters that belong
  // to the lamp or the nosepiece are left for their own polls.
  const auto taken = [&changes](std::size_t character) { return changes.Take(character) != 0 ? 1 : 0; };
  std::int32_t moved = taken(kem::kFocusPositionChanged);
  // A change reported by the stand comes first: the program's own setting gives its 2 only when
  // the position character was clear.
  if (moved == 0 && State().focusSet == kem::kSetByProgram) moved = kem::kSetByProgram;
  kem::Put(position, moved);
  kem::Put(upperThreshold, taken(kem::kUpperThresholdChanged));
  kem::Put(lowerThreshold, taken(kem::kLowerThresholdChanged));
  kem::Put(stepWidth, taken(kem::kStepWidthChanged));
  // Reached only after the change word was read: when that exchange fails, the note survives for
  // the next poll. Cleared also when a 1 was reported, so the 2 does not follow later.
  State().focusSet = 0;
  return 1;
}

std::int32_t KemGetZdriveModes(std::int32_t, std::uint32_t*, ErrorRecord*) { return kRelativeModesOnly; }

std::int32_t SetKemZDriveStepWidth(std::int32_t width, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // The result comes from the caller's error state, not from Send, and a failure gives 0 here, not
  // the -1 of the moves. Nothing is noted for the poll.
  Link().Send(stand::kSetFocusStepWidth, std::to_string(width).c_str(), nullptr, caller);
  return caller.Failed() ? 0 : 1;
}

// A positive count steps up and a negative one down; 0 still runs the handshake, with its closing
// byte only.
std::int32_t KemStep(std::int32_t count, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::StepSequence(Link(), count, Caller(typeId, err, rec));
}
