// The fluorescence sheet and its pages on the fake logical microscope.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "platform/testsupport/child_process.h"
#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/testing/leaving_ways.h"
#include "control/sheets/tube/tests/tube_test_rig.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace pelvoran {
namespace {

using testing::FakeKyrApi;
using testing::Failure;
using testing::FakeCall;
using testing::Result;
using testing::TubeRig;

// Returns the entries in the order the control holds them. The tests compare this whole vector, so
// a wrong sort order, a duplicate or an extra blank entry fails as surely as a lost one.
std::vector<std::string> Items(qzui::ControlView& v, qzui::ControlId id) {
  std::vector<std::string> items;
  for (int i = 0; i < v.Count(id); ++i) items.push_back(v.ItemText(id, i));
  return items;
}

// Returns the captions in tab order. They can be read after InitSheet alone, because the pages are
// put together there and not in Create.
std::vector<std::string> Captions(const CFLOsheet& sheet) {
  std::vector<std::string> captions;
  for (int i = 0; i < sheet.sheet().GetPageCount(); ++i) captions.push_back(sheet.sheet().GetPageCaption(i));
  return captions;
}

// A module whose positions hold names and descriptions, read and written
// through the fake.
struct FluoRig : TubeRig {
  // The handlers below capture this and work on the maps and the position of this very object, so
  // a rig has to stay where it was made: a copy's module would go on reading and writing the first
  // rig's state. Tests change the maps directly to play a module whose contents differ.
  explicit FluoRig(int positions) {
    session.fluorescence = FakeKyrApi::Handle<FloHandle>(9);
    session.fluorescencePositions = positions;
    kyr.On("FloGetHardwareMode").Returns(1);
    // A position the map lacks reads as a successful empty text, and the lookup with [] also adds
    // that key to the map. A test that compares the whole map before and after must therefore fill
    // in every position beforehand. The descriptions behave the same way.
    kyr.On("FloGetPosName").Handle([this](const FakeCall& c) {
      return Result(1).Text("buf", names[static_cast<int>(c.IntArg("pos"))]);
    });
    kyr.On("FloGetPosDescription").Handle([this](const FakeCall& c) {
      return Result(1).Text("buf", descriptions[static_cast<int>(c.IntArg("pos"))]);
    });
    // The call's other number, the target (1 the data file, 2 the stand), is ignored here: both
    // writes of a position land in the same entry. Tests that care about the target look at the
    // recorded calls instead.
    kyr.On("FloSetPosName").Handle([this](const FakeCall& c) {
      names[static_cast<int>(c.IntArg("pos"))] = c.Arg("name");
      return Result(1);
    });
    kyr.On("FloSetPosDescription").Handle([this](const FakeCall& c) {
      descriptions[static_cast<int>(c.IntArg("pos"))] = c.Arg("text");
      return Result(1);
    });
    kyr.On("FloGetAllOrviaNames").Default(Result(1).Text("buf", "-,--"));
    // Module positions count from 1 while the tabs count from 0, so position 3 shows as tab 2. A
    // move answers with the position reached, as a later read does.
    kyr.On("FloGetPos").Handle([this](const FakeCall&) { return Result(position); });
    kyr.On("FloSetPos").Handle([this](const FakeCall& c) {
      position = static_cast<int>(c.IntArg("pos"));
      return Result(position);
    });
    // Shutter position 2 shows as shutter tab 1, which is the selection the control tests expect
    // at the start.
    kyr.On("FloGetShutterPos").Returns(2);
    // The three tables run in parallel: index i of each describes one cube, and an empty name of
    // kind kCubeEnd closes them. AB1 and AB1X are both there so that a search by prefix instead of
    // by exact name would pick the wrong one. AB1 alone is a user's cube and has an alias.
    setupData.cubeNames = {"AB1", "AB1X", "BP2", "GFP1", ""};
    setupData.aliasNames = {"GFP", "", "", "", ""};
    setupData.cubeKinds = {kCubeUserDefined, kCubeMaker, kCubeMaker, kCubeMaker, kCubeEnd};
    // Just the path is set. Until a test writes a section to this file, every cube has an empty
    // fluorochrome list.
    setupData.fluorochromeListPath = dir.Path("fluochr.dat");
  }
  // Both maps are keyed by the module's position, counted from 1, unlike setupData.positionNames,
  // which is indexed from 0.
  std::map<int, std::string> names;
  std::map<int, std::string> descriptions;
  int position = 1;
};

// ---- History ---------------------------------------------------------------------------

TEST(FloPositionHistory, KeepsTenWithoutRepeats) {
  // An empty history answers -1 for both the current and the previous position, and -1 is also
  // refused as an entry. Together with the repeated 3 that leaves one entry after three pushes.
  CFloPositionHistory h;
  EXPECT_EQ(h.Current(), -1);
  EXPECT_EQ(h.Previous(), -1);
  h.Push(3);
  h.Push(3);
  h.Push(-1);
  EXPECT_EQ(h.size(), 1);
  // The loop pushes 1, 8, 2, 7, 3, 6, 4, 5, 5, 4, 6, 3. The second 5 in a row is not kept, so with
  // the 3 from before there are twelve entries for ten places. The oldest two, 3 and 1, fall out,
  // which leaves 8 at the front and 6, 3 at the end. A position may recur as long as it does not
  // follow itself.
  for (int i = 0; i < 12; ++i) h.Push(i % 2 == 0 ? 1 + i / 2 : 8 - i / 2);
  EXPECT_EQ(h.size(), 10);
  EXPECT_EQ(h.at(0), 8 - 0);  // the first two of the twelve (and 3) dropped
  EXPECT_EQ(h.Current(), 3);
  EXPECT_EQ(h.Previous(), 6);
}

// ---- Sheet ---------------------------------------------------------------------------

TEST(FluorescenceSheet, PagesPerPositionsStandAndExpertMode) {
  // Four or eight positions give Control and Setup, and expert mode adds the two list pages.
  // Hardware mode 0 adds the demo text to the title. With no positions there is no Setup page, and
  // the expert pages do not appear from InitSheet even with the setting on. Six positions match no
  // page set, so the sheet stays empty.
  struct Case {
    int positions, stand, mode, expert;
    std::string caption;
    std::vector<std::string> pages;
  } cases[] = {
      {4, 102, 1, 0, "Fluorescence module", {"Control", "Setup"}},
      {8, 102, 0, 1, "Fluorescence module - Demo Mode", {"Control", "Setup", "Fluorochromes", "Filtercubes"}},
      {0, 91, 1, 1, "Fluorescence module", {"Control"}},
      {6, 102, 1, 0, "Fluorescence module", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.positions);
    FluoRig rig(c.positions);
    rig.session.standType = c.stand;
    rig.settings.expertMode = c.expert;
    // Replaces the mode 1 that the rig's constructor set. It has to happen before InitSheet, after
    // which the title is already expected to show the mode.
    rig.kyr.On("FloGetHardwareMode").Returns(c.mode);
    CFLOsheet sheet;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    EXPECT_EQ(sheet.sheet().Title(), c.caption);
    EXPECT_EQ(Captions(sheet), c.pages);
    // Without a turret the cube tabs and the details button are off, but the shutter can still be
    // worked. ShowExpertPages then adds and removes the two list pages around Control, and no
    // Setup page slips in with them.
    if (c.positions == 0) {
      sheet.Create();
      auto& v = sheet.controlPage().view();
      EXPECT_FALSE(v.IsEnabled(floids::kCubeTabs));
      EXPECT_FALSE(v.IsEnabled(floids::kDetails));
      EXPECT_TRUE(v.IsEnabled(floids::kShutterTabs));
      sheet.ShowExpertPages(true);
      EXPECT_EQ(Captions(sheet), (std::vector<std::string>{"Control", "Fluorochromes", "Filtercubes"}));
      sheet.ShowExpertPages(false);
      EXPECT_EQ(Captions(sheet), std::vector<std::string>{"Control"});
    }
  }
}

// ---- Control pages -------------------------------------------------------------------

TEST(FluorescenceControl, TabLabelsWithAliasDescriptionPrefixAndBlanks) {
  FluoRig rig(8);
  rig.session.standType = 102;
  // Position 1 has no description and falls back to the cube's alias. Position 2 holds the same
  // cube, but its own description wins over the alias. Position 3 has no cube. Position 4's
  // "Undefined" counts as no description, and since BP2 has no alias the bare name is shown.
  rig.names = {{1, "AB1"}, {2, "AB1"}, {3, ""}, {4, "BP2"}};
  rig.descriptions = {{1, ""}, {2, "FITC"}, {4, "Undefined"}};
  CFLOsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  auto& v = sheet.control8Page().view();
  // The padded labels get 30 minus their length in blanks on each side: "<SC2> FITC  (AB1)" has 17
  // characters, so 13. On the page of four positions "FITC  (AB1)" has 11, so 19, and the text for
  // an undefined position has 21 with its own blanks, so 9. The other labels of the 8-position
  // page are not padded.
  const std::string blanks13(13, ' ');
  EXPECT_EQ(v.ItemText(floids::kCubeTabs, 0), "<SC1>     Filter cube    GFP  (AB1)");
  EXPECT_EQ(v.ItemText(floids::kCubeTabs, 1), blanks13 + "<SC2> FITC  (AB1)" + blanks13);
  EXPECT_EQ(v.ItemText(floids::kCubeTabs, 2), "<SC3>      not defined     ");
  EXPECT_EQ(v.ItemText(floids::kCubeTabs, 3), "<SC4>     Filter cube    BP2");
  EXPECT_EQ(v.CurSel(floids::kCubeTabs), 0);
  EXPECT_EQ(v.CurSel(floids::kShutterTabs), 1);

  FluoRig four(4);
  four.names = {{3, "AB1"}, {1, ""}};
  four.descriptions = {{3, "FITC"}};
  // Set before the sheet is made, so that the page opens on the turret's present position. The tab
  // is then 2, while the history holds the module's number, 3.
  four.position = 3;
  CFLOsheet small;
  small.SetLinks(four.Links());
  small.InitSheet();
  small.Create();
  auto& s = small.controlPage().view();
  EXPECT_EQ(s.ItemText(floids::kCubeTabs, 2), std::string(19, ' ') + "FITC  (AB1)" + std::string(19, ' '));
  EXPECT_EQ(s.ItemText(floids::kCubeTabs, 0), std::string(9, ' ') + "     not defined     " + std::string(9, ' '));
  EXPECT_EQ(s.CurSel(floids::kCubeTabs), 2);
  EXPECT_EQ(small.controlPage().history().Current(), 3);
}

// The sheet made on the rig, its control page of 4 positions shown.
CFLOcontrol& ShowControl(FluoRig& rig, CFLOsheet& sheet) {
  // The returned page belongs to the sheet, and the sheet works on the rig through its links.
  // Tests declare the rig first and the sheet second, so the sheet is destroyed while the rig
  // still exists.
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  return sheet.controlPage();
}

TEST(FluorescenceControl, MovesLastPositionAndRefreshCodes) {
  FluoRig rig(4);
  CFLOsheet sheet;
  CFLOcontrol& page = ShowControl(rig, sheet);
  auto& v = page.view();
  // With the starting position the history runs 1, 2, 4, 2, so the button has to go to 4, the
  // entry before the current one, and not back to where the test began.
  for (int tab : {1, 3, 1}) v.UserSelect(floids::kCubeTabs, tab);  // positions 2, 4, 2
  EXPECT_EQ(rig.position, 2);
  rig.Clear();
  v.UserClick(floids::kLastPosition);
  EXPECT_EQ(rig.position, 4);
  // Calls returns the recorded calls to the named functions, in order; other calls in between,
  // such as reads, are left out of the comparison. The move has to stand between the two
  // acknowledge-mode calls.
  EXPECT_EQ(rig.Calls({"FloSetPos", "KyrSetStandAckMode"}),
            (std::vector<std::string>{"KyrSetStandAckMode 1", "FloSetPos 4", "KyrSetStandAckMode 1"}));

  // Refresh: codes 1 and 4 read the position, 2 the shutter.
  rig.Clear();
  // The turret is moved behind the page's back, as a change at the stand would do it. The page
  // learns of it through the refresh alone, which has to set the tab and enter the position in its
  // history. A second refresh at the same place leaves 3 as the current entry.
  rig.position = 3;
  sheet.OnFluoChanged(4);
  EXPECT_EQ(v.CurSel(floids::kCubeTabs), 2);
  EXPECT_TRUE(v.IsEnabled(floids::kLastPosition));
  sheet.OnFluoChanged(4);
  EXPECT_EQ(page.history().Current(), 3);
  // Code 4 concerns the position alone; the shutter must not be asked. The count of 1 checked
  // further down comes from code 2, so an ignored code 3 leaves it unchanged.
  EXPECT_EQ(rig.kyr.CallCount("FloGetShutterPos"), 0);
  rig.kyr.On("FloGetShutterPos").Returns(1);
  sheet.OnFluoChanged(2);
  EXPECT_EQ(v.CurSel(floids::kShutterTabs), 0);
  sheet.OnFluoChanged(3);  // not a code of the 4-position page
  EXPECT_EQ(rig.kyr.CallCount("FloGetShutterPos"), 1);

  // A failed position read is never shown on this page.
  rig.kyr.On("FloGetPos").Default(Failure(8, 3, 4).Returns(2));
  // The failing read still returns a position, 2, beside its error. The reports are counted around
  // the refresh so that only this read is judged. The 8-position page differs: there a failed
  // shutter read does produce a report.
  const int before = rig.Reports();
  sheet.OnFluoChanged(1);
  EXPECT_EQ(rig.Reports(), before);
}

// A change that fails (the stand lost) leaves the tabs on the position and
// the shutter the module last told, not on the user's click.
TEST(FluorescenceControl, AChangeThatFailsShowsWhereTheTurretIs) {
  FluoRig rig(4);
  // Position and shutter are read while the module still answers. After that both the moves and
  // the reads fail, so the page cannot ask where the turret is and has to go back to what it last
  // read: position 4 as tab 3 and shutter 2 as tab 1.
  rig.position = 4;  // D
  CFLOsheet sheet;
  auto& v = ShowControl(rig, sheet).view();
  ASSERT_EQ(v.CurSel(floids::kCubeTabs), 3);
  ASSERT_EQ(v.CurSel(floids::kShutterTabs), 1);
  for (const char* f : {"FloSetPos", "FloGetPos", "FloSetShutterPos", "FloGetShutterPos"})
    rig.kyr.On(f).Handle([](const FakeCall&) { return Failure(8, 1, 505, "port error 5").Returns(-1); });
  // UserSelect moves the selection first, as a real click does, and then lets the page react.
  // Without the page putting the tab back it would stay on 0 although nothing moved.
  v.UserSelect(floids::kCubeTabs, 0);  // A
  EXPECT_EQ(v.CurSel(floids::kCubeTabs), 3) << "D, where the turret is";
  v.UserSelect(floids::kShutterTabs, 0);
  EXPECT_EQ(v.CurSel(floids::kShutterTabs), 1) << "the shutter as the module last told";
  // How many boxes the failures give is left open here; the point is that they are not passed over
  // in silence.
  EXPECT_GE(rig.Reports(), 1);
}

TEST(FluorescenceControl, LastPositionTogglesBetweenTheLastTwo) {
  FluoRig rig(8);
  rig.session.standType = 102;
  CFLOsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  auto& v = sheet.control8Page().view();
  // The history runs 1, 2, 5, 2. The first press goes to 5, and since that jump is itself a move,
  // the position before it is now 2, where the second press returns. Stepping further back through
  // the list instead would end elsewhere.
  for (int tab : {1, 4, 1}) v.UserSelect(floids::kCubeTabs, tab);
  EXPECT_EQ(rig.position, 2);
  v.UserClick(floids::kLastPosition);
  EXPECT_EQ(rig.position, 5);
  EXPECT_EQ(v.CurSel(floids::kCubeTabs), 4);
  v.UserClick(floids::kLastPosition);
  EXPECT_EQ(rig.position, 2);
  // Code 3 reads both; a failed shutter read is shown here.
  rig.kyr.On("FloGetShutterPos").Default(Failure(8, 3, 5).Returns(0));
  const int before = rig.Reports();
  // The position read still succeeds and the shutter read fails, so exactly one report is due from
  // a code that reads both.
  sheet.OnFluo8Changed(3);
  EXPECT_EQ(rig.Reports(), before + 1);
}

TEST(FluorescenceControl, DetailsReadTheCubeOrCloseAtOnce) {
  FluoRig rig(4);
  rig.names = {{1, "AB1"}, {2, ""}};
  // The module answers by field name. The alias has 25 characters, to show that the window gets it
  // uncut, and every field not named here comes back as a successful empty text, which the window
  // shows as "-".
  rig.kyr.On("FloGetData").Handle([](const FakeCall& c) {
    const std::string key = c.Arg("field");
    if (key == "AliasName") return Result(1).Text("buf", "LONGALIASNAMEOFTWENTYFIVE");
    if (key == "OrderName") return Result(1).Text("buf", "1234-567");
    if (key == "DazzleProtection") return Result(1).Text("buf", "1");
    return Result(1).Text("buf", "");
  });
  CFLOsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  CFLOcontrol& page = sheet.controlPage();
  int shown = 0;
  // Takes the place of running the dialog. OnInitDialog returns true when there is cube data to
  // show, and once this function returns the page has to count the dialog as closed.
  page.runDetails = [&](CFilterCubeDataDlg& dlg) {
    if (dlg.OnInitDialog()) ++shown;
  };
  page.view().UserSelect(floids::kCubeTabs, 0);
  page.view().UserClick(floids::kDetails);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(page.IsDetailsDialogOpen());

  // Read directly: the full alias, "-" for empty texts, the dazzle text.
  rig.session.selectedFilterCube = 0;
  // The selected index is a position counted from 0, not an index into the cube table: 0 means
  // position 1, which holds AB1. The dialog can be loaded without being run, which makes its
  // fields readable here.
  CFilterCubeDataDlg dlg(&rig.session, &rig.setupData);
  ASSERT_EQ(dlg.LoadCubeData(), 1);
  EXPECT_EQ(dlg.view().Text(floids::kName), "LONGALIASNAMEOFTWENTYFIVE  ( AB1 ) ");
  EXPECT_EQ(dlg.view().Text(floids::kOrder), "1234-567");
  EXPECT_EQ(dlg.view().Text(floids::kMirror), "-");
  EXPECT_EQ(dlg.view().Text(floids::kDazzle), "Enabled");

  // No cube selected, an index beyond the positions, an empty position.
  for (int index : {-1, 4, 1}) {
    SCOPED_TRACE(index);
    rig.Clear();
    rig.session.selectedFilterCube = index;
    // Each of these is turned down before the module is asked for any data. For 4 positions the
    // valid indices are 0 to 3, so 4 is the first one beyond; index 1 is valid but its position
    // has no name.
    EXPECT_EQ(dlg.LoadCubeData(), 0);
    EXPECT_EQ(rig.kyr.CallCount("FloGetData"), 0);
  }
}

TEST(FluorescenceControl, HidingTheSheetEndsAnOpenDetailsDialog) {
  FluoRig rig(4);
  CFLOsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  CFLOcontrol& page = sheet.controlPage();
  // No runDetails is set here, so the click returns with the dialog still open. That allows the
  // sheet to end it from outside, as happens when the sheet is hidden during the dialog.
  page.view().UserClick(floids::kDetails);
  ASSERT_TRUE(sheet.IsDetailsDialogOpen());
  int ended = 0;
  // The hook counts how often the dialog is told to end. Ending it a second time must do nothing,
  // since the sheet may be hidden when no dialog is open.
  page.details()->onEnd = [&] { ++ended; };
  sheet.EndDetailsDialog();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(sheet.IsDetailsDialogOpen());
  sheet.EndDetailsDialog();
  EXPECT_EQ(ended, 1);
}

// ---- Setup pages ------------------------------------------------------------------------

struct SetupTest : ::testing::Test {
  SetupTest() : rig(4) {}
  // Writes one cube's list in the form the program reads: a section named after the cube, entries
  // from E1 on, and their count in NoE. {"FITC", "DAPI"} becomes E1=FITC, E2=DAPI, NoE=2. A
  // shorter list written later leaves the old higher keys in place; the count keeps them from
  // being read.
  void Write(const std::string& cube, const std::vector<std::string>& entries) {
    const std::string path = rig.setupData.fluorochromeListPath;
    for (std::size_t i = 0; i < entries.size(); ++i)
      plat::WritePrivateProfileString(cube.c_str(), ("E" + std::to_string(i + 1)).c_str(), entries[i].c_str(),
                                      path.c_str());
    plat::WritePrivateProfileString(cube.c_str(), "NoE", std::to_string(entries.size()).c_str(), path.c_str());
  }
  // The rig's names, descriptions and list file have to be filled before this call, because the
  // sheet and its setup page load their rows from them here.
  void Open() {
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    sheet.sheet().SetActivePage(&sheet.setupPage());
  }
  // The rig comes before the sheet so that it is made first and destroyed last; the sheet holds
  // links to it.
  FluoRig rig;
  CFLOsheet sheet;
};

TEST_F(SetupTest, RowsFromThePositionsAndOnlyTheChangedOnesWrittenOnLeaving) {
  Write("AB1", {"FITC", "DAPI"});
  Write("BP2", {"TRITC"});
  rig.names = {{1, "AB1"}, {2, "BP2"}, {3, "XYZ"}, {4, ""}};
  rig.descriptions = {{1, "FITC"}, {2, "TRITC"}};
  Open();
  // Boxes 1014 to 1017 are the cube boxes of rows 1 to 4; 371 and 365 are the description boxes of
  // rows 1 and 2. The boxes sort their entries, so DAPI comes before FITC although the file has
  // them the other way round.
  auto& v = sheet.setupPage().view();
  // A position's name missing from the cube list joins it when loaded.
  EXPECT_EQ(Items(v, 1014), (std::vector<std::string>{"", "AB1", "AB1X", "BP2", "GFP1", "XYZ"}));
  EXPECT_EQ(v.ItemText(1014, v.CurSel(1014)), "AB1");  // exact name sorts before AB1X
  EXPECT_EQ(Items(v, 371), (std::vector<std::string>{"DAPI", "FITC"}));
  EXPECT_EQ(v.ItemText(371, v.CurSel(371)), "FITC");
  EXPECT_EQ(v.ItemText(1015, v.CurSel(1015)), "BP2");
  EXPECT_EQ(v.ItemText(1016, v.CurSel(1016)), "XYZ");
  EXPECT_EQ(v.CurSel(1017), 0);  // no name: the empty entry

  // A new cube for row 2 empties its description; only row 2 is written.
  v.UserSelect(1015, 2);
  // Entry 2 of the sorted box is AB1X, which has no fluorochrome list. The old description TRITC
  // belonged to BP2 and must not stay selected beside the new cube.
  EXPECT_EQ(v.CurSel(365), -1);
  rig.Clear();
  // Changing the active page is what stores the rows, so every write checked below is caused by
  // this line.
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_EQ(rig.names[1], "AB1");
  EXPECT_EQ(rig.names[2], "AB1X");
  EXPECT_EQ(rig.descriptions[1], "FITC");
  EXPECT_EQ(rig.descriptions[2], "");
  // The data file first, then the stand.
  EXPECT_EQ(rig.Calls({"FloSetPosName", "FloSetPosDescription"}),
            (std::vector<std::string>{"FloSetPosName 1 2 AB1X", "FloSetPosDescription 2 ", "FloSetPosName 2 2 AB1X"}));

  // Nothing changed since: leaving again writes nothing.
  sheet.sheet().SetActivePage(&sheet.setupPage());
  // The first leaving must have made the stored values the new basis for comparison. Otherwise row
  // 2 would still count as changed and be written each time the page is left.
  rig.Clear();
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_TRUE(rig.Calls({"FloSetPosName", "FloSetPosDescription"}).empty());
}

// The demo kit's module: descriptions of their own beside the lists, and an
// unnamed position with a description.
TEST(FluorescenceSetup, LookingWritesNothingAndKeepsDescriptionsTheListsLack) {
  FluoRig rig(8);
  rig.session.standType = 102;
  const std::string path = rig.setupData.fluorochromeListPath;
  for (auto [key, value] : {std::pair{"NoE", "2"}, {"E1", "DAPI"}, {"E2", "Hoechst 33342"}})
    plat::WritePrivateProfileString("AB1", key, value, path.c_str());
  // All eight positions appear in both maps, even the empty ones, because a read through the rig
  // adds the keys it does not find. With gaps the comparison of the whole maps below would fail
  // although nothing was written.
  rig.names = {{1, "AB1"}, {2, "BP2"}, {3, "AB1"}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}};
  rig.descriptions = {{1, "DAPI nuclei"}, {2, "CFP"}, {3, "DAPI"}, {4, ""},
                      {5, ""},            {6, ""},    {7, ""},     {8, "Empty position"}};
  const auto stored = std::pair{rig.names, rig.descriptions};
  CFLOsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  auto& v = sheet.setup8Page().view();
  ASSERT_TRUE(sheet.sheet().SetActivePage(&sheet.setup8Page()));
  // The list file has DAPI and Hoechst 33342; the position's own description joins them in sorted
  // place. If it did not, the box could not select it, and leaving the page might store an empty
  // or different description.
  EXPECT_EQ(Items(v, 371), (std::vector<std::string>{"DAPI", "DAPI nuclei", "Hoechst 33342"}));
  EXPECT_EQ(v.ItemText(371, v.CurSel(371)), "DAPI nuclei");
  EXPECT_EQ(v.ItemText(365, v.CurSel(365)), "CFP") << "BP2 has no list at all";
  EXPECT_EQ(v.ItemText(360, v.CurSel(360)), "DAPI");
  // A position without a cube keeps its description too: row 8 selects the empty cube entry in box
  // 1021 and still shows its text in box 359.
  EXPECT_EQ(v.CurSel(1021), 0);
  EXPECT_EQ(v.ItemText(359, v.CurSel(359)), "Empty position");

