// Every name of the current stands' tables is a five-digit code of its own
// unit, and no two names share a code. Checked while compiling.
#include "ZOV/stand_link/commands/current_stand_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string_view>

namespace {

using namespace qzcmd;

// One row of the check: a unit number and the codes that must belong to it. The row owns no
// strings. Its span looks into an array that must outlive it, which the constexpr arrays below do
// because they have static storage; a constexpr row could not point at anything shorter-lived.
struct UnitTable {
  int unit;
  std::span<const std::string_view> codes;
};

// The length is compared first, so the two helpers after it see only text of exactly the wire
// length, and the unit is read only from text that has passed as a wire code. The length test also
// rejects a code with a parameter stuck to it: "71022" passes for the focus unit, "710231" does
// not.
constexpr bool IsCodeOf(int unit, std::string_view code) {
  return code.size() == kWireCodeLength && StartsWithWireCode(code) && UnitOf(code) == unit;
}

// Stops at the first code that fails. An empty table, or no tables, counts as correct, so the
// result says something only about names that are listed.
constexpr bool AllCodesOfTheirUnit(std::span<const UnitTable> tables) {
  for (const UnitTable& table : tables) {
    for (std::string_view code : table.codes) {
      if (!IsCodeOf(table.unit, code)) return false;
    }
  }
  return true;
}

// Compares each pair of entries once, within a table and across tables. The comparison is by text,
// so two differently named constants with the same digits count as a repeat, and so does one name
// listed twice.
constexpr bool NoCodeTwice(std::span<const UnitTable> tables) {
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (std::size_t i = 0; i < tables[t].codes.size(); ++i) {
      // Starting at t rather than 0 skips the pairs already compared while an earlier table was
      // the outer one.
      for (std::size_t u = t; u < tables.size(); ++u) {
        // In the same table j starts after i, or every code would match itself; in a later table
        // it starts at 0. For the last entry of a table, i + 1 equals the size and the loop simply
        // does not run.
        for (std::size_t j = u == t ? i + 1 : 0; j < tables[u].codes.size(); ++j) {
          if (tables[t].codes[i] == tables[u].codes[j]) return false;
        }
      }
    }
  }
  return true;
}

// From here on, one array per unit, written out by hand because the language cannot list a
// namespace's constants. A new name in the header is checked only once it is added to its unit's
// array, and a new unit also needs a row in kTables.
constexpr std::string_view kQzgyk[] = {qzgyk::kDescription, qzgyk::kSetBaudRate};
constexpr std::string_view kStand[] = {stand::kDescription, stand::kVersion,      stand::kSetManualControl,
                                       stand::kManualControl, stand::kInitialise, stand::kStop,
                                       stand::kSetBaudRate, stand::kIdentityItem, stand::kSetIdentityItem};
constexpr std::string_view kFocus[] = {
    focus::kDescription,   focus::kVersion,       focus::kSetReportMask,      focus::kState,
    focus::kSetManualControl, focus::kManualControl, focus::kResetToFactorySettings, focus::kInitialise,
    focus::kStop,          focus::kMoveTo,        focus::kPosition,           focus::kMoveBy,
    focus::kMoveAtSpeed,   focus::kSetLowerLimit, focus::kSetUpperLimit,      focus::kLowerLimit,
    focus::kUpperLimit,    focus::kSetRamp,       focus::kRamp,               focus::kSetSpeed,
    focus::kSpeed,         focus::kMoveToZero,    focus::kCommand040,         focus::kRecordedPositions};
constexpr std::string_view kStageX[] = {
    stage_x::kDescription,   stage_x::kVersion,       stage_x::kSetReportMask, stage_x::kState,
    stage_x::kSetManualControl, stage_x::kManualControl, stage_x::kInitialise, stage_x::kStop,
    stage_x::kMoveTo,        stage_x::kPosition,      stage_x::kMoveBy,        stage_x::kSetLowerLimit,
    stage_x::kSetUpperLimit, stage_x::kLowerLimit,    stage_x::kUpperLimit,    stage_x::kSetRamp,
    stage_x::kRamp,          stage_x::kSetSpeed,      stage_x::kSpeed};
// The same member names as for the X axis, so a stage_x name pasted in here is an easy slip; it
// fails the unit check, as its code carries the other axis's unit.
constexpr std::string_view kStageY[] = {
    stage_y::kDescription,   stage_y::kVersion,       stage_y::kSetReportMask, stage_y::kState,
    stage_y::kSetManualControl, stage_y::kManualControl, stage_y::kInitialise, stage_y::kStop,
    stage_y::kMoveTo,        stage_y::kPosition,      stage_y::kMoveBy,        stage_y::kSetLowerLimit,
    stage_y::kSetUpperLimit, stage_y::kLowerLimit,    stage_y::kUpperLimit,    stage_y::kSetRamp,
    stage_y::kRamp,          stage_y::kSetSpeed,      stage_y::kSpeed};
