// What every serial server's tests check of its reads on the simulator: a
// reply that comes after its read timed out never answers a later read,
// and a reply that never comes costs no later read its answer.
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

struct LateReplyRead {
  std::string code;                    // the command whose reply comes late ("71023", "70032")
  std::function<std::int64_t()> read;  // the export's call
  int unit;                            // the quantity changed at the device, by hand
  std::string key;
  std::int64_t value;
  std::int64_t before;  // what the read gives before the change
  std::int64_t after;   // and after it
};

// A read through a server's pass-through ("ByPass") of a command without
// parameters: the number its answer begins with, -1 when it failed.
template <typename ByPass>
std::function<std::int64_t()> PassThroughRead(ByPass* byPass, std::string code, std::int32_t typeId,
                                              std::uint32_t& flag, ErrorRecord& record) {
  return [byPass, code, typeId, &flag, &record]() -> std::int64_t {
    char answer[256] = {};
    return byPass(code.c_str(), nullptr, answer, typeId, &flag, &record) == 1 ? std::stoll(answer) : -1;
  };
}

// For each read: its reply is held back, so the read fails with the error
// the server reports for a missing reply (`missing`, 1/503 by default);
// the value changes at the device; the held reply reaches the port right
// after the next read's command, before that command's own reply: that
// read gives the new value, never the old one. Then a reply that never
// comes: the read times out, and the next two give the value.
inline void ExpectLateRepliesNeverAnswer(qzsim::Simulator& sim, const std::vector<LateReplyRead>& reads,
                                         std::uint32_t& flag, ErrorRecord& record,
                                         std::int32_t missing = qz::kErrTimeout) {
  const auto read = [&flag, &record](const LateReplyRead& r) -> std::optional<std::int64_t> {
    flag = 0;
    record = ErrorRecord{};
    const std::int64_t value = r.read();
    if (flag != 0) return std::nullopt;
    return value;
  };
  for (const LateReplyRead& r : reads) {
    SCOPED_TRACE(r.code);
    sim.ClearFaults();
    EXPECT_EQ(read(r), r.before) << record.text;
    sim.Inject(qzsim::Fault::HoldUntilNextCommand().For(r.code));
    EXPECT_EQ(read(r), std::nullopt) << "its reply held back";
    EXPECT_EQ(record.number, missing) << record.text;
    ASSERT_TRUE(sim.SetValue(r.unit, r.key, r.value));
    EXPECT_EQ(read(r), r.after) << "the late reply came first: " << record.text;
    EXPECT_EQ(sim.HeldReplies(), 0u) << "the late reply was sent";
    EXPECT_EQ(read(r), r.after) << record.text;
    sim.Inject(qzsim::Fault::Swallow().For(r.code));
    EXPECT_EQ(read(r), std::nullopt) << "its reply swallowed";
    EXPECT_EQ(read(r), r.after) << "after a reply that never came: " << record.text;
    EXPECT_EQ(read(r), r.after) << record.text;
  }
}

}  // namespace qzservertest
