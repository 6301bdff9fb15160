/*
 * Tests the lamp sheet's page models without windows, on a fake library whose lamp and nosepiece
 * live in the rig's own fields. A test sets those fields, opens the sheet, acts through the
 * control views and then checks what reached the fake, the settings object and the settings file.
 * The cases cover value formatting, slider steps, the choice of units, the illumination mode with
 * its remembered lamp values, and the ways the pages are left.
 */
#include "control/sheets/lamp/lamp_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/motion_light_testing/sheet_rig.h"
#include "control/sheets/testing/leaving_ways.h"
#include "platform/qzdefs.h"

namespace pelvoran {
namespace {

using testing::Failure;
using testing::FakeCall;
using testing::Result;
using testing::SheetRig;

// A lamp with limits and factor per unit, and a nosepiece with lamp values.
struct LampRig : SheetRig {
  // Only wires the fake and the links. Opening is a separate step, so a test can first change the
  // stored unit, the LED flag, the factor or a library answer that initialisation will read. The
  // handlers capture this, so a rig must not be copied or moved.
  explicit LampRig(int standType = 102) {
    session.standType = standType;
    session.lamp1 = qz::testing::FakeKyrApi::Handle<LmpHandle>(3);
    session.turret = qz::testing::FakeKyrApi::Handle<TurHandle>(4);
    session.fluorescence = qz::testing::FakeKyrApi::Handle<FloHandle>(5);
    settings.SetDefaults();
    // The selected unit is recorded, and the limit and factor answers below depend on it:
    // "Control" has 0 to 255 with factor 1, the others 0 to upper with factor.
    kyr.On("LmpSelectUnits").Handle([this](const FakeCall& c) {
      unit = c.Arg("unit");
      return Result(1);
    });
    kyr.On("LmpGetLowLimit").Handle([this](const FakeCall&) { return Result(unit == "Control" ? 0 : 0); });
    kyr.On("LmpGetUpperLimit").Handle([this](const FakeCall&) { return Result(unit == "Control" ? 255 : upper); });
    kyr.On("LmpGetCal").Handle([this](const FakeCall&) {
      return Result(qz::MakeValuePair(unit == "Control" ? 1 : factor, 1));
    });
    kyr.On("LmpGetBrightness").Handle([this](const FakeCall&) { return Result(brightness); });
    // Writes go into the same field that LmpGetBrightness answers from, so a sent value is read
    // back as on a real lamp.
    kyr.On("LmpSetBrightness").Handle([this](const FakeCall& c) {
      brightness = static_cast<int>(c.IntArg("brightness"));
      return Result(1);
    });
    kyr.On("KyrGetStandAckMode").Returns(0);
    // Three positions, matching the keys of lampSet, which stands for the nosepiece's stored lamp
    // values.
    kyr.On("TurGetLowLimit").Returns(1);
    kyr.On("TurGetUpperLimit").Returns(3);
    kyr.On("TurGetID").Returns(77);
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall& c) {
      return Result(1).Out("value", lampSet[static_cast<int>(c.IntArg("position"))]);
    });
    kyr.On("TurSetLensPosData").Handle([this](const FakeCall& c) {
      lampSet[static_cast<int>(c.IntArg("position"))] = static_cast<int>(c.IntArg("value"));
      return Result(1);
    });
    sheet.SetLinks(links);
  }
  void Open() {
    sheet.SetPagePointers();
    sheet.Create();
  }
  qzui::ControlView& control() { return sheet.controlPage().view(); }
  qzui::ControlView& setup() { return sheet.setupPage().view(); }

  std::string unit = "Volts";
  int factor = 100;
  int upper = 1200;
  int brightness = 600;
  std::map<int, int> lampSet{{1, 10}, {2, 20}, {3, 30}};
  // Declared last so that it is destroyed first, while the fields used by the fake's handlers
  // still exist.
  CLRsheet sheet;
};