constexpr std::string_view kDisplay[] = {display::kShowText};
constexpr std::string_view kNosepiece[] = {
    nosepiece::kDescription,       nosepiece::kVersion,        nosepiece::kSetReportMask,
    nosepiece::kState,             nosepiece::kSetManualControl, nosepiece::kManualControl,
    nosepiece::kResetToFactorySettings, nosepiece::kInitialise, nosepiece::kStop,
    nosepiece::kSetPosition,       nosepiece::kPosition,       nosepiece::kTurnBy,
    nosepiece::kSetMode,           nosepiece::kMode,           nosepiece::kSetImmersionDry,
    nosepiece::kImmersionDry,      nosepiece::kTurretType,     nosepiece::kSetObjectiveSetting,
    nosepiece::kObjectiveSetting};
constexpr std::string_view kLamp[] = {lamp::kDescription,      lamp::kVersion,       lamp::kSetReportMask,
                                      lamp::kState,            lamp::kSetManualControl, lamp::kManualControl,
                                      lamp::kSetIntensity,     lamp::kIntensity};
constexpr std::string_view kFluorescence[] = {
    fluorescence::kDescription,     fluorescence::kVersion,       fluorescence::kSetReportMask,
    fluorescence::kState,           fluorescence::kSetManualControl, fluorescence::kManualControl,
    fluorescence::kResetToFactorySettings, fluorescence::kSetFilterBlock, fluorescence::kFilterBlock,
    fluorescence::kSetShutter,      fluorescence::kShutter,       fluorescence::kFilterEntry,
    fluorescence::kSetFilterEntry,  fluorescence::kSetCubeFilter, fluorescence::kCubeFilter};
constexpr std::string_view kTubeOptic[] = {tube_optic::kDescription,      tube_optic::kVersion,
                                           tube_optic::kSetReportMask,    tube_optic::kSetManualControl,
                                           tube_optic::kManualControl,    tube_optic::kSetPosition,
                                           tube_optic::kPosition};
constexpr std::string_view kTube[] = {tube::kDescription,       tube::kVersion,        tube::kSetReportMask,
                                      tube::kSetPrismPosition,  tube::kPrismPosition,  tube::kSetPersonSensor,
                                      tube::kPersonSensor};
constexpr std::string_view kTopLens[] = {top_lens::kDescription, top_lens::kVersion,     top_lens::kSetReportMask,
                                         top_lens::kState,       top_lens::kSetManualControl, top_lens::kSetPosition,
                                         top_lens::kPosition};
// Names with a number in them, such as kCommand020, are checked like the others: for length, unit
// and uniqueness. Whether the digits in the name agree with the code is not compared.
constexpr std::string_view kCondenser[] = {
    condenser::kDescription,    condenser::kVersion,          condenser::kSetManualControl,
    condenser::kCommand020,     condenser::kCommand021,       condenser::kSetPosition,
    condenser::kPosition,       condenser::kCommand024,       condenser::kFilterName,
    condenser::kSetFilterName,  condenser::kMinPosition,      condenser::kMaxPosition,
    condenser::kSetMethodTableItem, condenser::kMethodTableItem, condenser::kSetMethods,
    condenser::kMethods,        condenser::kSetCurrentMethod, condenser::kCurrentMethod,
    condenser::kCommand037,     condenser::kSetPreferredMethod, condenser::kPreferredMethod,
    condenser::kSetProcedureDialog, condenser::kProcedureDialog, condenser::kSetHandControl};
constexpr std::string_view kFieldDiaphragm[] = {
    field_diaphragm::kDescription,  field_diaphragm::kVersion,     field_diaphragm::kSetReportMask,
    field_diaphragm::kState,        field_diaphragm::kSetManualControl, field_diaphragm::kInitialise,
    field_diaphragm::kSetPosition,  field_diaphragm::kPosition,    field_diaphragm::kStoreOffset};
constexpr std::string_view kAperture[] = {
    aperture::kDescription, aperture::kVersion,     aperture::kSetReportMask, aperture::kState,
    aperture::kSetManualControl, aperture::kManualControl, aperture::kInitialise, aperture::kCommand021,
    aperture::kSetPosition, aperture::kPosition,    aperture::kCommand024,    aperture::kStoreOffset,
    aperture::kCommand026,  aperture::kMinPosition, aperture::kMaxPosition};
