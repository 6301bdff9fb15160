// LineWatchKyrApi: the line faults in a row per component, what ends them
// (an answer over the line, the stand's own error) and what does not (a
// call the kit's files may answer, the kit's own failure, another
// component's answer), and the silence told once until its component
// answers again.
#include "app_common/kyr_api/line_watch.h"

#include <gtest/gtest.h>

#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace {

using qz::LineWatchKyrApi;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Result;

constexpr int kSilent = LineWatchKyrApi::kSilentAfter;

enum class Read { kTurretPosition, kTurretLensData, kFocusPosition };

struct Rig {
  // The read with that outcome, its failure's record taken as a reporter
  // takes it.
  void Call(Read read, const FakeOutcome& outcome) {
    std::uint32_t err = 0;
    std::int32_t value = 0;
    switch (read) {
      case Read::kTurretPosition:
        kyr.On("TurGetPos").Then(outcome);
        watch.TurGetPos(turret, &err);
        break;
      case Read::kTurretLensData:
        kyr.On("TurGetLensPosData").Then(outcome);
        watch.TurGetLensPosData(turret, 2, 1, "Mag", &value, &err);
        break;
      case Read::kFocusPosition:
        kyr.On("ZdrGetPos").Then(outcome);
        watch.ZdrGetPos(focus, 2, &err);
        break;
    }
    if (err == 0) return;
    ErrorRecord record{};
    watch.KyrGetLastError(&record);
  }
  void Lose(int times, Read read = Read::kTurretPosition) {
    for (int i = 0; i < times; ++i) Call(read, Result(-1).Fails(3, 1, 503, "Device QZKEV2 timed out."));
  }

  explicit Rig(LineWatchKyrApi::LineFaultTest isLineFault = qz::IsReplyLostOrGarbled,
               LineWatchKyrApi::Runs runs = LineWatchKyrApi::Runs::kPerComponent)
      : watch(kyr, isLineFault, runs) {}

  FakeKyrApi kyr;
  LineWatchKyrApi watch;
  TurHandle* turret = FakeKyrApi::Handle<TurHandle>(3);
  ZdrHandle* focus = FakeKyrApi::Handle<ZdrHandle>(2);
};

TEST(LineWatch, TheFaultsInARowOfAComponentMakeItsLineSilentUntilItAnswers) {
  struct Case {
    const char* what;
    Read between;  // the call made after kSilent - 1 lost replies of the turret
    FakeOutcome outcome;
    bool silentAfter;  // the next lost reply of the turret says silent
  };
  const Case cases[] = {
      {"the turret answers", Read::kTurretPosition, Result(2), false},
      {"the stand answers with an error of its own", Read::kTurretPosition,
       Result(0).Fails(3, 2, 803, "Function error in microscope stand."), false},
      {"a garbled reply is a fault as well", Read::kTurretPosition,
       Result(0).Fails(3, 1, 523, "Erroneous data received: 2\xb7"), true},
      {"a call never lost may be answered from the kit's files", Read::kTurretLensData, Result(1), true},
      {"the kit's own failure tells nothing of the line", Read::kTurretPosition,
       Result(0).Fails(3, 3, 28, "Function not implemented."), true},
      {"another component's answer", Read::kFocusPosition, Result(100), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.Lose(1, Read::kFocusPosition);  // the focus is read over the line too
    rig.Lose(kSilent - 1);
    EXPECT_FALSE(rig.watch.LastFailureWasSilence());
    rig.Call(c.between, c.outcome);
    rig.Lose(1);
    EXPECT_TRUE(rig.watch.LastFailureWasLineFault());
    EXPECT_EQ(rig.watch.LastFailureWasSilence(), c.silentAfter);
  }
}

TEST(LineWatch, ASilenceIsToldOnceUntilItsComponentAnswersAgain) {
  Rig rig;
  rig.Lose(kSilent);
  ASSERT_TRUE(rig.watch.LastFailureWasSilence());
  EXPECT_FALSE(rig.watch.SilenceTold());
  rig.watch.TellSilence();
  rig.Lose(3);
  EXPECT_TRUE(rig.watch.LastFailureWasSilence());
  EXPECT_TRUE(rig.watch.SilenceTold());
  rig.Call(Read::kTurretPosition, Result(2));
  EXPECT_FALSE(rig.watch.SilenceTold());
  rig.Lose(kSilent - 1);
  EXPECT_FALSE(rig.watch.LastFailureWasSilence());
  rig.Lose(1);
  EXPECT_TRUE(rig.watch.LastFailureWasSilence());
}

// Where the components share one line, their faults make one run, and an
// answer over the line to any of them ends it.
TEST(LineWatch, OnOneLineTheFaultsOfEveryComponentMakeOneRun) {
  struct Case {
    const char* what;
    LineWatchKyrApi::Runs runs;
    bool focusAnswersBetween;
    bool silentAfter;
  };
  using Runs = LineWatchKyrApi::Runs;
  const Case cases[] = {
      {"the focus's and the turret's faults, per component", Runs::kPerComponent, false, false},
      {"the focus's and the turret's faults, on one line", Runs::kPerLine, false, true},
      {"the focus answers, per component", Runs::kPerComponent, true, true},
      {"the focus answers, on one line", Runs::kPerLine, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(qz::IsReplyLostOrGarbled, c.runs);
    rig.Lose(1, Read::kFocusPosition);  // the focus is read over the line
    rig.Lose(kSilent - 2);
    if (c.focusAnswersBetween) {
      rig.Lose(1);
      rig.Call(Read::kFocusPosition, Result(100));
    }
    rig.Lose(1);
    EXPECT_TRUE(rig.watch.LastFailureWasLineFault());
    EXPECT_EQ(rig.watch.LastFailureWasSilence(), c.silentAfter);
  }
}

// A unit that gives no answer is reported by the older and the stereo
// stands' servers as no hardware: a fault of the line for the programs that
// watch it so, the stand's own error for the others.
TEST(LineWatch, AUnitThatGaveNoAnswerIsALineFaultWhereTheProgramSaysSo) {
  for (const bool unitSilent : {false, true}) {
    SCOPED_TRACE(unitSilent ? "IsReplyLostOrUnitSilent" : "IsReplyLostOrGarbled");
    Rig rig(unitSilent ? qz::IsReplyLostOrUnitSilent : qz::IsReplyLostOrGarbled);
    for (int i = 0; i < kSilent; ++i)
      rig.Call(Read::kFocusPosition, Result(0).Fails(2, 2, 800, "No hardware present for component BOQ."));
    EXPECT_EQ(rig.watch.LastFailureWasLineFault(), unitSilent);
    EXPECT_EQ(rig.watch.LastFailureWasSilence(), unitSilent);
  }
}

}  // namespace
