// The stereo units' commands: numbers of two digits within a unit, the hand
// unit's five store and five report commands apart, and the pass-through
// code that unit and number make.
#include "ZOV/stand_link/commands/stereo_unit_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qzcmd::stereo;

constexpr int kZoomCommands[] = {zoom::kIdentity,   zoom::kMoveUp,       zoom::kMoveDown,   zoom::kStop,
                                 zoom::kFollowUp,   zoom::kMoveTo,       zoom::kPosition,   zoom::kUpperLimit,
                                 zoom::kLowerLimit, zoom::kListFactor,   zoom::kSetObjective, zoom::kObjective,
                                 zoom::kExtraFactorFlag};

constexpr bool TwoDigitsAndDistinct(const int* commands, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (commands[i] < 1 || commands[i] > 99) return false;
    for (std::size_t j = i + 1; j < count; ++j) {
      if (commands[i] == commands[j]) return false;
    }
  }
  return true;
}
static_assert(TwoDigitsAndDistinct(kZoomCommands, std::size(kZoomCommands)));

constexpr int kFocusCommands[] = {motor_unit::kIdentity,  motor_unit::kVersion,  focus::kMoveUp,
                                  focus::kMoveDown,       focus::kStop,          focus::kStoreUpperThreshold,
                                  focus::kMoveTo,         focus::kMoveBy,        focus::kPosition,
                                  focus::kSpeed,          focus::kState,         focus::kSetLowerThreshold,
                                  focus::kLowerThreshold};
static_assert(TwoDigitsAndDistinct(kFocusCommands, std::size(kFocusCommands)));
// The commands the two motor units share have the same numbers.
static_assert(focus::kStop == zoom::kStop && focus::kMoveTo == zoom::kMoveTo && focus::kPosition == zoom::kPosition);
static_assert(motor_unit::kIdentity == zoom::kIdentity);

// Slots 1 to 5 store with 40 to 44 and report with 45 to 49.
static_assert(hand_unit::kStorePosition + 5 == hand_unit::kStoredPosition);
static_assert(hand_unit::kStoredPosition + 4 <= 99);
static_assert(hand_unit::kIdentity < hand_unit::kStorePosition);

TEST(StereoUnitCommands, PassThroughCodesAreTheUnitAndTheCommand) {
  EXPECT_EQ(std::to_string(PassThroughCode(hand_unit::kFocusUnit, hand_unit::kIdentity)), "71001");
  EXPECT_EQ(std::to_string(PassThroughCode(hand_unit::kZoomUnit, hand_unit::kStorePosition)), "61040");
  EXPECT_EQ(std::to_string(PassThroughCode(hand_unit::kFocusUnit, hand_unit::kStoredPosition + 4)), "71049");
  EXPECT_EQ(std::to_string(PassThroughCode(zoom::kUnit, zoom::kUpperLimit)), "60038");
  EXPECT_EQ(std::to_string(PassThroughCode(zoom::kUnit, zoom::kExtraFactorFlag)), "60096");
}

}  // namespace
