// The acknowledge bracket around a group of stand commands: reads the stand's
// acknowledge mode, sets a mode (1: every command waits for the stand's
// acknowledge) and sets the mode read again when the bracket ends. A mode
// that could not be read is not restored.
#pragma once

#include <cstdint>
#include <functional>

#include "app_common/kyr_api/kyr_api.h"

namespace qz {

class AckModeBracket {
 public:
  // Whether a failed read of the mode is reported like the failed sets.
  enum class ReadFailure { Ignored, Reported };

  // onFailure runs right after each call that failed (the program's error
  // reporter fetches the error record then).
  AckModeBracket(KyrApi& kyr, KyrHandle* stand, std::function<void()> onFailure, std::int32_t mode = 1,
                 ReadFailure readFailure = ReadFailure::Ignored);
  ~AckModeBracket();
  AckModeBracket(const AckModeBracket&) = delete;
  AckModeBracket& operator=(const AckModeBracket&) = delete;

 private:
  KyrApi& kyr_;
  KyrHandle* stand_;
  std::function<void()> onFailure_;
  std::int32_t previous_ = -1;
  bool restore_ = false;
};

}  // namespace qz
