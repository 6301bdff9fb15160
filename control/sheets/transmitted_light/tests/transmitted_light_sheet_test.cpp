/*
 * Drives the transmitted-light sheet through its control views against a fake microscope. The
 * fake's position functions read and write the rig's own fields, so a test can move a control and
 * check the field, or change a field, call OnTrdChanged and check the control. Each test builds
 * its own rig, adjusts the answers where needed and then opens the sheet, because opening already
 * reads the hardware. Call counts are checked as well, to keep refreshes from asking twice or
 * writing back.
 */
#include "control/sheets/transmitted_light/transmitted_light_sheet.h"

#include <gtest/gtest.h>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/motion_light_testing/sheet_rig.h"

namespace pelvoran {
namespace {

using testing::FakeCall;
using testing::Result;
using testing::SheetRig;

struct TrdRig : SheetRig {
  // The default stand type gets both pages and all controls; 20 is treated as a PE family stand.
  explicit TrdRig(int standType = 102) {
    session.standType = standType;
    session.transmittedLight = qz::testing::FakeKyrApi::Handle<TrdHandle>(6);
    session.turret = qz::testing::FakeKyrApi::Handle<TurHandle>(4);
    kyr.On("TrdGetHardwareMode").Returns(1);
    // The handlers capture this and read the fields at call time, so a test may change a field at
    // any moment and the next read returns it.
    kyr.On("TrdGetApertureDiaPos").Handle([this](const FakeCall&) { return Result(aperture); });
    kyr.On("TrdSetApertureDiaPos").Handle([this](const FakeCall& c) {
      aperture = static_cast<int>(c.IntArg("pos"));
      return Result(1);
    });
    kyr.On("TrdGetFieldDiaPos").Handle([this](const FakeCall&) { return Result(field); });
    kyr.On("TrdSetFieldDiaPos").Handle([this](const FakeCall& c) {
      field = static_cast<int>(c.IntArg("pos"));
      return Result(1);
    });
    kyr.On("TrdGetTopLensPos").Handle([this](const FakeCall&) { return Result(topLens); });
    kyr.On("TrdSetTopLensPos").Handle([this](const FakeCall& c) {
      topLens = static_cast<int>(c.IntArg("pos"));
      return Result(1);
    });
    kyr.On("TrdGetTopLensType").Handle([this](const FakeCall&) { return Result(topLensType); });
    // Without top lens 0.248 at 90 and 0.2449 at 74; type 1 reaches 0.9.
    kyr.On("TrdGetNumAp").Handle([](const FakeCall& c) {
      // With type 1 the value grows linearly, 0.9 at position 90. Every other type, including 0
      // for the lens swung out, gives the two fixed values.
      const auto a = c.IntArg("index");
      if (c.IntArg("condenserType") == 1) return Result(0.9 * static_cast<double>(a) / 90);
      return Result(a == 74 ? 0.2449 : 0.248);
    });
    kyr.On("TurGetPos").Handle([this](const FakeCall&) { return Result(hole); });
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall&) { return Result(1).Out("value", mag); });
    // Without setup data the magnification text comes from the sheet's built-in table, where class
    // 7 is 10.
    links.setupData = nullptr;
    sheet.SetLinks(links);
  }
  // Kept out of the constructor so that a test can change fields and answers before the first
  // read. InitSheet must precede Create, since it hands the pages their links.
  void Open() {
    sheet.InitSheet();
    sheet.Create();
  }
  qzui::ControlView& control() { return sheet.controlPage().view(); }

  int aperture = 90, field = 50, topLens = 1, topLensType = 1, hole = 3, mag = 7;
  CTRDsheet sheet;
};

TEST(TransmittedLightSheet, FieldSliderRunsFrom100PercentAtTheTopTo3AtTheBottom) {
  TrdRig rig;
  rig.Open();
  // The slider is inverted: field 50 stands at 97 - 50 = 47 and is shown as 50 + 3 = 53 %.
  EXPECT_EQ(rig.control().Pos(trdctl::kFieldSlider), 47);
  EXPECT_EQ(rig.control().Text(trdctl::kFieldText), "53 %");
  rig.control().UserScroll(trdctl::kFieldSlider, qzui::kSbTop, 0);
  EXPECT_EQ(rig.field, 97);
  EXPECT_EQ(rig.control().Text(trdctl::kFieldText), "100 %");
  rig.control().UserScroll(trdctl::kFieldSlider, qzui::kSbThumbTrack, 97);
  EXPECT_EQ(rig.field, 0);
  EXPECT_EQ(rig.control().Text(trdctl::kFieldText), "3 %");
}

