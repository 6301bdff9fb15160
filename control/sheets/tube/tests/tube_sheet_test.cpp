// The tube sheet and its pages on the fake logical microscope.
#include <gtest/gtest.h>

#include "control/sheets/testing/leaving_ways.h"
#include "control/sheets/tube/tests/tube_test_rig.h"
#include "control/sheets/tube/tube_sheet.h"

namespace pelvoran {
namespace {

using testing::Failure;
using testing::FakeCall;
using testing::Result;
using testing::TubeRig;

// Pages come back in tab order, so one comparison checks which pages exist and also where they
// stand.
std::vector<std::string> Captions(const CTUBEsheet& sheet) {
  std::vector<std::string> captions;
  for (int i = 0; i < sheet.sheet().GetPageCount(); ++i) captions.push_back(sheet.sheet().GetPageCaption(i));
  return captions;
}

// Reads as many entries as the control itself reports, so the same helper serves tab controls and
// list boxes, and an extra or missing entry makes the comparison fail.
std::vector<std::string> Items(qzui::ControlView& v, qzui::ControlId id) {
  std::vector<std::string> items;
  for (int i = 0; i < v.Count(id); ++i) items.push_back(v.ItemText(id, i));
  return items;
}

// ---- Sheet -----------------------------------------------------------------------------

TEST(TubeSheet, CaptionAndPagesPerTubeCodeAndStand) {
  // The first four fields are the input: tube code and stand type go into the session, mode is the
  // answer to TubGetHardwareMode, and portSwitcher sets the session's flag. The rest is expected.
  // Mode 0 alone does not give the demo caption: code 2 shows it, while codes 30 and 3 with the
  // same mode show the tube's description.
  struct Case {
    int code, stand, mode;
    bool portSwitcher;
    std::string caption;
    std::vector<std::string> pages;
    bool refreshes;
  } cases[] = {
      {2, 20, 0, false, "Tube - Demo Mode",
       {"Control", "Setup Visual Exit", "Setup Left Exit", "Modify const. adapter list", "Modify TV chip list"}, true},
      {1, 20, 1, false, "Tube - WUK28 zoom tube",
       {"Control", "Setup Visual Exit", "Setup Left Exit", "Setup Top Exit", "Modify const. adapter list",
        "Modify TV chip list"},
       true},
      {30, 20, 0, false, "Tube - WUK28 zoom tube",
       {"Main Setup", "Modify const. adapter list", "Modify TV chip list"}, false},
      {3, 102, 0, false, "Tube - WUK28 zoom tube",
       {"Main Setup", "Setup Top exit", "Setup Rear exit", "Modify const. adapter list", "Modify TV chip list"}, false},
      {102, 302, 1, false, "Tube",
       {"Main Setup", "Side Port", "Modify const. adapter list", "Modify TV chip list"}, true},
      {102, 302, 1, true, "Tube",
       {"Main Setup", "Side Port", "Bottom Port", "Modify const. adapter list", "Modify TV chip list"}, true},
      {103, 112, 1, false, "Tube - WUK28 zoom tube",
       {"Main Setup", "First Port", "Modify const. adapter list", "Modify TV chip list"}, true},
      {102, 112, 1, false, "Tube - WUK28 zoom tube",
       {"Main Setup", "First Port", "Rear Port", "Modify const. adapter list", "Modify TV chip list"}, true},
  };
  for (const Case& c : cases) {
    // The trace number packs code and stand: code 3 on stand 102 prints 3102. The two rows for
    // code 102 on stand 302 both print 102302, so a failure there has to be told apart by its page
    // list, which has "Bottom Port" only with the port switcher.
    SCOPED_TRACE(c.code * 1000 + c.stand);
    TubeRig rig;
    rig.session.tubeCode = c.code;
    rig.session.standType = c.stand;
    rig.session.motorizedPortSwitcher = c.portSwitcher ? 1 : 0;
    rig.kyr.On("TubGetHardwareMode").Returns(c.mode);
    // Every row is served the same description, so a caption without it, as in demo mode or on
    // stand 302, shows that the sheet leaves the text out and not that there was none to show.
    rig.kyr.On("TubGetDescription").Default(Result(nullptr).Text("buf", "WUK28 zoom tube"));
    CTUBEsheet sheet;
    sheet.SetLinks(rig.Links());
    // The caption and the pages depend on the session and on the answers set above, so these must
    // be in place before InitSheet. Create is not needed for what this test reads.
    sheet.InitSheet();
    EXPECT_EQ(sheet.sheet().Title(), c.caption);
    EXPECT_EQ(Captions(sheet), c.pages);
    // The first poll reports a change for codes 1, 2, 102 and 103, whose pages follow the
    // hardware. Codes 30 and 3 expect false.
    EXPECT_EQ(sheet.RefreshFromHardware(), c.refreshes);
  }
}

// The number given to RemoveExitPages and AddExitPages is the kind of top: 2 stands for the pair
// of top and rear exit pages, 1 for the single page of the vertical eyepiece tube.
TEST(TubeSheet, ExpertAndExitPagesComeAndGo) {
  TubeRig rig;
  rig.session.tubeCode = 3;
  CTUBEsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.ShowExpertPages(false);
  sheet.RemoveExitPages(2);
  EXPECT_EQ(Captions(sheet), std::vector<std::string>{"Main Setup"});
  sheet.ShowExpertPages(true);
  // The repeated call checks that pages already shown are not added a second time.
  sheet.ShowExpertPages(true);
  // Pages are appended, so the exit page lands behind the two expert pages here, although
  // InitSheet places exit pages in front of them.
  sheet.AddExitPages(1);
  EXPECT_EQ(Captions(sheet), (std::vector<std::string>{"Main Setup", "Modify const. adapter list",
                                                       "Modify TV chip list", "Setup Vertical Eyepiece Tube"}));
}

// ---- Eyepiece list ------------------------------------------------------------------

TEST(EyepieceList, ChoicesLabelsKeysAndLookup) {
  // The last argument of Load selects the set of choices. With 10 there are four, from 10 x to 40
  // x; with -1 there are five: 8, 10, 12.5, 16 and 25 x. The expectations below use the second set
  // by index, so 8 x is index 0 and 16 x is index 3.
  qzui::ControlView view;
  const std::vector<qzui::ControlId> ids{1, 2, 3, 4, 5};
  CEyepieceList list;
  list.Load(&view, ids, 5, 10);
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(view.Text(1), "10 x");
  EXPECT_EQ(view.Text(4), "40 x");
  // Four choices for five controls leave the last control without a label, so it is hidden. The
  // second Load on the same view has to show it again.
  EXPECT_FALSE(view.IsVisible(5));
  list.Load(&view, ids, 5, -1);
  EXPECT_EQ(list.count(), 5);
  EXPECT_EQ(view.Text(3), "12.5 x");
  EXPECT_TRUE(view.IsVisible(5));
  EXPECT_EQ(view.Text(5), "25 x");
  // Each choice has three spellings. Index 1 is labelled "10 x", has the value text "10.0" and the
  // key "VIS_10X"; a fraction is kept in all three, as in "12.5 x", "12.5" and "VIS_12.5X".
  EXPECT_EQ(*list.GetValueText(2), "12.5");
  EXPECT_EQ(*list.GetKey(2), "VIS_12.5X");
  EXPECT_EQ(*list.GetKey(1), "VIS_10X");
  // An index outside the list is answered by a neutral result and not by an error: a null pointer
  // for the text, 0.0 for the value, and a return of 0 from FormatKey. Callers have to check the
  // pointer before they use it.
  EXPECT_EQ(list.GetValueText(5), nullptr);
  EXPECT_DOUBLE_EQ(list.GetValue(0), 8.0);
  EXPECT_DOUBLE_EQ(list.GetValue(-1), 0.0);
  std::string key;
  EXPECT_EQ(list.FormatKey(key, 3), 1);
  EXPECT_EQ(key, "VIS_16X");
  EXPECT_EQ(list.FormatKey(key, 7), 0);
  // The lookup compares text, not numbers, so "10" does not match the stored "10.0". Pages that
  // look up a record's magnification therefore treat "10" as unknown.
  EXPECT_EQ(list.FindValue("10"), -1);
  EXPECT_EQ(list.FindValue("10.0"), 1);
  EXPECT_EQ(list.FindValue(nullptr), -1);
  // Without a view, and with 12 as the last argument, the list has no choices but still keeps the
  // five control ids it was given.
  CEyepieceList idsOnly;
  idsOnly.Load(nullptr, ids, 12, -1);
  EXPECT_EQ(idsOnly.count(), 0);
  EXPECT_EQ(idsOnly.ids().size(), 5u);
}

// ---- Control page --------------------------------------------------------------------

struct ControlPageTest : ::testing::Test {
  // Hardware answers must be set before this call, because the page already reads the zoom while
  // the sheet is set up. Tests that want another start value program the fake first and open
  // afterwards.
  void Open(int code, int stand = 20) {
    rig.session.tubeCode = code;
    rig.session.standType = stand;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
  }
  qzui::ControlView& v() { return sheet.controlPage().view(); }
  // The rig is declared before the sheet so that it is destroyed after it: the sheet holds links
  // into the rig and must not outlive them. The other fixtures keep the same order.
  TubeRig rig;
  CTUBEsheet sheet;
};

// The slider runs against the zoom: position = 250 - zoom in hundredths. Zoom 100 sits at 150, the
// top position 0 means 250, or 2.50 x, and the bottom position 160 means 90, or 0.90 x.
TEST_F(ControlPageTest, ZoomSliderMapsPositionsToZoomValues) {
  rig.kyr.On("TubGetZoomPos").Returns(100);
  // The stand's acknowledge mode is reported as 0, so the page has something to restore: each move
  // below switches it to 1, sends the zoom and puts it back to 0.
  rig.kyr.On("KyrGetStandAckMode").Returns(0);
  Open(1);
  EXPECT_EQ(v().Pos(tubeids::kZoomSlider), 150);
  EXPECT_EQ(v().Text(tubeids::kZoomText), "1.00");
  rig.Clear();
  v().UserScroll(tubeids::kZoomSlider, 5, 0);  // dragged to the top
  v().UserScroll(tubeids::kZoomSlider, 4, 160);
  v().SetPos(tubeids::kZoomSlider, 150);
  v().UserScroll(tubeids::kZoomSlider, 0, 150);  // a line step to 150
  v().UserScroll(tubeids::kZoomSlider, 8, 0);  // end of tracking: nothing sent
  // The whole sequence is compared, so the order counts too: the mode has to be 1 before the zoom
  // is sent and restored after it. Three triples for four scroll events show that the last event
  // sent nothing.
  EXPECT_EQ(rig.Calls({"TubSetZoomPos", "KyrSetStandAckMode"}),
            (std::vector<std::string>{"KyrSetStandAckMode 1", "TubSetZoomPos 250", "KyrSetStandAckMode 0",
                                      "KyrSetStandAckMode 1", "TubSetZoomPos 90", "KyrSetStandAckMode 0",
                                      "KyrSetStandAckMode 1", "TubSetZoomPos 100", "KyrSetStandAckMode 0"}));
  // ZoomText takes hundredths and prints two decimals, keeping the leading zero.
  EXPECT_EQ(CATUBEcontrol::ZoomText(250), "2.50");
  EXPECT_EQ(CATUBEcontrol::ZoomText(90), "0.90");
  // The range ends at 160 because 250 - 160 = 90 is the lowest zoom that the slider offers.
  EXPECT_EQ(v().RangeMax(tubeids::kZoomSlider), 160);
}

TEST_F(ControlPageTest, PrismAndSplitterTabsPerTubeCode) {
  // Code 2 has two prisms behind one row of tabs. Camera top is prism 1 at 1 and prism 2 at 1,
  // Camera right is 1 and 2, and TV needs only prism 1 at 2.
  Open(2);
  EXPECT_EQ(Items(v(), tubeids::kPrismTabs),
            (std::vector<std::string>{"Camera top  ", "Camera right", "         TV      "}));
  EXPECT_EQ(Items(v(), tubeids::kSplitterTabs), (std::vector<std::string>{"Top", "Top / Left", "Visual"}));
  EXPECT_EQ(sheet.controlPage().images().size(), 6u);
  rig.Clear();
  v().UserSelect(tubeids::kPrismTabs, 1);
  v().UserSelect(tubeids::kPrismTabs, 2);
  v().UserSelect(tubeids::kPrismTabs, 0);
  // The five calls divide as two, one and two for the three clicks: "1 1" and "2 2" for Camera
  // right, "1 2" for TV, then "1 1" and "2 1" for Camera top. Prism 2 is left alone for TV.
  EXPECT_EQ(rig.Calls({"TubSetPrismPos"}),
            (std::vector<std::string>{"TubSetPrismPos 1 1", "TubSetPrismPos 2 2", "TubSetPrismPos 1 2",
                                      "TubSetPrismPos 1 1", "TubSetPrismPos 2 1"}));

  // Visual: the prisms get no light; Top restores the earlier selection.
  v().UserSelect(tubeids::kSplitterTabs, 2);
  EXPECT_FALSE(v().IsEnabled(tubeids::kPrismTabs));
  // No tab is selected while the prisms get no light, so the page has to remember the earlier
  // choice itself in order to restore index 0 afterwards.
  EXPECT_EQ(v().CurSel(tubeids::kPrismTabs), -1);
  v().UserSelect(tubeids::kSplitterTabs, 0);
  EXPECT_TRUE(v().IsEnabled(tubeids::kPrismTabs));
  EXPECT_EQ(v().CurSel(tubeids::kPrismTabs), 0);
  // Splitter positions count from 1 and tabs from 0: Visual, tab 2, sends 3, and Top, tab 0, sends
  // 1.
  EXPECT_EQ(rig.Calls({"TubSetBeamSplitterPos"}),
            (std::vector<std::string>{"TubSetBeamSplitterPos 3", "TubSetBeamSplitterPos 1"}));

  // Tube code 1 has a single prism and needs a sheet of its own, because the pages are built for
  // the tube code found when the sheet is set up.
  TubeRig rig1;
  rig1.session.tubeCode = 1;
  CTUBEsheet zoomTube;
  zoomTube.SetLinks(rig1.Links());
  zoomTube.InitSheet();
  zoomTube.Create();
  auto& z = zoomTube.controlPage().view();
  EXPECT_EQ(Items(z, tubeids::kPrismTabs),
            (std::vector<std::string>{"       100 % top         ", " 50% top  /  50% left "}));
  EXPECT_EQ(z.Text(tubeids::kPrismGroup), "Prism");
  rig1.Clear();
  z.UserSelect(tubeids::kPrismTabs, 0);
  z.UserSelect(tubeids::kPrismTabs, 1);
  // The tabs run against the positions on this tube: tab 0 sends position 2 and tab 1 sends
  // position 1. Swapping the captions without swapping the positions would send the light the
  // wrong way.
  EXPECT_EQ(rig1.Calls({"TubSetPrismPos"}), (std::vector<std::string>{"TubSetPrismPos 1 2", "TubSetPrismPos 1 1"}));
}

TEST_F(ControlPageTest, RefreshReportsChangesOnce) {
  rig.kyr.On("TubGetBeamSplitterPos").Returns(0);
  // Prism 1 at position 1 and prism 2 at position 2 together make Camera right, so the page must
  // read both prisms to find its tab.
  rig.kyr.On("TubGetPrismPos").Handle([](const FakeCall& c) { return Result(c.IntArg("prism") == 1 ? 1 : 2); });
  rig.kyr.On("TubGetZoomPos").Returns(120);
  Open(2);
  CATUBEcontrol& page = sheet.controlPage();
  EXPECT_TRUE(page.RefreshFromHardware());
  EXPECT_EQ(v().CurSel(tubeids::kPrismTabs), 1);  // Camera right
  // Splitter position 0 belongs to no tab, and the page shows that as no selection.
  EXPECT_EQ(v().CurSel(tubeids::kSplitterTabs), -1);
  // Nothing differs from the last poll, so the answer is false. The result tells the caller
  // whether something changed, not whether the reading succeeded.
  EXPECT_FALSE(page.RefreshFromHardware());
  rig.kyr.On("TubGetZoomPos").Returns(135);
  // This poll goes through the sheet, which has to pass on the page's result. Zoom 135 puts the
  // slider at 250 - 135 = 115.
  EXPECT_TRUE(sheet.RefreshFromHardware());
  EXPECT_EQ(v().Pos(tubeids::kZoomSlider), 115);
  EXPECT_EQ(v().Text(tubeids::kZoomText), "1.35");

  // A call that keeps failing is reported on every poll.
  rig.kyr.On("TubGetBeamSplitterPos").Default(Failure(7, 3, 9).Returns(0));
  const int before = rig.Reports();
  page.RefreshFromHardware();
  page.RefreshFromHardware();
  EXPECT_EQ(rig.Reports(), before + 2);
}

// The call log is not cleared after Open, so the zero counts cover building the sheet as well as
// the scroll and the poll.
TEST_F(ControlPageTest, SecondGenerationStandsNeverTouchTheZoom) {
  rig.kyr.On("TubGetBeamSplitterPos").Returns(3);
  Open(1, 112);
  v().UserScroll(tubeids::kZoomSlider, 4, 10);
  sheet.controlPage().RefreshFromHardware();
  EXPECT_EQ(rig.kyr.CallCount("TubGetZoomPos"), 0);
  EXPECT_EQ(rig.kyr.CallCount("TubSetZoomPos"), 0);
  // The rest of the page is still polled on this stand: splitter position 3 selects tab 2.
  EXPECT_EQ(v().CurSel(tubeids::kSplitterTabs), 2);
}

// ---- Exit pages -----------------------------------------------------------------------

struct ExitPagesTest : ::testing::Test {
  ExitPagesTest() {
    // The served tube data lives in rig.tubeData under pairs of entry name and key. A test reads
    // there what a page has written, and fills in there what a page is to read.
    rig.ServeTubeData();
    rig.session.tubeCode = 1;
    // "Wide 0.5" is put at index 5 on purpose, so that one test can choose an adapter beyond the
    // first four real ones.
    rig.setupData.constAdapterNames = {"not defined", "A1", "A2", "A3", "A4", "Wide 0.5"};
    rig.setupData.chipNames = {"not defined", "CCD 2/3"};
    rig.tubeData[{"Wide 0.5", "ConstAdapterMag"}] = ".50";
    rig.tubeData[{"CCD 2/3", "ChipXSize"}] = "8.80";
    rig.tubeData[{"CCD 2/3", "ChipYSize"}] = "6.60";
    // The exit records are addressed by index throughout: 0 is the top exit, 1 the visual exit, 2
    // the left exit, which is the rear exit on the GYV tubes.
    for (int i = 0; i < 3; ++i) rig.setupData.exits[static_cast<std::size_t>(i)].present = 1;
  }
  // Opening is kept out of the constructor so that a test can change the exit records before the
  // sheet sees them.
  void Open() {
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
  }
  TubeRig rig;
  CTUBEsheet sheet;
};

TEST_F(ExitPagesTest, VisualExitChoosesTenXForNewAndUnknownRecords) {
  // "0." matches no entry of the eyepiece list, so activating the page is enough to choose 10 x.
  // The choice goes to the record and to the tube's data at once, without leaving the page.
  rig.setupData.exits[1].magnificationText = "0.";
  Open();
  sheet.sheet().SetActivePage(&sheet.visualPage());
  EXPECT_EQ(rig.setupData.exits[1].magnificationText, "10.0");
  EXPECT_EQ(rig.setupData.exits[1].constantAdapterName, "VIS_10X");
  EXPECT_EQ(sheet.visualPage().view().Check(346 + 0), 0);
  EXPECT_EQ(sheet.visualPage().view().Check(1034), 1);
  EXPECT_EQ((rig.tubeData[{"VIS_EXIT", "ConstantAdapterName"}]), "VIS_10X");

  // "10" is the right number in the wrong spelling. It is not found in the list either, and is
  // replaced by "10.0". The detour over the Control page is needed because the record is looked at
  // when the page is activated.
  rig.setupData.exits[1].magnificationText = "10";
  sheet.sheet().SetActivePage(&sheet.controlPage());
  sheet.sheet().SetActivePage(&sheet.visualPage());
  EXPECT_EQ(rig.setupData.exits[1].magnificationText, "10.0");
  // A click on an eyepiece is stored immediately: the record and the tube's data are checked while
  // the page is still open.
  sheet.visualPage().view().UserClick(343);
  EXPECT_EQ(rig.setupData.exits[1].magnificationText, "12.5");
  EXPECT_EQ((rig.tubeData[{"VIS_EXIT", "ConstantAdapterName"}]), "VIS_12.5X");
}

TEST_F(ExitPagesTest, CameraExitSavesPerUsageAndAdapter) {
  Open();
  CATUBEsetleft& left = sheet.leftPage();
  auto& v = left.view();
  // The record is changed after Open and still takes effect, because the page loads it on
  // activation.
  rig.setupData.exits[2].adapterType = "NoAdapter";
  sheet.sheet().SetActivePage(&left);
  EXPECT_FALSE(v.IsEnabled(tubeids::kChipList));
  v.UserClick(tubeids::kUnused);
  // Changing the tab is what saves a camera exit. The click before it only changes the page, so
  // the record must not be checked earlier.
  sheet.sheet().SetActivePage(&sheet.controlPage());
  // A reference, not a copy: the later expectations in this test read the same record after each
  // further save.
  const TubeExitRecord& record = rig.setupData.exits[2];
  EXPECT_EQ(record.adapterType, "NoAdapter");
  EXPECT_EQ(record.magnificationText, "1.0");
  EXPECT_EQ(record.topType, "NoTop");
  EXPECT_EQ((rig.tubeData[{"WUK_LEFT_EXIT", "AdapterType"}]), "NoAdapter");

  // Vario adapter with an empty edit: 1.00.
  sheet.sheet().SetActivePage(&left);
  v.UserClick(tubeids::kTvExit);
  v.UserClick(tubeids::kVarioAdapter);
  EXPECT_EQ(v.Text(tubeids::kVarioEdit), "1.00");
  // The spin counts in hundredths, so position 57 puts 0.57 into the edit.
  v.UserScroll(tubeids::kVarioSpin, 0, 57);
  EXPECT_EQ(v.Text(tubeids::kVarioEdit), "0.57");
  v.UserSelect(tubeids::kChipList, 1);
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_EQ(record.adapterType, "VarioAdapter");
  EXPECT_EQ(record.magnificationText, "0.57");
  EXPECT_EQ(record.tvCameraChipName, "CCD 2/3");
  EXPECT_DOUBLE_EQ(record.chipXSize, 8.8);
  sheet.sheet().SetActivePage(&left);
  // 0.57 x 100 comes out just below 57 in floating point, and truncation makes it 56. The edit's
  // text is what gets saved, so the record holds 0.57 although the spin stands one lower.
  EXPECT_EQ(v.Pos(tubeids::kVarioSpin), 56);  // 0.57 x 100 truncated
  EXPECT_EQ(left.adapter(), 1);

  // A constant adapter beyond the fourth entry.
  v.UserClick(tubeids::kConstAdapter);
  v.UserSelect(tubeids::kAdapterList, 5);
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_EQ(record.adapterType, "ConstAdapter");
  EXPECT_EQ(record.constantAdapterName, "Wide 0.5");
  // The magnification is copied as text from the adapter's own data, so it stays ".50" and is not
  // reformatted to "0.50".
  EXPECT_EQ(record.magnificationText, ".50");
  sheet.sheet().SetActivePage(&left);
  EXPECT_EQ(v.CurSel(tubeids::kAdapterList), 5);

  // The "not defined" chip reports the tube's error on leaving.
  const int before = rig.Reports();
  // The served data has no sizes for "not defined", so asking for them fails. The name is stored
  // all the same, and the sizes become 0 instead of keeping the 8.8 of the chip chosen before.
  v.UserSelect(tubeids::kChipList, 0);
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_GT(rig.Reports(), before);
  EXPECT_EQ(record.tvCameraChipName, "not defined");
  EXPECT_DOUBLE_EQ(record.chipXSize, 0);
}

// Looking at a camera exit page writes nothing, also where the page cannot
// show the record as it is.
TEST_F(ExitPagesTest, LookingAtACameraExitWritesNothing) {
  TubeExitRecord& record = rig.setupData.exits[2];
  record.adapterType = "VarioAdapter";
  // The record is given values that the page cannot show: the edit displays the limit 1.10 for
  // 1.25, and the chip is missing from the list. If leaving the page saved what is displayed, both
  // would be lost.
  record.magnificationText = "1.25";  // beyond the spin's 0.55..1.10
  record.magnification = 1.25;
  record.constantAdapterName = "Undefined";
  record.tvCameraChipName = "CMOS 1/2";  // not in the chip list
  // This has to be a copy, because record is a reference to the live entry and would change along
  // with it.
  const TubeExitRecord before = record;
  Open();
  // Calls made while the sheet was opened are dropped, so the zero below speaks only of visiting
  // the page.
  rig.Clear();
  sheet.sheet().SetActivePage(&sheet.leftPage());
  EXPECT_EQ(sheet.leftPage().view().Text(tubeids::kVarioEdit), "1.10");
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_EQ(rig.kyr.CallCount("TubSetExitData"), 0);
  EXPECT_EQ(record.magnificationText, before.magnificationText);
  EXPECT_EQ(record.tvCameraChipName, before.tvCameraChipName);
  EXPECT_EQ(record.adapterType, before.adapterType);

  // The Help button and leaving the edit are no change either; a chip
  // chosen is.
  sheet.sheet().SetActivePage(&sheet.leftPage());
  sheet.leftPage().view().UserClick(tubeids::kHelp);
  sheet.leftPage().view().UserKillFocus(tubeids::kVarioEdit);
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_EQ(rig.kyr.CallCount("TubSetExitData"), 0);
  sheet.sheet().SetActivePage(&sheet.leftPage());
  // A real choice marks the page as changed, and the next tab change then writes the exit.
  sheet.leftPage().view().UserSelect(tubeids::kChipList, 1);
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_GT(rig.kyr.CallCount("TubSetExitData"), 0);
  EXPECT_EQ(record.tvCameraChipName, "CCD 2/3");
}

// ---- List pages ------------------------------------------------------------------------

struct ListPagesTest : ::testing::Test {
  ListPagesTest() {
    rig.ServeTubeData();
    // "not defined" heads the names but is not shown in the list box. Box index 0 is therefore
    // chipNames[1], which matters wherever a test selects by index.
    rig.setupData.chipNames = {"not defined"};
    rig.setupData.constAdapterNames = {"not defined"};
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
  }
  // The form must not be in create mode when this is called: button 1219 starts a new entry in the
  // idle state but clears and ends it in create mode. After a refused entry the form stays open,
  // so the caller has to click 1219 once before the next AddChip. Button 1220 stores the entry.
  void AddChip(const std::string& name, const std::string& x, const std::string& y) {
    auto& v = sheet.chipPage().view();
    v.UserClick(1219);
    v.UserEdit(tubeids::kName, name);
    v.UserEdit(tubeids::kChipX, x);
    v.UserEdit(tubeids::kChipY, y);
    v.UserClick(1220);
  }
  TubeRig rig;
  CTUBEsheet sheet;
};

TEST_F(ListPagesTest, AddingChipsAndAdaptersWithTheDuplicateCheck) {
  sheet.sheet().SetActivePage(&sheet.chipPage());
  auto& v = sheet.chipPage().view();
  AddChip("ABCD", "6.4", "4.8");
  // Sizes are stored with two decimals whatever was typed: "6.4" becomes "6.40".
  EXPECT_EQ((rig.tubeData[{"ABCD", "ChipXSize"}]), "6.40");
  EXPECT_EQ((rig.tubeData[{"ABCD", "ChipYSize"}]), "4.80");
  EXPECT_EQ(rig.setupData.chipNames.back(), "ABCD");
  EXPECT_EQ(Items(v, 367), std::vector<std::string>{"ABCD"});
  rig.Clear();
  // Refused with the reason; the form keeps what was typed.
  struct Refused {
    const char* name;
    const char* x;
    const char* y;
    const char* reason;
  };
  // The rows cover three rules. Names are compared without regard to case, and the message quotes
  // the listed spelling. A name that begins a listed one is refused as well. The sizes must be
  // numbers from the first character to the last, so "6,4" and "4.8 mm" fail along with 0,
  // negative and empty input.
  const Refused refused[] = {
      {"ABCD", "1", "1", "\"ABCD\" is already in the list."},
      {"abcd", "1", "1", "\"ABCD\" is already in the list."},
      {"ABC", "1", "1", "\"ABC\" is the beginning of the listed name \"ABCD\": the list cannot hold both."},
      {"Zero", "0", "4", "X and Y must be sizes in mm greater than 0."},
      {"Minus", "2", "-1", "X and Y must be sizes in mm greater than 0."},
      {"Text", "wide", "4", "X and Y must be sizes in mm greater than 0."},
      {"Comma", "6,4", "4.8", "X and Y must be sizes in mm greater than 0."},
      {"Unit", "6.4", "4.8 mm", "X and Y must be sizes in mm greater than 0."},
      {"Empty", "", "4.8", "X and Y must be sizes in mm greater than 0."},
      {"  ", "1", "1", "Please enter a name."},
      {"Sixteen letters!", "1", "1", "The name \"Sixteen letters!\" is too long: at most 15 characters."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    const int before = rig.Reports();
    AddChip(r.name, r.x, r.y);
    // ASSERT stops the test here, because back() on an empty list of boxes would be undefined.
    // Exactly one box also means that an entry with two wrong fields is not reported twice.
    ASSERT_EQ(rig.Reports(), before + 1);
    EXPECT_EQ(rig.recorded.messages.shown.back().text, r.reason);
    EXPECT_TRUE(sheet.chipPage().createMode());
    EXPECT_EQ(v.Text(tubeids::kName), r.name);
    EXPECT_EQ(v.Text(tubeids::kChipX), r.x);
    EXPECT_EQ(v.Text(tubeids::kChipY), r.y);
    // Ends create mode, so that the first click in the next AddChip opens a fresh form instead of
    // closing this one.
    v.UserClick(1219);  // Clear
  }
  // The log was cleared after "ABCD" was added, so zero means that no refused entry got as far as
  // the tube.
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewChip"), 0);
  // Fifteen characters are taken; blanks around the name are not part of it.
  AddChip(" Fifteen letters ", "1", "1");
  // 17 characters were typed, but the blanks at both ends are removed before the length is
  // checked, which leaves 15, the longest name allowed.
  EXPECT_EQ(rig.setupData.chipNames.back(), "Fifteen letters");
  EXPECT_FALSE(sheet.chipPage().createMode());

  sheet.sheet().SetActivePage(&sheet.adapterPage());
  auto& a = sheet.adapterPage().view();
  // 1221 and 1222 do on the adapter page what 1219 and 1220 do on the chip page: open the form and
  // store the entry.
  a.UserClick(1221);
  a.UserEdit(tubeids::kName, "Half");
  a.UserEdit(tubeids::kAdapterMag, "0,5");
  a.UserClick(1222);
  EXPECT_EQ(rig.recorded.messages.shown.back().text, "The magnification must be a number greater than 0.");
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewConstAdapter"), 0);
  // The refused form still holds the name, so correcting the magnification alone is enough for the
  // second attempt.
  a.UserEdit(tubeids::kAdapterMag, "0.5");
  a.UserClick(1222);
  // An adapter's magnification loses its leading zero when stored, unlike a chip's sizes: "0.5"
  // becomes ".50".
  EXPECT_EQ((rig.tubeData[{"Half", "ConstAdapterMag"}]), ".50");
  EXPECT_EQ(rig.setupData.constAdapterNames.back(), "Half");
}

// A chip whose sizes cannot be written is reported and taken out again.
TEST_F(ListPagesTest, AChipWithoutItsSizesIsNotLeftBehind) {
  sheet.sheet().SetActivePage(&sheet.chipPage());
  // A chip is added in two steps, first the name and then the sizes. Failing only the second step
  // leaves a created chip that has to be deleted again.
  rig.kyr.On("TubSetChipData").Handle([](const FakeCall&) { return Failure(6, 3, 36, "Could not write"); });
  AddChip("Half", "2", "3");
  const auto deleted = rig.kyr.CallsTo("TubDeleteChip");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].Arg("name"), "Half");
  // One box for the whole attempt: taking the chip out again adds no second one.
  EXPECT_EQ(rig.Reports(), 1);
  EXPECT_EQ(rig.setupData.chipNames, std::vector<std::string>{"not defined"});
  // The form stays open with the typed name, so the user can try again without entering everything
  // anew.
  EXPECT_TRUE(sheet.chipPage().createMode());
  EXPECT_EQ(sheet.chipPage().view().Text(tubeids::kName), "Half");
}

TEST_F(ListPagesTest, NamesThatWouldBreakTheDataFilesAreRefused) {
  sheet.sheet().SetActivePage(&sheet.chipPage());
  // Each name holds a character that is refused: a bracket, an equals sign, a comma or a tab. The
  // semicolon is refused only at the beginning, as ";c" shows against the accepted "a;b" below.
  for (const char* name : {"a[b", "x]", "k=v", "one,two", ";c", "tab\there"}) {
    SCOPED_TRACE(name);
    const int before = rig.Reports();
    AddChip(name, "1", "1");
    EXPECT_EQ(rig.Reports(), before + 1);
    EXPECT_NE(rig.recorded.messages.shown.back().text.find("name"), std::string::npos);
    sheet.chipPage().view().UserClick(1219);  // Clear
  }
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewChip"), 0);
  // NameFault returns the reason for a refusal, and an empty text means that the name is accepted.
  // A dot, a blank and digits are allowed.
  EXPECT_EQ(NameFault("Wide 0.5x"), "");
  EXPECT_EQ(NameFault("a;b"), "");
}

TEST_F(ListPagesTest, DeleteAndCreateButton) {
  sheet.sheet().SetActivePage(&sheet.chipPage());
  auto& v = sheet.chipPage().view();
  AddChip("Only", "2", "3");
  // Selecting an entry fills the form from the tube's data, so the size appears as the stored
  // "2.00" and not as the typed "2". It also enables the delete button, 382.
  v.UserSelect(367, 0);
  EXPECT_EQ(v.Text(tubeids::kName), "Only");
  EXPECT_EQ(v.Text(tubeids::kChipX), "2.00");
  EXPECT_TRUE(v.IsEnabled(382));
  // The answer has to be queued before the click, because the question is asked and answered
  // inside UserClick.
  rig.recorded.messages.answers = {qzui::MessageResult::Yes};
  v.UserClick(382);
  EXPECT_EQ(rig.recorded.messages.shown.back().text, "Delete the camera chip \"Only\" from the list?");
  EXPECT_EQ(v.Count(367), 0);
  EXPECT_EQ(rig.setupData.chipNames, std::vector<std::string>{"not defined"});
  // After the deletion nothing is selected, so there is nothing that the button could act on.
  EXPECT_FALSE(v.IsEnabled(382));
  // One button serves both states, and its caption tells which: the first click opens the form and
  // shows "Clear", the second closes it and shows "Create" again.
  v.UserClick(1219);
  EXPECT_EQ(v.Text(1219), "Clear");
  EXPECT_TRUE(v.IsEnabled(tubeids::kName));
  v.UserClick(1219);
  EXPECT_EQ(v.Text(1219), "Create");
  EXPECT_FALSE(v.IsEnabled(tubeids::kName));

  // When the tube refuses to delete, the entry has to stay both in the list box and in the names.
  // Removing it from either would leave the page at odds with the tube's data.
  rig.kyr.On("TubDeleteChip").Default(Failure(7, 3, 30));
  AddChip("Kept", "2", "3");
  v.UserSelect(367, 0);
  rig.recorded.messages.answers = {qzui::MessageResult::Yes};
  v.UserClick(382);
  EXPECT_EQ(v.Count(367), 1);
  EXPECT_EQ(rig.setupData.chipNames.back(), "Kept");
}

// An adapter or chip that an exit names is not deleted: the box says which
// exits use it. Any other is deleted only when the user says Yes.
TEST_F(ListPagesTest, AnEntryInUseIsKeptAndAnyDeletionIsAskedFirst) {
  // The exits are served as a count and one text in which a comma follows each name, the last one
  // included.
  rig.kyr.On("TubGetAllExits").Default(Result(3).Text("buf", "Eyepieces,Camera,GYVMOT_PORT1,"));
  for (bool chips : {false, true}) {
    SCOPED_TRACE(chips ? "chips" : "adapters");
    // The cast gives both branches the common base type that the conditional needs. From here on,
    // the test treats the two list pages alike.
    CATUBElistPage& page = chips ? static_cast<CATUBElistPage&>(sheet.chipPage()) : sheet.adapterPage();
    // An exit names its chip and its adapter under different keys, so each page has to search the
    // exits for its own key.
    const char* const key = chips ? "TVCameraChipName" : "ConstantAdapterName";
    const std::string used = chips ? "Chip 2/3" : "Adapter 0.63x";
    const std::string free = chips ? "Chip 1/2" : "Adapter 1x";
    (chips ? rig.setupData.chipNames : rig.setupData.constAdapterNames) = {"not defined", used, free};
    for (const std::string& name : {used, free}) {
      // Each name gets an adapter's data and a chip's data, so the same setup serves both rounds.
      rig.tubeData[{name, "ConstAdapterMag"}] = "0.63";
      rig.tubeData[{name, "ChipXSize"}] = "6.4";
      rig.tubeData[{name, "ChipYSize"}] = "4.8";
    }
    // "None" matches neither entry, so this exit must be missing from the message, while the two
    // that match are joined by "and".
    rig.tubeData[{"Eyepieces", key}] = "None";
    rig.tubeData[{"Camera", key}] = used;
    rig.tubeData[{"GYVMOT_PORT1", key}] = used;
    sheet.sheet().SetActivePage(&page);
    auto& v = page.view();
    rig.recorded.messages.shown.clear();
    // Yes is waiting as the answer, so if the page asked here instead of refusing, the entry would
    // be deleted and the count below would be 1.
    rig.recorded.messages.answers = {qzui::MessageResult::Yes};
    v.UserSelect(page.listId(), 0);
    v.UserClick(page.deleteId());
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].text,
              std::string("The ") + (chips ? "camera chip" : "constant adapter") + " \"" + used +
                  "\" is in use at the exits Camera and GYVMOT_PORT1.\nChoose another " + (chips ? "chip" : "adapter") +
                  " for the exits first, then delete this one.");
    EXPECT_EQ(v.Count(page.listId()), 2) << "kept";

