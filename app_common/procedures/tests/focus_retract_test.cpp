// The focus lowered before an objective change and raised again, under both
// limits: the calls of the facade in their order, the reports of failed
// calls right after them, and the distance taken. The sequences are those of
// the three places that lower the focus: the control program's nosepiece
// sheet and the wizard's parfocality page (distance to the lower threshold),
// and the wizard's nosepiece model (room above the lower threshold).
#include "app_common/procedures/focus_retract.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace {

using qz::KyrCaller;
using qz::LowerFocus;
using qz::RaiseFocus;
using qz::RetractLimit;
using qz::testing::Failure;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Result;

constexpr int kDrop = 40000;  // what every caller lowers by at most

// A read that gives value, or fails (the fake then returns its own value).
struct Read {
  std::int32_t value;
  bool fails = false;
};

FakeOutcome Outcome(const Read& read, std::int32_t number) {
  return read.fails ? Failure(2, 2, number).Returns(read.value) : Result(read.value);
}

class FocusRetractTest : public ::testing::Test {
 protected:
  void Script(Read low, Read z, bool lowerFails = false) {
    kyr.ClearCalls();
    reported.clear();
    kyr.On("ZdrGetLowThreshold").Default(Outcome(low, 801));
    kyr.On("ZdrGetPos").Default(Outcome(z, 802));
    kyr.On("ZdrSetPos").Default(lowerFails ? Failure(2, 2, 803) : Result(0));
  }
  // The calls, "function arg ..." without the handle, and after each report
  // the number of the record it fetched.
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    std::size_t report = 0;
    for (const auto& call : kyr.calls()) {
      std::string line = call.function;
      for (const auto& arg : call.args)
        if (arg.name != "zdr" && arg.text != "<out>") line += ' ' + arg.text;
      if (call.function == "KyrGetLastError") line = "report " + std::to_string(reported.at(report++));
      log.push_back(line);
    }
    return log;
  }

  FakeKyrApi kyr;
  std::vector<int> reported;
  const KyrCaller call{kyr, [this] {
                         ErrorRecord record{};
                         kyr.KyrGetLastError(&record);
                         reported.push_back(record.number);
                       }};
  ZdrHandle* focus = FakeKyrApi::Handle<ZdrHandle>(1);
};

struct LowerCase {
  const char* what;
  Read low, z;
  bool lowerFails;
  int lowered;
  std::vector<std::string> log;
};

TEST_F(FocusRetractTest, DistanceToTheLowerThresholdLowersEvenAfterAFailedRead) {
  const LowerCase cases[] = {
      {"room enough", {1000}, {100000}, false, kDrop,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 60000 2"}},
      {"down to the threshold", {80000}, {100000}, false, 20000,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 80000 2"}},
      // Below the threshold already: down by the distance to it, once more.
      {"below the threshold", {80000}, {70000}, false, 10000,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 60000 2"}},
      {"threshold unset", {9999999}, {100000}, false, 9899999,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos -9799999 2"}},
      {"threshold read fails", {0, true}, {100000}, false, kDrop,
       {"ZdrGetLowThreshold", "report 801", "ZdrGetPos 2", "ZdrSetPos 60000 2"}},
      {"position read fails", {1000}, {0, true}, false, 1000,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "report 802", "ZdrSetPos -1000 2"}},
      {"lowering fails", {1000}, {100000}, true, kDrop,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 60000 2", "report 803"}},
  };
  for (const LowerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script(c.low, c.z, c.lowerFails);
    EXPECT_EQ(LowerFocus(call, focus, kDrop, RetractLimit::kDistanceToLowerThreshold), c.lowered);
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(FocusRetractTest, DistanceToTheLowerThresholdStartsFromTheCallersDistance) {
  // The nosepiece sheet lowers again by what it kept from the last time.
  Script({1000}, {30000});
  EXPECT_EQ(LowerFocus(call, focus, 20000, RetractLimit::kDistanceToLowerThreshold), 20000);
  EXPECT_EQ(kyr.calls().back().IntArg("position"), 10000);
}

TEST_F(FocusRetractTest, RoomAboveTheLowerThresholdMovesOnlyAfterGoodReads) {
  const LowerCase cases[] = {
      {"room enough", {1000}, {100000}, false, kDrop,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 60000 2"}},
      {"down to the threshold", {80000}, {100000}, false, 20000,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 80000 2"}},
      {"at the threshold", {80000}, {80000}, false, 0, {"ZdrGetLowThreshold", "ZdrGetPos 2"}},
      {"below the threshold", {80000}, {70000}, false, 0, {"ZdrGetLowThreshold", "ZdrGetPos 2"}},
      {"threshold unset", {9999999}, {100000}, false, kDrop,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 60000 2"}},
      {"no overflow", {-2000000000}, {2000000000}, false, kDrop,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 1999960000 2"}},
      {"focus below 0", {-100000}, {-5}, false, 0, {"ZdrGetLowThreshold", "ZdrGetPos 2"}},
      {"threshold read fails", {1000, true}, {100000}, false, 0,
       {"ZdrGetLowThreshold", "report 801", "ZdrGetPos 2"}},
      {"position read fails", {1000}, {100000, true}, false, 0,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "report 802"}},
      {"lowering fails", {1000}, {100000}, true, 0,
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 60000 2", "report 803"}},
  };
  for (const LowerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script(c.low, c.z, c.lowerFails);
    EXPECT_EQ(LowerFocus(call, focus, kDrop, RetractLimit::kRoomAboveLowerThreshold), c.lowered);
    EXPECT_EQ(Log(), c.log);
  }
}

struct RaiseCase {
  const char* what;
  RetractLimit limit;
  int distance;
  Read z;
  std::vector<std::string> log;
};

TEST_F(FocusRetractTest, RaisingGoesUpFromWhereTheFocusIsNow) {
  constexpr RetractLimit kDistance = RetractLimit::kDistanceToLowerThreshold;
  constexpr RetractLimit kRoom = RetractLimit::kRoomAboveLowerThreshold;
  const RaiseCase cases[] = {
      {"distance", kDistance, 20000, {61000}, {"ZdrGetPos 2", "ZdrSetPos 81000 2"}},
      {"distance, nothing lowered", kDistance, 0, {61000}, {"ZdrGetPos 2", "ZdrSetPos 61000 2"}},
      {"distance, read fails", kDistance, 20000, {0, true}, {"ZdrGetPos 2", "report 802", "ZdrSetPos 20000 2"}},
      {"room", kRoom, 20000, {61000}, {"ZdrGetPos 2", "ZdrSetPos 81000 2"}},
      {"room, from below 0", kRoom, 20000, {-3000}, {"ZdrGetPos 2", "ZdrSetPos 17000 2"}},
      {"room, nothing lowered", kRoom, 0, {61000}, {}},
      {"room, read fails", kRoom, 20000, {61000, true}, {"ZdrGetPos 2", "report 802"}},
  };
  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script({0}, c.z);
    RaiseFocus(call, focus, c.distance, c.limit);
    EXPECT_EQ(Log(), c.log);
  }
}

}  // namespace