// With factor 100 the values are hundredths. Only the stored unit index changes during the test,
// which switches the format but leaves the page's factor at 100.
TEST(LampSheet, ValueTextRoundsToTwoDecimalsAndDigitsDropThem) {
  LampRig rig(91);
  rig.Open();
  CLRcontrol& page = rig.sheet.controlPage();
  EXPECT_EQ(page.FormatValue(1234), "12.34");
  EXPECT_EQ(page.FormatValue(50), "0.50");
  EXPECT_EQ(page.FormatValue(-50), "0.50");
  EXPECT_EQ(page.FormatValue(1235), "12.35");
  // Stand 91 in Voltage shows 2490 as "0", and its lower limit as "0".
  EXPECT_EQ(page.FormatValue(2490), "0");
  EXPECT_EQ(rig.control().Text(lampctl::kLowerLimit), "0");
  EXPECT_EQ(rig.control().Text(lampctl::kUpperLimit), "12.00");
  rig.settings.lamp1UnitIndex = 2;
  EXPECT_EQ(page.FormatValue(1234), "12");
  EXPECT_EQ(page.FormatValue(50), "0");
  rig.settings.lamp1UnitIndex = 1;
  EXPECT_EQ(page.FormatValue(195), "0");
  // 2490 is shown as "0" in Voltage only; in Intensity it is an ordinary value.
  EXPECT_EQ(page.FormatValue(2490), "24.90");
  // Still the text of the opening brightness of 600, because FormatValue draws nothing.
  EXPECT_EQ(page.valueText(), "6.00 ");  // drawn with a blank appended
}

TEST(LampSheet, UnitWithoutFactorShowsTheRawValue) {
  LampRig rig;
  rig.factor = 0;
  rig.Open();
  // The page keeps the 0 it was given; the divisor of 1 is chosen only while formatting.
  EXPECT_EQ(rig.sheet.controlPage().factor(), 0);
  EXPECT_EQ(rig.sheet.controlPage().FormatValue(600), "600.00");
}

TEST(LampSheet, SliderTopIsTheMaximumAndEveryChangeSendsOnce) {
  LampRig rig;
  rig.Open();
  EXPECT_EQ(rig.control().Pos(lampctl::kSlider), 600);  // 0 + 1200 - 600
  EXPECT_TRUE(rig.control().State(lampctl::kSlider).scroll.fillFromMax) << "filled from the bottom up to the thumb";
  rig.kyr.ClearCalls();
  // Position 0 is the top: 0 + 1200 - 0 sends the maximum.
  rig.control().UserScroll(lampctl::kSlider, qzui::kSbThumbTrack, 0);
  EXPECT_EQ(rig.brightness, 1200);
  rig.control().UserScroll(lampctl::kSlider, qzui::kSbBottom, 1200);
  EXPECT_EQ(rig.brightness, 0);
  // Same position as the scroll before, so the value equals the one already shown and is not sent.
  rig.control().UserScroll(lampctl::kSlider, qzui::kSbEndScroll, 1200);
  EXPECT_EQ(rig.brightness, 0);
  EXPECT_EQ(rig.kyr.CallCount("LmpSetBrightness"), 2) << "the end of a scroll changes nothing";
  // Under the acknowledge bracket, the old mode restored.
  const auto modes = rig.kyr.CallsTo("KyrSetStandAckMode");
  // Two sends with two calls each: mode 1 before the write, the old mode 0 after it.
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_EQ(modes[0].IntArg("mode"), 1);
  EXPECT_EQ(modes[1].IntArg("mode"), 0);
  EXPECT_EQ(rig.sheet.controlPage().valueText(), "0.00 ");
}

