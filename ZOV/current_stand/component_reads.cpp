/*
 * Asks the stand for single values and turns its replies into numbers, with nullopt for a failure
 * whose error is in the caller's record. Most reads are one command and one parser. The nosepiece
 * position and the turret type also look at the recorded error: busy starts a wait for the
 * nosepiece to stop, and an execution error becomes "turret not inserted". The focus step chains
 * three reads, and the filter names are loaded entry by entry into the server state.
 */
#include "ZOV/current_stand/component_reads.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/sync.h"

namespace qzh2 {

namespace {

constexpr std::int32_t kLampIntensityWithoutControl = 125;
constexpr int kBusyPolls = 20;
constexpr std::uint32_t kBusyPollMs = 200;
constexpr std::int32_t kStepSetting = 9;

// Judges the last failed command by the caller's record, so without a record a turning nosepiece
// is not recognised and the position read simply fails.
bool Busy(const qzlink::Caller& caller) {
  const ErrorRecord* record = caller.record();
  return record != nullptr && record->errClass == qz::kClassPort && record->number == qz::kErrSentBeforeWait;
}

// The nosepiece position once it has stopped turning.
std::optional<std::int32_t> ReadActiveLensAfterTurning(std::string* reply, const qzlink::Caller& caller) {
  // The first position request left its busy error in the record; it is cleared before the new
  // exchanges begin.
  caller.Clear();
  // From here on manual control is off, so each later way out of this function first sends the
  // command that switches it on again. A new early return has to do the same.
  if (!Tell(qzcmd::nosepiece::kSetManualControl, " 0", caller)) return std::nullopt;
  // Sleeps before each poll, 20 times 200 ms, so at most 4 seconds of waiting plus the exchanges.
  // If the nosepiece still turns after the last poll, the position is asked for all the same and
  // that request decides the result.
  for (int poll = 0; poll < kBusyPolls; ++poll) {
    plat::Sleep(kBusyPollMs);
    // The state word's second field: 0 once the nosepiece stands still.
    const std::optional<std::vector<std::int32_t>> state =
        AskWhole(qzcmd::nosepiece::kState, nullptr, [](std::string_view data) { return ParseStateWord(data, 2); }, caller);
    if (!state) {
      // The result is not looked at, because the read has already failed.
      Tell(qzcmd::nosepiece::kSetManualControl, " 1", caller);
      return std::nullopt;
    }
    // Index 1 relies on the parser giving both fields it was asked for.
    if ((*state)[1] == 0) break;
  }
  const bool read = Ask(qzcmd::nosepiece::kPosition, nullptr, reply, caller);
  // Sent before the position result is checked, so that a failed read does not leave manual
  // control off. The call gives a value only when both exchanges succeeded.
  const bool manualOn = Tell(qzcmd::nosepiece::kSetManualControl, " 1", caller);
  if (!read || !manualOn) return std::nullopt;
  return RequiredNumber(*reply, caller);
}

}  // namespace

std::optional<std::int32_t> ReadLampIntensity(const ServerState& server, const qzlink::Caller& caller) {
  if (server.standType == kQzgyk) return kLampIntensityWithoutControl;
  return AskNumber(qzcmd::lamp::kIntensity, nullptr, caller);
}

std::optional<std::int32_t> ReadFocusPosition(const qzlink::Caller& caller) {
  return AskNumber(qzcmd::focus::kPosition, nullptr, caller);
}

std::optional<std::int32_t> ReadFocusLowerLimit(const qzlink::Caller& caller) {
  return AskNumber(qzcmd::focus::kLowerLimit, nullptr, caller);
}

std::optional<std::int32_t> ReadFocusUpperLimit(const qzlink::Caller& caller) {
  return AskNumber(qzcmd::focus::kUpperLimit, nullptr, caller);
}

// Takes three exchanges in turn: turret type, active position, then the setting stored for that
// pair. The first failure ends the chain. While the nosepiece turns, the second step can take
// seconds.
std::optional<std::int32_t> ReadFocusStep(const qzlink::Caller& caller) {
  const std::optional<std::int32_t> turret = ReadTurretType(caller);
  if (!turret) return std::nullopt;
  const std::optional<std::int32_t> position = ReadActiveLens(caller);
  if (!position) return std::nullopt;
  return ReadObjectiveSetting(*turret, *position, kStepSetting, caller);
}

std::optional<std::int32_t> ReadActiveLens(const qzlink::Caller& caller) {
  std::string reply;
  if (Ask(qzcmd::nosepiece::kPosition, nullptr, &reply, caller)) return RequiredNumber(reply, caller);
  // Only the busy error leads to the wait; other errors are returned to the caller as they stand.
  if (!Busy(caller)) return std::nullopt;
  return ReadActiveLensAfterTurning(&reply, caller);
}

std::optional<std::int32_t> ReadImmersionMode(const qzlink::Caller& caller) {
  return AskWhole(qzcmd::nosepiece::kImmersionDry, nullptr, ParseImmersion, caller);
}

std::optional<TurretIdentity> ReadTurretIdentity(const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(qzcmd::nosepiece::kTurretType, nullptr, &reply, caller)) {
    // The stand's execution error: no turret is inserted (3/14).
    const ErrorRecord* record = caller.record();
    // Only this one error is replaced by the configuration error; a time-out or another port error
    // stays in the record unchanged.
    if (record != nullptr && record->errClass == qz::kClassPort && record->number == qz::kErrExecution) {
      caller.Fail(qz::kClassConfig, qz::kErrTurretNotInserted);
    }
    return std::nullopt;
  }
  return qzlink::OrBadData(ParseTurretIdentity(reply), reply, caller);
}

