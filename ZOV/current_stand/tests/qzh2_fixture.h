// Qzh2's exports against a simulated current stand: a kit whose stand and
// components run on COM1, the caller's error flag and record, and the lines
// the server sent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/current_stand/qzh2.h"
#include "ZOV/server_test_rigs/sim_stand.h"

namespace qzh2test {

using Lines = std::vector<std::string>;

// Profile and marker belong together: the defaults pair "qzkev2" with "kev2.", while a test for
// another stand names both, as in KitOptions("qzpe", "pe."). The strings are taken by value and
// moved into the fields.
struct KitOptions {
  KitOptions(std::string profileName = "qzkev2", std::string dataMarker = "kev2.",
             std::string serialSettings = "Timeout=300\n", StandOptions standOptions = {})
      : profile(std::move(profileName)),
        marker(std::move(dataMarker)),
        settings(std::move(serialSettings)),
        stand(std::move(standOptions)) {}

  std::string profile;
  std::string marker;
  std::string settings;
  StandOptions stand;
};

class Qzh2Test : public ::testing::Test {
 protected:
  explicit Qzh2Test(const KitOptions& options = {}) : options_(options), stand(options.profile, options.stand) {}

  void SetUp() override {
    ASSERT_TRUE(stand.running());
    stand.WriteComponentKit(options_.marker, options_.settings);
  }
  // Tests open components under various types, so the loop closes with type 10 until the open
  // count is zero; it ends only because each close lowers that count. The local flag and record
  // keep the test's own error state untouched.
  void TearDown() override {
    std::uint32_t ignored = 0;
    ErrorRecord record{};
    while (Qzh2GetOpenCount() > 0) Qzh2Close(10, &ignored, &record);
  }

  std::int32_t Open(const char* component, std::int32_t typeId = 10) { return Qzh2Open(component, typeId, &flag, &rec); }
  std::int32_t Close(std::int32_t typeId = 10) { return Qzh2Close(typeId, &flag, &rec); }

  // The lines sent since the last call.
  Lines Sent() {
    // The transcript is cleared after copying, so a bare call also serves to drop the traffic of a
    // preparation step before the lines under test.
    Lines lines = stand.HostLines();
    stand.sim().ClearTranscript();
    return lines;
  }
  void ExpectError(std::int32_t module, std::int32_t errClass, std::int32_t number, const std::string& text) {
    qztest::ExpectErrorRecord(flag, rec, {.module = module, .errClass = errClass, .number = number, .text = text});
  }
  // Only the flag decides; the record is printed to explain a failure.
  void ExpectNoError() { EXPECT_EQ(flag, 0u) << rec.module << "/" << rec.errClass << "/" << rec.number << " " << rec.text; }
  // Needed after an expected error, so that the next check can't be met by the old flag and
  // record.
  void Clear() {
    flag = 0;
    rec = ErrorRecord{};
  }

  KitOptions options_;
  SimulatedStand stand;
  std::uint32_t flag = 0;
  ErrorRecord rec{};
};

}  // namespace qzh2test