// A key step sends its value once (not again with its end-scroll), and the
// steps follow the lamp's range: a page is a tenth of it, a line a
// hundredth, for a lamp in hundredths of a volt and one in tenths.
TEST(LampSheet, KeyStepsSendOnceAndFollowTheRange) {
  struct Case {
    int factor, upper, line, page;
  };
  for (const Case& c : {Case{100, 1200, 12, 120}, Case{10, 120, 1, 12}}) {
    SCOPED_TRACE(c.upper);
    LampRig rig;
    rig.factor = c.factor;
    rig.upper = c.upper;
    // Gives 500 for the first lamp and 50 for the second.
    rig.brightness = c.upper * 5 / 12;  // 5 V
    rig.Open();
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_EQ(rig.control().State(lampctl::kSlider).scroll.line, c.line);
    EXPECT_EQ(rig.control().State(lampctl::kSlider).scroll.page, c.page);
    rig.kyr.ClearCalls();
    // On the first lamp the thumb goes from 700 up to 580, which is a brightness of 620; the line
    // down that follows gives 608. On the second lamp the values are 62 and 61.
    qzui::UserTrackbar(rig.control(), lampctl::kSlider, qzui::TrackbarAction::PageUp);
    EXPECT_EQ(rig.brightness, c.upper * 5 / 12 + c.page);
    EXPECT_EQ(rig.kyr.CallCount("LmpSetBrightness"), 1);
    qzui::UserTrackbar(rig.control(), lampctl::kSlider, qzui::TrackbarAction::LineDown);
    EXPECT_EQ(rig.brightness, c.upper * 5 / 12 + c.page - c.line);
    EXPECT_EQ(rig.kyr.CallCount("LmpSetBrightness"), 2);
  }
}

// The click changes the unit in the library at once, but the control page takes over limits,
// factor and caption only when it is activated.
TEST(LampSheet, DigitsUnitTakesEffectOnTheNextActivation) {
  LampRig rig;
  rig.Open();
  rig.sheet.sheet().SetActivePage(1);
  rig.setup().UserClick(lampctl::kDigits);
  EXPECT_EQ(rig.unit, "Control");
  EXPECT_EQ(rig.sheet.setupPage().unitsChanged, 1);
  rig.sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.settings.lamp1UnitIndex, 2);
  EXPECT_EQ(rig.settings.lamp1UnitCaption, " Digits  ");
  EXPECT_EQ(rig.sheet.controlPage().maximum(), 255);
  // 255 / 100 in whole numbers.
  EXPECT_EQ(rig.control().State(lampctl::kSlider).scroll.line, 2);
  EXPECT_EQ(rig.control().Text(lampctl::kUnitGroup), " Digits  ");
  EXPECT_EQ(rig.control().Text(lampctl::kUpperLimit), "255");
  // Leaving the setup page found a changed unit and saved the settings.
  EXPECT_TRUE(std::filesystem::exists(rig.dir.Path("micini.dat")));
}

TEST(LampSheet, LedLampStartsInVoltageWithIntensityAndCurrentDisabled) {
  LampRig rig;
  rig.session.ledLamp = 1;
  // Current is not allowed for an LED lamp, so initialisation must replace it with Voltage before
  // it selects a unit in the library.
  rig.settings.lamp1UnitIndex = 3;
  rig.Open();
  EXPECT_EQ(rig.settings.lamp1UnitIndex, 0);
  EXPECT_EQ(rig.settings.lamp1UnitCaption, "Voltage (V)");
  EXPECT_EQ(rig.control().Text(lampctl::kUnitGroup), "Voltage (V)");
  EXPECT_EQ(rig.unit, "Volts");
  rig.sheet.sheet().SetActivePage(1);
  EXPECT_FALSE(rig.setup().IsEnabled(lampctl::kIntensity));
  EXPECT_FALSE(rig.setup().IsEnabled(lampctl::kCurrent));
  EXPECT_TRUE(rig.setup().IsEnabled(lampctl::kDigits));
}

