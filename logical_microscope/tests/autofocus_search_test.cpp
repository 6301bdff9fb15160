// Autofocus searches on the simulated focus drive and specimen.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/autofocus_test_kit.h"

using ::testing::HasSubstr;
using aftest::AfKitTest;
using aftest::ResetAutofocus;

namespace {

// Runs the autofocus searches against a simulated focus drive whose score curve peaks at a known
// position, then checks where the drive ends, which samples were recorded and which calls the
// fakes logged. Tests go through Prepare, which opens the autofocus, shapes the specimen and
// places the drive, so whatever the open reads, such as focusUnits or ffsApi, is assigned before
// it. ScoreListMode afterwards switches the short and far searches from single probes to recorded
// scans. Loops over cases reset the autofocus, the microscope and the fake before they prepare
// again.
constexpr std::int32_t kPeak = 30000;  // best focus, autofocus units

class AfSearchTest : public AfKitTest {
 protected:
  // A peak of the given width (control units) at kPeak, the drive at start.
  void Prepare(std::int32_t start, double width = 1500, double noise = 3, std::int32_t hole = aftest::kMag9) {
    // A failed assertion leaves only this helper, so after a failed open the test body still runs
    // on.
    ASSERT_EQ(Start(hole), 1) << rec.text;
    // The specimen is described in control units, so the peak is converted; the width is given in
    // control units already.
    FfsSetSpecimen(ControlOf(kPeak), width, 10000, 1000, noise);
    SetAfPosition(start);
    // Drops anything the open left in the record, so later checks see only what the search
    // reports.
    rec = ErrorRecord{};
  }

  // Command 103 with the value 1 selects the score-list scan. It has to follow Prepare, because
  // the bound server is asked to agree.
  void ScoreListMode() {
    std::int32_t one = 1;
    ASSERT_EQ(af_Control(103, &one, &rec), 1);
  }

  void ExpectError(std::int32_t errClass, std::int32_t number) {
    qztest::ExpectErrorRecord(std::nullopt, rec, {.module = 700, .errClass = errClass, .number = number});
  }
};

// Both sides of the peak, as offsets in autofocus units.
class AfSearchFromBothSides : public AfSearchTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(AfSearchFromBothSides, ShortSearchClimbsToThePeak) {
  Prepare(kPeak + GetParam());
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 2) << "the parabola through the last three probes";
  ASSERT_EQ(af_GetNumberOfData(), 3);
  // Samples are kept by position, not in the order of probing: coming from above, the climb runs
  // downward, yet sample 0 is still the lowest.
  EXPECT_LT(SamplePosition(0), SamplePosition(1));
  EXPECT_GT(SampleScore(1), SampleScore(0));
  EXPECT_GT(SampleScore(1), SampleScore(2));
}

TEST_P(AfSearchFromBothSides, SteppedFarSearchEndsAtTheBestStep) {
  // The start is 8 x 200 = 1600 away, at 31600 or 28400, so a scan of 4000 to each side contains
  // the peak from both starts.
  Prepare(kPeak + 8 * GetParam());
  EXPECT_EQ(af_FarRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 40) << "within one fine step";
  // From start - 4000 to start + 4000 in fine steps of 40.
  EXPECT_EQ(af_GetNumberOfData(), 201);
  EXPECT_NEAR(SamplePosition(0), kPeak + 8 * GetParam() - 4000, 1);
}

TEST_P(AfSearchFromBothSides, ConstantSpeedScanEndsNearThePeak) {
  Prepare(kPeak + 8 * GetParam());
  EXPECT_EQ(af_FarConstSpeedFocus(&rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 25);
  // Samples are taken while the drive is moving, not one per step, so only a lower bound is
  // checked.
  EXPECT_GT(af_GetNumberOfData(), 300);
  // A constant-speed move does not end by itself at the best sample; the search has to stop it,
  // and does so once.
  EXPECT_EQ(FfsCallCount("StopZdriveMove"), 1);
}

TEST_P(AfSearchFromBothSides, ScoreListShortScanFitsThePeak) {
  Prepare(kPeak + GetParam() / 5, 300);
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 1) << "a sample is 4 units apart";
  EXPECT_EQ(FfsCallCount("FocGetScoreList"), 1);
  EXPECT_EQ(af_GetNumberOfData(), 50);
  EXPECT_THAT(FfsCallLog(), HasSubstr("ByPass(71040,NULL)\n"));
  EXPECT_THAT(FfsCallLog(), HasSubstr("ByPass(71041, 5 "));
}