    // Not in use: asked; No keeps it, Yes deletes it.
    rig.recorded.messages.shown.clear();
    rig.recorded.messages.answers = {qzui::MessageResult::No};
    v.UserSelect(page.listId(), 1);
    v.UserClick(page.deleteId());
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].buttons, qzui::MessageButtons::YesNo);
    EXPECT_EQ(rig.recorded.messages.shown[0].defaultButton, 1) << "No is the default";
    EXPECT_EQ(v.Count(page.listId()), 2);
    rig.recorded.messages.answers = {qzui::MessageResult::Yes};
    // The entry is selected anew before the second attempt. It is still at index 1, because
    // answering No removed nothing.
    v.UserSelect(page.listId(), 1);
    v.UserClick(page.deleteId());
    EXPECT_EQ(v.Count(page.listId()), 1);
    EXPECT_EQ(v.ItemText(page.listId(), 0), used);
  }
  // One deletion on each page over both rounds: neither the entry in use nor the one answered with
  // No reached the tube.
  EXPECT_EQ(rig.kyr.CallCount("TubDeleteConstAdapter"), 1);
  EXPECT_EQ(rig.kyr.CallCount("TubDeleteChip"), 1);
}

// ---- GYV pages -----------------------------------------------------------------------

struct GyvTest : ::testing::Test {
  GyvTest() {
    rig.ServeTubeData();
    // Tube code 3 is the common start. Tests for other tubes overwrite it before Open, since the
    // sheet builds its pages from it.
    rig.session.tubeCode = 3;
    rig.setupData.constAdapterNames = {"not defined", "A1"};
    rig.setupData.chipNames = {"not defined", "CCD"};
    rig.tubeData[{"CCD", "ChipXSize"}] = "6.4";
    rig.tubeData[{"CCD", "ChipYSize"}] = "4.8";
  }
  void Open() {
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
  }
  TubeRig rig;
  CTUBEsheet sheet;
};

