// The XY stage controller's (unit 10) parameter texts and answers as pure
// functions: the status word "10018", the change word "10019", positions
// of a stage not yet initialised, dynamics tables and factors. Answers are
// read whole: one that is not what its command answers gives nullopt,
// never a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qzstage {

inline constexpr std::size_t kDynamicsValues = 64;
inline constexpr std::int32_t kMaxDynamicsValue = 999;

// The status word read whole: five characters "0" or "1", the end
// switches of lower Y, upper Y, lower X and upper X ("1" reached), then the
// speed-mode flag.
std::optional<std::string> ParseStatus(std::string_view data);
// The change word read whole: four characters, the change of X and of Y
// ("0" no, "1" by hand, "2" by command), then switch 1 and 2 ("1" set).
std::optional<std::string> ParseChanges(std::string_view data);

// The status word: the stage error its end switches report, by priority
// lower Y (812), upper Y (813), lower X (814), upper X (815); 0 for none.
std::int32_t EndSwitchError(std::string_view status);
// The speed-mode flag as the change poll reads it (character 5 not "0")
// and as the speed-mode query reads it (character 5 is "1").
std::int32_t SpeedModeChanged(std::string_view status);
std::int32_t SpeedModeSet(std::string_view status);

// The change word: the change flag of X (axis 0) or Y (axis 1): "0" 0, "1"
// 1, any other character 2.
std::int32_t AxisChange(std::string_view changes, std::size_t axis);
// Whether switch 1 or 2 is set ("1") in the change word.
bool SwitchSet(std::string_view changes, std::int32_t which);

// A position answer of a stage that has not been initialised: "?" alone.
bool NotInitialised(std::string_view data);

// "X Y": two numbers separated by one blank.
std::string PairParameter(std::int32_t x, std::int32_t y);
// "first second " and the 64 values as three digits each, without
// separators (every value 0 .. 999).
std::string DynamicsParameter(std::int32_t first, std::int32_t second, std::span<const std::int32_t> values);
// " first second index": the query of one dynamics value.
std::string DynamicsQueryParameter(std::int32_t first, std::int32_t second, std::size_t index);

// The factors answer read whole: two digits, X and Y, blank-separated.
struct Factors {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
std::optional<Factors> ParseFactors(std::string_view data);

}  // namespace qzstage