TEST_P(AfSearchFromBothSides, ScoreListFarScanFitsThePeak) {
  Prepare(kPeak + GetParam(), 800);
  ScoreListMode();
  EXPECT_EQ(af_FarRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 2) << "a sample is 20 units apart";
}

// Each test scales this offset to its own range: 200 for the short climb, 8 x 200 = 1600 for the
// far searches, 200 / 5 = 40 for the short score-list scan.
INSTANTIATE_TEST_SUITE_P(AboveAndBelow, AfSearchFromBothSides, ::testing::Values(200, -200));

// The best position of the short search: pc + o x (m - a) / (sc - a).
TEST(AfShortSearchPeak, FitsTheNeighbourScores) {
  struct Case {
    std::uint32_t down, centre, up;
    std::int32_t width, best;
  };
  // Here a is the mean of the two neighbour scores, m the higher of them, and the offset o points
  // toward that one. In the last row a is 2147483250, so 20 x 250 / 397 = 12.59 gives 1012,
  // although the sum of the neighbours exceeds the signed 32-bit range.
  const Case cases[] = {
      {100, 200, 150, 40, 1006},  // 1000 + 20 x (150 - 125) / (200 - 125)
      {150, 200, 100, 40, 994},   // the mirror image, truncated toward zero
      {100, 200, 100, 40, 1000},  // equal neighbours: the centre
      {100, 200, 150, 80, 1013},  // after widening: h = 80 / 2
      {100, 200, 150, 41, 1006},  // h = 41 / 2 = 20
      {2147483000u, 2147483647u, 2147483500u, 40, 1012},  // no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    EXPECT_EQ(kyr::af::ShortSearchPeak(1000, c.down, c.centre, c.up, c.width), c.best);
  }
}

TEST_F(AfSearchTest, ShortSearchOnFlatScoresWidensOnceAndReturnsToTheStart) {
  Prepare(kPeak);
  // Replaces the peak by a constant score of 1000 without noise, so no probe can beat another.
  FfsSetSpecimen(0, 1, 0, 1000, 0);
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 0);
  // A flat curve returns 0 with no error number here, whereas the score-list scan reports 803 for
  // it.
  EXPECT_EQ(rec.number, 0);
  EXPECT_NEAR(AfPosition(), kPeak, 1);
  ASSERT_EQ(af_GetNumberOfData(), 3);
  EXPECT_EQ(SamplePosition(0), SamplePosition(1) - 80) << "neighbours at twice the step";
  EXPECT_EQ(SamplePosition(2), SamplePosition(1) + 80);
  // start, +40, -40, widened +80, -80, and the move back
  EXPECT_EQ(FfsCallCount("SetZDrivePos"), 5);
}

TEST_F(AfSearchTest, ShortSearchWorksInMicrons) {
  focusUnits = "Microns";
  Prepare(kPeak - 200);
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text << FfsCallLog();
  EXPECT_NEAR(AfPosition(), kPeak, 20);
}

TEST_F(AfSearchTest, SteppedSearchStopsWhereTheDriveStops) {
  Prepare(kPeak);
  // The travel ends 1000 units above the start.
  FfsSetDrive(ControlOf(kPeak), kUpperThreshold, 0, ControlOf(kPeak + 1000));
  EXPECT_EQ(af_FarRangeFocus(0, &rec), 1) << rec.text;
  const std::int32_t n = af_GetNumberOfData();
  EXPECT_LT(n, 200);
  // The last step could not move the drive, so its sample repeats the position before it. That is
  // where the scan ends: 5000 / 40 = 125 steps reach the stop, against 200 steps for the full
  // range.
  EXPECT_EQ(SamplePosition(n - 1), SamplePosition(n - 2));
  EXPECT_NEAR(AfPosition(), kPeak, 40);
}

TEST_F(AfSearchTest, ConstantSpeedScanWithBestFirstSampleReturnsToTheStart) {
  Prepare(kPeak + 6000, 30000, 0);  // scores fall all along the scan
  EXPECT_EQ(af_FarConstSpeedFocus(&rec), 1) << rec.text;
  // A best score at the first sample means no peak inside the scan, so the drive goes back to
  // where it began, and the search still returns 1.
  EXPECT_NEAR(AfPosition(), kPeak + 6000, 1);
  EXPECT_GT(SampleScore(0), SampleScore(1));
}