TEST_F(GyvTest, FirstActivationAddsTheRecordedTopsPages) {
  // The recorded top decides which exit pages are wanted. They are not added by InitSheet here but
  // when Main Setup is first activated, during Create.
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[1].magnificationText = "16.0";
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.RemoveExitPages(2);  // the main dialog does this for code 3
  sheet.Create();
  // The exit pages come last because they are appended behind the list pages that InitSheet had
  // already placed.
  EXPECT_EQ(Captions(sheet), (std::vector<std::string>{"Main Setup", "Modify const. adapter list",
                                                       "Modify TV chip list", "Setup Top exit", "Setup Rear exit"}));
  EXPECT_EQ(rig.setupData.topKind, 2);
  // "16.0" is index 3 in the list 8, 10, 12.5, 16, 25.
  EXPECT_EQ(sheet.gyvSetupPage().eyepiece(), 3);
  EXPECT_EQ(sheet.gyvSetupPage().view().Check(1040), 1);
}

TEST_F(GyvTest, ChangingTheTopSwapsExitPagesAndRewritesTheExits) {
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[1].magnificationText = "10.0";
  Open();
  // Clearing the log lets the next check demand that a click on the chosen top causes no call
  // whatever, not even a reading one.
  rig.Clear();
  auto& v = sheet.gyvSetupPage().view();
  v.UserClick(1040);  // already chosen: nothing happens
  EXPECT_EQ(rig.kyr.calls().size(), 0u);
  // Button 1137 chooses the vertical eyepiece tube, top kind 1. The pair of exit pages gives way
  // to one page, the top exit is rewritten without an adapter, and the rear exit is deleted from
  // the tube's data and marked as not present in its record.
  v.UserClick(1137);
  EXPECT_EQ(Captions(sheet), (std::vector<std::string>{"Main Setup", "Modify const. adapter list",
                                                       "Modify TV chip list", "Setup Vertical Eyepiece Tube"}));
  EXPECT_EQ((rig.tubeData[{"GYV_TOP_EXIT", "TopType"}]), "VerticalEyepieceTube");
  EXPECT_EQ((rig.tubeData[{"GYV_TOP_EXIT", "AdapterType"}]), "NoAdapter");
  ASSERT_EQ(rig.kyr.CallCount("TubDeleteExit"), 1);
  EXPECT_EQ(rig.kyr.CallsTo("TubDeleteExit")[0].Arg("name"), "GYV_BACK_EXIT");
  EXPECT_EQ(rig.setupData.topKind, 1);
  EXPECT_EQ(rig.setupData.exits[2].present, 0);
}

