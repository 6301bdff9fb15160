// Raw commands to the units of a stereo stand, sent through the logical
// microscope's pass-through: the command is the decimal number unit * 1000
// + command, a parameter travels as decimal text, and the answer is read
// into a buffer that holds the longest answer a stand server hands back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app_common/kyr_api/kyr_api.h"

namespace stereo {

// Room for any answer the stand servers copy into a pass-through buffer.
inline constexpr std::size_t kAnswerSize = 512;

struct UnitAnswer {
  bool ok = false;   // the pass-through's error flag stayed clear
  std::string text;  // the answer as the server copied it
};

UnitAnswer SendUnitCommand(qz::KyrApi& kyr, void* microscope, std::int32_t command,
                           std::optional<std::int64_t> parameter = std::nullopt);

// The answer's number as the standard conversion reads it: leading blanks
// and a sign, then digits; 0 without a number; kept within 32 bits.
std::int32_t AnswerNumber(const std::string& answer);

}  // namespace stereo