TEST_F(AfSearchTest, CombinedSearchScansAtConstantSpeedUpToIndexTen) {
  Prepare(kPeak + 1000);
  EXPECT_EQ(af_FarCombFocus(0, &rec), 1) << rec.text;
  EXPECT_EQ(FfsCallCount("MoveZdrive"), 1);
  EXPECT_NEAR(AfPosition(), kPeak, 25);

  // Clears the call log as well; otherwise the MoveZdrive of the first objective would be counted
  // for the second.
  FfsReset();
  ResetAutofocus();
  CloseMicroscope();
  Prepare(kPeak + 1000, 1500, 3, aftest::kMag12);
  EXPECT_EQ(af_FarCombFocus(0, &rec), 1) << rec.text;
  EXPECT_EQ(FfsCallCount("MoveZdrive"), 0);
  EXPECT_NEAR(AfPosition(), kPeak, 20) << "stepped in fine steps of 20";
}

TEST_F(AfSearchTest, ScoreListScanOnFlatScoresDoublesUntilNoRunIsLeft) {
  Prepare(kPeak);
  FfsSetSpecimen(0, 1, 0, 1000, 0);
  std::int32_t samples = 150;
  // One doubling takes 150 to 300, past the 200 entries a list is asked for, which makes the
  // second run the last.
  ASSERT_EQ(af_Control(113, &samples, &rec), 1);
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 0);
  ExpectError(2, 803);
  // The second run has 300 samples and is the last; the list never asks
  // for more than 200.
  EXPECT_THAT(FfsCallLog(), HasSubstr("FocGetScoreList(150)\n"));
  EXPECT_THAT(FfsCallLog(), HasSubstr("FocGetScoreList(200)\n"));
  EXPECT_EQ(FfsCallCount("FocGetScoreList"), 2);
  // (200 / 10) / (150 x 0.02) and (400 / 10) / (300 x 0.02), truncated
  EXPECT_STREQ(FfsListSpeeds(), "6 6 ");
  EXPECT_NEAR(AfPosition(), kPeak, 1) << "back at the start";
}

TEST_F(AfSearchTest, ScoreListSpeedCoversTheRangeInTheSamples) {
  struct Case {
    std::int32_t samples, range;
    double timePerSample;
    const char* speed;
  };
  // The division of the range by 10 is integral, but the one by the scan time is not: 205 / 10 =
  // 20, then 20 / 1.2 = 16.67, cut to 16. The last row is 1000 / (200 x 0.001) = 5000.
  const Case cases[] = {
      {50, 200, 0.02, "20 "},      // (200 / 10) / (50 x 0.02)
      {60, 205, 0.02, "16 "},      // 205 / 10 is 20: 20 / 1.2
      {200, 10000, 0.001, "5000 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    ResetAutofocus();
    CloseMicroscope();
    FfsReset();
    Prepare(kPeak + 40, 300);
    FfsSetTimePerSample(c.timePerSample);
    std::int32_t value = c.samples;
    ASSERT_EQ(af_Control(113, &value, &rec), 1);
    value = c.range;
    ASSERT_EQ(af_Control(117, &value, &rec), 1);
    ScoreListMode();
    af_ShortRangeFocus(0, &rec);
    // Later runs append their own speeds, so only the first is compared; the result of the search
    // does not matter here.
    EXPECT_THAT(FfsListSpeeds(), ::testing::StartsWith(c.speed));
  }
}

// The fit moves the drive in control units (an absolute move); a window
// whose first two recorded positions are equal has an interpolation step
// of 0: no peak, no move, no failure.
TEST_F(AfSearchTest, ScoreListFitWithoutInterpolationStepEndsWithoutMove) {
  struct Case {
    std::int32_t stillStart;
    std::int32_t absoluteMoves;
  };
  const Case cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stillStart);
    ResetAutofocus();
    CloseMicroscope();
    FfsReset();
    Prepare(kPeak + 40, 300);
    FfsSetStillStart(c.stillStart);
    ScoreListMode();
    EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
    EXPECT_EQ(rec.number, 0);
    EXPECT_THAT(FfsCallLog(), HasSubstr("ByPass(71041,"));
    const std::string log = FfsCallLog();
    std::int32_t absolute = 0;
    // Walks the log one move at a time. The two characters before the closing bracket hold the
    // last argument, so ",2" marks an absolute move and relative ones are passed over.
    for (std::size_t at = log.find("SetZDrivePos("); at != std::string::npos; at = log.find("SetZDrivePos(", at + 1))
      if (log.compare(log.find(')', at) - 2, 2, ",2") == 0) ++absolute;
    EXPECT_EQ(absolute, c.absoluteMoves);
  }
}

