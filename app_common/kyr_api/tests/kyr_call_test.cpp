// KyrCaller: a report right after a call that failed and after no other,
// none for quiet calls, and the acknowledge bracket around a call in its
// order.
#include "app_common/kyr_api/kyr_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace {

using qz::Called;
using qz::KyrApi;
using qz::KyrCaller;
using qz::testing::Failure;
using qz::testing::FakeKyrApi;
using qz::testing::Result;

// Wires a KyrCaller to a fake and to a reporter that notes the number of each record it fetches,
// so that a test can compare calls and reports as one sequence.
class KyrCallerTest : public ::testing::Test {
 protected:
  // The calls as "function arg arg ..." (handles left out) and each report
  // as "report <number>", in order.
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    std::size_t report = 0;
    // The reporter makes one KyrGetLastError per report, so the n-th such call in the log belongs
    // to the n-th entry of reported. A fetch made by a test itself would break this pairing, and
    // at() would throw once the entries run out.
    for (const auto& call : kyr.calls()) {
      std::string line = call.function;
      // Handles are told by their "0x" prefix and out parameters by "<out>"; what remains are
      // plain values such as positions and modes.
      for (const auto& arg : call.args)
        if (arg.text.rfind("0x", 0) != 0 && arg.text != "<out>") line += ' ' + arg.text;
      log.push_back(line);
      if (call.function == "KyrGetLastError") log.push_back("report " + std::to_string(reported.at(report++)));
    }
    return log;
  }

  FakeKyrApi kyr;
  std::vector<int> reported;
  // Reports as the programs do: the pending record is fetched right away.
  KyrCaller call{kyr, [this] {
                   ErrorRecord record{};
                   kyr.KyrGetLastError(&record);
                   reported.push_back(record.number);
                 }};
  ZdrHandle* focus = FakeKyrApi::Handle<ZdrHandle>(1);
  KyrHandle* stand = FakeKyrApi::Handle<KyrHandle>(2);
};

TEST_F(KyrCallerTest, AFailedCallIsReportedRightAfterItAndOnlyThen) {
  // The outcomes are used in order: the first read succeeds with 1500, the second fails with
  // record 801 and still returns -1.
  kyr.On("ZdrGetPos").Then(Result(1500)).Then(Failure(2, 2, 801).Returns(-1));
  const Called<std::int32_t> read = call(&KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE);
  EXPECT_TRUE(read);
  EXPECT_EQ(read.value, 1500);
  const Called<std::int32_t> failed = call(&KyrApi::ZdrGetPos, focus, ZDR_POS_RELATIVE_TO_UPPER);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.value, -1) << "the result of a failed call is kept";
  // A success straight after a failure must not bring the old error up again; the log ends with
  // this call and no second fetch.
  const Called<void> closed = call(&KyrApi::ZdrClo, focus);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Log(), (std::vector<std::string>{"ZdrGetPos 2", "ZdrGetPos 1", "KyrGetLastError", "report 801",
                                             "ZdrClo"}));
}

// Every call starts with a cleared flag, also after a failure: a call whose
// export leaves the flag alone counts as succeeded.
class UntouchedFlagKyr : public FakeKyrApi {
 public:
  // Overrides the fake's function, so it neither logs nor touches the flag; it only notes what the
  // flag held on entry.
  std::int32_t ZdrGetPos(ZdrHandle*, std::int32_t, std::uint32_t* err) override {
    flagsOnEntry.push_back(*err);
    return 7;
  }
  std::vector<std::uint32_t> flagsOnEntry;
};

