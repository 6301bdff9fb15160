// The base fixture of the older stand servers' tests: the flag and record
// the exports report into, forgetting them with the simulator's faults and
// transcript, and a change word put on the stand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/server_test_rigs/sim_stand.h"

namespace olderstandtest {

class OlderStandServerTest : public ::testing::Test {
 protected:
  // The fixture's simulated stand.
  virtual qzsim::Simulator& Sim() = 0;

  void Clear() {
    flag = 0;
    record = ErrorRecord{};
    Sim().ClearFaults();
    Sim().ClearTranscript();
  }
  // An empty text is not checked.
  void ExpectError(std::int32_t errClass, std::int32_t number, const std::string& text = {}) {
    qztest::ExpectErrorRecord(
        flag, record,
        {.errClass = errClass, .number = number, .text = text.empty() ? std::optional<std::string>() : text});
  }
  // Puts a change word on the stand: "50028" reports news, "50027" gives it.
  void ChangeWord(const std::string& word) {
    Sim().Inject(qzsim::Fault::Replace("500281\r").For("50028"));
    Sim().Inject(qzsim::Fault::Replace("50027" + word + "\r").For("50027"));
  }

  std::uint32_t flag = 0;
  ErrorRecord record{};
};

}  // namespace olderstandtest