// Only the units whose column the lamp's table has are offered; a stored
// unit it lacks, or one the library refuses, never labels the value.
TEST(LampSheet, OnlyTheUnitsOfTheLampsTableAreOfferedAndShown) {
  // Case one stores Current, which the table lacks, so the first unit present, Volts, is taken;
  // the columns "Voltage" and "Percent" match no unit name. Case two lacks Volts and moves on to
  // Intensity. Case three has all four and keeps Current.
  struct Case {
    const char* columns;
    int storedUnit;
    std::vector<bool> offered;  // Voltage, Intensity, Digits, Current
    int shownUnit;
  } cases[] = {
      {"Control Voltage Percent Volts Intensity", 3, {true, true, true, false}, 0},
      {"Control Intensity Current", 0, {false, true, true, true}, 1},
      {"Control Volts Intensity Current", 3, {true, true, true, true}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    LampRig rig;
    rig.kyr.On("LmpGetAllUnits").Default(Result(nullptr).Text("buf", c.columns));
    rig.settings.lamp1UnitIndex = c.storedUnit;
    rig.settings.lamp1UnitCaption = kLampUnitButtonTexts[c.storedUnit];
    rig.Open();
    EXPECT_EQ(rig.settings.lamp1UnitIndex, c.shownUnit);
    EXPECT_EQ(rig.control().Text(lampctl::kUnitGroup), kLampUnitButtonTexts[c.shownUnit]);
    // The library must have been given the same unit that the label shows.
    EXPECT_EQ(rig.unit, kLampUnitNames[c.shownUnit]);
    rig.sheet.sheet().SetActivePage(1);
    const qzui::ControlId buttons[] = {lampctl::kVoltage, lampctl::kIntensity, lampctl::kDigits, lampctl::kCurrent};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.setup().IsEnabled(buttons[i]), c.offered[static_cast<std::size_t>(i)]) << i;
  }
  // A unit the library refuses leaves the unit in force checked and stored.
  LampRig rig;
  // Opening selects Voltage successfully, which makes it the unit in force that the refused click
  // has to return to.
  rig.Open();
  rig.sheet.sheet().SetActivePage(1);
  rig.kyr.On("LmpSelectUnits").Then(Failure(1, 3, 23, "Index of item Current was not found"));
  rig.setup().UserClick(lampctl::kCurrent);
  EXPECT_EQ(rig.setup().Check(lampctl::kCurrent), 0);
  EXPECT_EQ(rig.setup().Check(lampctl::kVoltage), 1);
  rig.sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.settings.lamp1UnitIndex, 0);
  // The caption is still the default one: the check went back to Voltage, so leaving the page
  // found no change and did not rewrite the caption with the button's text.
  EXPECT_EQ(rig.control().Text(lampctl::kUnitGroup), "Voltage");
}