TEST_F(AfSearchTest, ScoreListScanWidensAFlatCurve) {
  Prepare(kPeak, 3000, 0);  // nearly flat over 200 units
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_THAT(FfsCallLog(), HasSubstr("FocGetScoreList(50)\n"));
  // Widening doubles the samples along with the range, so the spacing between samples stays the
  // same.
  EXPECT_THAT(FfsCallLog(), HasSubstr("FocGetScoreList(100)\n"));
  // "71040" before every run, "71041" once for the fit
  EXPECT_EQ(FfsCallCount("ByPass"), FfsCallCount("FocGetScoreList") + 1);
  EXPECT_NEAR(AfPosition(), kPeak, 8);
}

TEST_F(AfSearchTest, ScoreListScanShiftsTowardAPeakAtTheEnd) {
  // The peak is 150 units above the start, more than half the 200 unit range, so the first run
  // ends on rising scores and a second one is needed.
  Prepare(kPeak - 150, 300);
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_EQ(FfsCallCount("FocGetScoreList"), 2);
  EXPECT_NEAR(AfPosition(), kPeak, 6);
}

TEST_F(AfSearchTest, ScoreListScanNeedsTheListFunctions) {
  // The open accepts a server without this function; the lack shows only when a score-list search
  // starts, and before anything moves.
  ffsApi = aftest::FfsApi({"FocGetScoreList"});
  Prepare(kPeak);
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 0);
  ExpectError(3, 28);
  EXPECT_EQ(FfsCallCount("SetZDrivePos"), 0);
}

TEST_F(AfSearchTest, ScoreListScanRefusesOlderStands) {
  // Set before Prepare so that the opened stand already gives this description.
  FakeSetAnswer("GetStandDescription", "OSKA upright stand");
  Prepare(kPeak);
  ScoreListMode();
  EXPECT_EQ(af_FarRangeFocus(0, &rec), 0);
  ExpectError(3, 28);
  EXPECT_EQ(FfsCallCount("SetZDrivePos"), 0);
}

TEST_F(AfSearchTest, ScoreListScanWithoutTimePerSampleFails) {
  // The time per sample is a divisor of the scan speed, so with 0 the search has to give up before
  // it asks for a list.
  FfsSetTimePerSample(0);
  Prepare(kPeak + 40, 300);
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 0);
  ExpectError(2, 803);
  EXPECT_EQ(FfsCallCount("FocGetScoreList"), 0);
  EXPECT_NEAR(AfPosition(), kPeak + 40, 1);
}

TEST_F(AfSearchTest, ScoreListFailureOfTheServerReturnsToTheStart) {
  Prepare(kPeak + 40, 300);
  // A negative result makes the search repeat the run, five times in all, before it restores the
  // start and reports the same 803 as for a flat curve.
  FfsSetListResult(-1);
  ScoreListMode();
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 0);
  ExpectError(2, 803);
  EXPECT_EQ(FfsCallCount("FocGetScoreList"), 5) << "the first run and four more";
  EXPECT_NEAR(AfPosition(), kPeak + 40, 1);
}

TEST_F(AfSearchTest, UnknownFocusUnitFailsEverySearchWithoutMoving) {
  focusUnits = "Turns";
  Prepare(kPeak);
  // The unary plus turns each lambda into a plain function pointer; without it the four would have
  // different types and could not share one list.
  for (auto search : {+[](ErrorRecord* r) { return af_ShortRangeFocus(0, r); },
                      +[](ErrorRecord* r) { return af_FarRangeFocus(0, r); },
                      +[](ErrorRecord* r) { return af_FarConstSpeedFocus(r); },
                      +[](ErrorRecord* r) { return af_FarCombFocus(0, r); }}) {
    rec = ErrorRecord{};
    EXPECT_EQ(search(&rec), 0);
    ExpectError(2, 803);
  }
  // The log is not reset inside the loop, so these counts cover all four searches.
  EXPECT_EQ(FfsCallCount("SetZDrivePos"), 0);
  EXPECT_EQ(FfsCallCount("MoveZdrive"), 0);
}

TEST_F(AfSearchTest, SearchesSetTheAcknowledgeModeOfTheStand) {
  Prepare(kPeak + 100);
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_THAT(FakeCallLog(), HasSubstr("SetAckMode(1) 10"));
}

}  // namespace