  rig.Clear();
  ASSERT_TRUE(sheet.sheet().SetActivePage(&sheet.control8Page()));
  EXPECT_TRUE(rig.Calls({"FloSetPosName", "FloSetPosDescription"}).empty());
  EXPECT_EQ(std::pair(rig.names, rig.descriptions), stored);
  auto& c = sheet.control8Page().view();
  EXPECT_NE(c.ItemText(floids::kCubeTabs, 0).find("DAPI nuclei"), std::string::npos) << c.ItemText(floids::kCubeTabs, 0);
  EXPECT_NE(c.ItemText(floids::kCubeTabs, 7).find("Empty position"), std::string::npos) << c.ItemText(floids::kCubeTabs, 7);

  // Choosing another description writes that description alone.
  ASSERT_TRUE(sheet.sheet().SetActivePage(&sheet.setup8Page()));
  v.UserSelect(371, v.FindStringExact(371, -1, "Hoechst 33342"));
  // The one call expected below shows how fine the comparison is: the cube of row 1 is unchanged,
  // so its name is not sent again, and no other row is touched. Descriptions have no separate
  // target for the data file and the stand.
  rig.Clear();
  ASSERT_TRUE(sheet.sheet().SetActivePage(&sheet.control8Page()));
  EXPECT_EQ(rig.Calls({"FloSetPosName", "FloSetPosDescription"}),
            std::vector<std::string>{"FloSetPosDescription 1 Hoechst 33342"});
  EXPECT_EQ(rig.descriptions[2], "CFP");
  EXPECT_EQ(rig.descriptions[8], "Empty position");
}

