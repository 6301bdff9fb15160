// What the servers' tests of garbled replies share: the simulated device
// sends one reply with one byte changed as a line fault changes it
// (stand_link/testing/byte_changes.h), and the server's read gives what
// it gives for the clean reply, or fails with error 1/523 naming the
// reply's data; never another value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "ZOV/stand_link/testing/byte_changes.h"
#include "simulator/qz_simulator.h"

namespace qzservertest {

struct GarbledRead {
  GarbledRead(std::string command, std::string reply, std::function<std::string()> call, std::string freeText = {})
      : code(std::move(command)), data(std::move(reply)), read(std::move(call)), text(std::move(freeText)) {}
  std::string code;   // the command whose reply is changed
  std::string data;   // its clean reply's data (the line after the code)
  std::function<std::string()> read;  // the export's call and what it gave, as text
  std::string text;   // a free text in the data (only its bytes' high bit is set)
  std::string lead;   // what comes before the data on the reply's line; empty: the code
  std::string Line(const std::string& replyData) const { return (lead.empty() ? code : lead) + replyData + "\r"; }
};

// For each read: the clean reply gives a value without an error; every
// changed reply gives that value without an error, or error 1/523.
// The number of changed replies sent.
inline std::size_t ExpectGarbledRepliesGiveNoValue(qzsim::Simulator& sim, const std::vector<GarbledRead>& reads,
                                                   std::uint32_t& flag, ErrorRecord& record) {
  std::size_t sent = 0;
  for (const GarbledRead& r : reads) {
    SCOPED_TRACE(r.code + r.data);
    flag = 0;
    record = ErrorRecord{};
    sim.ClearFaults();
    sim.Inject(qzsim::Fault::Replace(r.Line(r.data)).For(r.code));
    const std::string clean = r.read();
    EXPECT_EQ(flag, 0u) << record.text;
    for (const qzlinktest::ChangedReply& changed : qzlinktest::OneByteChanged(r.data, r.text)) {
      flag = 0;
      record = ErrorRecord{};
      sim.ClearFaults();
      sim.Inject(qzsim::Fault::Replace(r.Line(changed.data)).For(r.code));
      const std::string got = r.read();
      ++sent;
      if (flag == 0) {
        EXPECT_EQ(got, clean) << changed.change << ": " << ::testing::PrintToString(changed.data);
      } else {
        EXPECT_EQ(record.errClass, qz::kClassPort) << changed.change << ": " << record.text;
        EXPECT_EQ(record.number, qz::kErrBadData) << changed.change << ": " << record.text;
      }
    }
  }
  sim.ClearFaults();
  return sent;
}

}  // namespace qzservertest
