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

bool Busy(const qzlink::Caller& caller) {
  const ErrorRecord* record = caller.record();
  return record != nullptr && record->errClass == qz::kClassPort && record->number == qz::kErrSentBeforeWait;
}

// The nosepiece position once it has stopped turning.
std::optional<std::int32_t> ReadActiveLensAfterTurning(std::string* reply, const qzlink::Caller& caller) {
  caller.Clear();
  if (!Tell(qzcmd::nosepiece::kSetManualControl, " 0", caller)) return std::nullopt;
  for (int poll = 0; poll < kBusyPolls; ++poll) {
    plat::Sleep(kBusyPollMs);
    std::string state;
    if (!Ask(qzcmd::nosepiece::kState, nullptr, &state, caller)) {
      Tell(qzcmd::nosepiece::kSetManualControl, " 1", caller);
      return std::nullopt;
    }
    if (qzlink::CharAt(state, 3) == '0') break;
  }
  const bool read = Ask(qzcmd::nosepiece::kPosition, nullptr, reply, caller);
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

std::optional<std::int32_t> ReadFocusStep(const qzlink::Caller& caller) {
  const std::optional<std::int32_t> turret = ReadTurretType(caller);
  if (!turret) return std::nullopt;
  const std::optional<std::int32_t> position = ReadActiveLens(caller);
  if (!position) return std::nullopt;
  const std::optional<std::string> step = ReadObjectiveSetting(*turret, *position, kStepSetting, caller);
  if (!step) return std::nullopt;
  return RequiredNumber(*step, caller);
}

std::optional<std::int32_t> ReadActiveLens(const qzlink::Caller& caller) {
  std::string reply;
  if (Ask(qzcmd::nosepiece::kPosition, nullptr, &reply, caller)) return RequiredNumber(reply, caller);
  if (!Busy(caller)) return std::nullopt;
  return ReadActiveLensAfterTurning(&reply, caller);
}

std::optional<std::int32_t> ReadImmersionMode(const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(qzcmd::nosepiece::kImmersionDry, nullptr, &reply, caller)) return std::nullopt;
  // A garbled reply is no mode.
  if (!qzlink::PrintableOrBadData(reply, caller)) return std::nullopt;
  const std::vector<std::string_view> fields = qzlink::Fields(reply);
  const char mode = fields.empty() ? '\0' : fields.front().front();
  return mode == 'I' ? 0 : mode == 'D' ? 1 : -1;
}

namespace {

// "76031", its execution error meaning that no turret is inserted (3/14).
bool AskTurretType(std::string* reply, const qzlink::Caller& caller) {
  // A garbled reply is no type: type 0 says that no nosepiece is inserted.
  // The type is a number; another type number is type 0.
  if (Ask(qzcmd::nosepiece::kTurretType, nullptr, reply, caller))
    return qzlink::PrintableOrBadData(*reply, caller) && qzlink::RequiredNumber(*reply, caller).has_value();
  const ErrorRecord* record = caller.record();
  if (record != nullptr && record->errClass == qz::kClassPort && record->number == qz::kErrExecution) {
    caller.Fail(qz::kClassConfig, qz::kErrTurretNotInserted);
  }
  return false;
}

std::int32_t TurretTypeOf(const std::string& reply) {
  const std::vector<std::string_view> fields = qzlink::Fields(reply);
  if (!fields.empty() && (fields.front() == "1" || fields.front() == "2")) return fields.front()[0] - '0';
  return 0;
}

std::optional<std::int32_t> PositionsOf(const std::string& reply, const qzlink::Caller& caller) {
  const std::optional<std::int32_t> positions = qzlink::FieldNumber(reply, 1);
  if (!positions) caller.Fail(qz::kClassPort, qz::kErrBadData, reply.c_str());
  return positions;
}

}  // namespace

std::optional<std::int32_t> ReadTurretType(const qzlink::Caller& caller) {
  std::string reply;
  if (!AskTurretType(&reply, caller)) return std::nullopt;
  return TurretTypeOf(reply);
}

std::optional<std::int32_t> ReadNosepiecePositions(const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(qzcmd::nosepiece::kTurretType, nullptr, &reply, caller)) return std::nullopt;
  return PositionsOf(reply, caller);
}

std::optional<TurretIdentity> ReadTurretIdentity(const qzlink::Caller& caller) {
  std::string reply;
  if (!AskTurretType(&reply, caller)) return std::nullopt;
  const std::optional<std::int32_t> positions = PositionsOf(reply, caller);
  if (!positions) return std::nullopt;
  return TurretIdentity{TurretTypeOf(reply), *positions};
}