TEST_F(GyvTest, UnknownEyepieceBecomesTenXAndTubeCodeFourHasNoTop) {
  // Code 4 has no top to choose, so the recorded switchable tube is corrected to "NoTop", the
  // choice is hidden and no exit page is added. The eyepiece is handled as on the other tubes:
  // "11.0" is not in the list and becomes 10 x.
  rig.session.tubeCode = 4;
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[1].magnificationText = "11.0";
  Open();
  EXPECT_EQ(rig.setupData.exits[1].magnificationText, "10.0");
  EXPECT_EQ(rig.setupData.exits[1].constantAdapterName, "VIS_10X");
  EXPECT_EQ((rig.tubeData[{"VIS_EXIT", "ConstantAdapterName"}]), "VIS_10X");
  EXPECT_EQ(rig.setupData.exits[0].topType, "NoTop");
  EXPECT_EQ(rig.setupData.topKind, 0);
  EXPECT_FALSE(sheet.gyvSetupPage().view().IsVisible(338));
  EXPECT_EQ(Captions(sheet), (std::vector<std::string>{"Main Setup", "Modify const. adapter list",
                                                       "Modify TV chip list"}));
}

TEST_F(GyvTest, ExitPagesVarioStepperAndWriting) {
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[0].adapterType = "VarioAdapter";
  // The stepper cannot show 1.365 and displays 1.36. The step below is compared with this
  // displayed text.
  rig.setupData.exits[0].magnificationText = "1.365";
  rig.setupData.exits[0].tvCameraChipName = "CCD";
  rig.setupData.exits[0].present = rig.setupData.exits[2].present = 1;
  Open();
  CGYVset1& top = sheet.set1Page();
  sheet.sheet().SetActivePage(&top);
  auto& v = top.view();
  EXPECT_EQ(top.usage(), 1);
  EXPECT_EQ(v.Text(tubeids::kVarioEdit), "1.36");
  EXPECT_EQ(v.CurSel(tubeids::kChipList), 1);
  v.UserScroll(tubeids::kVarioSpin, 4, 60);  // one step
  // The value after the step is kept as read and compared later, so the test depends on the edit,
  // the record and the page agreeing, not on the size of a step.
  const std::string stepped = v.Text(tubeids::kVarioEdit);
  EXPECT_NE(stepped, "1.36");
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  EXPECT_EQ(rig.setupData.exits[0].magnificationText, stepped);
  EXPECT_DOUBLE_EQ(rig.setupData.exits[0].chipXSize, 6.4);
  EXPECT_EQ(rig.setupData.topKind, 2);

  rig.setupData.exits[0].magnificationText = "2.5";  // outside 0.33..2.40: refused
  sheet.sheet().SetActivePage(&top);
  // The refused value leaves the stepper where it was, so the edit still shows the value from the
  // previous visit.
  EXPECT_EQ(v.Text(tubeids::kVarioEdit), stepped);

  // The rear exit page shows the stepper's value when the vario is chosen.
  CGYVset2& rear = sheet.set2Page();
  sheet.sheet().SetActivePage(&rear);
  auto& r = rear.view();
  r.UserClick(tubeids::kTvExit);
  r.UserClick(tubeids::kVarioAdapter);
  EXPECT_EQ(r.Text(tubeids::kVarioEdit), "1.36");
  r.UserClick(tubeids::kUnused);
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  EXPECT_EQ(rig.setupData.exits[2].adapterType, "NoAdapter");
  // An unused exit is written out with "Undefined" as its chip, so a chip stored earlier does not
  // remain in the tube's data.
  EXPECT_EQ((rig.tubeData[{"GYV_BACK_EXIT", "TVCameraChipName"}]), "Undefined");
}