constexpr std::string_view kIcTurret[] = {
    ic_turret::kDescription,    ic_turret::kVersion,      ic_turret::kSetReportMask,  ic_turret::kManualControl,
    ic_turret::kCommand020,     ic_turret::kCommand021,   ic_turret::kSetPosition,    ic_turret::kPosition,
    ic_turret::kPrismType,      ic_turret::kSetPrismType, ic_turret::kMinPosition,    ic_turret::kMaxPosition,
    ic_turret::kCommand028,     ic_turret::kCommand029,   ic_turret::kCommand030,     ic_turret::kSetFinePosition,
    ic_turret::kFinePosition,   ic_turret::kMinFinePosition, ic_turret::kMaxFinePosition};
constexpr std::string_view kStandSwitch[] = {
    stand_switch::kDescription,   stand_switch::kVersion,       stand_switch::kSetFirstSwitch,
    stand_switch::kFirstSwitch,   stand_switch::kSetSecondSwitch, stand_switch::kSecondSwitch,
    stand_switch::kSetStepSpeed,  stand_switch::kStepSpeed};
constexpr std::string_view kPolariser[] = {polariser::kCommand020,  polariser::kCommand021, polariser::kSetPosition,
                                           polariser::kPosition,    polariser::kCommand024, polariser::kCommand027,
                                           polariser::kCommand028};
constexpr std::string_view kUnit93[] = {unit93::kCommand004};

// Pairs each array with the unit its codes must carry. The order of the rows does not affect
// either check.
constexpr UnitTable kTables[] = {
    {qzgyk::kUnit, kQzgyk},         {stand::kUnit, kStand},
    {focus::kUnit, kFocus},         {stage_x::kUnit, kStageX},
    {stage_y::kUnit, kStageY},      {display::kUnit, kDisplay},
    {nosepiece::kUnit, kNosepiece}, {lamp::kUnit, kLamp},
    {fluorescence::kUnit, kFluorescence}, {tube_optic::kUnit, kTubeOptic},
    {tube::kUnit, kTube},           {top_lens::kUnit, kTopLens},
    {condenser::kUnit, kCondenser}, {field_diaphragm::kUnit, kFieldDiaphragm},
    {aperture::kUnit, kAperture},   {ic_turret::kUnit, kIcTurret},
    {stand_switch::kUnit, kStandSwitch}, {polariser::kUnit, kPolariser},
    {unit93::kUnit, kUnit93},
};

static_assert(AllCodesOfTheirUnit(kTables));
// Once the unit check holds, tables of different units cannot share a code, so what this adds is
// repeats inside one unit, including a unit spread over several rows.
static_assert(NoCodeTwice(kTables));

// The checks themselves catch a misplaced or repeated code.
constexpr std::string_view kWrongUnit[] = {focus::kPosition, stage_x::kPosition};
constexpr std::string_view kRepeated[] = {lamp::kIntensity, lamp::kIntensity};
constexpr std::string_view kTooLong[] = {"710231"};
// The first entry is a proper focus code and passes; the second belongs to the X stage, which
// shows that the loop goes on past a good entry.
static_assert(!AllCodesOfTheirUnit(std::array{UnitTable{focus::kUnit, kWrongUnit}}));
// One digit too many, although the text begins with the focus unit's 71.
static_assert(!AllCodesOfTheirUnit(std::array{UnitTable{focus::kUnit, kTooLong}}));
// A repeat inside one table, found with i = 0 and j = 1.
static_assert(!NoCodeTwice(std::array{UnitTable{lamp::kUnit, kRepeated}}));
// A repeat across two tables: the last entry of kLamp meets the first of kRepeated, at u = 1 and j
// = 0, before the second table is compared with itself.
static_assert(!NoCodeTwice(std::array{UnitTable{lamp::kUnit, kLamp}, UnitTable{lamp::kUnit, kRepeated}}));

// The names go wherever the senders take a C string or a string view.
TEST(CurrentStandCommands, NamesAreCStringsAndStringViews) {
  // Both conversions are part of the test: it would not compile if a name turned into only one of
  // the two types.
  const char* text = focus::kMoveTo;
  const std::string_view view = condenser::kSetPreferredMethod;
  // Compares the characters, not the pointers, and so relies on the name ending in a null.
  EXPECT_STREQ(text, "71022");
  EXPECT_EQ(view, "82038");
  // The whole code is read as one number, unit and command together: unit 76 and command 033 give
  // 76033.
  EXPECT_EQ(AsInteger(nosepiece::kObjectiveSetting), 76033);
}

}  // namespace
