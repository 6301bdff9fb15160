/*
 * Checks the code tables of the older stand's units, the stage controller, the photo units and the
 * zoom unit against the five-digit wire format. The arrays list the constants by hand, and one
 * test walks them with the helpers of wire_code.h: an entry must be one bare code, carry its
 * table's unit and occur once in the table. A second test compares the two fluorescence tables
 * entry by entry. A constant that is not entered in its array escapes both tests, so a new command
 * needs an entry here as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "ZOV/stand_link/commands/older_stand_commands.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"
#include "ZOV/stand_link/commands/wire_code.h"
#include "ZOV/stand_link/commands/zoom_unit_commands.h"

namespace {

namespace older = qzcmd::older;
namespace stage = qzcmd::stage_controller;
namespace photo = qzcmd::photo_unit;
namespace tv = qzcmd::photo_tv;
namespace zoom = qzcmd::zoom_unit;

// Every command of each table, as the table names them.
constexpr std::string_view kStand[] = {
    older::stand::kFocusMoveTo,
    older::stand::kFocusMoveBy,
    older::stand::kSetFocusStepWidth,
    older::stand::kSetLamp,
    older::stand::kSetBaudRate,
    older::stand::kFocusPosition,
    older::stand::kLamp,
    older::stand::kNosepiecePosition,
    older::stand::kChangeWord,
    older::stand::kErrorWord,
    older::stand::kStatusWord,
    older::stand::kManualControlMode0,
    older::stand::kManualControlMode1,
    older::stand::kStartStepping,
    older::stand::kNosepieceId,
    older::stand::kFirmwareVersion,
    older::stand::kIdentity,
    older::stand::kUnitChangeWord,
    older::stand::kUnitChangeNews,
    older::stand::kSetUnitChangeReports,
    older::stand::kSetAcknowledge,
    older::stand::kFluorescence8ChangeWord,
    older::stand::kSetFluorescence8ChangeReports,
    older::stand::kReadRecord,
    older::stand::kWriteRecord,
    older::stand::kFilterName,
    older::stand::kSetFilterName,
};
// The order of these entries is free: the test looks at one code at a time and for repeats within
// the table.
constexpr std::string_view kFocus[] = {
    older::focus::kPresent,
    older::focus::kMoveTo,
    older::focus::kMoveBy,
    older::focus::kMoveAtSpeed,
    older::focus::kStop,
    older::focus::kSetStepWidth,
    older::focus::kSetUpperThreshold,
    older::focus::kSetLowerThreshold,
    older::focus::kPosition,
    older::focus::kState,
    older::focus::kUpperThreshold,
    older::focus::kLowerThreshold,
    older::focus::kStepWidth,
};
constexpr std::string_view kNosepiece[] = {
    older::nosepiece::kPresent,       older::nosepiece::kMoveTo,
    older::nosepiece::kTurnBy,        older::nosepiece::kPosition,
    older::nosepiece::kState,         older::nosepiece::kSetMode,
    older::nosepiece::kMode,          older::nosepiece::kSetImmersionMode,
    older::nosepiece::kImmersionMode,
};
constexpr std::string_view kAperture[] = {older::aperture::kPresent, older::aperture::kMoveTo,
                                          older::aperture::kPosition, older::aperture::kState};
// The top lens commands are listed with the diaphragm's because they must carry the same unit, 65.
constexpr std::string_view kFieldDiaphragm[] = {older::field_diaphragm::kPresent, older::field_diaphragm::kMoveTo,
                                                older::field_diaphragm::kPosition, older::field_diaphragm::kSetTopLens,
                                                older::field_diaphragm::kTopLens};
constexpr std::string_view kIcTurret[] = {older::ic_turret::kPresent, older::ic_turret::kPosition};
// Here the order matters: entry i is compared with entry i of kFluorescence8, so a command added
// or moved in one array must be added or moved in the other.
constexpr std::string_view kFluorescence[] = {older::fluorescence::kPresent, older::fluorescence::kMoveFilterBlock,
                                              older::fluorescence::kFilterBlock, older::fluorescence::kSetShutter,
                                              older::fluorescence::kShutter};
// The same five commands in the same order as kFluorescence. Their unit is 12 instead of 67, so
// the full codes differ while the last three digits must agree.
constexpr std::string_view kFluorescence8[] = {
    older::eight_position_fluorescence::kPresent, older::eight_position_fluorescence::kMoveFilterBlock,
    older::eight_position_fluorescence::kFilterBlock, older::eight_position_fluorescence::kSetShutter,
    older::eight_position_fluorescence::kShutter};
// The lamp unit's own commands, unit 68; older::stand::kLamp is a command of unit 50 and stands in
// kStand.
constexpr std::string_view kLamp[] = {older::lamp::kPresent, older::lamp::kSetIntensity, older::lamp::kIntensity};

// Setting and reading a value are separate entries (kSetRangeX, kRangeX), as are the two kinds of
// initialising, so the test fails if any two of them share a code.
constexpr std::string_view kStageController[] = {
    stage::kIdentity,
    stage::kMoveTo,
    stage::kMoveBy,
    stage::kMoveXBy,
    stage::kMoveYBy,
    stage::kSetSpeedX,
    stage::kSetSpeedY,
    stage::kStop,
    stage::kInitialiseKind1,
    stage::kSetLowerThresholdX,
    stage::kSetUpperThresholdX,
    stage::kSetLowerThresholdY,
    stage::kSetUpperThresholdY,
    stage::kPositionX,
    stage::kPositionY,
    stage::kStatus,
    stage::kChanges,
    stage::kLowerThresholdX,
    stage::kUpperThresholdX,
    stage::kLowerThresholdY,
    stage::kUpperThresholdY,
    stage::kSwitchPositionX,
    stage::kSwitchPositionY,
    stage::kSetDynamics,
    stage::kDynamicsValue,
    stage::kSetRamp,
    stage::kRamp,
    stage::kSetSpeedMode,
    stage::kSetAcknowledge,
    stage::kSetControlMode,
    stage::kInitialiseKind2,
    stage::kSpeedX,
    stage::kSpeedY,
    stage::kControlMode,
    stage::kControlUnit,
    stage::kVersion,
    stage::kOrigin,
    stage::kSetRangeX,
    stage::kSetRangeY,
    stage::kRangeX,
    stage::kRangeY,
    stage::kSetFactors,
    stage::kFactors,
};

// Many of these names occur in kPhotoTv too. The two tables are checked apart, with units 11 and
// 51, and nothing here requires a shared name to have the same number in both.
constexpr std::string_view kPhotoUnit[] = {
    photo::kVoskIni,    photo::kDataCor,   photo::kDataCtl,    photo::kWind,       photo::kData8,
    photo::kData32,     photo::kStatCam,   photo::kAsaStat,    photo::kRewindMode, photo::kDefBelst,
    photo::kDefMfb,     photo::kAnzMfb,    photo::kDefTime,    photo::kStartExpo,  photo::kPostExpo,
    photo::kPreExpo,    photo::kStopExpo,  photo::kMessPrg,    photo::kContiMess,  photo::kTimeStat,
    photo::kStatus,     photo::kPosPrism,  photo::kPosShutter, photo::kSetLED,     photo::kPhotoInt,
    photo::kSet3200,    photo::kLFMirror,  photo::kHardStatus, photo::kDefCor,     photo::kDefFrame,
    photo::kDefAsa,     photo::kDefSsf,    photo::kDefProg,    photo::kAlignSpot,  photo::kSysStore,
    photo::kSysRecall,  photo::kDefSens,   photo::kSetCode,    photo::kComTest,    photo::kBaudrate,
    photo::kEpromChk,   photo::kGetCode,   photo::kPCStore,    photo::kPCRecall,   photo::kFilmStore,
    photo::kFilmRecall, photo::kEpromSens, photo::kCommand070,
};

constexpr std::string_view kPhotoTv[] = {
    tv::kDataCor,    tv::kDataCtl,    tv::kBlenden,  tv::kPosTvFo,  tv::kDefCamera, tv::kPos3Tp,   tv::kPosSevFilm,
    tv::kPosShutter, tv::kPosFb1,     tv::kPosFb2,   tv::kPosMb1,   tv::kPosMb2,    tv::kPosZoom,  tv::kStartZoom0,
    tv::kStartZoom1, tv::kStopZoom,   tv::kDefLamp,  tv::kDefBelst, tv::kDefCor,    tv::kDefAsa,   tv::kDefSsf,
    tv::kWind,       tv::kDefMfb,     tv::kAnzMfb,   tv::kContiMes, tv::kDefTime,   tv::kData32,   tv::kData8,
    tv::kStartExpo,  tv::kPostExpo,   tv::kSet3200,  tv::kKalZoom,  tv::kKalSpot,   tv::kMessPrg1, tv::kSevU,
    tv::kPreExpo,    tv::kVoskIni,    tv::kMessPrg2, tv::kLa1La2,   tv::kPCStore,   tv::kPhotoRef, tv::kDefRef,
    tv::kSetCode,    tv::kRewindMode, tv::kComTest,  tv::kBaudrate, tv::kStatus,    tv::kStatCamO, tv::kStatCamR,
    tv::kTimeStat,   tv::kZoomStat,   tv::kStopExpo, tv::kAsaStat,  tv::kFbTst,     tv::kMbTst,    tv::kBlenStat,
    tv::kEpromChk,   tv::kPCRecall,   tv::kPCMess,   tv::kGetCode,
};

// Codes 53001 to 53007 and 53050 to 53054; the gap between them is fine, since the test asks for
// distinct numbers and not for consecutive ones.
constexpr std::string_view kZoomUnit[] = {
    zoom::kSetCtl, zoom::kPosZoom, zoom::kStartZoom0, zoom::kStartZoom1, zoom::kStopZoom, zoom::kPosUm,
    zoom::kPos3Tp, zoom::kComTest, zoom::kBaudrate,   zoom::kStatus,     zoom::kZoomStat, zoom::kGetEpro,
};

// Usable where a constant is needed.
static_assert(qzcmd::UnitOf(older::stand::kSetAcknowledge) == 50);
// The number drops its leading zero: with unit 10 in front, 35 is the code "10035". A malformed
// code would give -1 and stop the build.
static_assert(qzcmd::NumberOf(stage::kSetAcknowledge) == 35);

// One row of the test below. The span lets arrays of different lengths share a type; it owns
// nothing, which is enough because the arrays have static storage.
struct Table {
  const char* name;
  // The first two digits as a number, in the form UnitOf returns them.
  int unit;
  std::span<const std::string_view> codes;
};

TEST(OlderUnitCommands, EachTableHoldsDistinctBareCodesOfItsUnit) {
  const Table tables[] = {
      {"older stand", 50, kStand},
      {"older focus", 60, kFocus},
      {"older nosepiece", 63, kNosepiece},
      {"aperture diaphragm", 64, kAperture},
      {"field diaphragm", 65, kFieldDiaphragm},
      {"IC turret", 66, kIcTurret},
      {"fluorescence", 67, kFluorescence},
      {"eight-position fluorescence", 12, kFluorescence8},
      {"lamp", 68, kLamp},
      {"stage controller", 10, kStageController},
      {"photo unit", 11, kPhotoUnit},
      {"photo/TV unit", 51, kPhotoTv},
      {"zoom unit", 53, kZoomUnit},
  };
  for (const Table& table : tables) {
    // A fresh set for each table, so repeats count within one unit only.
    std::set<std::string_view> seen;
    for (std::string_view code : table.codes) {
      // These are EXPECT checks, so one bad entry does not hide the ones after it.
      EXPECT_TRUE(qzcmd::StartsWithWireCode(code)) << table.name << ": " << code;
      // StartsWithWireCode also accepts text that goes on after the code, such as "50030 1"; the
      // length check turns that away.
      EXPECT_EQ(code.size(), qzcmd::kWireCodeLength) << table.name << ": " << code << " carries more than the code";
      EXPECT_EQ(qzcmd::UnitOf(code), table.unit) << table.name << ": " << code;
      // insert reports false when the text is already in the set, so two names for one code fail
      // here.
      EXPECT_TRUE(seen.insert(code).second) << table.name << ": " << code << " named twice";
    }
  }
}

TEST(OlderUnitCommands, EightPositionFluorescenceHasTheFourPositionCommandNumbers) {
  // The loop takes its bound from kFluorescence and indexes both arrays, so unequal lengths must
  // end the test before a shorter kFluorescence8 is read past its end.
  ASSERT_EQ(std::size(kFluorescence8), std::size(kFluorescence));
  for (std::size_t i = 0; i < std::size(kFluorescence); ++i) {
    // NumberOf leaves out the unit: codes "12003" and "67003" would both give 3. Two malformed
    // entries would also agree, at -1, but the test above catches those.
    EXPECT_EQ(qzcmd::NumberOf(kFluorescence8[i]), qzcmd::NumberOf(kFluorescence[i])) << kFluorescence8[i];
  }
}

}  // namespace
