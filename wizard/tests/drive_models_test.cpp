// The focus drive and stage models: what they load, and the stage's
// reference run.
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;

// Both thresholds are scripted above 0 for every stand, so a 0 in the model means that the stand's
// answer was not taken. KEV2 ends at 1500 and 90000, HU at 0 and 0, while the hardware mode is 1
// on both.
TEST(FocusDriveModel, ThresholdsOnlyWhereTheStandTypeKeepsThem) {
  const std::pair<const char*, bool> cases[] = {{"KEV", true},  {"OSKA", false}, {"PE", true},    {"PEJ", true},
                                                {"KEV2", true}, {"UJO2", true},  {"PGYV", false}, {"HU", false}};
  for (const auto& [name, thresholds] : cases) {
    SCOPED_TRACE(name);
    WizardRig rig;
    rig.ScriptStand(name);
    rig.kyr.On("ZdrGetHardwareMode").Returns(1);
    rig.kyr.On("ZdrGetLowThreshold").Returns(1500);
    rig.kyr.On("ZdrGetUpperThreshold").Returns(90000);
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.stand.fDrive.hardwareMode, 1);
    EXPECT_EQ(rig.stand.fDrive.lowerThreshold, thresholds ? 1500 : 0);
    EXPECT_EQ(rig.stand.fDrive.upperThreshold, thresholds ? 90000 : 0);
  }
}

TEST(FocusDriveModel, AFailedThresholdReadIsReportedAndLeavesTheValue) {
  WizardRig rig;
  rig.ScriptStand("KEV2");
  rig.kyr.On("ZdrGetLowThreshold").Default(Failure(2, 2, 806, "threshold"));
  rig.kyr.On("ZdrGetUpperThreshold").Returns(70000);
  // Set before Init, so that a value left alone can be told from one reset to 0.
  rig.stand.fDrive.lowerThreshold = 12;
  // A refused threshold does not make Init fail, and the upper one is still read after the lower
  // one.
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.stand.fDrive.lowerThreshold, 12);
  EXPECT_EQ(rig.stand.fDrive.upperThreshold, 70000);
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Focus: threshold"});
}

TEST(StageModel, LoadKeepsTheModeAndSetsTheDawmicFlagForGood) {
  WizardRig rig;
  rig.ScriptStand("KEV2");
  rig.kyr.On("StgGetHardwareMode").Returns(1);
  rig.kyr.On("StgGetDescription").Default(Result(nullptr).Text("buf", "QZ DAWMIC stage"));
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.stand.stage.hardwareMode, 1);
  EXPECT_EQ(rig.stand.stage.dawmic, 1);
  rig.kyr.On("StgGetDescription").Default(Result(nullptr).Text("buf", "QZ stage"));
  // The description no longer holds the word, so this load would clear the flag if Load set it
  // anew each time.
  rig.stand.stage.Load();
  EXPECT_EQ(rig.stand.stage.dawmic, 1);
  rig.kyr.On("StgGetDescription").Default(Failure(5, 1, 502, "").Text("buf", "DAWMIC"));
  WizardRig other;
  other.ScriptStand("KEV2");
  // The failing call still fills the buffer with the word, so the model has to go by the error and
  // not by the text. A fresh rig is needed because the flag of the first one stays 1.
  other.kyr.On("StgGetDescription").Default(Failure(5, 1, 502, "").Text("buf", "DAWMIC"));
  ASSERT_TRUE(other.stand.Init());
  EXPECT_EQ(other.stand.stage.dawmic, 0) << "a failed read sets nothing";
}

// A stage with its server whose ends lie at (endX, endY).
struct StageRig : WizardRig {
  explicit StageRig(const char* standName, int endX = 500000, int endY = 330000) {
    Open(standName);
    // Scripted after Open, so these answers reach the model only through what stage.Init() itself
    // asks.
    kyr.On("StgGetHardwareMode").Returns(1);
    kyr.On("StgGetPosX").Returns(endX);
    kyr.On("StgGetPosY").Returns(endY);
  }
  // Keeps the calls whose name starts with "Stg", in their order. The mode queries are dropped, so
  // that no test depends on how often the model asks for the mode.
  std::vector<std::string> StageCalls() const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.calls())
      if (call.function.rfind("Stg", 0) == 0 && call.function != "StgGetHardwareMode")
        lines.push_back(Line(call, true));
    return lines;
  }
};

