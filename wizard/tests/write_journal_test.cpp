// The journal of the wizard's writes: what it keeps before the first write
// of a setting, what counts as a change of the run, and how it puts the
// kept values back.
#include "wizard/write_journal.h"

#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using sundrell::StandWriteJournal;
using Lines = std::vector<std::string>;

TurHandle* const kTurret = FakeKyrApi::Handle<TurHandle>(1);
ZdrHandle* const kFocus = FakeKyrApi::Handle<ZdrHandle>(2);
TrdHandle* const kCondenser = FakeKyrApi::Handle<TrdHandle>(3);
KyrHandle* const kStand = FakeKyrApi::Handle<KyrHandle>(4);

// Each call as "function arg arg ..." (handles left out).
Lines Log(const FakeKyrApi& kyr) {
  Lines lines;
  for (const FakeCall& call : kyr.calls()) {
    std::string line = call.function;
    for (const auto& arg : call.args)
      if (arg.text.rfind("0x", 0) != 0 && arg.text != "<out>") line += " " + arg.text;
    lines.push_back(line);
  }
  return lines;
}

TEST(WriteJournal, KeepsEachSettingBeforeItsFirstWriteAndPutsItBackLastFirst) {
  FakeKyrApi kyr;
  kyr.On("TurGetLensPosData").Default(Result(1).Out("value", 45000));
  kyr.On("TrdGetTopLensType").Returns(1);
  StandWriteJournal journal(kyr);
  journal.CountChanges(true);
  std::uint32_t err = 0;
  journal.TurSetLensPosData(kTurret, 2, 3, "Parf", 10000, &err);
  journal.TurSetLensPosData(kTurret, 2, 3, "Parf", 12000, &err);  // kept already
  journal.TrdSetTopLensType(kCondenser, 2, &err);
  EXPECT_EQ(Log(kyr), (Lines{"TurGetLensPosData 2 3 Parf", "TurSetLensPosData 2 3 Parf 10000",
                             "TurSetLensPosData 2 3 Parf 12000", "TrdGetTopLensType", "TrdSetTopLensType 2"}));
  EXPECT_TRUE(journal.HasChanges());
  kyr.ClearCalls();
  EXPECT_TRUE(journal.PutBack().empty());
  EXPECT_EQ(Log(kyr), (Lines{"TrdSetTopLensType 1", "TurSetLensPosData 2 3 Parf 45000"}));
  EXPECT_EQ(journal.KeptCount(), 0u);
}

// The model's own load does not count, a failed write changed nothing, and
// the nosepiece's operating modes are put back without counting.
TEST(WriteJournal, OnlySuccessfulWritesOfSettingsWhileCountingAreChanges) {
  FakeKyrApi kyr;
  StandWriteJournal journal(kyr);
  std::uint32_t err = 0;
  journal.TurSetLensPosData(kTurret, 2, 1, "Mag", 0, &err);
  EXPECT_FALSE(journal.HasChanges()) << "before counting";
  journal.CountChanges(true);
  journal.TurSetOperMode(kTurret, 0, &err);
  journal.TurSetImmDryMode(kTurret, 1, &err);
  journal.TurSetPos(kTurret, 3, &err);
  EXPECT_FALSE(journal.HasChanges()) << "modes and moves";
  kyr.On("TrdSetTopLensType").Default(Failure(9, 3, 36, "cannot write"));
  journal.TrdSetTopLensType(kCondenser, 2, &err);
  EXPECT_FALSE(journal.HasChanges()) << "a failed write";
  kyr.ClearCalls();
  EXPECT_TRUE(journal.PutBack().empty());
  EXPECT_EQ(Log(kyr), (Lines{"TurSetImmDryMode 0", "TurSetOperMode 0", "TurSetLensPosData 2 1 Mag 0"}))
      << "the failed write is not put back";
}

// A value that could not be read is not put back, and the put back says so;
// a setting whose write back fails is named with the error.
TEST(WriteJournal, WhatCannotBePutBackIsNamedWithTheReason) {
  FakeKyrApi kyr;
  kyr.On("StgGetFactor").Default(Failure(5, 3, 28, "Function not implemented."));
  kyr.On("TrdGetTopLensType").Returns(1);
  StandWriteJournal journal(kyr);
  journal.CountChanges(true);
  std::uint32_t err = 0;
  journal.StgSetFactor(FakeKyrApi::Handle<StgHandle>(5), 2, 1, &err);
  EXPECT_EQ(err, 0u) << "written all the same";
  ErrorRecord record{};
  journal.KyrGetLastError(&record);
  EXPECT_EQ(record.number, 0) << "the read's error is not left for the caller";
  journal.TrdSetTopLensType(kCondenser, 2, &err);
  kyr.On("TrdSetTopLensType").Default(Failure(9, 1, 516, "no answer"));
  const std::vector<StandWriteJournal::Failure> failures = journal.PutBack();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].what, "the condenser's top lens");
  EXPECT_EQ(failures[0].why, "no answer");
  EXPECT_EQ(failures[1].what, "the stage's motor type and spindle pitch");
  EXPECT_NE(failures[1].why.find("Function not implemented."), std::string::npos) << failures[1].why;
}