class FluoSetupLeaving : public ::testing::TestWithParam<testing::LeavingWay> {};

// A cube and a description chosen on the setup page of a 4- and an
// 8-position module reach the module however the page is left.
TEST_P(FluoSetupLeaving, TheChosenCubeAndDescriptionAreWritten) {
  // The two sizes have separate setup pages, so each way of leaving has to be tried on both.
  for (const int positions : {4, 8}) {
    SCOPED_TRACE(positions);
    FluoRig rig(positions);
    rig.session.standType = 102;
    const std::string path = rig.setupData.fluorochromeListPath;
    for (auto [key, value] : {std::pair{"NoE", "2"}, {"E1", "DAPI"}, {"E2", "FITC"}})
      plat::WritePrivateProfileString("BP2", key, value, path.c_str());
    rig.names = {{1, "AB1"}, {2, "AB1"}};
    CFLOsheet sheet;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    CFLOsetupPage& page = positions == 4 ? static_cast<CFLOsetupPage&>(sheet.setupPage()) : sheet.setup8Page();
    ASSERT_TRUE(sheet.sheet().SetActivePage(&page));
    sheet.Show();
    auto& v = page.view();
    // The cube has to be chosen before the description, because a new cube refills the description
    // box and drops its selection. FITC can be found in box 365 once BP2's list has been loaded
    // there.
    v.UserSelect(1015, v.FindStringExact(1015, -1, "BP2"));
    v.UserSelect(365, v.FindStringExact(365, -1, "FITC"));
    rig.Clear();
    GetParam().leave(sheet, 0);
    EXPECT_EQ(rig.names[2], "BP2");
    EXPECT_EQ(rig.descriptions[2], "FITC");
    EXPECT_EQ(rig.names[1], "AB1");
    // Some ways close the sheet and others just change the page. This makes sure that the way
    // really did what it stands for, so that the stored values were not written by something else.
    EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FluoSetupLeaving, ::testing::ValuesIn(testing::kLeavingWays), testing::LeavingWayName);

TEST_F(SetupTest, DescriptionsKeptAfterTheFluorochromeListChanged) {
  Write("AB1", {"FITC", "DAPI"});
  rig.names = {{1, "AB1"}, {2, "AB1"}};
  rig.descriptions = {{1, "FITC"}, {2, "DAPI"}};
  Open();
  // The second entry changes from DAPI to CY3 while position 2 still uses DAPI. The flag set next
  // tells the setup page that its boxes are out of date.
  Write("AB1", {"FITC", "CY3"});
  rig.setupData.fluorochromeListChanged = 1;
  sheet.sheet().SetActivePage(&sheet.controlPage());
  rig.descriptions = {{1, "FITC"}, {2, "DAPI"}};
  sheet.sheet().SetActivePage(&sheet.setupPage());
  auto& v = sheet.setupPage().view();
  EXPECT_EQ(v.ItemText(371, v.CurSel(371)), "FITC");
  // The file now gives CY3 and FITC; DAPI is in the box because the position still holds it. The
  // description box of each row is therefore the cube's list plus the row's own text.
  EXPECT_EQ(Items(v, 365), (std::vector<std::string>{"CY3", "DAPI", "FITC"}));
  EXPECT_EQ(v.ItemText(365, v.CurSel(365)), "DAPI") << "deleted from the list, still the position's description";
  // The setup page clears the flag once it has reloaded, so the boxes are not filled anew at every
  // later visit.
  EXPECT_EQ(rig.setupData.fluorochromeListChanged, 0);
  rig.Clear();
  sheet.sheet().SetActivePage(&sheet.controlPage());
  EXPECT_EQ(rig.descriptions[2], "DAPI");
  EXPECT_TRUE(rig.Calls({"FloSetPosDescription"}).empty());
}

// ---- Filter cube list -------------------------------------------------------------------

// The sheet with its filter cube list shown; the list's controls.
qzui::ControlView& ShowCubeList(FluoRig& rig, CFLOsheet& sheet) {
  // Callers set expert mode first: InitSheet decides which pages exist, and the cube list page is
  // one of them in expert mode only.
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.sheet().SetActivePage(&sheet.cubePage());
  return sheet.cubePage().view();
}

// An 8-position module in expert mode with one free cube of the scheme: a
// free slot of the name table (1) or two free user cubes (0).
void WithFreeCube(FluoRig& rig, int scheme) {
  rig.settings.expertMode = 1;
  rig.session.advancedFilterNaming = scheme;
  // In scheme 1 a name of "--" marks a free slot of the table, here slot 2 counted from 1. In
  // scheme 0 the user cubes UD1 and UD2 always exist, and one is free while its alias reads "-".
  // Since the reply covers every field, all their other data reads "-" too.
  if (scheme == 1) {
    rig.setupData.cubeNames = {"R01", "--"};
    rig.setupData.aliasNames.assign(2, "");
    rig.setupData.cubeKinds.assign(2, kCubeMaker);
  } else {
    rig.kyr.On("FloGetAllOrviaNames").Default(Result(1).Text("buf", "UD1,UD2"));
    rig.kyr.On("FloGetData").Default(Result(1).Text("buf", "-"));
  }
}

struct CubeListTest : ::testing::Test {
  CubeListTest() : rig(8) {
    rig.settings.expertMode = 1;
    // Each write is kept as cube/field=value in the order it arrives, so that a test can check
    // both what was written and in what sequence.
    rig.kyr.On("FloSetUserDefinedData").Handle([this](const FakeCall& c) {
      written.push_back(c.Arg("filter") + "/" + c.Arg("field") + "=" + c.Arg("value"));
      return Result(1);
    });
  }
  void Open() { ShowCubeList(rig, sheet); }
  // Fills the form as a user would. The texts go to the fields in the order of kCubeTexts, which
  // begins with the order name and the excitation range; fields beyond the given texts keep what
  // they have.
  void Form(const std::string& alias, const std::vector<std::string>& texts) {
    auto& v = sheet.cubePage().view();
    v.UserEdit(floids::kAlias, alias);
    for (std::size_t i = 0; i < texts.size(); ++i) v.UserEdit(floids::kCubeTexts[i], texts[i]);
  }
  FluoRig rig;
  CFLOsheet sheet;
  std::vector<std::string> written;
};

TEST_F(CubeListTest, SchemeZeroCreatesAUserCubeWithItsAlias) {
  rig.kyr.On("FloGetAllOrviaNames").Default(Result(1).Text("buf", "UD1,UD2"));
  rig.kyr.On("FloGetData").Default(Result(1).Text("buf", "-"));
  Open();
  auto& v = sheet.cubePage().view();
  v.UserClick(floids::kCreate);
  ASSERT_FALSE(sheet.cubePage().newCubeName().empty());
  const std::string cube = sheet.cubePage().newCubeName();
  EXPECT_EQ(v.Text(floids::kNewGroup), "New Filtercube  -  " + cube);
  EXPECT_FALSE(v.IsEnabled(floids::kCreate));
  Form("gfp ", {"   ", "", "470/40", "T495", "525/50"});
  rig.Clear();
  v.UserClick(floids::kAdd);
  // Seven writes: the alias, the five texts and the dazzle flag. The alias "gfp " is trimmed and
  // put in capitals, an order name of three blanks is stored as empty, and the empty excitation
  // range is stored as "-".
  ASSERT_EQ(written.size(), 7u);
  EXPECT_EQ(written[0], cube + "/AliasName=GFP");
  EXPECT_EQ(written[1], cube + "/OrderName=");
  EXPECT_EQ(written[2], cube + "/ExcitationRange=-");
  EXPECT_EQ(written[6], cube + "/DazzleProtection=0");
  EXPECT_EQ(rig.setupData.cubeListChanged, 1);
  EXPECT_TRUE(v.IsEnabled(floids::kCreate));
}

// After "Add to list" the list still shows every cube, also those only the
// positions name; the alias field shows the capitals it is stored in; the
// form's group names no cube with a dash once none is being made.
TEST_F(CubeListTest, AddToListKeepsEveryCubeAndTheFormShowsWhatIsStored) {
  // The maker's cubes and two free user cubes; the positions hold cubes
  // the lists lack.
  rig.kyr.On("FloGetAllOrviaNames").Handle([](const FakeCall& c) {
    // The reply depends on the list asked for: type 3 gives the two user cubes, any other type the
    // maker's. None of them is DAP, FLU or RHO, so those can reach the page through the positions
    // alone.
    return c.IntArg("listType") == 3 ? Result(2).Text("buf", "UD1,UD2") : Result(2).Text("buf", "BP1,BP2");
  });
  // Plays the module's memory of the aliases. Once "GFP" is written for UD1, a later read returns
  // it, so the reloaded list sees UD1 as taken and UD2 as still free.
  std::map<std::string, std::string> aliases{{"UD1", "-"}, {"UD2", "-"}};
  rig.kyr.On("FloGetData").Handle([&aliases](const FakeCall& c) {
    const auto it = aliases.find(c.Arg("filter"));
    return Result(1).Text("buf", c.Arg("field") == "AliasName" && it != aliases.end() ? it->second : "-");
  });
  rig.kyr.On("FloSetUserDefinedData").Handle([&](const FakeCall& c) {
    written.push_back(c.Arg("filter") + "/" + c.Arg("field") + "=" + c.Arg("value"));
    if (c.Arg("field") == "AliasName") aliases[c.Arg("filter")] = c.Arg("value");
    return Result(1);
  });
  rig.names = {{1, "DAP"}, {2, "FLU"}, {3, "RHO"}};
  rig.setupData.LoadFilterCubes8();
  rig.setupData.LoadFluoPositionNames();
  Open();
  auto& v = sheet.cubePage().view();
  const std::vector<std::string> listed = Items(v, floids::kCubeList);
  for (const char* held : {"DAP", "FLU", "RHO"})
    ASSERT_NE(std::find(listed.begin(), listed.end(), held), listed.end()) << held;
  v.UserClick(floids::kCreate);
  v.UserEdit(floids::kAlias, "gfp");
  EXPECT_EQ(v.Text(floids::kAlias), "GFP");
  v.UserClick(floids::kAdd);
  ASSERT_FALSE(written.empty());
  // The expected list is the earlier one with the new cube sorted in. An exact comparison finds a
  // dropped cube as well as one that was entered twice.
  std::vector<std::string> withNew = listed;
  withNew.push_back("UD1");
  std::sort(withNew.begin(), withNew.end());
  EXPECT_EQ(Items(v, floids::kCubeList), withNew) << "the new cube added, none dropped";
  EXPECT_EQ(v.Text(floids::kNewGroup), "New filtercube");
  v.UserClick(floids::kCreate);
  v.UserClick(floids::kClearFields);
  EXPECT_EQ(v.Text(floids::kNewGroup), "New filtercube");
}

// An alias longer than the module keeps is refused with its limit, not cut:
// 4 characters for a user cube of the maker's list, 3 for a name slot.
TEST(CubeList, ATooLongAliasIsRefusedWithItsLimit) {
  for (const int scheme : {0, 1}) {
    SCOPED_TRACE(scheme);
    FluoRig fresh(8);
    WithFreeCube(fresh, scheme);
    CFLOsheet cubes;
    auto& v = ShowCubeList(fresh, cubes);
    v.UserClick(floids::kCreate);
    // One character more than the limit in each scheme. Cutting off the first character further
    // down gives "bcd" and "bcde", exactly at the limit, so both sides of the boundary are tried.
    const std::string tooLong = scheme == 1 ? "abcd" : "abcde";
    v.UserEdit(floids::kAlias, tooLong);
    fresh.Clear();
    v.UserClick(floids::kAdd);
    ASSERT_EQ(fresh.Reports(), 1);
    EXPECT_NE(fresh.recorded.messages.shown.back().text.find("at most " + std::to_string(scheme == 1 ? 3 : 4) +
                                                                 " characters"),
              std::string::npos)
        << fresh.recorded.messages.shown.back().text;
    // The two schemes begin with different writes, the name slot in scheme 1 and the cube's data
    // in scheme 0. The sum is zero only if neither was tried.
    EXPECT_EQ(fresh.kyr.CallCount("FloSetUserDefinedData") + fresh.kyr.CallCount("FloSetOrviaFilterNameAndType"), 0);
    EXPECT_EQ(v.Text(floids::kAlias), plat::Upper(tooLong)) << "the form keeps it";
    v.UserEdit(floids::kAlias, tooLong.substr(1));
    v.UserClick(floids::kAdd);
    EXPECT_EQ(fresh.Reports(), 1);
    EXPECT_GT(fresh.kyr.CallCount("FloSetUserDefinedData"), 0) << "the alias at its limit is taken";
  }
}

TEST_F(CubeListTest, TextsUnfitForTheDataFilesAreRefused) {
  rig.session.advancedFilterNaming = 1;
  rig.setupData.cubeNames = {"AB1", "--", ""};
  rig.setupData.aliasNames = {"", "", ""};
  rig.setupData.cubeKinds = {kCubeMaker, kCubeMaker, kCubeEnd};
  Open();
  auto& v = sheet.cubePage().view();
  v.UserClick(floids::kCreate);
  EXPECT_EQ(sheet.cubePage().freeSlot(), 2);
  EXPECT_EQ(sheet.cubePage().aliasLimit(), 3);
  // These characters have a meaning in the data files: a comma separates a position's cube from
  // its description, "[" begins a section, "=" divides key and value, and ";" begins a comment. A
  // tab is refused as well. The check covers the texts as well as the alias, as the third and
  // fifth pairs show.
  for (const auto& [alias, order] : std::vector<std::pair<std::string, std::string>>{
           {"A,B", "x"}, {"A[", "x"}, {"AB", "1=2"}, {";AB", "x"}, {"AB", "a\tb"}}) {
    SCOPED_TRACE(alias + order);
    const int before = rig.Reports();
    Form(alias, {order});
    v.UserClick(floids::kAdd);
    EXPECT_EQ(rig.Reports(), before + 1);
  }
  EXPECT_EQ(rig.kyr.CallCount("FloSetOrviaFilterNameAndType"), 0);
  // Create is not pressed again: the refusals leave the form open with the same free slot, so a
  // corrected alias can go straight in. It is stored in capitals in slot 2.
  Form("cy5", {"ORD"});
  v.UserClick(floids::kAdd);
  ASSERT_EQ(rig.kyr.CallCount("FloSetOrviaFilterNameAndType"), 1);
  const FakeCall call = rig.kyr.CallsTo("FloSetOrviaFilterNameAndType")[0];
  EXPECT_EQ(call.Arg("name"), "CY5");
  EXPECT_EQ(call.IntArg("index"), 2);
}

TEST_F(CubeListTest, SlotBeyondFortyAndDeletingInSchemeOne) {
  rig.session.advancedFilterNaming = 1;
  // Slots 1 to 41 are taken and slot 42 is the one free slot. It lies too far back to be used, so
  // Create gives one error box, begins no cube and stays enabled.
  rig.setupData.cubeNames.assign(41, "MK");
  rig.setupData.cubeNames.push_back("--");
  rig.setupData.cubeNames.push_back("");
  rig.setupData.aliasNames.assign(43, "");
  rig.setupData.cubeKinds.assign(43, kCubeMaker);
  Open();
  auto& v = sheet.cubePage().view();
  v.UserClick(floids::kCreate);
  ASSERT_EQ(rig.Reports(), 1);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Error - Create new filtercube");
  EXPECT_TRUE(v.IsEnabled(floids::kCreate));
}

TEST_F(CubeListTest, DeletingAUserCubeEmptiesThePositionsHoldingIt) {
  rig.names = {{2, "AB1"}, {7, "AB1"}, {3, "BP2"}};
  rig.descriptions = {{2, "GFP"}, {7, "YFP"}, {3, "TR"}};
  rig.kyr.On("FloGetAllOrviaNames").Default(Result(1).Text("buf", "AB1,-,--"));
  Open();
  auto& v = sheet.cubePage().view();
  const int bp2 = v.FindStringExact(floids::kCubeList, -1, "BP2");
  v.UserSelect(floids::kCubeList, bp2);
  EXPECT_FALSE(v.IsEnabled(floids::kDelete));  // a maker's cube
  v.UserSelect(floids::kCubeList, v.FindStringExact(floids::kCubeList, -1, "AB1"));
  ASSERT_TRUE(v.IsEnabled(floids::kDelete));
  // The answer is queued before the click because the question is asked and answered while the
  // click is being handled.
  rig.recorded.messages.answers.push_back(qzui::MessageResult::Yes);
  v.UserClick(floids::kDelete);
  ASSERT_EQ(rig.Reports(), 1);  // asked first, naming the positions that lose it
  EXPECT_EQ(rig.recorded.messages.shown[0].text,
            "Delete the filtercube AB1 from the list?\npositions 2, 7 will be left without a filtercube.");
  // positionNames counts from 0, so indices 1 and 6 are positions 2 and 7. The descriptions go
  // together with the cube, otherwise an emptied position would still show GFP or YFP; position 3
  // with another cube keeps both.
  EXPECT_EQ(rig.setupData.positionNames[1], "");
  EXPECT_EQ(rig.setupData.positionNames[6], "");
  EXPECT_EQ(rig.setupData.positionNames[2], "BP2");
  EXPECT_EQ(rig.descriptions[2], "");
  EXPECT_EQ(rig.descriptions[7], "");
  EXPECT_EQ(rig.descriptions[3], "TR");
  EXPECT_EQ(rig.setupData.cubeListChanged, 1);
}

// Scheme 1: a cube that a position holds is not deleted (the module keeps
// the position's cube name itself); any other deletion is asked first.
TEST_F(CubeListTest, DeletingRefusesACubeInUseAndAsksFirst) {
  rig.session.advancedFilterNaming = 1;
  rig.names = {{8, "R02"}, {1, "R01"}};
  rig.setupData.cubeNames = {"R01", "R02", "--", "R03", "--"};
  rig.setupData.aliasNames.assign(5, "");
  rig.setupData.cubeKinds.assign(5, kCubeMaker);
  Open();
  auto& v = sheet.cubePage().view();
  v.UserSelect(floids::kCubeList, v.FindStringExact(floids::kCubeList, -1, "R02"));
  ASSERT_TRUE(v.IsEnabled(floids::kDelete));
  v.UserClick(floids::kDelete);
  // The single box is the refusal itself. No question comes before it, which is why no answer was
  // queued.
  ASSERT_EQ(rig.Reports(), 1);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Error - Delete filtercube");
  EXPECT_NE(rig.recorded.messages.shown[0].text.find("R02 is in use at position 8."), std::string::npos);
  struct Case {
    qzui::MessageResult answer;
    int writes;
  } cases[] = {{qzui::MessageResult::No, 0}, {qzui::MessageResult::Yes, 1}};
  for (const Case& c : cases) {
    rig.Clear();
    // The cube is selected anew in each round, so that the second round does not depend on what
    // the first left selected.
    v.UserSelect(floids::kCubeList, v.FindStringExact(floids::kCubeList, -1, "R03"));
    rig.recorded.messages.answers.push_back(c.answer);
    const int before = rig.Reports();
    v.UserClick(floids::kDelete);
    ASSERT_EQ(rig.Reports(), before + 1);
    EXPECT_EQ(rig.recorded.messages.shown.back().text, "Delete the filtercube R03 from the list?");
    EXPECT_EQ(rig.recorded.messages.shown.back().buttons, qzui::MessageButtons::YesNo);
    const auto writes = rig.kyr.CallsTo("FloSetOrviaFilterNameAndType");
    ASSERT_EQ(static_cast<int>(writes.size()), c.writes);
    if (c.writes == 1) {
      // R03 is the fourth name of the table counted from 1, with the free slot before it included.
      // The slot number must come from the table and not from the place in the displayed list,
      // where R03 is third. Deleting means writing "--" back, which makes the slot free again.
      EXPECT_EQ(writes[0].IntArg("index"), 4);
      EXPECT_EQ(writes[0].Arg("name"), "--");
    }
  }
}

// Free slots of the maker's list are no cubes: the lists show none of them
// (the setup boxes one "--" for no cube), and nothing offers to delete one.
TEST_F(CubeListTest, FreeSlotsAreNotListedAsCubes) {
  rig.session.advancedFilterNaming = 1;
  rig.setupData.cubeNames = {"R01", "--", "--", "R02", "--"};
  rig.setupData.aliasNames.assign(5, "");
  rig.setupData.cubeKinds.assign(5, kCubeMaker);
  Open();
  EXPECT_EQ(Items(sheet.cubePage().view(), floids::kCubeList), (std::vector<std::string>{"R01", "R02"}));
  EXPECT_FALSE(sheet.cubePage().view().IsEnabled(floids::kDelete));
  sheet.sheet().SetActivePage(&sheet.fluorochromePage());
  EXPECT_EQ(Items(sheet.fluorochromePage().view(), floids::kCubeBox), (std::vector<std::string>{"R01", "R02"}));
  sheet.sheet().SetActivePage(&sheet.setup8Page());
  // The table has three free slots, yet the box has a single "--". It has to be there because it
  // is how a user chooses that the position holds no cube.
  EXPECT_EQ(Items(sheet.setup8Page().view(), floids::kCubeBoxes[7]), (std::vector<std::string>{"--", "R01", "R02"}));
}

// A cube is written whole or not at all: the first failing write is shown
// once, what was written is taken back, and the form keeps its texts.
TEST_F(CubeListTest, ANewCubeIsWrittenWholeOrNotAtAll) {
  for (const int scheme : {1, 0}) {
    SCOPED_TRACE(scheme);
    FluoRig fresh(8);
    WithFreeCube(fresh, scheme);
    std::vector<std::string> data;
    fresh.kyr.On("FloSetUserDefinedData").Handle([&data](const FakeCall& c) {
      data.push_back(c.Arg("filter") + "/" + c.Arg("field") + "=" + c.Arg("value"));
      // Only a real value fails; writing "-" to the same field succeeds. The new cube thus breaks
      // off at its third write, while the taking back can still reset this field.
      if (c.Arg("field") == "ExcitationRange" && c.Arg("value") != "-")
        return Failure(8, 3, 17, "Calling function has specified an invalid input parameter.");
      return Result(1);
    });
    CFLOsheet cubes;
    auto& v = ShowCubeList(fresh, cubes);
    v.UserClick(floids::kCreate);
    // The name under which the data is written differs: in scheme 1 it is the new alias in
    // capitals, in scheme 0 the user cube that Create picked.
    const std::string cube = scheme == 1 ? "TEX" : cubes.cubePage().newCubeName();
    v.UserEdit(floids::kAlias, "tex");
    v.UserEdit(floids::kCubeTexts[0], "TR-1");
    v.UserEdit(floids::kCubeTexts[1], "Green");
    fresh.Clear();
    v.UserClick(floids::kAdd);
    EXPECT_EQ(fresh.Reports(), 1);
    ASSERT_GE(data.size(), 3u);
    // When taking back in scheme 0 the alias comes last, since "-" there is what makes the cube
    // free again. In scheme 1 the data ends with the dazzle flag, and the slot's name is reset
    // through its own call. The order name TR-1, written before the failure, is reset exactly
    // once.
    EXPECT_EQ(data[data.size() - 1], cube + (scheme == 1 ? "/DazzleProtection=0" : "/AliasName=-"));
    EXPECT_EQ(std::count(data.begin(), data.end(), cube + "/OrderName=-"), 1);
    if (scheme == 1) {
      const auto names = fresh.kyr.CallsTo("FloSetOrviaFilterNameAndType");
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(names[0].Arg("name"), "TEX");
      EXPECT_EQ(names[1].Arg("name"), "--");
      EXPECT_EQ(names[1].IntArg("index"), 2);
    }
    EXPECT_EQ(v.Text(floids::kAlias), "TEX") << "as typed, in the capitals it is stored in";
    // Create stays disabled because the cube is still being made: the user can correct the text
    // and press Add again.
    EXPECT_FALSE(v.IsEnabled(floids::kCreate));
  }
}

// A stand that stops answering while the cube list is shown: creating,
// adding and deleting a cube each show its failure once, and nothing that
// would follow from the lists left unread (no free cube, a damaged file,
// the question on deleting) and no write.
TEST(CubeListStandLost, EachActionShowsTheFailureOnce) {
  struct Case {
    const char* what;
    std::function<void(qzui::ControlView&)> prepare;  // while the stand answers
    qzui::ControlId press;
  };
  const Case cases[] = {
      {"Create", [](qzui::ControlView&) {}, floids::kCreate},
      {"Add",
       [](qzui::ControlView& v) {
         v.UserClick(floids::kCreate);
         v.UserEdit(floids::kAlias, "gfp");
         v.UserEdit(floids::kCubeTexts[0], "TR-1");
       },
       floids::kAdd},
      {"Delete",
       [](qzui::ControlView& v) { v.UserSelect(floids::kCubeList, v.FindStringExact(floids::kCubeList, -1, "AB1")); },
       floids::kDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FluoRig rig(8);
    rig.settings.expertMode = 1;
    rig.names = {{2, "AB1"}};
    // AB1 has an alias and so is a cube that can be deleted; UD2 reads "-" and is free, so Create
    // has something to offer. That way each of the three actions would succeed if the stand still
    // answered.
    rig.kyr.On("FloGetAllOrviaNames").Default(Result(1).Text("buf", "AB1,UD2,-,--"));
    rig.kyr.On("FloGetData").Handle([](const FakeCall& call) {
      return Result(1).Text("buf", call.Arg("filter") == "UD2" ? "-" : "ALIAS");
    });
    CFLOsheet sheet;
    auto& v = ShowCubeList(rig, sheet);
    c.prepare(v);
    // Checked while the stand still answers, so that a failing case cannot be put down to a
    // disabled button or to a box left over from the preparation.
    ASSERT_TRUE(v.IsEnabled(c.press));
    ASSERT_EQ(rig.Reports(), 0);
    for (const char* f : {"FloGetAllOrviaNames", "FloGetData", "FloSetUserDefinedData", "FloSetOrviaFilterNameAndType",
                          "FloGetHardwareMode", "FloGetPosName", "FloGetPosDescription", "FloSetPosName",
                          "FloSetPosDescription", "FloGetPos"})
      rig.kyr.On(f).Handle([](const FakeCall&) { return Failure(8, 1, 503, "timed out").Returns(-1); });
    rig.recorded.messages.answers.push_back(qzui::MessageResult::Yes);
    rig.Clear();
    v.UserClick(c.press);
    std::string boxes;
    for (const qzui::MessageRequest& box : rig.recorded.messages.shown) boxes += box.text + "|";
    EXPECT_EQ(rig.Reports(), 1) << boxes;
    // The text of the first box has to begin with the module's own error. A message that no cube
    // is free, or the question on deleting, would mean that the action went on with lists it could
    // not read.
    EXPECT_EQ(boxes.find("timed out"), 0u) << boxes;
    EXPECT_EQ(rig.kyr.CallsTo("FloSetOrviaFilterNameAndType").size(), 0u);
    EXPECT_EQ(rig.kyr.CallsTo("FloSetUserDefinedData").size(), 0u);
  }
}

// ---- Fluorochrome lists ------------------------------------------------------------------

// The sheet in expert mode with its fluorochrome page shown.
CFLOextensions& ShowFluorochromes(FluoRig& rig, CFLOsheet& sheet) {
  // Expert mode is set here, before InitSheet, because the fluorochrome page is not part of the
  // sheet without it.
  rig.settings.expertMode = 1;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  CFLOextensions& page = sheet.fluorochromePage();
  sheet.sheet().SetActivePage(&page);
  return page;
}

// A list file that cannot be written (a full disk: a file-size limit it
// does not fit, in a child process): an entry added or deleted is said not
// stored, naming the file, and the list shows what the file holds.
TEST(Fluorochromes, AChangeTheFileDoesNotTakeIsSaidAndTheStoredListShown) {
  // The size limit and the ignored signal apply to the whole process and would disturb the tests
  // that follow, so this runs in a child. Its results come back as text, and the parent does all
  // the checking.
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([](std::string& text) {
    FluoRig rig(4);
    rig.kyr.PassThrough(rig.production, {"SetError"});
    const std::string path = rig.setupData.fluorochromeListPath;
    plat::WritePrivateProfileString("AB1", "NoE", "3", path.c_str());
    for (const char* key : {"E1", "E2", "E3"}) plat::WritePrivateProfileString("AB1", key, "DAPI", path.c_str());
    CFLOsheet sheet;
    auto& v = ShowFluorochromes(rig, sheet).view();
    v.UserSelect(floids::kCubeBox, v.FindStringExact(floids::kCubeBox, -1, "AB1"));
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // The section header, the count and three DAPI entries come to about 36 characters with line
    // ends, more than 24. The limit is set after the file has been written, so the stored list is
    // whole and only later changes fail.
    const rlimit full{24, 24};  // what the file holds does not fit
    ::setrlimit(RLIMIT_FSIZE, &full);
    v.UserEdit(floids::kAlias, "FITC");
    v.UserClick(floids::kAdd);
    v.UserSelect(floids::kCubeList, 0);
    rig.recorded.messages.answers = {qzui::MessageResult::Yes};
    v.UserClick(floids::kDelete);
    text += qzui::testing::ShownBoxes(rig.recorded.messages);
    // Puts the entries on display and the entries in the file side by side. Both must be the three
    // DAPI from the start: the added FITC and the deletion may show in neither.
    for (const std::string& item : Items(v, floids::kCubeList)) text += "listed " + item + "\n";
    for (const std::string& item : ReadFluorochromes(path, "AB1")) text += "stored " + item + "\n";
    return 0;
  });
  ASSERT_EQ(outcome.status, 0);
  const std::string notWritten = "Fluorescence module: Could not  write data into file ";
  const std::size_t first = outcome.text.find(notWritten);
  ASSERT_NE(first, std::string::npos) << outcome.text;
  EXPECT_NE(outcome.text.find("fluochr.dat.\n", first), std::string::npos) << outcome.text;
  // The search goes on behind the first match, so that two separate boxes are required, one for
  // the add and one for the delete.
  EXPECT_NE(outcome.text.find(notWritten, first + 1), std::string::npos) << "the delete too:\n" << outcome.text;
  EXPECT_NE(outcome.text.find("Delete fluorochrome: Delete DAPI from the list of the filtercube AB1?"), std::string::npos);
  EXPECT_NE(outcome.text.find("listed DAPI\nlisted DAPI\nlisted DAPI\nstored DAPI\nstored DAPI\nstored DAPI\n"),
            std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.text.find("FITC"), std::string::npos) << outcome.text;
}

TEST(Fluorochromes, AddDeleteAndReadRoundTrip) {
  FluoRig rig(4);
  const std::string path = rig.setupData.fluorochromeListPath;
  CFLOsheet sheet;
  CFLOextensions& page = ShowFluorochromes(rig, sheet);
  auto& v = page.view();
  v.UserEdit(floids::kAlias, "BFP");
  v.UserClick(floids::kAdd);  // no cube chosen: only empties the edit
  EXPECT_EQ(v.Text(floids::kAlias), "");
  EXPECT_EQ(ReadFluorochromes(path, "AB1").size(), 0u);

  v.UserSelect(floids::kCubeBox, v.FindStringExact(floids::kCubeBox, -1, "AB1"));
  EXPECT_EQ(v.Text(floids::kCubeCaption), "Filtercube  AB1 :");
  for (const char* t : {"TRITC", "DAPI", "FITC"}) {
    v.UserEdit(floids::kAlias, t);
    v.UserClick(floids::kAdd);
  }
  // The file keeps the entries in the order they were added, while the list on the page is sorted.
  // Row 1 of the page is therefore FITC, though FITC is E3 in the file.
  EXPECT_EQ(ReadFluorochromes(path, "AB1"), (std::vector<std::string>{"TRITC", "DAPI", "FITC"}));
  EXPECT_EQ(Items(v, floids::kCubeList), (std::vector<std::string>{"DAPI", "FITC", "TRITC"}));
  EXPECT_EQ(rig.setupData.fluorochromeListChanged, 1);

  // A deletion is asked first: No keeps the entry, Yes deletes it.
  v.UserSelect(floids::kCubeList, 1);  // FITC
  rig.recorded.messages.answers = {qzui::MessageResult::No};
  v.UserClick(floids::kDelete);
  ASSERT_FALSE(rig.recorded.messages.shown.empty());
  EXPECT_EQ(rig.recorded.messages.shown.back().text, "Delete FITC from the list of the filtercube AB1?");
  EXPECT_EQ(rig.recorded.messages.shown.back().buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(rig.recorded.messages.shown.back().defaultButton, 1) << "No is the default";
  EXPECT_EQ(ReadFluorochromes(path, "AB1"), (std::vector<std::string>{"TRITC", "DAPI", "FITC"}));
  EXPECT_EQ(Items(v, floids::kCubeList), (std::vector<std::string>{"DAPI", "FITC", "TRITC"}));
  rig.recorded.messages.answers = {qzui::MessageResult::Yes};
  v.UserClick(floids::kDelete);
  // After the deletion the file holds the remaining entries in sorted order and no longer in the
  // order they were typed.
  EXPECT_EQ(ReadFluorochromes(path, "AB1"), (std::vector<std::string>{"DAPI", "TRITC"}));
  // The buffer starts as "x" and the default is "missing", so an empty result proves that E3 is
  // present and blank. The old FITC does not stay behind above the new count of 2.
  char e3[16] = "x";
  plat::GetPrivateProfileString("AB1", "E3", "missing", e3, sizeof(e3), path.c_str());
  EXPECT_STREQ(e3, "");

  // A count above the keys present reads "-" for the missing ones.
  plat::WritePrivateProfileString("BP2", "NoE", "2", path.c_str());
  plat::WritePrivateProfileString("BP2", "E1", "CY3", path.c_str());
  EXPECT_EQ(ReadFluorochromes(path, "BP2"), (std::vector<std::string>{"CY3", "-"}));
  // A count that is not a number gives an empty list, not an error.
  plat::WritePrivateProfileString("GFP1", "NoE", "x", path.c_str());
  EXPECT_TRUE(ReadFluorochromes(path, "GFP1").empty());

  // Switching away and back leaves no cube selected.
  sheet.sheet().SetActivePage(&sheet.controlPage());
  sheet.sheet().SetActivePage(&page);
  // Coming back loads the page anew without a chosen cube, so an Add pressed straight away cannot
  // change the list of the cube that was selected before.
  EXPECT_EQ(v.CurSel(floids::kCubeBox), -1);
}

}  // namespace
}  // namespace pelvoran
