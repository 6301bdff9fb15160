/*
 * Sends a unit command as decimal text through the pass-through and returns the answer with its
 * success flag; AnswerNumber then turns that text into a number.
 */
#include "stereo_control/unit_commands.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace stereo {

UnitAnswer SendUnitCommand(qz::KyrApi& kyr, void* microscope, std::int32_t command,
                           std::optional<std::int64_t> parameter) {
  const std::string code = std::to_string(command);
  const std::string params = parameter ? std::to_string(*parameter) : std::string();
  std::array<char, kAnswerSize> answer{};
  std::uint32_t err = 0;
  // A null pointer marks a missing parameter, which differs from a parameter of 0, sent as "0".
  kyr.KyrByPass(static_cast<KyrHandle*>(microscope), code.c_str(), parameter ? params.c_str() : nullptr,
                answer.data(), &err);
  // Ends the text even if the server filled the whole buffer.
  answer.back() = '\0';
  return UnitAnswer{err == 0, std::string(answer.data(), strnlen(answer.data(), answer.size()))};
}

std::int32_t AnswerNumber(const std::string& answer) {
  errno = 0;
  const long long value = std::strtoll(answer.c_str(), nullptr, 10);
  // strtoll itself stops at the 64-bit limits, so longer numbers also end here.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace stereo
