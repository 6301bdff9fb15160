// The start-up's copy of what it read, in front of the fake logical
// microscope: a read asked again is answered with what it got, until a call
// that may change it; a failed read is asked again; outside the start-up
// every call goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "control/startup_read_copy.h"
#include "platform/qzdefs.h"

namespace {

using pelvoran::StartupReadCopy;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;

TurHandle* const kTurret = FakeKyrApi::Handle<TurHandle>(1);
ZdrHandle* const kFocus = FakeKyrApi::Handle<ZdrHandle>(2);
StgHandle* const kStage = FakeKyrApi::Handle<StgHandle>(3);
FloHandle* const kFluo = FakeKyrApi::Handle<FloHandle>(4);
KyrHandle* const kStand = FakeKyrApi::Handle<KyrHandle>(5);

class StartupReadCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kyr.On("TurGetPos").Returns(3);
    kyr.On("TurGetID").Returns(1);
    kyr.On("ZdrGetPos").Returns(-2000);
    kyr.On("TurGetLensPosData").Default(Result(1).Out("value", 40));
    kyr.On("FloGetPosName").Default(Result(1).Text("buf", "FITC"));
    kyr.On("StgGetPos").Returns(qz::MakeValuePair(700, -300));
    copy.Begin();
  }
  std::int32_t Mag(std::int32_t hole, std::int32_t source = 2) {
    std::int32_t value = 0;
    std::uint32_t err = 7;
    copy.TurGetLensPosData(kTurret, source, hole, "Mag", &value, &err);
    EXPECT_EQ(err, 0u);
    return value;
  }

  FakeKyrApi kyr;
  StartupReadCopy copy{kyr};
  std::uint32_t err = 0;
};

