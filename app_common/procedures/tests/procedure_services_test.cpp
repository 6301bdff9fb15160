/*
 * Checks three stand helpers against a scripted interface that records each call: the server test
 * on a configuration entry, the lowering of the focus and the lamp reading in control units.
 * Scripted answers go in, and the tests look at the results, the error value and the recorded
 * calls. The two device helpers change the unit for their work, and the tests expect a final unit
 * selection after it.
 */
#include "procedure_services.h"

#include <gtest/gtest.h>

#include "fake_kyr_api.h"
#include "production_kyr_api.h"

namespace {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

TEST(IsServerConfigured, ComparesTheFirstTokenOfTheComponentsEntry) {
  FakeKyrApi kyr;
  kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", "C:\\Orvia\\"));
  kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", "kyr.ini"));
  // Only "Trdia8", the part before the first blank, is compared, and as a whole: "Trdia" is
  // refused below. A root directory of "0" counts as none.
  kyr.On("GetNamedString").Default(FakeOutcome().Text("buf", "Trdia8 COM1 1"));
  EXPECT_TRUE(qzproc::IsServerConfigured(kyr, "Trdiamod", "Trdia8"));
  EXPECT_EQ(kyr.CallsTo("GetNamedString").at(0).Arg("path"), "C:\\Orvia\\kyr.ini");
  EXPECT_EQ(kyr.CallsTo("GetNamedString").at(0).Arg("section"), "Configuration");
  EXPECT_FALSE(qzproc::IsServerConfigured(kyr, "Trdiamod", "Trdia"));
  kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", "0"));
  EXPECT_FALSE(qzproc::IsServerConfigured(kyr, "Trdiamod", "Trdia8"));
}

TEST(LowerFocusToSafePosition, MovesToTheThresholdInControlUnitsOrFourThousandMicronsDown) {
  FakeKyrApi kyr;
  auto* focus = FakeKyrApi::Handle<ZdrHandle>(2);
  // Starts at 1 so that the 0 expected later must have been written by the call.
  std::uint32_t err = 1;
  kyr.On("ZdrGetLowThreshold").Returns(1500);
  EXPECT_TRUE(qzproc::LowerFocusToSafePosition(kyr, focus, &err));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(kyr.CallNames(), (std::vector<std::string>{"ZdrGetLowThreshold", "ZdrSelectUnits", "ZdrSetPos",
                                                       "ZdrSelectUnits"}));
  EXPECT_EQ(kyr.CallsTo("ZdrSetPos")[0].Arg("position"), "1500");
  EXPECT_EQ(kyr.CallsTo("ZdrSelectUnits")[1].Arg("unit"), "Microns");

  qz::ProductionKyrApi production;
  kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
  kyr.ClearCalls();
  // With threshold 0 the move is relative: -4000 microns times factor 5 divided by 2 is -10000
  // control units. The conversion helpers run for real here, while the move is scripted to fail.
  kyr.On("ZdrGetLowThreshold").Returns(0);
  kyr.On("ZdrGetCal").Returns(qz::MakeValuePair(5, 2));  // factor 5, divider 2
  kyr.On("ZdrSetOffs").Then(Failure(2, 2, 803, "blocked"));
  EXPECT_FALSE(qzproc::LowerFocusToSafePosition(kyr, focus, &err));
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(kyr.CallsTo("ZdrSetOffs")[0].Arg("offset"), "-10000");
  EXPECT_FALSE(qzproc::LowerFocusToSafePosition(kyr, nullptr, &err));
}

TEST(GetLampBrightnessInControlUnits, ReadsInControlUnitsAndRestoresTheUnit) {
  FakeKyrApi kyr;
  auto* lamp = FakeKyrApi::Handle<LmpHandle>(1);
  kyr.On("LmpGetUnits").Default(FakeOutcome().Text("buf", "Voltage"));
  kyr.On("LmpGetBrightness").Returns(812);
  std::uint32_t err = 1;
  EXPECT_EQ(qzproc::GetLampBrightnessInControlUnits(kyr, lamp, &err), 812);
  EXPECT_EQ(err, 0u);
  const auto units = kyr.CallsTo("LmpSelectUnits");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].Arg("unit"), "Control");
  EXPECT_EQ(units[1].Arg("unit"), "Voltage");
  // A failed read gives -1 and sets the error, so -1 must not be used as a brightness. A null lamp
  // gives the same result.
  kyr.On("LmpGetBrightness").Then(Failure(1, 2, 800));
  EXPECT_EQ(qzproc::GetLampBrightnessInControlUnits(kyr, lamp, &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(qzproc::GetLampBrightnessInControlUnits(kyr, nullptr, &err), -1);
}

}  // namespace