TEST_F(GyvTest, LookingAtAnExitPageWritesNothing) {
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[0].adapterType = "VarioAdapter";
  rig.setupData.exits[0].magnificationText = "1.365";  // the stepper shows 1.36
  rig.setupData.exits[0].tvCameraChipName = "CMOS 1/2";  // not in the chip list
  rig.setupData.exits[0].present = 1;
  Open();
  rig.Clear();
  sheet.sheet().SetActivePage(&sheet.set1Page());
  EXPECT_EQ(sheet.set1Page().view().Text(tubeids::kVarioEdit), "1.36");
  sheet.set1Page().view().UserKillFocus(tubeids::kVarioEdit);  // tabbed through
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  EXPECT_EQ(rig.kyr.CallCount("TubSetExitData"), 0);
  EXPECT_EQ(rig.setupData.exits[0].magnificationText, "1.365");
  EXPECT_EQ(rig.setupData.exits[0].tvCameraChipName, "CMOS 1/2");
  EXPECT_EQ(rig.setupData.topKind, 2) << "the page's top kind still applies";
}

TEST_F(GyvTest, ParfocalCMountOnStandNinetyOne) {
  // Stand 91 offers fixed c-mount factors in place of the stepper, so stepper() is null on this
  // page and must be checked before use.
  rig.session.standType = 91;
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[0].adapterType = "NoAdapter";
  Open();
  CGYVset1& top = sheet.set1Page();
  sheet.sheet().SetActivePage(&top);
  auto& v = top.view();
  EXPECT_EQ(top.stepper(), nullptr);
  EXPECT_FALSE(v.IsVisible(tubeids::kVarioEdit));
  EXPECT_TRUE(v.IsVisible(tubeids::kMount1x));
  v.UserClick(tubeids::kTvExit);
  // Choosing the vario adapter without naming a factor selects factor index 0, which is 1.0 x.
  // Leaving the page stores it as "spec c-mount 1.0x" under an adapter type of its own.
  v.UserClick(tubeids::kVarioAdapter);
  EXPECT_EQ(top.mountFactor(), 0);
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  EXPECT_EQ(rig.setupData.exits[0].adapterType, "SpecialParfocCMount");
  EXPECT_EQ(rig.setupData.exits[0].constantAdapterName, "spec c-mount 1.0x");
  sheet.sheet().SetActivePage(&top);
  // The factor appears in two fields that must agree: the magnification "4.0" and the adapter name
  // ending in "4.0x".
  v.UserClick(tubeids::kMount4x);
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  EXPECT_EQ(rig.setupData.exits[0].magnificationText, "4.0");
  EXPECT_EQ(rig.setupData.exits[0].constantAdapterName, "spec c-mount 4.0x");
}