// Which call after a first read of each kind lets the second go to the
// microscope again.
TEST_F(StartupReadCopyTest, ACallThatMayChangeAnAnswerDropsIt) {
  struct Case {
    const char* what;
    std::function<void()> between;
    int turretPositionReads;  // TurGetPos calls that reached the fake, of two
    int focusReads;           // ZdrGetPos calls, of two
    int magReads;             // hole 2's "Mag", of two
  };
  const Case cases[] = {
      {"nothing", [] {}, 1, 1, 1},
      {"a read of another component", [&] { copy.StgGetPosX(kStage, &err); }, 1, 1, 1},
      {"the acknowledge mode", [&] { copy.KyrSetStandAckMode(kStand, 1, &err); }, 1, 1, 1},
      {"the stage's speed", [&] { copy.StgSetSpeed(kStage, 100, 100, &err); }, 1, 1, 1},
      {"the nosepiece's operation mode", [&] { copy.TurSetOperMode(kTurret, 2, &err); }, 1, 1, 1},
      {"another datum written", [&] { copy.TurSetLensPosData(kTurret, 2, 2, "Step", 1, &err); }, 1, 1, 1},
      {"the datum written", [&] { copy.TurSetLensPosData(kTurret, 2, 2, "Mag", 9, &err); }, 1, 1, 2},
      {"the nosepiece's units", [&] { copy.TurSelectUnits(kTurret, "Control", &err); }, 2, 1, 2},
      {"the focus units", [&] { copy.ZdrSelectUnits(kFocus, "Microns", &err); }, 1, 2, 1},
      {"a focus move", [&] { copy.ZdrSetPos(kFocus, 0, 1, &err); }, 1, 2, 1},
      {"a nosepiece turn", [&] { copy.TurSetPos(kTurret, 2, &err); }, 2, 2, 2},
      {"a command to the stand", [&] { copy.KyrByPass(kStand, "70005", " 1", nullptr, &err); }, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    copy.End();
    copy.Begin();
    kyr.ClearCalls();
    copy.TurGetPos(kTurret, &err);
    copy.ZdrGetPos(kFocus, 1, &err);
    Mag(2);
    c.between();
    EXPECT_EQ(copy.TurGetPos(kTurret, &err), 3);
    EXPECT_EQ(copy.ZdrGetPos(kFocus, 1, &err), -2000);
    EXPECT_EQ(Mag(2), 40);
    EXPECT_EQ(kyr.CallCount("TurGetPos"), c.turretPositionReads);
    EXPECT_EQ(kyr.CallCount("ZdrGetPos"), c.focusReads);
    EXPECT_EQ(kyr.CallCount("TurGetLensPosData"), c.magReads);
  }
}

TEST_F(StartupReadCopyTest, ArgumentsAskOtherQuestions) {
  Mag(1);
  Mag(2);
  Mag(2, 1);
  Mag(1);
  copy.ZdrGetPos(kFocus, 1, &err);
  copy.ZdrGetPos(kFocus, 2, &err);
  EXPECT_EQ(kyr.CallCount("TurGetLensPosData"), 3) << "hole and source";
  EXPECT_EQ(kyr.CallCount("ZdrGetPos"), 2) << "the kind of position";
}

TEST_F(StartupReadCopyTest, AFailedReadIsAskedAgainAndReported) {
  kyr.On("TurGetID").Then(Failure(3, 3, 16)).Then(Result(2));
  std::uint32_t first = 0;
  copy.TurGetID(kTurret, &first);
  EXPECT_EQ(first, 1u);
  std::uint32_t second = 1;
  EXPECT_EQ(copy.TurGetID(kTurret, &second), 2);
  EXPECT_EQ(second, 0u) << "the answer kept clears the flag";
  EXPECT_EQ(copy.TurGetID(kTurret, &second), 2);
  EXPECT_EQ(kyr.CallCount("TurGetID"), 2);
}

TEST_F(StartupReadCopyTest, OutsideTheStartUpEveryCallGoesOn) {
  copy.End();
  copy.TurGetPos(kTurret, &err);
  copy.TurGetPos(kTurret, &err);
  EXPECT_EQ(kyr.CallCount("TurGetPos"), 2);
  EXPECT_EQ(copy.answersKept(), 0u);
}

// The start-up's begin and end are told to the logical microscope, whose
// servers answer from what the stand answered below the copy.
TEST_F(StartupReadCopyTest, BeginAndEndAreToldToTheLogicalMicroscope) {
  ASSERT_EQ(kyr.CallCount("KyrSetStartUp"), 1);
  EXPECT_EQ(kyr.calls().front().IntArg("on"), 1) << "Begin in SetUp";
  copy.End();
  ASSERT_EQ(kyr.CallCount("KyrSetStartUp"), 2);
  EXPECT_EQ(kyr.calls().back().IntArg("on"), 0);
}

// A name asked into a smaller buffer is cut as the library cuts it; a
// larger one is asked again only when the name kept may have been cut.
TEST_F(StartupReadCopyTest, ANameIsAnsweredCutToTheBuffer) {
  char name[16] = {};
  copy.FloGetPosName(kFluo, 2, 3, name, sizeof name, &err);
  char shortName[3] = {};
  EXPECT_EQ(copy.FloGetPosName(kFluo, 2, 3, shortName, sizeof shortName, &err), 1);
  EXPECT_STREQ(shortName, "FI");
  EXPECT_EQ(copy.FloGetPosName(kFluo, 2, 3, name, sizeof name, &err), 1);
  EXPECT_STREQ(name, "FITC");
  EXPECT_EQ(kyr.CallCount("FloGetPosName"), 1);

  copy.FloGetPosName(kFluo, 1, 4, shortName, sizeof shortName, &err);
  copy.FloGetPosName(kFluo, 1, 4, name, sizeof name, &err);
  EXPECT_EQ(kyr.CallCount("FloGetPosName"), 3) << "a cut name is no answer for a larger buffer";
}

// The library reads both axes for each of the three: one pair answers them.
TEST_F(StartupReadCopyTest, TheStagePositionAnswersBothAxes) {
  EXPECT_EQ(copy.StgGetPos(kStage, &err), qz::MakeValuePair(700, -300));
  EXPECT_EQ(copy.StgGetPosX(kStage, &err), 700);
  EXPECT_EQ(copy.StgGetPosY(kStage, &err), -300);
  EXPECT_EQ(copy.StgGetPos(kStage, &err), qz::MakeValuePair(700, -300));
  EXPECT_EQ(kyr.CallCount("StgGetPos") + kyr.CallCount("StgGetPosX") + kyr.CallCount("StgGetPosY"), 1);
}

}  // namespace