TEST(TransmittedLightSheet, ApertureShowsTheNumericalApertureOfTheTopLensInOrOut) {
  TrdRig rig;
  rig.Open();
  // The choice counts from 0 (in) while the microscope counts from 1, so position 1 gives choice
  // 0.
  EXPECT_EQ(rig.sheet.controlPage().topLensChoice(), 0);
  EXPECT_EQ(rig.control().Check(trdctl::kTopLensIn), 1);
  EXPECT_EQ(rig.control().Text(trdctl::kApertureText), "0.900");
  EXPECT_EQ(rig.control().Text(trdctl::kTopLensGroup), "Toplens 0.90");
  rig.control().UserClick(trdctl::kTopLensOut);
  EXPECT_EQ(rig.topLens, 2);
  EXPECT_EQ(rig.control().Text(trdctl::kApertureText), "0.248");
  // Slider 16 means aperture 90 - 16 = 74; with the lens out that gives 0.2449, rounded to 0.245.
  rig.control().UserScroll(trdctl::kApertureSlider, qzui::kSbThumbTrack, 16);
  EXPECT_EQ(rig.aperture, 74);
  EXPECT_EQ(rig.control().Text(trdctl::kApertureText), "0.245");
  EXPECT_EQ(FormatNumericalAperture(0.05), "0.050");
  EXPECT_EQ(FormatNumericalAperture(1.4), "1.400");
}

TEST(TransmittedLightSheet, ObjectiveLineNamesTheMagnificationOrAnEmptyHole) {
  TrdRig rig;
  rig.Open();
  EXPECT_EQ(rig.control().Text(trdctl::kObjectiveLine), " Objective on Pos. 3   -   Magnification 10 x");
  struct Case {
    int mag;
    const char* line;
  };
  // 16 is the last class in the table and 17 the first beyond it. -7 makes sure that the sign is
  // not dropped, as 7 would be a valid class.
  for (const Case c : {Case{-1, " Objective on Pos. 3   -   Empty"}, Case{17, " Objective on Pos. 3   -   Empty"},
                       Case{-7, " Objective on Pos. 3   -   Empty"}, Case{1000, " Objective on Pos. 3   -   Empty"},
                       Case{16, " Objective on Pos. 3   -   Magnification 150 x"}}) {
    rig.mag = c.mag;
    // Code 0 refreshes nothing but the objective line.
    rig.sheet.OnTrdChanged(0);
    EXPECT_EQ(rig.control().Text(trdctl::kObjectiveLine), c.line) << c.mag;
  }
  rig.hole = 0;  // no position: the line stays
  rig.sheet.OnTrdChanged(0);
  EXPECT_EQ(rig.control().Text(trdctl::kObjectiveLine), " Objective on Pos. 3   -   Magnification 150 x");
}

TEST(TransmittedLightSheet, ObjectiveLineTakesThePositionThePollingReadInItsTick) {
  TrdRig rig;
  rig.Open();
  rig.kyr.ClearCalls();
  // Differs from the turret's own answer, hole 3, so the line shows which source was used.
  rig.session.polledNosepiecePosition = 5;
  rig.sheet.OnTrdChanged(3);
  EXPECT_EQ(rig.kyr.CallCount("TurGetPos"), 0);
  ASSERT_EQ(rig.kyr.CallCount("TurGetLensPosData"), 1);
  EXPECT_EQ(rig.kyr.CallsTo("TurGetLensPosData")[0].IntArg("position"), 5);
  EXPECT_EQ(rig.control().Text(trdctl::kObjectiveLine), " Objective on Pos. 5   -   Magnification 10 x");
  // Outside a tick the page asks itself.
  rig.session.polledNosepiecePosition.reset();
  rig.sheet.OnTrdChanged(3);
  EXPECT_EQ(rig.kyr.CallCount("TurGetPos"), 1);
  EXPECT_EQ(rig.control().Text(trdctl::kObjectiveLine), " Objective on Pos. 3   -   Magnification 10 x");
}