// ---- Motorised GYV tube and photo-TV module -------------------------------------------

TEST_F(GyvTest, MotorisedPortTabsPerStand) {
  struct Case {
    int stand;
    bool switcher;
    std::vector<std::string> tabs;
  } cases[] = {
      {302, false, {"Visual         ", "Side 80% / Vis 20%"}},
      {302, true, {"Visual         ", "Side 80% / Vis 20%", "Bottom         ", "Side 80% / Bottom 20%"}},
      {112, false, {"Visual         ", "Top         ", "Rear         "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stand);
    // Each case builds its own rig and sheet, because stand and port switcher must be set before
    // InitSheet. The fixture's own pair stays unopened here.
    TubeRig local;
    local.ServeTubeData();
    local.session.tubeCode = 102;
    local.session.standType = c.stand;
    local.session.motorizedPortSwitcher = c.switcher ? 1 : 0;
    local.kyr.On("TubGetPrismPos").Returns(1);
    local.kyr.On("TubIsValidPortNo").Returns(1);
    local.kyr.On("TubGetSensorMode").Returns(3);
    CTUBEsheet sheet;
    sheet.SetLinks(local.Links());
    sheet.InitSheet();
    sheet.Create();
    CGYVMotSetup& page = *sheet.motSetupPage();
    auto& v = page.view();
    EXPECT_EQ(Items(v, tubeids::kPortTabs), c.tabs);
    // The same prism position lies on different tabs: position 1 is Rear, tab 2, on stand 112, but
    // Side 80% / Vis 20%, tab 1, on stand 302. Tab 0, Visual, is position 3 on both.
    const int expectedTab = c.stand == 112 ? 2 : 1;  // prism position 1
    EXPECT_EQ(v.CurSel(tubeids::kPortTabs), expectedTab);
    EXPECT_EQ(v.IsVisible(338), c.stand == 302);
    if (c.stand == 112) { EXPECT_EQ(v.Text(tubeids::kSensorText), ""); }  // sensor mode 3
    local.Clear();
    v.UserSelect(tubeids::kPortTabs, 0);
    // The page asks whether the port is valid before it moves the prism, and the comparison fixes
    // that order.
    EXPECT_EQ(local.Calls({"TubIsValidPortNo", "TubSetPrismPos"}),
              (std::vector<std::string>{"TubIsValidPortNo 1 3", "TubSetPrismPos 1 3"}));
    EXPECT_EQ(v.CurSel(tubeids::kPortTabs), expectedTab);  // read back: the tube still reports 1
    local.kyr.On("TubGetPrismPos").Returns(7);  // no tab carries it
    // The changed position is reported as a change, yet the selection stays on the last tab known,
    // because position 7 has none to select.
    EXPECT_TRUE(sheet.RefreshFromHardware());
    EXPECT_EQ(v.CurSel(tubeids::kPortTabs), expectedTab);
  }
}

TEST_F(GyvTest, PhotoTvModuleRecordedAndChosen) {
  rig.session.tubeCode = 102;
  rig.session.standType = 302;
  rig.setupData.exits[0].topType = "PhotoTVModule";
  Open();
  CGYVMotSetup& page = *sheet.motSetupPage();
  // Index 3 is the photo-TV module, which none of the three top buttons on this page stands for,
  // so all three stay unchecked while the module's page is shown.
  EXPECT_EQ(page.topIndex(), 3);
  for (qzui::ControlId id : {338, 1137, 1040}) EXPECT_EQ(page.view().Check(id), 0);
  ASSERT_GE(sheet.sheet().GetPageIndex(&sheet.ptmPage()), 0);

  // The non-motorised page: choosing the module applies its defaults.
  TubeRig other;
  other.ServeTubeData();
  other.session.tubeCode = 21;
  other.session.standType = 20;
  other.settings.photoTvChangerIndex = 5;  // counts as 0
  CTUBEsheet gyv;
  gyv.SetLinks(other.Links());
  gyv.InitSheet();
  gyv.Create();
  other.Clear();
  gyv.gyvSetupPage().view().UserClick(1041);
  EXPECT_EQ(other.setupData.exits[0].magnificationText, "0.25");
  EXPECT_DOUBLE_EQ(other.setupData.exits[0].magnification, 1.0);
  EXPECT_EQ((other.tubeData[{"GYV_TOP_EXIT", "Magnification"}]), "0.25");
  // The remembered changer counts from 0 and the position sent to the tube from 1, so index 5,
  // taken as 0, is sent as position 1.
  EXPECT_EQ(other.Calls({"TubSetMagFactor"}), std::vector<std::string>{"TubSetMagFactor 1"});
  ASSERT_GE(gyv.sheet().GetPageIndex(&gyv.ptmPage()), 0);
}

// The logical microscope's manual factor, set by TubSetMagFactor.
void ServeMagFactor(TubeRig& rig, double& factor) {
  // Both handlers hold factor by reference, so the caller's variable has to live as long as the
  // sheet can still make these calls. A test can read it afterwards to see what was set.
  rig.kyr.On("TubGetMagFactor").Handle([&factor](const FakeCall&) { return Result(factor); });
  rig.kyr.On("TubSetMagFactor").Handle([&factor](const FakeCall& call) {
    const int position = call.IntArg("position");
    // Position 1 gives 2.5 and position 2 gives 3.2; every other position falls back to 1.0, which
    // stands for no changer.
    factor = position == 1 ? 2.5 : position == 2 ? 3.2 : 1.0;
    return Result(position);
  });
}

// A photo/TV module at the top exit (its adapter 0.25 x), the changer the
// user settings remember, and the manual factor served from factor.
void MakePhotoTvTop(TubeRig& rig, int rememberedChanger, double& factor) {
  rig.setupData.exits[0].topType = "PhotoTVModule";
  rig.setupData.exits[0].present = 1;
  rig.setupData.exits[0].magnificationText = "0.25";
  // The remembered index is passed separately from factor so that a test can let the two disagree.
  rig.settings.photoTvChangerIndex = rememberedChanger;
  ServeMagFactor(rig, factor);
}

// The page shows the changer the logical microscope computes with, as the
// Information dialog does, whatever the user settings remember.
TEST_F(GyvTest, PhotoTvPageShowsTheChangerInForce) {
  struct Case {
    double factor;
    int remembered;
    int checked;  // control id, 0 for none
  };
  // In the first two rows the settings remember the other changer: factor 2.5 belongs to index 0
  // but 1 is remembered, and 3.2 belongs to index 1 but 0 is remembered. A page that followed the
  // settings would check the wrong button. Factor 1.0 fits neither, so both stay unchecked.
  for (const Case& c : {Case{2.5, 1, 343}, Case{3.2, 0, 1036}, Case{1.0, 0, 0}}) {
    SCOPED_TRACE(c.factor);
    TubeRig r;
    r.ServeTubeData();
    r.session.tubeCode = 3;
    r.setupData.constAdapterNames = {"not defined"};
    r.setupData.chipNames = {"not defined"};
    double factor = c.factor;
    MakePhotoTvTop(r, c.remembered, factor);
    CTUBEsheet s;
    s.SetLinks(r.Links());
    s.InitSheet();
    s.Create();
    CGYVptm& ptm = s.ptmPage();
    s.sheet().SetActivePage(&ptm);
    EXPECT_EQ(ptm.view().Check(343), c.checked == 343 ? 1 : 0);
    EXPECT_EQ(ptm.view().Check(1036), c.checked == 1036 ? 1 : 0);
    r.Clear();
    s.sheet().SetActivePage(&s.gyvSetupPage());
    EXPECT_TRUE(r.Calls({"TubSetMagFactor", "TubSetExitData"}).empty()) << "looking writes nothing";
    // The factor in force is unchanged too, so the page did not push the remembered changer into
    // the tube.
    EXPECT_DOUBLE_EQ(factor, c.factor);
  }
}

TEST_F(GyvTest, PhotoTvPageWritesOnlyWhatChanged) {
  double factor = 2.5;
  MakePhotoTvTop(rig, 0, factor);
  Open();
  CGYVptm& ptm = sheet.ptmPage();
  auto& v = ptm.view();
  sheet.sheet().SetActivePage(&ptm);
  EXPECT_EQ(v.Check(343), 1);
  EXPECT_EQ(v.Check(346), 1);
  rig.Clear();
  v.UserClick(1036);  // 3.2 x
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  // Only the changer was touched, so the exit's data is not written. Button 1036 is index 1 in the
  // settings and position 2 in the call.
  EXPECT_EQ(rig.Calls({"TubSetMagFactor", "TubSetExitData"}), std::vector<std::string>{"TubSetMagFactor 2"});
  EXPECT_EQ(rig.settings.photoTvChangerIndex, 1);
  EXPECT_EQ(rig.setupData.topKind, 3);

  sheet.sheet().SetActivePage(&ptm);
  // Now the adapter and the chip change. The adapter's factor goes into the text, the number and
  // the name, and these three must agree at 0.37.
  v.UserClick(1034);  // 0.37 x
  v.UserSelect(tubeids::kPtmChipList, 1);
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());
  const TubeExitRecord& top = rig.setupData.exits[0];
  EXPECT_EQ(top.magnificationText, "0.37");
  EXPECT_DOUBLE_EQ(top.magnification, 0.37);
  EXPECT_EQ(top.constantAdapterName, "spec.c-mount 0.37x");
  EXPECT_EQ(top.adapterType, "ConstAdapter");
  EXPECT_EQ(top.tvCameraChipName, "CCD");
  EXPECT_DOUBLE_EQ(top.chipXSize, 6.4);
  EXPECT_EQ((rig.tubeData[{"GYV_TOP_EXIT", "ConstantAdapterName"}]), "spec.c-mount 0.37x");
  sheet.sheet().SetActivePage(&ptm);
  // On return the page shows the new adapter together with the changer from the earlier visit,
  // since saving one must not reset the other.
  EXPECT_EQ(v.Check(1034), 1);
  EXPECT_EQ(v.Check(1036), 1);
}