TEST(StageReferenceRun, WithoutServerOnlyTheLimitsAreSet) {
  WizardRig rig;
  rig.Open("KEV2");
  rig.stand.stage.Init();
  EXPECT_EQ(rig.CallsAmong({"StgSetLowLimit", "StgSetUpperLimit", "StgInit", "StgSetAckMode"}),
            (std::vector<std::string>{"StgSetLowLimit 0 0", "StgSetUpperLimit 720000 320000"}));
}

// The saved load position is approached between the two StgInit calls. The ends are then read as
// 500000 and 330000, and the stage goes to their middle, 250000 and 165000. The long time-out and
// the acknowledge mode are set before the first StgInit and changed back after the second. The
// focus goes to its threshold 100 and later back to 42000, the position it was read at.
TEST(StageReferenceRun, TheWholeRunWithTheFocusRetractedAndBack) {
  StageRig rig("KEV", 500000, 330000);
  rig.kyr.On("ZdrGetHardwareMode").Returns(1);
  rig.kyr.On("ZdrGetLowThreshold").Returns(100);
  rig.kyr.On("ZdrGetPos").Returns(42000);
  rig.kyr.On("StgLoadRange").Default(Result(1).Out("x", 480000).Out("y", 300000));
  rig.stand.stage.Init();
  EXPECT_TRUE(rig.boxes().empty()) << "no question when the focus was retracted";
  EXPECT_EQ(rig.StageCalls(),
            (std::vector<std::string>{
                "StgGetVersion 255", "StgGetFactor", "StgSetAckMode 1", "StgSetRange 9999999 9999999", "StgLoadRange",
                "StgSetTimeout 4000000", "StgSetAckMode 1", "StgInit 1", "StgSetSpeed 30000 30000",
                "StgSetPosXYOffs 480000 300000", "StgInit 2", "StgSetAckMode 0", "StgSetTimeout 40000", "StgGetPosX",
                "StgGetPosY", "StgSetPosXY 250000 165000", "StgSaveRange 480000 300000"}));
  EXPECT_EQ(rig.Calls("ZdrSetPos"), (std::vector<std::string>{"100 2", "42000 2"}));
}

TEST(StageReferenceRun, RangesFromWhereTheStageEnded) {
  struct Case {
    int end;
    int load;
    int range;
  };
  // The range is the end less 30000, unless the load position lies closer below the end. With end
  // 500000, a load position of 480000 is kept, but 300000 gives 470000. A load position equal to
  // the end does not count, so 480000 gives 450000. The last two rows sit on the border: 510000
  // gives 480000 either way, 510001 gives 480001.
  const Case cases[] = {{500000, 480000, 480000},
                        {500000, 300000, 470000},
                        {480000, 480000, 450000},
                        {510000, 480000, 480000},
                        {510001, 480000, 480001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.end) + " " + std::to_string(c.load));
    StageRig rig("KEV2", c.end, c.end);
    rig.kyr.On("StgLoadRange").Default(Result(1).Out("x", c.load).Out("y", c.load));
    rig.stand.stage.Init();
    const std::string range = std::to_string(c.range);
    EXPECT_EQ(rig.Calls("StgSaveRange"), std::vector<std::string>{range + " " + range});
  }
  // 20000 and 25000 less 30000 are -10000 and -5000, so neither axis has a range worth saving.
  // Below, 400000 gives 370000, and the negative axis is saved along with it.
  StageRig both("KEV2", 20000, 25000);
  both.stand.stage.Init();
  EXPECT_EQ(both.kyr.CallCount("StgSaveRange"), 0) << "no range of 0 or more";
  StageRig one("KEV2", 20000, 400000);
  one.stand.stage.Init();
  EXPECT_EQ(one.Calls("StgSaveRange"), std::vector<std::string>{"-10000 370000"}) << "one axis suffices";
}

TEST(StageReferenceRun, WithoutSavedRangeTheDefaultLoadPositionIsUsed) {
  StageRig rig("KEV2");
  // The failed read also hands out -1 for both axes, which must not become the load position.
  rig.kyr.On("StgLoadRange").Default(Failure(5, 3, 22, "").Out("x", -1).Out("y", -1));
  rig.stand.stage.Init();
  EXPECT_EQ(rig.Calls("StgSetPosXYOffs"), std::vector<std::string>{"720000 320000"});
}