TEST(KyrCaller, EachCallHasAClearedFlagOfItsOwn) {
  UntouchedFlagKyr kyr;
  // The failure sets the flag of the first call. If the caller reused that flag without clearing
  // it, the read after it would start at 1 and count as failed.
  kyr.On("ZdrSetPos").Then(Failure(2, 2, 801));
  int reports = 0;
  const KyrCaller call(kyr, [&] { ++reports; });
  EXPECT_FALSE(call(&KyrApi::ZdrSetPos, nullptr, 10, ZDR_POS_ABSOLUTE));
  const auto read = call(&KyrApi::ZdrGetPos, nullptr, ZDR_POS_ABSOLUTE);
  EXPECT_TRUE(read);
  EXPECT_EQ(read.value, 7);
  EXPECT_EQ(kyr.flagsOnEntry, std::vector<std::uint32_t>{0u});
  EXPECT_EQ(reports, 1);
}

TEST_F(KyrCallerTest, QuietCallsAreNeverReported) {
  // A quiet failure still shows in the result, with its value kept, but the log holds no
  // KyrGetLastError: the caller of Quiet has to look at failed itself.
  kyr.On("ZdrGetLowThreshold").Then(Failure(2, 3, 5).Returns(9999999));
  const auto low = call.Quiet(&KyrApi::ZdrGetLowThreshold, focus);
  EXPECT_TRUE(low.failed);
  EXPECT_EQ(low.value, 9999999);
  EXPECT_TRUE(call.Quiet(&KyrApi::ZdrSetPos, focus, 100, ZDR_POS_ABSOLUTE));
  EXPECT_EQ(Log(), (std::vector<std::string>{"ZdrGetLowThreshold", "ZdrSetPos 100 2"}));
  EXPECT_TRUE(reported.empty());
}

TEST_F(KyrCallerTest, TheBracketIsSetBeforeTheCallAndRestoredAfterItsReport) {
  // This answers both brackets: each reads mode 0, sets 1 for the move and puts 0 back.
  kyr.On("KyrGetStandAckMode").Returns(0);
  kyr.On("ZdrSetPos").Then(Result(250)).Then(Failure(2, 2, 801));
  const auto moved = call.InBracket(stand, &KyrApi::ZdrSetPos, focus, 250, ZDR_POS_ABSOLUTE);
  EXPECT_EQ(moved.value, 250);
  EXPECT_FALSE(call.InBracket(stand, &KyrApi::ZdrSetPos, focus, 300, ZDR_POS_ABSOLUTE));
  // In the failed move the record is fetched before the mode is restored, so no other Kyr call
  // comes between the failure and its report.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetPos 250 2", "KyrSetStandAckMode 0",
                       "KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetPos 300 2", "KyrGetLastError",
                       "report 801", "KyrSetStandAckMode 0"}));
}

TEST_F(KyrCallerTest, TheBracketsFailuresGoToTheSameReporter) {
  // A mode that cannot be read is reported when asked, and not restored.
  kyr.On("KyrGetStandAckMode").Then(Failure(0, 1, 38).Returns(-1));
  {
    // The read fails with -1, so there is no known mode to go back to: mode 2 is still set, but
    // leaving the scope writes nothing.
    const qz::AckModeBracket bracket = call.Acknowledged(stand, 2, qz::AckModeBracket::ReadFailure::Reported);
    call(&KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE);
  }
  // Now the read works and gives 1 but the setting fails. That is reported as 39, and the mode
  // read is still written back at the end of the scope.
  kyr.On("KyrGetStandAckMode").Returns(1);
  kyr.On("KyrSetStandAckMode").Then(Failure(0, 1, 39));
  { const qz::AckModeBracket bracket = call.Acknowledged(stand); }
  // The last two KyrSetStandAckMode 1 entries differ in purpose: the first is the bracket's own
  // mode when none is given, the second restores the 1 that was read.
  EXPECT_EQ(Log(), (std::vector<std::string>{"KyrGetStandAckMode", "KyrGetLastError", "report 38",
                                             "KyrSetStandAckMode 2", "ZdrGetPos 2", "KyrGetStandAckMode",
                                             "KyrSetStandAckMode 1", "KyrGetLastError", "report 39",
                                             "KyrSetStandAckMode 1"}));
  // The caller refers to the very object it was given, not to a copy.
  EXPECT_EQ(&call.kyr(), &kyr);
}

}  // namespace
