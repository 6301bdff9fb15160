// The base fixture of the older stand servers' tests: the flag and record
// the exports report into, forgetting them with the simulator's faults and
// transcript, and a change word put on the stand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "error_catalogue.h"
#include "qz_utils.h"
#include "sim_stand.h"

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
  void ExpectError(std::int32_t errClass, std::int32_t number, const std::string& text = {}) {
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(record.errClass, errClass);
    EXPECT_EQ(record.number, number);
    if (!text.empty()) {
      EXPECT_EQ(std::string(record.text), text);
    }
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