std::optional<std::int32_t> ReadTurretType(const qzlink::Caller& caller) {
  const std::optional<TurretIdentity> turret = ReadTurretIdentity(caller);
  if (!turret) return std::nullopt;
  return turret->type;
}

std::optional<std::int32_t> ReadNosepiecePositions(const qzlink::Caller& caller) {
  // Asks directly and not through ReadTurretIdentity, so here the stand's execution error is not
  // turned into "turret not inserted".
  const std::optional<TurretIdentity> turret = AskWhole(qzcmd::nosepiece::kTurretType, nullptr, ParseTurretIdentity, caller);
  if (!turret) return std::nullopt;
  return turret->positions;
}

std::optional<std::int32_t> ReadObjectiveSetting(std::int32_t turret, std::int32_t position, std::int32_t setting,
                                                 const qzlink::Caller& caller) {
  // Turret 1, position 3 and setting 9 give " 1 3 9".
  const std::string params = " " + std::to_string(turret) + " " + std::to_string(position) + " " +
                             std::to_string(setting);
  return AskWhole(
      qzcmd::nosepiece::kObjectiveSetting, params.c_str(),
      [&](std::string_view data) { return ParseObjectiveSetting(data, turret, position, setting); }, caller);
}

std::optional<std::int32_t> ReadFilterBlock(const ServerState& server, const qzlink::Caller& caller) {
  if (server.standType == kPgyv || server.standType == kPe) return 0;
  return AskWhole(qzcmd::fluorescence::kFilterBlock, nullptr, ParseFilterBlock, caller);
}

std::optional<ShutterMode> ReadShutterMode(const qzlink::Caller& caller) {
  return AskWhole(qzcmd::fluorescence::kShutter, nullptr, ParseShutterMode, caller);
}

std::optional<std::int32_t> ReadShutter(const qzlink::Caller& caller) {
  const std::optional<ShutterMode> mode = ReadShutterMode(caller);
  if (!mode) return std::nullopt;
  return mode->first;
}

std::optional<std::int32_t> ReadFilterEntry(std::int32_t index, FilterName* entry, const qzlink::Caller& caller) {
  // Entries count from 1 here and from 0 in the command: index 1 is sent as 0, while the parser
  // gets the index as the caller gave it. On failure *entry is not written.
  const std::optional<FilterEntry> read = AskWhole(
      qzcmd::fluorescence::kFilterEntry, Parameter(index - 1).c_str(),
      [index](std::string_view data) { return ParseFilterEntry(data, index); }, caller);
  if (!read) return std::nullopt;
  *entry = read->name;
  return read->entries;
}

bool LoadFilterNames(ServerState& server, const qzlink::Caller& caller) {
  // Old names are cleared first, so a failed load never mixes them with new ones. It can leave the
  // names read so far, with filterEntries at 0.
  server.filterNames.fill(FilterName{});
  server.filterEntries = 0;
  for (std::int32_t index = 1; index <= static_cast<std::int32_t>(kFilterNames); ++index) {
    const std::optional<std::int32_t> count = ReadFilterEntry(index, &server.filterNames[index - 1], caller);
    if (!count) return false;
    // Each reply repeats the number of entries. With 3 entries the loop stops after index 3 and
    // stores 3; with 0 it stops after the first reply.
    if (index >= *count) {
      server.filterEntries = *count;
      break;
    }
  }
  return true;
}

std::optional<std::int32_t> ReadDiaphragmPosition(std::string_view code, const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(code, nullptr, &reply, caller)) return std::nullopt;
  return qzlink::NumberOrEmpty(reply, -1, caller);
}

std::optional<std::int32_t> ReadTopLens(const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(qzcmd::top_lens::kPosition, nullptr, &reply, caller)) return std::nullopt;
  const std::optional<std::int32_t> stand = qzlink::NumberOrEmpty(reply, -1, caller);
  if (!stand) return std::nullopt;
  // The stand's 1 stays 1 and its 0 becomes 2; another number, or the -1 of an empty answer, gives
  // -1.
  return stand == 1 ? 1 : stand == 0 ? 2 : -1;
}

std::optional<std::int32_t> ReadStageAxis(std::string_view code, const qzlink::Caller& caller) {
  return AskNumber(code, nullptr, caller);
}

std::optional<std::int32_t> ReadIcTurretPosition(const qzlink::Caller& caller) {
  return AskWhole(qzcmd::ic_turret::kPosition, nullptr, ParseIcTurretPosition, caller);
}

}  // namespace qzh2