TEST(LampSheet, FluorescenceDarkensTheObjectivesAndTransmittedLightRestoresThem) {
  LampRig rig;
  rig.Open();
  CLRcontrol& page = rig.sheet.controlPage();
  ASSERT_NE(page.memory(), nullptr);
  EXPECT_EQ(page.illuminationMode(), 2);
  EXPECT_EQ(rig.control().Count(lampctl::kModeTabs), 2);
  EXPECT_EQ(rig.control().ItemText(lampctl::kModeTabs, 1), "Fluorescence");
  EXPECT_EQ(rig.control().CurSel(lampctl::kModeTabs), 0);
  // The value differs from the 20 read on opening, so the 25 expected below proves that the
  // nosepiece is read again just before it is darkened.
  rig.lampSet[2] = 25;  // changed on the stand before the switch
  rig.kyr.ClearCalls();
  rig.control().UserSelect(lampctl::kModeTabs, 1);
  EXPECT_EQ(page.illuminationMode(), 1);
  EXPECT_EQ(rig.lampSet, (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(rig.kyr.CallsTo("FloSetShutterPos").back().IntArg("pos"), 2);
  EXPECT_TRUE(rig.control().IsEnabled(lampctl::kModeTabs));
  rig.lampSet[3] = 99;  // changed while in fluorescence: overwritten
  // Must return before reading the nosepiece, otherwise the zeros and the 99 would replace the
  // remembered values.
  rig.control().UserSelect(lampctl::kModeTabs, 1);  // the same mode does nothing
  EXPECT_EQ(rig.lampSet[3], 99);
  rig.control().UserSelect(lampctl::kModeTabs, 0);
  // Position 3 comes back as 30, not 99: restoring writes the remembered values over whatever was
  // set meanwhile.
  EXPECT_EQ(rig.lampSet, (std::map<int, int>{{1, 10}, {2, 25}, {3, 30}}));
  EXPECT_EQ(rig.kyr.CallsTo("FloSetShutterPos").back().IntArg("pos"), 1);
  // Another nosepiece refuses the remembered values.
  CTurretLightMemory memory(rig.kyr);
  ASSERT_EQ(memory.Load(rig.session.turret), 1);
  rig.kyr.On("TurGetID").Returns(78);
  rig.lampSet[1] = 0;
  EXPECT_EQ(memory.Restore(rig.session.turret), 0);
  EXPECT_EQ(rig.lampSet[1], 0);
}

// However fluorescence ends, the objectives' lamp values come back: from the
// tab, when the sheet closes, when the program closes, and on the next
// start after a run that ended without closing (kept in micini.dat).
TEST(LampSheet, LampValuesDarkenedForFluorescenceAreNeverLost) {
  const std::map<int, int> kDark{{1, 0}, {2, 0}, {3, 0}};
  const std::map<int, int> kStored{{1, 10}, {2, 20}, {3, 30}};
  struct Case {
    const char* how;
    std::function<void(LampRig&)> end;
  } cases[] = {
      {"tab", [](LampRig& rig) { rig.control().UserSelect(lampctl::kModeTabs, 0); }},
      {"sheet closes", [](LampRig& rig) { rig.sheet.sheet().Close(); }},
      {"program closes", [](LampRig& rig) { rig.sheet.OnProgramClosing(); }},
      {"next start",
       [](LampRig& rig) {
         // A second settings object reads the file as a new run would. The new sheet is not
         // created, only given its links, since SetPagePointers alone already puts the values
         // back.
         CMICINIdata next(rig.ui, rig.dir.Path("micini.dat"));
         ASSERT_EQ(next.Load(), 1);
         EXPECT_EQ(next.keptLampValues, (std::vector<std::int32_t>{10, 20, 30}));
         CLRsheet sheet;
         sheet.SetLinks(SheetLinks{&next, &rig.session, nullptr, nullptr});
         sheet.SetPagePointers();
         EXPECT_TRUE(next.keptLampValues.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    LampRig rig;
    rig.Open();
    rig.control().UserSelect(lampctl::kModeTabs, 1);
    ASSERT_EQ(rig.lampSet, kDark);
    // The values are in the settings while the nosepiece is dark, together with the identification
    // that Restore will compare.
    EXPECT_EQ(rig.settings.keptLampValues, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(rig.settings.keptLampNosepiece, 77);
    // Counted after the switch, so that only shutter moves made by the way of ending show up
    // below.
    const int shutterMoves = rig.Calls("FloSetShutterPos");
    c.end(rig);
    EXPECT_EQ(rig.lampSet, kStored);
    const std::string how = c.how;
    // In the "next start" case another sheet did the restoring, so this one's tab still shows
    // fluorescence.
    if (how != "next start") {
      EXPECT_EQ(rig.control().CurSel(lampctl::kModeTabs), 0);
    }
    // Only the tab moves the shutter back; the other ways restore the lamp values and leave it
    // where it is.
    if (how != "tab") {
      EXPECT_EQ(rig.Calls("FloSetShutterPos"), shutterMoves);
    }
    // Read from the file again, because a copy cleared only in memory would be written back at a
    // later start.
    CMICINIdata stored(rig.ui, rig.dir.Path("micini.dat"));
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_TRUE(stored.keptLampValues.empty());
  }
}

// Values that cannot be read when Fluorescence is chosen are not darkened:
// nothing could bring them back.
TEST(LampSheet, UnreadableLampValuesAreNotDarkened) {
  LampRig rig;
  rig.Open();
  // Set after opening, so the page has its memory and enabled tabs, and it is the fresh read at
  // the switch that fails.
  rig.kyr.On("TurGetLensPosData").Then(Failure(3, 3, 16));
  rig.kyr.ClearCalls();
  rig.control().UserSelect(lampctl::kModeTabs, 1);
  EXPECT_EQ(rig.Calls("TurSetLensPosData"), 0);
  EXPECT_EQ(rig.lampSet, (std::map<int, int>{{1, 10}, {2, 20}, {3, 30}}));
  // The mode still changes; only the darkening is left out.
  EXPECT_EQ(rig.sheet.controlPage().illuminationMode(), 1);
}

TEST(LampSheet, NoModeSelectorOffMotorisedStandsOrWithoutNosepieceData) {
  // Stand type 1 is not motorised, so initialisation returns before it creates a memory.
  LampRig manual(1);
  manual.Open();
  EXPECT_FALSE(manual.control().IsVisible(lampctl::kModeTabs));
  EXPECT_EQ(manual.sheet.controlPage().memory(), nullptr);
  LampRig broken;
  // Set before opening, so the first Load fails: the memory is dropped, and the tabs stay visible
  // but disabled with the mode still at 0.
  broken.kyr.On("TurGetLensPosData").Then(Failure(3, 3, 16));
  broken.Open();
  EXPECT_TRUE(broken.control().IsVisible(lampctl::kModeTabs));
  EXPECT_FALSE(broken.control().IsEnabled(lampctl::kModeTabs));
  EXPECT_EQ(broken.sheet.controlPage().memory(), nullptr);
  EXPECT_EQ(broken.sheet.controlPage().illuminationMode(), 0);
}

TEST(LampSheet, TimerRefreshAndClosingTheSheet) {
  LampRig rig;
  rig.Open();
  rig.brightness = 300;
  rig.sheet.OnLampChanged();
  // 0 + 1200 - 300.
  EXPECT_EQ(rig.control().Pos(lampctl::kSlider), 900);
  EXPECT_EQ(rig.sheet.controlPage().valueText(), "3.00 ");
  // The failed read is reported once and must leave the slider where the last good value put it.
  rig.kyr.On("LmpGetBrightness").Then(Failure(2, 3, 5, "lamp failure"));
  rig.sheet.OnLampChanged();
  EXPECT_EQ(rig.control().Pos(lampctl::kSlider), 900);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "lamp failure");
  // Closing on an unchanged setup page saves nothing; a changed one saves.
  rig.sheet.sheet().SetActivePage(1);
  rig.sheet.sheet().Close();
  // Nothing differed from the baseline taken on activation, so SaveIfModified had nothing to
  // write.
  EXPECT_FALSE(std::filesystem::exists(rig.dir.Path("micini.dat")));
  rig.sheet.Show();
  rig.setup().UserClick(lampctl::kGreen);
  rig.sheet.sheet().Close();
  EXPECT_TRUE(std::filesystem::exists(rig.dir.Path("micini.dat")));
  EXPECT_EQ(rig.settings.lamp1Colour, static_cast<std::int32_t>(qzui::Rgb(0, 255, 0)));
  EXPECT_EQ(rig.settings.lamp1ColourIndex, 2);
  // The flag was set by the colour change and is clear again once the settings are saved.
  EXPECT_EQ(rig.settings.modified, 0);
}


// Runs the test below once for each entry of kLeavingWays.
class LampSetupLeaving : public ::testing::TestWithParam<testing::LeavingWay> {};

// A colour chosen on the setup page is stored however the page is left.
TEST_P(LampSetupLeaving, TheChosenColourIsStored) {
  LampRig rig;
  rig.Open();
  rig.sheet.sheet().SetActivePage(1);
  rig.sheet.Show();
  rig.setup().UserClick(lampctl::kGreen);
  GetParam().leave(rig.sheet, 0);
  // A separate object reads the file, so the check does not pass on the values still held in
  // memory.
  CMICINIdata reread(rig.ui, rig.dir.Path("micini.dat"));
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.lamp1ColourIndex, 2);
  // Ways that close the sheet must hide it, and the others must leave it open.
  EXPECT_EQ(rig.sheet.IsVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Ways, LampSetupLeaving, ::testing::ValuesIn(testing::kLeavingWays), testing::LeavingWayName);

}  // namespace
}  // namespace pelvoran