std::optional<std::string> ReadObjectiveSetting(std::int32_t turret, std::int32_t position, std::int32_t setting,
                                                const qzlink::Caller& caller) {
  const std::string params = " " + std::to_string(turret) + " " + std::to_string(position) + " " +
                             std::to_string(setting);
  std::string reply;
  if (!Ask(qzcmd::nosepiece::kObjectiveSetting, params.c_str(), &reply, caller)) return std::nullopt;
  // A garbled reply is no setting (white space at its end is cut by the readers).
  const std::size_t last = reply.find_last_not_of(" \t\r\n");
  if (!qzlink::PrintableOrBadData(std::string_view(reply).substr(0, last == std::string::npos ? 0 : last + 1), caller))
    return std::nullopt;
  // Turret type and position are single digits: the value starts at the
  // eighth character, at the ninth for two-digit setting numbers.
  const std::size_t valueAt = setting >= 10 ? 8 : 7;
  if (reply.size() <= valueAt) {
    caller.Fail(qz::kClassPort, qz::kErrBadData, reply.c_str());
    return std::nullopt;
  }
  return reply.substr(valueAt);
}

std::optional<std::int32_t> ReadFilterBlock(const ServerState& server, const qzlink::Caller& caller) {
  if (server.standType == kPgyv || server.standType == kPe) return 0;
  return AskNumber(qzcmd::fluorescence::kFilterBlock, nullptr, caller);
}

std::optional<std::int32_t> ReadShutter(const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(qzcmd::fluorescence::kShutter, nullptr, &reply, caller)) return std::nullopt;
  const std::vector<std::string_view> fields = qzlink::Fields(reply);
  const std::string_view first = fields.empty() ? std::string_view() : fields.front();
  if (first == "0") return 1;
  if (first == "1") return 2;
  caller.Fail(qz::kClassPort, qz::kErrBadData, reply.c_str());
  return std::nullopt;
}

std::optional<std::int32_t> ReadFilterEntry(std::int32_t index, FilterName* entry, const qzlink::Caller& caller) {
  const std::string params = " " + std::to_string(index - 1);
  std::string reply;
  if (!Ask(qzcmd::fluorescence::kFilterEntry, params.c_str(), &reply, caller)) return std::nullopt;
  if (!qzlink::PrintableOrBadData(reply, caller)) return std::nullopt;
  const std::vector<std::string_view> fields = qzlink::Fields(reply);
  if (fields.size() < 3) {
    caller.Fail(qz::kClassPort, qz::kErrBadData, reply.c_str());
    return std::nullopt;
  }
  // The last entry's number is counted on from (+1).
  const std::optional<std::int32_t> last = qzlink::LeadingNumber(fields[0]);
  // Anything else (another entry's echo, a name without its type) is a
  // reply garbled on the line.
  if (!last || *last == INT32_MAX || qzlink::LeadingNumber(fields[1]) != index - 1 || fields[2].size() < 2) {
    caller.Fail(qz::kClassPort, qz::kErrBadData, reply.c_str());
    return std::nullopt;
  }
  const std::string_view nameAndType = fields[2];
  entry->type = nameAndType.back() == '1' ? 1 : 0;
  entry->name = std::string(nameAndType.substr(0, std::min<std::size_t>(nameAndType.size() - 1, 3)));
  entry->given = std::string(nameAndType.substr(0, nameAndType.size() - 1));
  return *last + 1;
}

bool LoadFilterNames(ServerState& server, const qzlink::Caller& caller) {
  server.filterNames.fill(FilterName{});
  server.filterEntries = 0;
  for (std::int32_t index = 1; index <= static_cast<std::int32_t>(kFilterNames); ++index) {
    const std::optional<std::int32_t> count = ReadFilterEntry(index, &server.filterNames[index - 1], caller);
    if (!count) return false;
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
  return stand == 1 ? 1 : stand == 0 ? 2 : -1;
}

std::optional<std::int32_t> ReadStageAxis(std::string_view code, const qzlink::Caller& caller) {
  return AskNumber(code, nullptr, caller);
}

std::optional<std::int32_t> ReadIcTurretPosition(const qzlink::Caller& caller) {
  std::string reply;
  if (!Ask(qzcmd::ic_turret::kPosition, nullptr, &reply, caller)) return std::nullopt;
  const std::optional<char> digit = qzlink::CharAt(reply, 1);
  if (!digit || *digit < '0' || *digit > '9') {
    caller.Fail(qz::kClassPort, qz::kErrBadData, reply.c_str());
    return std::nullopt;
  }
  return *digit - '0';
}

}  // namespace qzh2