// A stand that does not answer the read is not written: the caller gets the
// read's failure and its record, and waits once, not twice.
TEST(WriteJournal, AStandThatDoesNotAnswerTheReadIsNotWritten) {
  FakeKyrApi kyr;
  kyr.On("ZdrGetLowThreshold").Default(Failure(2, 1, 516, "The stand does not answer."));
  StandWriteJournal journal(kyr);
  journal.CountChanges(true);
  std::uint32_t err = 0;
  journal.ZdrSetLowThreshold(kFocus, 100, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(kyr.CallCount("ZdrSetLowThreshold"), 0);
  ErrorRecord record{};
  journal.KyrGetLastError(&record);
  EXPECT_EQ(record.number, 516);
  EXPECT_STREQ(record.text, "The stand does not answer.");
  EXPECT_FALSE(journal.HasChanges());
}

// Thresholds go back in the unit they were read in; the unit in use stays.
TEST(WriteJournal, AThresholdGoesBackInTheUnitItWasReadIn) {
  FakeKyrApi kyr;
  kyr.On("ZdrGetUpperThreshold").Returns(600000);
  kyr.On("ZdrGetUnits").Default(Result(nullptr).Text("buf", "Microns"));
  StandWriteJournal journal(kyr);
  std::uint32_t err = 0;
  journal.ZdrSelectUnits(kFocus, "Control", &err);
  journal.ZdrSetUpperThreshold(kFocus, 400000, &err);
  journal.ZdrSelectUnits(kFocus, "Microns", &err);
  kyr.ClearCalls();
  journal.PutBack();
  EXPECT_EQ(Log(kyr), (Lines{"ZdrGetUnits 64", "ZdrSelectUnits Control", "ZdrSetUpperThreshold 600000",
                             "ZdrSelectUnits Microns"}));
}

// A raw command that stores a setting is kept through its read command;
// other raw commands pass.
TEST(WriteJournal, RawSettingCommandsAreKeptThroughTheirReadCommand) {
  FakeKyrApi kyr;
  kyr.On("KyrByPass").Handle([](const FakeCall& call) {
    if (call.Arg("command") == "82032") return Result(1).Text("answer", " 3 11 5 0 0");
    if (call.Arg("command") == "82027") return Result(1).Text("answer", " DISKB");
    return Result(1);
  });
  StandWriteJournal journal(kyr);
  journal.CountChanges(true);
  std::uint32_t err = 0;
  char answer[256] = {};
  journal.KyrByPass(kStand, "82031", " 3 11 9 9 9", answer, &err);
  journal.KyrByPass(kStand, "82028 2 -E-", nullptr, answer, &err);
  journal.KyrByPass(kStand, "82022", " 4", answer, &err);
  EXPECT_EQ(Log(kyr), (Lines{"KyrByPass 82032  3 11", "KyrByPass 82031  3 11 9 9 9", "KyrByPass 82027  2",
                             "KyrByPass 82028 2 -E- null", "KyrByPass 82022  4"}))
      << "a move passes";
  kyr.ClearCalls();
  journal.PutBack();
  EXPECT_EQ(Log(kyr), (Lines{"KyrByPass 82028  2 DISKB", "KyrByPass 82031  3 11 5 0 0"}));
}

// After the stand model opened the microscope anew (the factory reset),
// the values kept before go back through the new handles.
TEST(WriteJournal, KeptValuesGoBackThroughTheHandlesOfTheNewOpen) {
  FakeKyrApi kyr;
  kyr.On("TrdGetTopLensType").Returns(3);
  StandWriteJournal journal(kyr);
  std::uint32_t err = 0;
  journal.TrdSetTopLensType(kCondenser, 1, &err);
  TrdHandle* const reopened = FakeKyrApi::Handle<TrdHandle>(13);
  journal.Rebind({{kCondenser, reopened}});
  kyr.ClearCalls();
  journal.PutBack();
  ASSERT_EQ(kyr.CallCount("TrdSetTopLensType"), 1);
  EXPECT_EQ(kyr.CallsTo("TrdSetTopLensType")[0].Arg("trd"), FakeKyrApi::Describe(reopened));
}

// A new open may give one unit the address another unit had before: each
// setting stays its own unit's, is kept once however often the stand was
// opened, and goes back through its unit's handle of the last open.
TEST(WriteJournal, ReopeningsThatReuseAddressesKeepEachSettingOnceOnItsOwnUnit) {
  FakeKyrApi kyr;
  kyr.On("TurGetOperMode").Returns(1);
  kyr.On("ZdrGetLowThreshold").Returns(500);
  StandWriteJournal journal(kyr);
  std::uint32_t err = 0;
  TurHandle* const turret = FakeKyrApi::Handle<TurHandle>(21);
  ZdrHandle* const focus = FakeKyrApi::Handle<ZdrHandle>(22);
  journal.TurSetOperMode(turret, 0, &err);
  journal.ZdrSetLowThreshold(focus, 100, &err);
  // The focus drive now has the turret's old address.
  TurHandle* const turretNow = FakeKyrApi::Handle<TurHandle>(23);
  ZdrHandle* const focusNow = FakeKyrApi::Handle<ZdrHandle>(21);
  journal.Rebind({{focus, focusNow}, {turret, turretNow}});
  journal.TurSetOperMode(turretNow, 2, &err);
  journal.ZdrSetLowThreshold(focusNow, 200, &err);
  EXPECT_EQ(kyr.CallCount("TurGetOperMode"), 1);
  EXPECT_EQ(kyr.CallCount("ZdrGetLowThreshold"), 1);
  // Opened once more, every unit where it was.
  journal.Rebind({{focusNow, focusNow}, {turretNow, turretNow}});
  kyr.ClearCalls();
  EXPECT_TRUE(journal.PutBack().empty());
  ASSERT_EQ(kyr.CallCount("TurSetOperMode"), 1);
  EXPECT_EQ(kyr.CallsTo("TurSetOperMode")[0].Arg("tur"), FakeKyrApi::Describe(turretNow));
  EXPECT_EQ(kyr.CallsTo("TurSetOperMode")[0].Arg("mode"), "1");
  ASSERT_EQ(kyr.CallCount("ZdrSetLowThreshold"), 1);
  EXPECT_EQ(kyr.CallsTo("ZdrSetLowThreshold")[0].Arg("zdr"), FakeKyrApi::Describe(focusNow));
  EXPECT_EQ(kyr.CallsTo("ZdrSetLowThreshold")[0].Arg("threshold"), "500");
}

// A unit the new open did not open again is not written through the handle
// it had: its settings are named as not put back.
TEST(WriteJournal, ASettingOfAUnitNoLongerOpenIsNamedAndNotWritten) {
  FakeKyrApi kyr;
  kyr.On("TrdGetTopLensType").Returns(3);
  StandWriteJournal journal(kyr);
  std::uint32_t err = 0;
  journal.TrdSetTopLensType(kCondenser, 1, &err);
  journal.Rebind({{kCondenser, nullptr}});
  kyr.ClearCalls();
  const std::vector<StandWriteJournal::Failure> failures = journal.PutBack();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].what, "the condenser's top lens");
  EXPECT_EQ(failures[0].why, "its unit is no longer open");
  EXPECT_EQ(kyr.CallCount("TrdSetTopLensType"), 0);
}

