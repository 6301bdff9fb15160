// The functions every unit has, chosen by the caller's component type id:
// description, version, state word, manual control, initialise and stop.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/qzh2.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace qzh2 {

namespace {

using enum qz::server::TypeId;

// DescribeUnits refuses a smaller buffer before it asks the stand, so JoinAnswers can count on a
// size of at least 64.
constexpr std::int32_t kMinimumTextBuffer = 64;
constexpr std::size_t kAnswerRoom = 127;  // each joined answer is read into 128 characters

// The commands of a unit that the generic functions send; empty where no
// component sends it to that unit.
struct UnitCommands {
  std::string_view description;  // UU001
  std::string_view version;      // UU002
  std::string_view setManual;    // UU005 with " 1" or " 0"
  std::string_view initialise;   // UU020
  std::string_view stop;         // UU021
};

namespace cmd = qzcmd;

// The two empty members are never sent, because MotionUnits does not list the lamp. Before a unit
// is added to MotionUnits or ManualControlOf, its matching command has to be filled in, or an
// empty command would reach Tell.
constexpr UnitCommands kLamp{cmd::lamp::kDescription, cmd::lamp::kVersion, cmd::lamp::kSetManualControl, {}, {}};
constexpr UnitCommands kFocus{cmd::focus::kDescription, cmd::focus::kVersion, cmd::focus::kSetManualControl,
                              cmd::focus::kInitialise, cmd::focus::kStop};
constexpr UnitCommands kNosepiece{cmd::nosepiece::kDescription, cmd::nosepiece::kVersion,
                                  cmd::nosepiece::kSetManualControl, cmd::nosepiece::kInitialise,
                                  cmd::nosepiece::kStop};
constexpr UnitCommands kStageX{cmd::stage_x::kDescription, cmd::stage_x::kVersion, cmd::stage_x::kSetManualControl,
                               cmd::stage_x::kInitialise, cmd::stage_x::kStop};
constexpr UnitCommands kStageY{cmd::stage_y::kDescription, cmd::stage_y::kVersion, cmd::stage_y::kSetManualControl,
                               cmd::stage_y::kInitialise, cmd::stage_y::kStop};
// Has no manual-control command, in step with ManualControlOf, which has no case for the tube.
constexpr UnitCommands kTube{cmd::tube::kDescription, cmd::tube::kVersion, {}, {}, {}};
constexpr UnitCommands kTubeOptic{cmd::tube_optic::kDescription, cmd::tube_optic::kVersion,
                                  cmd::tube_optic::kSetManualControl, {}, {}};
constexpr UnitCommands kFluorescence{cmd::fluorescence::kDescription, cmd::fluorescence::kVersion,
                                     cmd::fluorescence::kSetManualControl, {}, {}};
constexpr UnitCommands kTopLens{cmd::top_lens::kDescription, cmd::top_lens::kVersion, cmd::top_lens::kSetManualControl,
                                {}, {}};
constexpr UnitCommands kCondenser{cmd::condenser::kDescription, cmd::condenser::kVersion,
                                  cmd::condenser::kSetManualControl, {}, {}};
constexpr UnitCommands kFieldDiaphragm{cmd::field_diaphragm::kDescription, cmd::field_diaphragm::kVersion,
                                       cmd::field_diaphragm::kSetManualControl, {}, {}};
constexpr UnitCommands kAperture{cmd::aperture::kDescription, cmd::aperture::kVersion,
                                 cmd::aperture::kSetManualControl, {}, {}};
constexpr UnitCommands kStand{cmd::stand::kDescription, cmd::stand::kVersion, cmd::stand::kSetManualControl,
                              cmd::stand::kInitialise, cmd::stand::kStop};
// The set member holds the same code that ManualControlOf lists as the query; the value behind it
// makes the difference.
constexpr UnitCommands kIcTurret{cmd::ic_turret::kDescription, cmd::ic_turret::kVersion,
                                 cmd::ic_turret::kManualControl, {}, {}};

using Units = std::vector<const UnitCommands*>;
using Command = std::string_view UnitCommands::*;

// Error 3/17: what the caller asked is not for this component or too small.
std::int32_t Refuse(const qzlink::Caller& caller, std::int32_t result) {
  // Hands the result back so that a caller can refuse in a single return statement, with 0 or -1
  // as its own contract needs.
  caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
  return result;
}

// The transmitted-light units of a stand type; none where it has no module.
Units TransmittedLightUnits(std::int32_t standType) {
  // The order of the units is the order in which their answers appear in the joined text. The
  // empty list of the default case is turned into a refusal by DescribedUnits.
  switch (standType) {
    case kKev2:
    case kHu2: return {&kAperture, &kFieldDiaphragm, &kTopLens};
    case kPe: return {&kAperture};
    case kRevar2: return {&kAperture, &kCondenser};
    default: return {};
  }
}

// The units whose description and version make a component's; nullopt
// where it has none.
std::optional<Units> DescribedUnits(std::int32_t typeId, std::int32_t standType) {
  switch (typeId) {
    case kTypeLamp: return Units{&kLamp};
    case kTypeFocus: return Units{&kFocus};
    case kTypeTurret: return Units{&kNosepiece};
    case kTypeStage: return Units{&kStageX, &kStageY};
    case kTypeTube: return Units{&kTube};
    case kTypeTubeoptic: return Units{&kTubeOptic};
    case kTypeFluomod: return Units{&kFluorescence};
    case kTypeTrdiamod: {
      Units units = TransmittedLightUnits(standType);
      // An empty list would otherwise go through JoinAnswers and report success with an empty
      // text.
      if (units.empty()) return std::nullopt;
      return units;
    }
    case kTypeStand: return Units{&kStand};
    case kTypeICTurret: return Units{&kIcTurret};
    default: return std::nullopt;
  }
}

// The answers of each unit joined into the buffer: an answer is read into
// 128 characters; one longer than the buffer is cut and given alone; the
// next ones are cut to the room left. An exchange error, or an answer that
// is no text (1/523), ends the joining.
void JoinAnswers(const Units& units, Command command, char* buffer, std::int32_t size,
                 const qzlink::Caller& caller) {
  // One character is kept back for the terminating zero: a buffer of 64 leaves room for 63. The
  // size has to be at least 1, since the subtraction is unsigned and would wrap round from 0.
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  std::string joined;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::optional<std::string> read = AskWhole(units[i]->*command, nullptr, ParseText, caller);
    // What earlier units answered is still copied to the buffer, while DescribeUnits returns 0
    // because of the recorded error.
    if (!read) break;
    std::string answer = std::move(*read);
    answer.resize(std::min(answer.size(), kAnswerRoom));
    // Only the first answer can be too long by itself. It is stored whole, and the copy at the end
    // cuts it to the buffer.
    if (i == 0 && answer.size() > room) {
      joined = answer;
      break;
    }
    // Takes as much as still fits: with room for 63 and 40 characters joined, an answer of 30
    // gives its first 23. The min keeps the unsigned subtraction from wrapping. Once the room is
    // used up, later units are still asked but add nothing.
    joined += answer.substr(0, room - std::min(room, joined.size()));
  }
  plat::CopyText(buffer, size, joined);
}

