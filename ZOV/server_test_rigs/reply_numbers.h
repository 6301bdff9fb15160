// What the servers' tests of their number reads share: texts that are no
// reply of one whole number of 32 bits, and the check that each read of a table, given
// one of them in its reply, fails with error 1/523.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "simulator/qz_simulator.h"

namespace qzservertest {

// Digits with junk or another field behind them, and numbers that do not
// fit 32 bits.
inline const std::vector<std::string> kNoWholeNumbers{"12x", "1e3", "0x10", "12 7", "3000000000", "99999999999"};

struct NumberRead {
  std::string code;                    // the command whose reply is replaced
  std::function<std::int64_t()> read;  // the export's call
  std::optional<std::int64_t> failed;  // its result then; nullopt: not looked at
};

// For each read and each text: the reply of the read's command becomes the
// code, lead and the text; the read gives its failure value, with error
// 1/523 naming the reply's data.
inline void ExpectNoNumberIsErroneousData(qzsim::Simulator& sim, const std::vector<NumberRead>& reads,
                                          const std::string& lead, const std::vector<std::string>& texts,
                                          std::uint32_t& flag, ErrorRecord& record) {
  for (const NumberRead& r : reads) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(r.code + lead + text);
      flag = 0;
      record = ErrorRecord{};
      sim.Inject(qzsim::Fault::Replace(r.code + lead + text + "\r").For(r.code));
      const std::int64_t result = r.read();
      if (r.failed) {
        EXPECT_EQ(result, *r.failed);
      }
      EXPECT_EQ(flag, 1u);
      EXPECT_EQ(record.errClass, qz::kClassPort);
      EXPECT_EQ(record.number, qz::kErrBadData);
      EXPECT_EQ(std::string(record.text), "Erroneous data received: " + lead + text);
    }
  }
}

}  // namespace qzservertest