// The kept values as data for the restore's journal: each with its unit's
// slot and the arguments that write it back, the last kept first; while
// recording, a write of a setting is listed and not made, and reads still
// reach the stand.
TEST(WriteJournal, KeptValuesAsWritesAndWritesRecordedInsteadOfMade) {
  FakeKyrApi kyr;
  kyr.On("TurGetLensPosData").Default(Result(1).Out("value", 45000));
  kyr.On("ZdrGetLowThreshold").Returns(800);
  StandWriteJournal journal(kyr);
  journal.NameUnits({{kTurret, "Turret"}, {kFocus, "Focus"}, {kStand, ""}});
  std::uint32_t err = 0;
  journal.ZdrSelectUnits(kFocus, "Microns", &err);
  journal.ZdrSetLowThreshold(kFocus, 1000, &err);
  journal.TurSetLensPosData(kTurret, 2, 3, "Parf", 10000, &err);
  std::vector<StandWriteJournal::Failure> failures;
  EXPECT_EQ(journal.PutBackWrites(&failures),
            (std::vector<qzsetup::SettingWrite>{
                {"TurSetLensPosData", "Turret", {"2", "3", "Parf", "45000"}, "\"Parf\" of objective 3 on the stand"},
                {"ZdrSetLowThreshold", "Focus", {"800", "Microns"}, "the focus drive's lower threshold"}}));
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(journal.KeptCount(), 2u) << "listing keeps them";

  std::vector<qzsetup::SettingWrite> listed;
  journal.RecordInto(&listed);
  kyr.ClearCalls();
  err = 1;
  EXPECT_EQ(journal.KyrSetStandUserSettings(kStand, 3, &err), 1);
  EXPECT_EQ(err, 0u);
  journal.TurSetLensPosData(kTurret, 2, 4, "Mag", 7, &err);
  journal.TurGetPos(kTurret, &err);
  journal.RecordInto(nullptr);
  EXPECT_EQ(Log(kyr), (Lines{"TurGetPos"}));
  EXPECT_EQ(listed, (std::vector<qzsetup::SettingWrite>{
                        {"KyrSetStandUserSettings", "", {"3"}, "the stand's user settings"},
                        {"TurSetLensPosData", "Turret", {"2", "4", "Mag", "7"}, "\"Mag\" of objective 4 on the stand"}}));
  EXPECT_EQ(journal.KeptCount(), 2u) << "a write listed is not kept";
  // Made through the unit's handle now.
  journal.Apply(listed[1], &err);
  EXPECT_EQ(Log(kyr), (Lines{"TurGetPos", "TurSetLensPosData 2 4 Mag 7"}));
}

}  // namespace
