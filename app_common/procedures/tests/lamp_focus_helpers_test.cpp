// The nosepiece pages' helpers: lamp brightness in control units and the
// focus drive's safe position.
#include "app_common/procedures/tests/ujo2_test_kit.h"

namespace {

using namespace ujo2test;
using qz::GetLampBrightnessInControlUnits;
using qz::LowerFocusToSafePosition;

// CallsAmong compares only the calls named here, in their order; other calls do not show up in the
// result.
const std::vector<std::string> kLampCalls{"LmpGetUnits", "LmpSelectUnits", "LmpGetBrightness"};
// The calls of both ways down are listed, the drive to the threshold and the relative move. An
// expected list without ZdrGetCal and ZdrSetOffs therefore proves that the relative move was not
// taken.
const std::vector<std::string> kFocusCalls{"ZdrGetLowThreshold", "ZdrSelectUnits", "ZdrSetPos", "ZdrGetCal",
                                           "LcvFromDouble", "ZdrSetOffs"};

class LampHelperTest : public ::testing::Test {
 protected:
  FakeKyrApi kyr;
  LmpHandle* lamp = FakeKyrApi::Handle<LmpHandle>(1);
  // Neither 0 nor 1, so a flag that was never written is noticed.
  int error = -1;
};

TEST_F(LampHelperTest, ReadsInControlUnitsAndRestoresTheShownUnits) {
  kyr.On("LmpGetUnits").Default(Result(0).Text("buf", "Volt"));
  kyr.On("LmpGetBrightness").Returns(4711);
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, lamp, &error), 4711);
  EXPECT_EQ(error, 0);
  // The shown units must be read before Control is selected, otherwise there is nothing to go back
  // to. The "Volt" scripted above returns as the argument of the last call.
  EXPECT_EQ(CallsAmong(kyr, kLampCalls), (std::vector<std::string>{"LmpGetUnits 128", "LmpSelectUnits Control",
                                                                   "LmpGetBrightness", "LmpSelectUnits Volt"}));
}

TEST_F(LampHelperTest, FailuresSetTheFlag) {
  // The brightness is read but restoring the units fails: value and flag.
  kyr.On("LmpGetBrightness").Returns(100);
  // The first selection is the switch to Control, the second the way back, so only the restore
  // fails.
  kyr.On("LmpSelectUnits").Then(Result(1)).Then(Failure(1, 3, 4));
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, lamp, &error), 100);
  EXPECT_EQ(error, 1);
  // The read fails: its value with the flag.
  kyr.On("LmpGetBrightness").Then(Failure(1, 2, 801).Returns(0));
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, lamp, &error), 0);
  EXPECT_EQ(error, 1);
  // Control units cannot be selected: -1, and nothing more is asked.
  kyr.ClearCalls();
  kyr.On("LmpSelectUnits").Then(Failure(1, 3, 4));
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, lamp, &error), -1);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(kyr.CallCount("LmpGetBrightness"), 0);
  // The shown units cannot be read: the lamp is left alone.
  kyr.ClearCalls();
  kyr.On("LmpGetUnits").Then(Failure(1, 3, 4));
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, lamp, nullptr), -1);
  EXPECT_EQ(kyr.CallCount("LmpSelectUnits"), 0);
}

TEST_F(LampHelperTest, WithoutLampMinusOne) {
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, nullptr, &error), -1);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(GetLampBrightnessInControlUnits(kyr, nullptr, nullptr), -1);
  EXPECT_TRUE(kyr.calls().empty());
}

class FocusHelperTest : public ::testing::Test {
 protected:
  // LcvFromDouble runs the production conversion, so the distance expected in control units is
  // really calculated from the calibration instead of being scripted.
  FocusHelperTest() { kyr.PassThrough(production, {"LcvFromDouble"}); }
  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  ZdrHandle* focus = FakeKyrApi::Handle<ZdrHandle>(2);
  int error = -1;
};

TEST_F(FocusHelperTest, DrivesToTheLowerThresholdInControlUnits) {
  kyr.On("ZdrGetLowThreshold").Returns(500);
  EXPECT_TRUE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 0);
  // The threshold 500 is a position in control units, so Control is selected before the drive and
  // microns afterwards.
  EXPECT_EQ(CallsAmong(kyr, kFocusCalls),
            (std::vector<std::string>{"ZdrGetLowThreshold", "ZdrSelectUnits Control", "ZdrSetPos 500 2",
                                      "ZdrSelectUnits Microns"}));
  kyr.On("ZdrSetPos").Then(Failure(2, 2, 802));
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 1);
  EXPECT_EQ(CallsAmong(kyr, kFocusCalls).back(), "ZdrSelectUnits Microns") << "the units end as microns";
}

TEST_F(FocusHelperTest, NeverDrivesAThresholdInOtherUnits) {
  kyr.On("ZdrGetLowThreshold").Returns(500);
  // If Control cannot be selected, 500 would be read in whatever units are active and mean another
  // height, so the focus must stay where it is.
  kyr.On("ZdrSelectUnits").Then(Failure(2, 3, 4));
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 1);
  EXPECT_EQ(kyr.CallCount("ZdrSetPos"), 0);
}

TEST_F(FocusHelperTest, WithoutThresholdMovesFourThousandMicronsDown) {
  // A threshold of 0 counts as none set, and the focus is lowered relative to its present
  // position.
  kyr.On("ZdrGetLowThreshold").Returns(0);
  kyr.On("ZdrGetCal").Returns(qz::MakeValuePair(2, 1));  // 2 control units per micron
  EXPECT_TRUE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 0);
  // 4000 microns at 2 control units each give 8000, negative for down. No ZdrSetPos appears, as
  // there is no absolute target.
  EXPECT_EQ(CallsAmong(kyr, {"ZdrSelectUnits", "ZdrSetOffs", "ZdrSetPos"}),
            (std::vector<std::string>{"ZdrSelectUnits Microns", "ZdrSetOffs -8000 0"}));

  kyr.On("ZdrSetOffs").Then(Failure(2, 2, 803));
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 1);
  kyr.ClearCalls();
  // Without the calibration the distance cannot be converted, so no move is made.
  kyr.On("ZdrGetCal").Then(Failure(2, 3, 4));
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(kyr.CallCount("ZdrSetOffs"), 0);
  kyr.On("ZdrSelectUnits").Then(Failure(2, 3, 4));
  // Reset, because the flag may still hold 1 from the failures before and would then prove
  // nothing.
  error = 0;
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 1);
}

TEST_F(FocusHelperTest, AFailedThresholdReadOrNoFocus) {
  kyr.On("ZdrGetLowThreshold").Then(Failure(2, 2, 804));
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, focus, &error));
  EXPECT_EQ(error, 1);
  // A failed read is not treated like a threshold of 0: the helper stops after this one call and
  // does not fall back to the relative move.
  EXPECT_EQ(kyr.calls().size(), 1u);
  // The lamp helper sets the flag when it has no lamp; this helper leaves it alone without a focus
  // drive, so a caller must look at the return value.
  error = 7;
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, nullptr, &error));
  EXPECT_EQ(error, 7) << "the flag is not written without a focus drive";
  EXPECT_FALSE(LowerFocusToSafePosition(kyr, nullptr, nullptr));
}

}  // namespace