TEST(StageReferenceRun, SpeedFromTheStageFactors) {
  struct Case {
    int a;
    int b;
    int speed;
  };
  // The first four rows follow 15000 * b / a: 2/1 gives 7500 and 1/2 gives 30000. The factor 3
  // does not follow it: 3/1 gives 30000, not 5000.
  for (const Case& c : {Case{2, 1, 7500}, Case{1, 1, 15000}, Case{2, 2, 15000}, Case{1, 2, 30000}, Case{3, 1, 30000}}) {
    SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
    StageRig rig("KEV2");
    rig.kyr.On("StgGetFactor").Default(Result(1).Out("x", c.a).Out("y", c.b));
    rig.stand.stage.Init();
    EXPECT_EQ(rig.stand.stage.speed, c.speed);
    const std::string s = std::to_string(c.speed);
    EXPECT_EQ(rig.Calls("StgSetSpeed"), std::vector<std::string>{s + " " + s});
  }
  StageRig rig("KEV2");
  rig.kyr.On("StgGetVersion").Default(Failure(5, 1, 502, ""));
  // With a version answered, these factors would give 7500, as in the first row above.
  rig.kyr.On("StgGetFactor").Default(Result(1).Out("x", 2).Out("y", 1));
  rig.stand.stage.Init();
  EXPECT_EQ(rig.stand.stage.speed, 30000) << "factors only from a stage that answers its version";
}

TEST(StageReferenceRun, OtherStandsAskTheUserAndCancelEndsTheRun) {
  StageRig rig("HU");
  // Queued before Init, because the box is shown and answered during the run.
  rig.recorded.messages.answers.push_back(qzui::MessageResult::Cancel);
  rig.stand.stage.Init();
  ASSERT_EQ(rig.boxes().size(), 1u);
  const qzui::MessageRequest& box = rig.boxes()[0];
  EXPECT_EQ(box.text, rig.strings.Text(sundrell::text::kLowerStageForInit));
  EXPECT_EQ(box.caption, "Information");
  EXPECT_EQ(box.buttons, qzui::MessageButtons::OkCancel);
  EXPECT_EQ(box.icon, qzui::MessageIcon::Information);
  EXPECT_EQ(box.modality, qzui::MessageModality::Task);
  EXPECT_EQ(rig.StageCalls(), (std::vector<std::string>{"StgGetVersion 255", "StgGetFactor", "StgSetAckMode 1"}));
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 0);
}

TEST(StageReferenceRun, TheQuestionReplacesARetractionThatCannotBeMade) {
  struct Case {
    const char* stand;
    int focusMode;
    FakeOutcome lower;
  };
  // Each row spoils one condition of the retraction. The last has a focus with server and a
  // threshold of 100, as in the KEV run above, so only the stand type can be the reason for the
  // question.
  const Case cases[] = {{"KEV2", 0, Result(100)},  // focus without server
                        {"KEV2", 1, Result(-1)},   // no threshold
                        {"HU2", 1, Failure(2, 2, 806, "")},
                        {"UJO2", 1, Result(100)}};  // not a stand that retracts
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stand);
    StageRig rig(c.stand);
    rig.kyr.On("ZdrGetHardwareMode").Returns(c.focusMode);
    rig.kyr.On("ZdrGetLowThreshold").Default(c.lower);
    rig.stand.stage.Init();
    EXPECT_EQ(rig.boxes().size(), 1u);
    EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 0);
    EXPECT_EQ(rig.kyr.CallCount("StgInit"), 2) << "OK goes on";
  }
}

TEST(StageReferenceRun, OnlyTheNamedFailuresAreReported) {
  StageRig rig("KEV2");
  rig.kyr.On("ZdrGetHardwareMode").Returns(1);
  rig.kyr.On("ZdrGetLowThreshold").Returns(100);
  // Only the first call fails; the later ones return 1, so a second "Stage: ack" box would be an
  // error of the model.
  rig.kyr.On("StgSetAckMode").Then(Failure(5, 1, 510, "ack")).Returns(1);
  rig.kyr.On("StgInit").Default(Failure(5, 2, 811, "init"));
  rig.kyr.On("StgSetPosXY").Default(Failure(5, 2, 811, "move"));
  rig.stand.stage.Init();
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Stage: ack"});
  EXPECT_EQ(rig.Calls("StgSetTimeout").back(), "40000") << "the run goes on to its end";
  // The focus position is not scripted here and reads 0, so 0 is where the focus returns to.
  EXPECT_EQ(rig.Calls("ZdrSetPos").back(), "0 2") << "and the focus goes back";
}

}  // namespace
