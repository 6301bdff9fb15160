// The commands of any module: three digits each, no number twice, and the
// numbers the unit tables give the same commands.
#include "ZOV/stand_link/commands/module_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace {

using namespace qzcmd;

// The number of a three-digit command; -1 for any other text.
constexpr int CommandNumber(std::string_view command) {
  if (command.size() != 3) return -1;
  int number = 0;
  for (char c : command) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

constexpr std::string_view kAll[] = {
    any_module::kDescription, any_module::kVersion,           any_module::kUpdateReady,
    any_module::kSelectBank,  any_module::kHexRecord,         any_module::kFirmwareAccepted,
    any_module::kResetToFactorySettings, any_module::kIdentityItem, any_module::kCommand099};

constexpr bool AllThreeDigitsAndDistinct() {
  for (std::size_t i = 0; i < std::size(kAll); ++i) {
    if (CommandNumber(kAll[i]) < 0) return false;
    for (std::size_t j = i + 1; j < std::size(kAll); ++j) {
      if (kAll[i] == kAll[j]) return false;
    }
  }
  return true;
}
static_assert(AllThreeDigitsAndDistinct());
static_assert(CommandNumber("01") == -1 && CommandNumber("0a1") == -1 && CommandNumber("018") == 18);

// The same command under a unit's own name has the same number.
static_assert(NumberOf(stand::kDescription) == CommandNumber(any_module::kDescription));
static_assert(NumberOf(stand::kVersion) == CommandNumber(any_module::kVersion));
static_assert(NumberOf(focus::kResetToFactorySettings) == CommandNumber(any_module::kResetToFactorySettings));
static_assert(NumberOf(nosepiece::kResetToFactorySettings) == CommandNumber(any_module::kResetToFactorySettings));
static_assert(NumberOf(stand::kIdentityItem) == CommandNumber(any_module::kIdentityItem));

// Written behind a unit's two digits, a command is that unit's code.
TEST(AnyModuleCommands, FollowTheUnitsTwoDigits) {
  EXPECT_EQ(std::string("76") + any_module::kVersion, "76002");
  EXPECT_EQ(std::string("70") + any_module::kIdentityItem, stand::kIdentityItem);
  EXPECT_EQ(std::string("78") + any_module::kResetToFactorySettings, fluorescence::kResetToFactorySettings);
}

}  // namespace
