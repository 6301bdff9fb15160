/*
 * Sorts stand commands into kinds by matching their codes against two constant rule tables, one
 * for the current stands and one for the older ones. AnswerRulesFor picks the table for a device
 * tag; AnswerMemo then asks KindOf what a sent line does, SettingOf which read and key belong to a
 * setting, and Reaches which units' answers a command puts in doubt. LeadingFields cuts that key
 * off the parameters. The tables are constexpr, so the pointers and views handed out stay valid
 * for the whole run and the lookups need no order of calls.
 */
#include "ZOV/stand_link/answer_rules.h"

#include <algorithm>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"
#include "ZOV/stand_link/commands/wire_code.h"
#include "ZOV/stand_link/stand_codec.h"

namespace qzlink {

namespace {

// "**CCC" stands for command CCC of every unit.
bool Matches(std::string_view pattern, std::string_view code) {
  // A line cut short gives a code of fewer characters, which matches no pattern, so KindOf takes
  // it for a command. The check also keeps the substr calls below within range.
  if (pattern.size() != qzcmd::kWireCodeLength || code.size() < qzcmd::kWireCodeLength) return false;
  // With "**003" and "71003" the comparison starts at 2 and sees "003" on both sides; a pattern
  // without the stars is compared from 0, unit digits included.
  const std::size_t from = pattern.substr(0, 2) == "**" ? 2 : 0;
  // Characters of the code beyond the wire length are ignored.
  return code.substr(from, qzcmd::kWireCodeLength - from) == pattern.substr(from);
}

// An empty list matches nothing, which is how the current stands do without change reads.
bool AnyMatches(std::span<const std::string_view> patterns, std::string_view code) {
  return std::any_of(patterns.begin(), patterns.end(), [code](std::string_view p) { return Matches(p, code); });
}

namespace current {

using namespace qzcmd;

// Answers that change by a command or by hand alone: descriptions and
// versions, positions, limits, modes and the data the stand stores.
constexpr std::string_view kQuestions[] = {
    "**001", "**002", stand::kIdentityItem,
    focus::kPosition, focus::kLowerLimit, focus::kUpperLimit, focus::kRamp, focus::kSpeed,
    stage_x::kPosition, stage_x::kLowerLimit, stage_x::kUpperLimit, stage_x::kRamp, stage_x::kSpeed,
    stage_y::kPosition, stage_y::kLowerLimit, stage_y::kUpperLimit, stage_y::kRamp, stage_y::kSpeed,
    nosepiece::kPosition, nosepiece::kMode, nosepiece::kImmersionDry, nosepiece::kTurretType,
    nosepiece::kObjectiveSetting,
    lamp::kIntensity,
    fluorescence::kFilterBlock, fluorescence::kShutter, fluorescence::kFilterEntry, fluorescence::kCubeFilter,
    tube_optic::kPosition,
    tube::kPrismPosition,
    top_lens::kPosition,
    condenser::kPosition, condenser::kFilterName, condenser::kMinPosition, condenser::kMaxPosition,
    condenser::kMethodTableItem, condenser::kMethods, condenser::kCurrentMethod, condenser::kPreferredMethod,
    condenser::kProcedureDialog,
    field_diaphragm::kPosition,
    aperture::kPosition, aperture::kMinPosition, aperture::kMaxPosition,
    ic_turret::kPosition, ic_turret::kPrismType, ic_turret::kMinPosition, ic_turret::kMaxPosition,
    ic_turret::kFinePosition, ic_turret::kMinFinePosition, ic_turret::kMaxFinePosition,
    stand_switch::kFirstSwitch, stand_switch::kSecondSwitch, stand_switch::kStepSpeed,
};

// Settings: they move nothing and change only what their read answers.
constexpr AnswerRules::Setting kSettings[] = {
    {"**003", "", 0},  // the report mask
    {stand::kSetIdentityItem, stand::kIdentityItem, 1},
    {focus::kSetLowerLimit, focus::kLowerLimit, 0},
    {focus::kSetUpperLimit, focus::kUpperLimit, 0},
    {focus::kSetRamp, focus::kRamp, 0},
    {focus::kSetSpeed, focus::kSpeed, 0},
    {stage_x::kSetLowerLimit, stage_x::kLowerLimit, 0},
    {stage_x::kSetUpperLimit, stage_x::kUpperLimit, 0},
    {stage_x::kSetRamp, stage_x::kRamp, 0},
    {stage_x::kSetSpeed, stage_x::kSpeed, 0},
    {stage_y::kSetLowerLimit, stage_y::kLowerLimit, 0},
    {stage_y::kSetUpperLimit, stage_y::kUpperLimit, 0},
    {stage_y::kSetRamp, stage_y::kRamp, 0},
    {stage_y::kSetSpeed, stage_y::kSpeed, 0},
    {nosepiece::kSetMode, nosepiece::kMode, 0},
    {nosepiece::kSetObjectiveSetting, nosepiece::kObjectiveSetting, 3},
    {fluorescence::kSetFilterEntry, fluorescence::kFilterEntry, 1},
    {fluorescence::kSetCubeFilter, fluorescence::kCubeFilter, 1},
    {condenser::kSetFilterName, condenser::kFilterName, 1},
    {condenser::kSetMethodTableItem, condenser::kMethodTableItem, 2},
    {condenser::kSetMethods, condenser::kMethods, 0},
    {condenser::kSetPreferredMethod, condenser::kPreferredMethod, 1},
    {condenser::kSetProcedureDialog, condenser::kProcedureDialog, 0},
    {ic_turret::kSetPrismType, ic_turret::kPrismType, 1},
    {stand_switch::kSetFirstSwitch, stand_switch::kFirstSwitch, 0},
    {stand_switch::kSetSecondSwitch, stand_switch::kSecondSwitch, 0},
    {stand_switch::kSetStepSpeed, stand_switch::kStepSpeed, 1},
};

// Questions whose answers are never kept (state words, manual control, the
// person sensor, the focus's recorded positions), and the rate switch,
// which changes no answer.
constexpr std::string_view kReads[] = {"**004",          "**006",          tube::kPersonSensor, focus::kRecordedPositions,
                                       stand::kSetBaudRate, qzgyk::kSetBaudRate};

// The stand itself and the nosepiece reach every unit (a turn lowers the
// focus and sets what the objective keeps: diaphragms, condenser, light);
// the condenser the aperture.
constexpr int kApertureAndCondenser[] = {condenser::kUnit, aperture::kUnit};
// An empty list means every unit, while a unit without an entry reaches only itself: a focus move
// (71022) leaves the kept stage position (72023) alone. Both stand units are listed because the
// two kinds of stand share these rules.
constexpr AnswerRules::Reach kReach[] = {
    {stand::kUnit, {}}, {qzgyk::kUnit, {}}, {nosepiece::kUnit, {}}, {condenser::kUnit, kApertureAndCondenser}};

// The values are positional and must follow the order of AnswerRules' fields. The third,
// changeReads, is empty, so KindOf never gives kChangeRead for these stands.
constexpr AnswerRules kRules{kQuestions, kSettings, {}, kReads, kReach, false};

}  // namespace current

namespace older {

using namespace qzcmd::older;

// The unit names here resolve to qzcmd::older, so stand:: or focus:: means other constants than in
// the block for the current stands.
constexpr std::string_view kQuestions[] = {
    focus::kPresent, nosepiece::kPresent, aperture::kPresent, field_diaphragm::kPresent, ic_turret::kPresent,
    fluorescence::kPresent, eight_position_fluorescence::kPresent, lamp::kPresent,
    stand::kFocusPosition, stand::kLamp, stand::kNosepiecePosition, stand::kNosepieceId, stand::kFirmwareVersion,
    stand::kIdentity, stand::kReadRecord, stand::kFilterName,
    focus::kPosition, focus::kUpperThreshold, focus::kLowerThreshold, focus::kStepWidth,
    nosepiece::kPosition, nosepiece::kMode, nosepiece::kImmersionMode,
    aperture::kPosition,
    field_diaphragm::kPosition, field_diaphragm::kTopLens,
    ic_turret::kPosition,
    fluorescence::kFilterBlock, fluorescence::kShutter,
    eight_position_fluorescence::kFilterBlock, eight_position_fluorescence::kShutter,
    lamp::kIntensity,
};

// For an entry with an empty read the memo can only compare with the line last written, as no kept
// answer gives the value. A key of one field keeps the records, and likewise the filter names,
// apart from one another.
constexpr AnswerRules::Setting kSettings[] = {
    {stand::kSetFocusStepWidth, "", 0},
    {stand::kSetUnitChangeReports, "", 0},
    {stand::kSetAcknowledge, "", 0},
    {stand::kSetFluorescence8ChangeReports, "", 0},
    {stand::kWriteRecord, stand::kReadRecord, 1},
    {stand::kSetFilterName, stand::kFilterName, 1},
    {focus::kSetStepWidth, focus::kStepWidth, 0},
    {focus::kSetUpperThreshold, focus::kUpperThreshold, 0},
    {focus::kSetLowerThreshold, focus::kLowerThreshold, 0},
    {nosepiece::kSetMode, nosepiece::kMode, 0},
    {nosepiece::kSetImmersionMode, nosepiece::kImmersionMode, 0},
};

// The change words tell what changed by hand or by command since they were
// read last.
constexpr std::string_view kChangeReads[] = {stand::kChangeWord, stand::kUnitChangeWord, stand::kUnitChangeNews,
                                             stand::kFluorescence8ChangeWord};
// Error, status and state words, and the rate switch.
constexpr std::string_view kReads[] = {stand::kErrorWord, stand::kStatusWord, "**011", stand::kSetBaudRate};

// The reach list can stay empty because the flag at the end makes Reaches true for any pair of
// units. One kCommand therefore stops the memo from keeping answers of any unit until it is reset.
constexpr AnswerRules kRules{kQuestions, kSettings, kChangeReads, kReads, {}, true};

}  // namespace older

}  // namespace

// The first list that matches decides, so a pattern such as "**004" among the reads wins over a
// later list.
AnswerRules::Kind AnswerRules::KindOf(std::string_view code) const {
  if (AnyMatches(changeReads, code)) return Kind::kChangeRead;
  if (AnyMatches(reads, code)) return Kind::kRead;
  // AnswerMemo::Sent dereferences SettingOf for this kind without a null check, so kSetting must
  // be returned only when SettingOf finds an entry.
  if (SettingOf(code) != nullptr) return Kind::kSetting;
  if (AnyMatches(questions, code)) return Kind::kQuestion;
  // An unlisted code is taken for the kind that drops the most of its unit: 71022 lands here, and
  // so would a new code until it is added to a list.
  return Kind::kCommand;
}

// The result points into the constant table, so the caller neither owns nor frees it.
const AnswerRules::Setting* AnswerRules::SettingOf(std::string_view code) const {
  const auto found =
      std::find_if(settings.begin(), settings.end(), [code](const Setting& s) { return Matches(s.code, code); });
  return found != settings.end() ? &*found : nullptr;
}

// The relation has a direction: Reaches(82, 84) is true through the condenser's list, but
// Reaches(84, 82) is false.
bool AnswerRules::Reaches(int unit, int other) const {
  if (commandsReachEveryUnit || unit == other) return true;
  const auto found = std::find_if(reach.begin(), reach.end(), [unit](const Reach& r) { return r.unit == unit; });
  // This must come before the test for an empty list, since no entry and an empty list mean
  // opposite things.
  if (found == reach.end()) return false;
  return found->units.empty() || std::find(found->units.begin(), found->units.end(), other) != found->units.end();
}

// The family is told by the rate command recorded for the tag. Null, for an unknown tag or another
// rate command, makes AnswerMemo::Check keep nothing.
const AnswerRules* AnswerRulesFor(std::string_view deviceTag) {
  const DeviceTag* device = FindDeviceTag(deviceTag);
  if (device == nullptr) return nullptr;
  if (device->baudCommand == qzcmd::stand::kSetBaudRate || device->baudCommand == qzcmd::qzgyk::kSetBaudRate)
    return &current::kRules;
  if (device->baudCommand == qzcmd::older::stand::kSetBaudRate) return &older::kRules;
  return nullptr;
}

// The result is a view into params and lives no longer than the text behind it. With 0 fields it
// is empty, so the key of a setting such as 71026 is its code alone.
std::string_view LeadingFields(std::string_view params, int fields) {
  std::size_t end = 0;
  for (int i = 0; i < fields; ++i) {
    const std::size_t start = params.find_first_not_of(' ', end);
    // With fewer fields than asked for, the whole text is the key.
    if (start == std::string_view::npos) return params;
    // For " 1 1 9 4" and 3 fields, end goes 2, 4, 6, which leaves " 1 1 9". The last field has no
    // blank after it, so min turns npos into the text's length.
    end = std::min(params.find(' ', start), params.size());
  }
  return params.substr(0, end);
}

}  // namespace qzlink
