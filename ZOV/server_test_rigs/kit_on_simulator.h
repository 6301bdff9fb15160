// What the end-to-end tests of the serial servers share: files of the
// source tree for their kits, and the logical microscope's last error.
#pragma once

#include <string>

#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace qzh2test {

// A file of the source tree ("kit/mic/qzh2.api"), whole.
inline std::string SourceFile(const std::string& relative) {
  return SimulatedStand::ReadFile(std::string(QZ_SOURCE_DIR) + "/" + relative);
}

// The text of the logical microscope's last error record.
inline std::string LastErrorText() {
  ErrorRecord record{};
  KyrGetLastError(&record);
  return record.text;
}

}  // namespace qzh2test