TEST(TransmittedLightSheet, RefreshCodesAskForWhatChangedEachOnce) {
  TrdRig rig;
  rig.Open();
  struct Case {
    int code, topLens, aperture, field;
  };
  // The aperture is read once (with the top lens, whose numerical aperture
  // it shows), also for the codes that refresh the aperture itself.
  for (const Case c : {Case{1, 1, 1, 0}, Case{2, 1, 1, 1}, Case{3, 1, 1, 0}, Case{4, 1, 1, 1}, Case{7, 0, 0, 0}}) {
    // Cleared for each case, so the counts belong to one code alone.
    rig.kyr.ClearCalls();
    rig.sheet.OnTrdChanged(c.code);
    // The objective line is refreshed before the code is looked at, hence one position read even
    // for the unknown code 7.
    EXPECT_EQ(rig.kyr.CallCount("TurGetPos"), 1) << c.code;
    EXPECT_EQ(rig.kyr.CallCount("TrdGetTopLensPos"), c.topLens) << c.code;
    EXPECT_EQ(rig.kyr.CallCount("TrdGetApertureDiaPos"), c.aperture) << c.code;
    EXPECT_EQ(rig.kyr.CallCount("TrdGetFieldDiaPos"), c.field) << c.code;
    // A refresh must show what the hardware reports and never send it back.
    EXPECT_EQ(rig.kyr.CallCount("TrdSetApertureDiaPos") + rig.kyr.CallCount("TrdSetFieldDiaPos"), 0);
  }
  rig.field = 10;
  rig.topLens = 2;
  rig.sheet.OnTrdChanged(4);
  // 97 - 10 = 87.
  EXPECT_EQ(rig.control().Pos(trdctl::kFieldSlider), 87);
  EXPECT_EQ(rig.control().Check(trdctl::kTopLensOut), 1);
  // What the one read gave is shown for every code that refreshes it.
  for (const int code : {1, 3, 4}) {
    // A new value for each code (73, 71, 70, so slider 17, 19, 20) exposes a slider left over from
    // the previous round.
    rig.aperture = 74 - code;
    rig.sheet.OnTrdChanged(code);
    EXPECT_EQ(rig.control().Pos(trdctl::kApertureSlider), 16 + code) << code;
  }
  rig.aperture = 74;
  rig.sheet.OnTrdChanged(3);
  // The top lens is still out from the step above, so the value without lens applies.
  EXPECT_EQ(rig.control().Text(trdctl::kApertureText), "0.245");
}

TEST(TransmittedLightSheet, TopLensTypeOnTheSetupPage) {
  TrdRig rig;
  // A type outside 1 to 3 leaves the caption without a number, and the setup page falls back to
  // its first button.
  rig.topLensType = 100;
  rig.Open();
  EXPECT_EQ(rig.control().Text(trdctl::kTopLensGroup), "Toplens ");
  rig.sheet.sheet().SetActivePage(1);
  qzui::ControlView& setup = rig.sheet.setupPage().view();
  EXPECT_EQ(setup.Check(trdctl::kTypeDry), 1);
  setup.UserClick(trdctl::kTypeR15);
  const auto set = rig.kyr.CallsTo("TrdSetTopLensType");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].IntArg("type"), 3);
  // The rig does not link setting the type to reading it, so the new type is put in by hand.
  // Returning to the control page must read it afresh.
  rig.topLensType = 2;
  rig.sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.control().Text(trdctl::kTopLensGroup), "Toplens 1.40");
  EXPECT_EQ(rig.sheet.controlPage().topLensType(), 2);
}

TEST(TransmittedLightSheet, PeFamilyStandsOfferTheApertureOnly) {
  TrdRig rig(20);
  // 36 is the fully open position on this family, so the slider starts at 0.
  rig.aperture = 36;
  rig.Open();
  EXPECT_EQ(rig.sheet.sheet().GetPageCount(), 1);
  EXPECT_EQ(rig.control().RangeMax(trdctl::kApertureSlider), 36);
  EXPECT_EQ(rig.control().Pos(trdctl::kApertureSlider), 0);
  for (qzui::ControlId id : {trdctl::kTopLensGroup, trdctl::kTopLensIn, trdctl::kTopLensOut, trdctl::kFieldSlider,
                             trdctl::kFieldText, trdctl::kFieldGroup})
    EXPECT_FALSE(rig.control().IsVisible(id)) << id;
  // With no top lens offered, its type is not asked for; the numerical aperture uses the family's
  // fixed condenser type instead.
  EXPECT_EQ(rig.kyr.CallCount("TrdGetTopLensType"), 0);
  EXPECT_EQ(rig.kyr.CallsTo("TrdGetNumAp").back().IntArg("condenserType"), kPeCondenserType);
  rig.control().UserScroll(trdctl::kApertureSlider, qzui::kSbBottom, 36);
  EXPECT_EQ(rig.aperture, 0);
}

TEST(TransmittedLightSheet, DemoCaptionAndReportedFailures) {
  TrdRig rig;
  rig.kyr.On("TrdGetHardwareMode").Returns(0);
  // Opening only reads the field diaphragm, so the failure meets the user's scroll below.
  rig.kyr.On("TrdSetFieldDiaPos").Then(testing::Failure(8, 3, 28, "rejected"));
  rig.Open();
  EXPECT_EQ(rig.sheet.sheet().Title(), "Transmission light module - Demo Mode");
  rig.control().UserScroll(trdctl::kFieldSlider, qzui::kSbLineDown, 48);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "rejected");
}

}  // namespace
}  // namespace pelvoran