// ---- Leaving the exit pages -------------------------------------------------------------

// A changed exit is written however its page is left: another tab, the
// sheet's close box, the sheet closed from the main window.
class CameraExitLeaving : public ExitPagesTest, public ::testing::WithParamInterface<testing::LeavingWay> {};

TEST_P(CameraExitLeaving, TheChangedExitIsWritten) {
  Open();
  // The exit has to start with an adapter, or the click on Unused below would not make a
  // difference that can be found in the tube's data.
  rig.setupData.exits[2].adapterType = "VarioAdapter";
  sheet.sheet().SetActivePage(&sheet.leftPage());
  // The sheet must be visible first, because the last check tells the ways that close it from the
  // ways that only change the tab.
  sheet.Show();
  sheet.leftPage().view().UserClick(tubeids::kUnused);
  GetParam().leave(sheet, 0);
  EXPECT_EQ((rig.tubeData[{"WUK_LEFT_EXIT", "AdapterType"}]), "NoAdapter");
  EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
}

// Each way of leaving becomes a test of its own, named after the way, so a failure says at once
// which one loses the change.
INSTANTIATE_TEST_SUITE_P(Ways, CameraExitLeaving, ::testing::ValuesIn(testing::kLeavingWays), testing::LeavingWayName);

class GyvLeaving : public GyvTest, public ::testing::WithParamInterface<testing::LeavingWay> {};