// The command is a pointer to a member of UnitCommands, so description and version share this path
// and differ only in the field that is read from each unit.
std::int32_t DescribeUnits(Command command, char* buffer, std::int32_t size, const qzlink::Caller& caller) {
  if (buffer == nullptr || size < kMinimumTextBuffer) return Refuse(caller, 0);
  const std::optional<Units> units = DescribedUnits(caller.module(), Server().standType);
  if (!units) return Refuse(caller, 0);
  // A single answer skips the 127-character limit of JoinAnswers and is cut only by the buffer. If
  // the query fails, the buffer is left as it was.
  if (units->size() == 1) {
    const std::optional<std::string> answer = AskWhole(units->front()->*command, nullptr, ParseText, caller);
    if (answer) plat::CopyText(buffer, size, *answer);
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

// Has three outcomes that Qzh2GetState keeps apart: nullopt is refused, a word of 0 entries
// succeeds at once, and a word with entries but no sources still has its count checked before it
// succeeds without a read.
std::optional<StateWord> StateWordOf(std::int32_t typeId, std::int32_t standType) {
  switch (typeId) {
    case kTypeLamp: return StateWord{1, {{0, 1, cmd::lamp::kState}}};
    case kTypeFocus: return StateWord{5, {{0, 5, cmd::focus::kState}}};
    case kTypeTurret: return StateWord{4, {{0, 4, cmd::nosepiece::kState}}};
    // The X axis fills entries 0 ... 4 and the Y axis 5 ... 9.
    case kTypeStage: return StateWord{10, {{0, 5, cmd::stage_x::kState}, {5, 5, cmd::stage_y::kState}}};
    case kTypeTrdiamod:
      // The word has 7 entries on every stand type, with fixed places: aperture 0 and 1, field
      // diaphragm 2, top lens 3 ... 6. A stand with the aperture alone fills the first two and
      // reports 0 for the others.
      if (standType == kKev2 || standType == kHu2) {
        return StateWord{
            7, {{0, 2, cmd::aperture::kState}, {2, 1, cmd::field_diaphragm::kState}, {3, 4, cmd::top_lens::kState}}};
      }
      if (standType == kPe) return StateWord{7, {{0, 2, cmd::aperture::kState}}};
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

// The manual-control commands of a component (each unit's set command with
// the value) and the queries of its state; nullopt where it has none.
struct ManualControl {
  Units setUnits;
  std::vector<std::string_view> getCodes;  // asked in turn (the IC turret's is its set command without a value)
};

// Depends on the stand type only for transmitted light. Every entry has at least one query, which
// Qzh2GetManualControl relies on when it takes the first state.
std::optional<ManualControl> ManualControlOf(std::int32_t typeId, std::int32_t standType) {
  switch (typeId) {
    case kTypeLamp: return ManualControl{{&kLamp}, {cmd::lamp::kManualControl}};
    case kTypeFocus: return ManualControl{{&kFocus}, {cmd::focus::kManualControl}};
    case kTypeTurret: return ManualControl{{&kNosepiece}, {cmd::nosepiece::kManualControl}};
    case kTypeStage:
      // The two queries make Qzh2GetManualControl compare the axes.
      return ManualControl{{&kStageX, &kStageY}, {cmd::stage_x::kManualControl, cmd::stage_y::kManualControl}};
    case kTypeTubeoptic: return ManualControl{{&kTubeOptic}, {cmd::tube_optic::kManualControl}};
    case kTypeFluomod: return ManualControl{{&kFluorescence}, {cmd::fluorescence::kManualControl}};
    case kTypeTrdiamod: {
      Units units;
      if (standType == kKev2 || standType == kHu2) units = {&kTopLens, &kFieldDiaphragm, &kAperture};
      if (standType == kPe) units = {&kAperture};
      if (standType == kRevar2) units = {&kAperture, &kCondenser};
      // Setting goes to each unit chosen above, but the state is asked of the aperture alone, so a
      // read gives one value and needs no comparison.
      return ManualControl{units, {cmd::aperture::kManualControl}};
    }
    case kTypeStand: return ManualControl{{&kStand}, {cmd::stand::kManualControl}};
    case kTypeICTurret: return ManualControl{{&kIcTurret}, {cmd::ic_turret::kManualControl}};
    default: return std::nullopt;
  }
}

// The units an initialise or stop goes to; nullopt: 3/17.
std::optional<Units> MotionUnits(std::int32_t typeId) {
  // An empty list and nullopt mean different things: for the components with an empty list the
  // call succeeds without sending anything, while a type that is not named here, such as the lamp,
  // is refused.
  switch (typeId) {
    case kTypeFocus: return Units{&kFocus};
    case kTypeTurret: return Units{&kNosepiece};
    case kTypeStage: return Units{&kStageX, &kStageY};
    case kTypeStand: return Units{&kStand};
    case kTypeTubeoptic:
    case kTypeFluomod:
    case kTypeTrdiamod:
    case kTypeICTurret: return Units{};
    default: return std::nullopt;
  }
}

std::int32_t SendToUnits(Command command, const qzlink::Caller& caller) {
  const std::optional<Units> units = MotionUnits(caller.module());
  if (!units) return Refuse(caller, 0);
  for (const UnitCommands* unit : *units) {
    // The first failed command ends the loop, so the stage's Y axis gets its command only after
    // the one for X has gone through.
    if (!Tell(unit->*command, nullptr, caller)) break;
  }
  return caller.Failed() ? 0 : 1;
}

// 0 off, 1 on, -1 another answer; nullopt when the query failed.
std::optional<std::int32_t> ManualState(std::string_view code, const qzlink::Caller& caller) {
  std::string answer;
  if (!Ask(code, nullptr, &answer, caller)) return std::nullopt;
  const std::optional<std::int32_t> state = qzlink::NumberOrEmpty(answer, -1, caller);
  if (!state) return std::nullopt;
  // An answer such as 2 becomes -1 and still counts as a successful query, so no error is set for
  // it here.
  return state == 0 || state == 1 ? *state : -1;
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2GetDescription(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // On this stand type the lamp's description is a fixed text and the stand is not asked. The
  // buffer is checked here as well, since the copy happens before DescribeUnits; an unfit buffer
  // falls through and is refused there.
  if (typeId == qzh2::kTypeLamp && Server().standType == qzh2::kQzgyk && buffer != nullptr &&
      size >= qzh2::kMinimumTextBuffer) {
    plat::CopyText(buffer, size, "QZGYK");
    return 1;
  }
  return qzh2::DescribeUnits(&qzh2::UnitCommands::description, buffer, size, caller);
}

std::int32_t Qzh2GetVersion(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                            ErrorRecord* rec) {
  return qzh2::DescribeUnits(&qzh2::UnitCommands::version, buffer, size, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2GetState(std::int32_t* entries, std::int32_t count, std::int32_t typeId, std::uint32_t* err,
                          ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const std::optional<qzh2::StateWord> word = qzh2::StateWordOf(typeId, Server().standType);
  if (!word) return qzh2::Refuse(caller, 0);
  // Tested ahead of the buffer, so a component without a state word succeeds even with a null
  // array.
  if (word->entries == 0) return 1;
  // The count has to match exactly, not merely be large enough: the stage wants 10 and the focus
  // 5.
  if (entries == nullptr || count != static_cast<std::int32_t>(word->entries)) return qzh2::Refuse(caller, 0);
  // Collected here first, so that if the second source fails, the caller's array is not left half
  // filled.
  std::vector<std::int32_t> state(word->entries, 0);
  for (const qzh2::StateSource& source : word->sources) {
    // This inner word hides the outer one. The loop goes on over the outer word's sources, because
    // the range was fixed before the body began.
    const std::optional<std::vector<std::int32_t>> word = qzh2::AskWhole(
        source.code, nullptr, [&source](std::string_view data) { return qzh2::ParseStateWord(data, source.count); },
        caller);
    if (!word) return 0;
    // Any value other than 1 is reported as 0. The offset puts each source in its place: the third
    // value of the stage's Y axis, i = 2 with first = 5, goes to entry 7. The parser has to
    // deliver at least source.count values.
    for (std::size_t i = 0; i < source.count; ++i) state[source.first + i] = (*word)[i] == 1 ? 1 : 0;
  }
  // Without sources the zeros collected above stand for nothing, so the caller's array is left as
  // it came.
  if (word->sources.empty()) return 1;
  std::copy(state.begin(), state.end(), entries);
  return 1;
}

std::int32_t Qzh2SetManualControl(std::int32_t on, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Any other value ends the call before a command is sent. The result is -1 because 0 is the
  // valid answer for "off".
  if (on != 0 && on != 1) return -1;
  const std::optional<qzh2::ManualControl> manual = qzh2::ManualControlOf(typeId, Server().standType);
  if (!manual) return qzh2::Refuse(caller, -1);
  // Goes through all units without stopping at a failed one, unlike SendToUnits. What the function
  // returns is the value asked for and not a state read back.
  for (const qzh2::UnitCommands* unit : manual->setUnits) qzh2::Tell(unit->setManual, on == 1 ? " 1" : " 0", caller);
  return on;
}

std::int32_t Qzh2GetManualControl(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const std::optional<qzh2::ManualControl> manual = qzh2::ManualControlOf(typeId, Server().standType);
  if (!manual) return qzh2::Refuse(caller, -1);
  std::vector<std::int32_t> states;
  for (std::string_view code : manual->getCodes) {
    const std::optional<std::int32_t> state = qzh2::ManualState(code, caller);
    if (!state) return -1;
    states.push_back(*state);
  }
  // Only the stage has two queries. One axis on and the other off cannot be given as one value, so
  // this counts as an error; equal states, even -1 twice, pass.
  if (states.size() == 2 && states[0] != states[1]) {
    caller.Fail(qz::kClassConfig, qz::kErrUnexpectedResult);
    return -1;
  }
  return states.front();
}

std::int32_t Qzh2Initialize(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The units come from the caller's type id through MotionUnits: the stage sends X and then Y,
  // and the tube optic sends nothing and succeeds.
  return qzh2::SendToUnits(&qzh2::UnitCommands::initialise, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2Break(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Takes the same path as Qzh2Initialize with the stop member, so the same components accept it,
  // and a unit added to MotionUnits needs both commands.
  return qzh2::SendToUnits(&qzh2::UnitCommands::stop, qzlink::Caller(typeId, err, rec));
}
