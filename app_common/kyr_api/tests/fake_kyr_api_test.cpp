/*
 * Exercises a scriptable double of the Kyr calls from the outside: a test scripts replies by
 * function name through On, calls the functions as a program would, then checks the results, the
 * error flag and the call log. A scripted outcome carries a return value, out values by parameter
 * name and possibly a failure, whose record waits in the fake until KyrGetLastError fetches it.
 * Chosen functions can instead be passed through to another implementation and are still logged. A
 * script has to be in place before the call it is meant for.
 */
#include "app_common/kyr_api/testing/fake_kyr_api.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app_common/kyr_api/production_kyr_api.h"

namespace {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

TEST(FakeKyrApi, LogsCallsWithTheirArgumentsButNotTheErrorFlag) {
  FakeKyrApi kyr;
  auto* tur = FakeKyrApi::Handle<TurHandle>(3);
  // Starts at 7 so that the zero checked at the end can only have come from the calls.
  std::uint32_t err = 7;
  std::int32_t value = 0;
  kyr.TurGetLensPosData(tur, 2, 4, "Mag", &value, &err);
  kyr.KyrSetStandAckMode(FakeKyrApi::Handle<KyrHandle>(1), 1, &err);
  ASSERT_EQ(kyr.CallNames(), (std::vector<std::string>{"TurGetLensPosData", "KyrSetStandAckMode"}));
  const FakeCall& call = kyr.calls()[0];
  // The call has six parameters; err is left out of the log, which leaves tur, source, position,
  // key and value.
  ASSERT_EQ(call.args.size(), 5u);
  EXPECT_EQ(call.Arg("tur"), FakeKyrApi::Describe(tur));
  EXPECT_EQ(call.IntArg("source"), 2);
  EXPECT_EQ(call.IntArg("position"), 4);
  EXPECT_EQ(call.Arg("key"), "Mag");
  EXPECT_EQ(call.Arg("value"), "<out>");
  // Asking for an argument that was not logged throws instead of giving an empty text, so a
  // misspelt name cannot pass unnoticed.
  EXPECT_THROW(call.Arg("err"), std::logic_error);
  EXPECT_EQ(err, 0u) << "the flag is cleared on entry";
  EXPECT_EQ(kyr.CallCount("KyrSetStandAckMode"), 1);
}

TEST(FakeKyrApi, QueuedOutcomesComeFirstThenTheHandlerThenTheDefault) {
  FakeKyrApi kyr;
  // Each Then is used up by one call, 3 and then 5; Returns stays in force afterwards, so the
  // third and fourth calls both give 1.
  kyr.On("TurGetPos").Then(Result(3)).Then(Result(5)).Returns(1);
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.TurGetPos(nullptr, &err), 3);
  EXPECT_EQ(kyr.TurGetPos(nullptr, &err), 5);
  EXPECT_EQ(kyr.TurGetPos(nullptr, &err), 1);
  EXPECT_EQ(kyr.TurGetPos(nullptr, &err), 1);

  // The queued 9 goes before the handler for one call. The handler then works from the logged
  // arguments: position 4 gives 4 * 10 = 40 in value.
  kyr.On("TurGetLensPosData").Then(Result(9)).Handle([](const FakeCall& call) {
    return Result(2).Out("value", call.IntArg("position") * 10);
  });
  std::int32_t value = 0;
  EXPECT_EQ(kyr.TurGetLensPosData(nullptr, 2, 1, "Mag", &value, &err), 9);
  EXPECT_EQ(value, 0) << "the queued outcome gives no value";
  EXPECT_EQ(kyr.TurGetLensPosData(nullptr, 2, 4, "Mag", &value, &err), 2);
  EXPECT_EQ(value, 40);
}

TEST(FakeKyrApi, UnscriptedCallsSucceedWithZeroTheirBufferOrNull) {
  FakeKyrApi kyr;
  std::uint32_t err = 1;
  char buf[8] = "x";
  EXPECT_EQ(kyr.ZdrGetPos(nullptr, 2, &err), 0);
  EXPECT_EQ(kyr.TubGetMag(nullptr, &err), 0.0);
  // This compares pointers, not texts: the caller's own buffer must come back.
  EXPECT_EQ(kyr.LmpGetDescription(nullptr, buf, sizeof(buf), &err), buf);
  // A null handle here comes with a cleared flag, so a test whose program needs a real handle has
  // to script KyrOpn.
  EXPECT_EQ(kyr.KyrOpn(&err), nullptr);
  EXPECT_EQ(err, 0u);
}

