// The functions every unit has, chosen by the caller's component type id:
// description, version, state word, manual control, initialise and stop.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "error_catalogue.h"
#include "qzh2.h"
#include "qzh2_server.h"
#include "text.h"

namespace qzh2 {

namespace {

using Units = std::vector<std::string>;

using enum qz::server::TypeId;

constexpr std::int32_t kMinimumTextBuffer = 64;
constexpr std::size_t kAnswerRoom = 127;  // each joined answer is read into 128 characters

std::string Code(const std::string& unit, const char* command) { return unit + command; }

// Error 3/17: what the caller asked is not for this component or too small.
std::int32_t Refuse(const qzlink::Caller& caller, std::int32_t result) {
  caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
  return result;
}

// The transmitted-light units of a stand type; none where it has no module.
Units TransmittedLightUnits(std::int32_t standType) {
  switch (standType) {
    case 1:
    case 5: return {"84", "83", "81"};
    case 4: return {"84"};
    case 2: return {"84", "82"};
    default: return {};
  }
}

// The units whose description and version make a component's; nullopt
// where it has none.
std::optional<Units> DescribedUnits(std::int32_t typeId, std::int32_t standType) {
  switch (typeId) {
    case kTypeLamp: return Units{"77"};
    case kTypeFocus: return Units{"71"};
    case kTypeTurret: return Units{"76"};
    case kTypeStage: return Units{"72", "73"};
    case kTypeTube: return Units{"80"};
    case kTypeTubeoptic: return Units{"79"};
    case kTypeFluomod: return Units{"78"};
    case kTypeTrdiamod: {
      Units units = TransmittedLightUnits(standType);
      if (units.empty()) return std::nullopt;
      return units;
    }
    case kTypeStand: return Units{"70"};
    case kTypeICTurret: return Units{"85"};
    default: return std::nullopt;
  }
}

// The answers of each unit joined into the buffer: an answer is read into
// 128 characters; one longer than the buffer is cut and given alone; the
// next ones are cut to the room left. An exchange error ends the joining.
void JoinAnswers(const Units& units, const char* command, char* buffer, std::int32_t size,
                 const qzlink::Caller& caller) {
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  std::string joined;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::string answer;
    if (!Ask(Code(units[i], command), nullptr, &answer, caller)) break;
    answer.resize(std::min(answer.size(), kAnswerRoom));
    if (i == 0 && answer.size() > room) {
      joined = answer;
      break;
    }
    joined += answer.substr(0, room - std::min(room, joined.size()));
  }
  plat::CopyText(buffer, size, joined);
}

std::int32_t DescribeUnits(const char* command, char* buffer, std::int32_t size, const qzlink::Caller& caller) {
  if (buffer == nullptr || size < kMinimumTextBuffer) return Refuse(caller, 0);
  const std::optional<Units> units = DescribedUnits(caller.module(), Server().standType);
  if (!units) return Refuse(caller, 0);
  if (units->size() == 1) {
    std::string answer;
    if (Ask(Code(units->front(), command), nullptr, &answer, caller)) plat::CopyText(buffer, size, answer);
  } else {
    JoinAnswers(*units, command, buffer, size, caller);
  }
  return caller.Failed() ? 0 : 1;
}

// Where the entries of a state word come from: first entry, count, query.
struct StateSource {
  std::size_t first;
  std::size_t count;
  const char* code;
};

// The state word's sources and its number of entries; no sources where a
// component has none (nothing is read or written then).
struct StateWord {
  std::size_t entries = 0;
  std::vector<StateSource> sources;
};

std::optional<StateWord> StateWordOf(std::int32_t typeId, std::int32_t standType) {
  switch (typeId) {
    case kTypeLamp: return StateWord{1, {{0, 1, "77004"}}};
    case kTypeFocus: return StateWord{5, {{0, 5, "71004"}}};
    case kTypeTurret: return StateWord{4, {{0, 4, "76004"}}};
    case kTypeStage: return StateWord{10, {{0, 5, "72004"}, {5, 5, "73004"}}};
    case kTypeTrdiamod:
      if (standType == 1 || standType == 5) return StateWord{7, {{0, 2, "84004"}, {2, 1, "83004"}, {3, 4, "81004"}}};
      if (standType == 4) return StateWord{7, {{0, 2, "84004"}}};
      return StateWord{7, {}};
    case kTypeLens:
    case kTypeTube:
    case kTypeTubeoptic:
    case kTypeFluomod:
    case kTypeStand:
    case kTypeICTurret: return StateWord{};
    default: return std::nullopt;
  }
}

// The manual-control commands of a component ("UU005" with the value for
// each unit) and the queries of its state; nullopt where it has none.
struct ManualControl {
  Units setUnits;
  Units getCodes;  // asked in turn ("85005" without a value is the IC turret's query)
};

std::optional<ManualControl> ManualControlOf(std::int32_t typeId, std::int32_t standType) {
  switch (typeId) {
    case kTypeLamp: return ManualControl{{"77"}, {"77006"}};
    case kTypeFocus: return ManualControl{{"71"}, {"71006"}};
    case kTypeTurret: return ManualControl{{"76"}, {"76006"}};
    case kTypeStage: return ManualControl{{"72", "73"}, {"72006", "73006"}};
    case kTypeTubeoptic: return ManualControl{{"79"}, {"79006"}};
    case kTypeFluomod: return ManualControl{{"78"}, {"78006"}};
    case kTypeTrdiamod: {
      Units units;
      if (standType == 1 || standType == 5) units = {"81", "83", "84"};
      if (standType == 4) units = {"84"};
      if (standType == 2) units = {"84", "82"};
      return ManualControl{units, {"84006"}};
    }
    case kTypeStand: return ManualControl{{"70"}, {"70006"}};
    case kTypeICTurret: return ManualControl{{"85"}, {"85005"}};
    default: return std::nullopt;
  }
}

// The units an initialise ("020") or stop ("021") goes to; nullopt: 3/17.
std::optional<Units> MotionUnits(std::int32_t typeId) {
  switch (typeId) {
    case kTypeFocus: return Units{"71"};
    case kTypeTurret: return Units{"76"};
    case kTypeStage: return Units{"72", "73"};
    case kTypeStand: return Units{"70"};
    case kTypeTubeoptic:
    case kTypeFluomod:
    case kTypeTrdiamod:
    case kTypeICTurret: return Units{};
    default: return std::nullopt;
  }
}

std::int32_t SendToUnits(const char* command, const qzlink::Caller& caller) {
  const std::optional<Units> units = MotionUnits(caller.module());
  if (!units) return Refuse(caller, 0);
  for (const std::string& unit : *units) {
    if (!Tell(Code(unit, command), nullptr, caller)) break;
  }
  return caller.Failed() ? 0 : 1;
}

// 0 off, 1 on, -1 another answer; nullopt when the query failed.
std::optional<std::int32_t> ManualState(const std::string& code, const qzlink::Caller& caller) {
  std::string answer;
  if (!Ask(code, nullptr, &answer, caller)) return std::nullopt;
  const std::optional<std::int32_t> state = qzlink::LeadingNumber(answer);
  return state == 0 || state == 1 ? *state : -1;
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2GetDescription(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (typeId == qzh2::kTypeLamp && Server().standType == qzh2::kStandTypeQzgyk && buffer != nullptr &&
      size >= qzh2::kMinimumTextBuffer) {
    plat::CopyText(buffer, size, "QZGYK");
    return 1;
  }
  return qzh2::DescribeUnits("001", buffer, size, caller);
}

std::int32_t Qzh2GetVersion(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                            ErrorRecord* rec) {
  return qzh2::DescribeUnits("002", buffer, size, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2GetState(std::int32_t* entries, std::int32_t count, std::int32_t typeId, std::uint32_t* err,
                          ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const std::optional<qzh2::StateWord> word = qzh2::StateWordOf(typeId, Server().standType);
  if (!word) return qzh2::Refuse(caller, 0);
  if (word->entries == 0) return 1;
  if (entries == nullptr || count != static_cast<std::int32_t>(word->entries)) return qzh2::Refuse(caller, 0);
  std::vector<std::int32_t> state(word->entries, 0);
  for (const qzh2::StateSource& source : word->sources) {
    std::string answer;
    if (!qzh2::Ask(source.code, nullptr, &answer, caller)) return 0;
    for (std::size_t i = 0; i < source.count; ++i) {
      state[source.first + i] = qzlink::CharAt(answer, 2 * i + 1) == '1' ? 1 : 0;
    }
  }
  if (word->sources.empty()) return 1;
  std::copy(state.begin(), state.end(), entries);
  return 1;
}

std::int32_t Qzh2SetManualControl(std::int32_t on, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (on != 0 && on != 1) return -1;
  const std::optional<qzh2::ManualControl> manual = qzh2::ManualControlOf(typeId, Server().standType);
  if (!manual) return qzh2::Refuse(caller, -1);
  for (const std::string& unit : manual->setUnits) qzh2::Tell(unit + "005", on == 1 ? " 1" : " 0", caller);
  return on;
}

std::int32_t Qzh2GetManualControl(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const std::optional<qzh2::ManualControl> manual = qzh2::ManualControlOf(typeId, Server().standType);
  if (!manual) return qzh2::Refuse(caller, -1);
  std::vector<std::int32_t> states;
  for (const std::string& code : manual->getCodes) {
    const std::optional<std::int32_t> state = qzh2::ManualState(code, caller);
    if (!state) return -1;
    states.push_back(*state);
  }
  if (states.size() == 2 && states[0] != states[1]) {
    caller.Fail(qz::kClassConfig, qz::kErrUnexpectedResult);
    return -1;
  }
  return states.front();
}

std::int32_t Qzh2Initialize(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::SendToUnits("020", qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2Break(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::SendToUnits("021", qzlink::Caller(typeId, err, rec));
}