TEST_P(GyvLeaving, TheChangedExitIsWritten) {
  rig.setupData.exits[0].topType = "SwitchableEyepieceTube";
  rig.setupData.exits[0].present = rig.setupData.exits[2].present = 1;
  // Only the rear exit gets an adapter, so the "NoAdapter" found at the end has to come from the
  // click and not from the start values.
  rig.setupData.exits[2].adapterType = "VarioAdapter";
  Open();
  sheet.sheet().SetActivePage(&sheet.set2Page());
  sheet.Show();
  sheet.set2Page().view().UserClick(tubeids::kUnused);
  GetParam().leave(sheet, 0);
  EXPECT_EQ((rig.tubeData[{"GYV_BACK_EXIT", "AdapterType"}]), "NoAdapter");
  EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
}

TEST_P(GyvLeaving, TheChosenPhotoTvChangerAndAdapterAreStored) {
  double factor = 2.5;
  MakePhotoTvTop(rig, 0, factor);
  Open();
  sheet.sheet().SetActivePage(&sheet.ptmPage());
  sheet.Show();
  sheet.ptmPage().view().UserClick(1036);  // 3.2 x
  sheet.ptmPage().view().UserClick(1034);  // 0.37 x
  // The log is cleared after the clicks, so the one TubSetMagFactor expected below has to come
  // from leaving the page.
  rig.Clear();
  GetParam().leave(sheet, 0);
  EXPECT_EQ(rig.Calls({"TubSetMagFactor"}), std::vector<std::string>{"TubSetMagFactor 2"});
  // A second settings object reads the file afresh, which proves that the chosen changer reached
  // the disk and not just the object in memory.
  CMICINIdata reread(rig.ui, rig.dir.Path("micini.dat"));
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.photoTvChangerIndex, 1);
  EXPECT_EQ((rig.tubeData[{"GYV_TOP_EXIT", "ConstantAdapterName"}]), "spec.c-mount 0.37x");
  EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
}

// The GYV pages run through the same ways as the camera exit page, so both tests above are
// repeated for each of them.
INSTANTIATE_TEST_SUITE_P(Ways, GyvLeaving, ::testing::ValuesIn(testing::kLeavingWays), testing::LeavingWayName);

}  // namespace
}  // namespace pelvoran