TEST(FakeKyrApi, FailureSetsTheFlagAndHandsTheRecordOutOnce) {
  FakeKyrApi kyr;
  kyr.On("KyrGetComponentHandle").Then(Failure(10, 3, 37, "Component not configured."));
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.KyrGetComponentHandle(nullptr, "Stage", &err), nullptr);
  EXPECT_EQ(err, 1u);
  ErrorRecord rec{};
  kyr.KyrGetLastError(&rec);
  EXPECT_EQ(rec.module, 10);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 37);
  EXPECT_STREQ(rec.text, "Component not configured.");
  // rec still holds number 37 from the first fetch, so the zero below must have been written by
  // this second one.
  kyr.KyrGetLastError(&rec);
  EXPECT_EQ(rec.number, 0) << "the record is cleared once handed out";

  char buf[16];
  kyr.On("LmpGetDescription").Then(Failure(1, 3, 4));
  EXPECT_EQ(kyr.LmpGetDescription(nullptr, buf, sizeof(buf), &err), nullptr) << "a failed text function returns null";

  ErrorRecord afRecord{};
  // This function takes an ErrorRecord instead of a flag, so the failure lands there directly and
  // no KyrGetLastError is needed.
  kyr.On("af_FarCombFocus").Then(Failure(700, 2, 803, "scan"));
  EXPECT_EQ(kyr.af_FarCombFocus(0, &afRecord), 0);
  EXPECT_EQ(afRecord.number, 803) << "a caller's error record gets the failure";
}

TEST(FakeKyrApi, OutValuesRespectTheCallersBufferSize) {
  FakeKyrApi kyr;
  kyr.On("KyrGetStandName").Returns(1);
  kyr.On("KyrGetStandName").Default(Result(1).Text("buf", "UJO2 inverted"));
  std::uint32_t err = 0;
  // Five bytes hold four characters and the terminating null, so "UJO2 inverted" is cut to "UJO2".
  char small[5];
  EXPECT_EQ(kyr.KyrGetStandName(nullptr, small, sizeof(small), &err), 1);
  EXPECT_STREQ(small, "UJO2");

  kyr.On("GetDate").Then(FakeOutcome().Out("day", 24).Out("month", 12).Out("year", 1999).Returns(1));
  std::int16_t day = 0, month = 0, year = 0;
  kyr.GetDate(&day, &month, &year);
  EXPECT_EQ(day, 24);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 1999);

  int token = 42;
  void* videoHandle = nullptr;
  kyr.On("af_GetVideoHandle").Then(Result(1).OutPointer("handle", &token));
  kyr.af_GetVideoHandle(&videoHandle, 1, nullptr);
  EXPECT_EQ(videoHandle, &token);
}

TEST(FakeKyrApi, ScriptingMistakesAreLoud) {
  FakeKyrApi kyr;
  EXPECT_THROW(kyr.On("TurGetPoss"), std::invalid_argument);
  // The name is right but TurGetPos has no buf parameter; unlike the misspelt name above, this
  // shows only when the call is made.
  kyr.On("TurGetPos").Then(Result(1).Text("buf", "x"));
  std::uint32_t err = 0;
  EXPECT_THROW(kyr.TurGetPos(nullptr, &err), std::logic_error);
  // Here buf exists but takes text, and a number for it is refused at the call as well.
  kyr.On("KyrGetStandName").Then(Result(1).Out("buf", 3));
  char buf[8];
  EXPECT_THROW(kyr.KyrGetStandName(nullptr, buf, sizeof(buf), &err), std::logic_error);
}

TEST(FakeKyrApi, PassedThroughFunctionsReachTheRealLibraryAndAreLogged) {
  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
  StrTokExHandle* tok = kyr.CreateStrTokEx("A,B,,C,", ",");
  ASSERT_NE(tok, nullptr);
  std::vector<std::string> names;
  while (const char* t = kyr.GetStrTokEx(tok, nullptr)) names.emplace_back(t);
  EXPECT_EQ(kyr.CloseStrTokEx(tok), 1);
  // Empty fields yield no token: neither the doubled comma nor the trailing one adds an entry.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
  KyrCalPair pair{4, 10};
  // With the pair {4,10} the result is 6 * 10 / 4 = 15. The log below shows the pair by its
  // contents, not its address.
  EXPECT_DOUBLE_EQ(kyr.LcvToDouble(6, &pair), 15.0);
  EXPECT_EQ(kyr.CallsTo("LcvToDouble").at(0).Arg("pair"), "{4,10}");
  // Three tokens and the null that ends the loop make four calls.
  EXPECT_EQ(kyr.CallCount("GetStrTokEx"), 4);
}

TEST(FakeKyrApi, ThePassedThroughLastErrorIsTheRealOne) {
  FakeKyrApi real;
  // A second fake plays the real library. Both hold a pending error, 23 here and 1 in the fake
  // under test, so the number tells whose record was handed out.
  real.SetPendingError(ErrorRecord{4, 3, 23, "Index of item Icr was not found."});
  FakeKyrApi kyr;
  kyr.SetPendingError(ErrorRecord{1, 1, 1, "the fake's own"});
  kyr.PassThrough(real, {"KyrGetLastError"});
  ErrorRecord record{};
  kyr.KyrGetLastError(&record);
  EXPECT_EQ(record.number, 23);
  EXPECT_STREQ(record.text, "Index of item Icr was not found.");
  EXPECT_EQ(kyr.CallCount("KyrGetLastError"), 1);
}

TEST(FakeKyrApi, KnowsEveryExportOfBothLibraries) {
  // The loop looks up a sample of names, so it notices when one of these is gone but not when some
  // other export is.
  const auto& names = FakeKyrApi::FunctionNames();
  for (const char* name : {"KyrOpn", "KyrPrivateDownloadOpen", "KyrEvtSubscribe", "PhoPCRecall2", "af_GetData",
                           "GetNamedString", "LcvInitDataHandle", "SetError", "CloseStrTokEx", "KyrGetMagn"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
