// The tube pages: eyepieces of the visual exit, the top with the fitting of
// the camera exits and the rebuild of the following pages, and the camera
// exit pages' value tables.
#include <gtest/gtest.h>

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using Lines = std::vector<std::string>;

// Drives the tube pages directly, without running the sheet, and checks two results: the exit
// records in memory and the calls that reach the fake kit. TubeRig turns a list of ExitSpec into
// the stand's exit records. A test then tells a page which records it edits, opens it, acts as the
// user through its view and leaves by Next or Back, which is when changes are written. The top
// page comes first in the file because its choice creates and deletes camera exits and decides
// which camera exit page follows; the visual exit and the camera exit pages come after it.
struct ExitSpec {
  std::string name;
  // These defaults make a bare name such as {"A"} a camera exit with no top and no adapter.
  std::string type = "StandardTvExit";
  std::string top = "NoTop";
  std::string adapter = "NoAdapter";
  std::string mag = "0";
  std::string chip = "Undefined";
};

struct TubeRig : ShellRig {
  TubeRig(int standType, int tubeType, const std::vector<ExitSpec>& exits, std::vector<int> tops = {0, 1, 2, 3}) {
    SetStand(standType, {"Tube"});
    std::vector<TubeExitSpec> specs;
    for (const ExitSpec& e : exits) specs.push_back({e.name, e.type});
    SetTube(tubeType, specs, tops);
    // Specs and records are matched by position, so the index of a spec in a test is also the
    // record index that the pages are given.
    for (std::size_t i = 0; i < exits.size(); ++i) {
      sundrell::CTubeExit& r = stand.tube.exitRecords[i];
      r.stand = &stand;
      r.topType = exits[i].top;
      r.adapterType = exits[i].adapter;
      r.magnificationText = exits[i].mag;
      // The record holds the magnification both as text and as a number, and the two have to
      // agree.
      r.magnification = std::atof(exits[i].mag.c_str());
      r.cameraChipName = exits[i].chip;
      // ExitSpec has no field for this name; a test that needs another one sets it on the record
      // after building the rig.
      r.constantAdapterName = "Undefined";
    }
    // This pass reaches every record, including those beyond the given exits.
    for (auto& r : stand.tube.exitRecords) r.stand = &stand;
    // The visual exit counts here too. A test can raise loadedExits afterwards to stand for a kit
    // that lists more than the wizard has records for.
    stand.tube.exitCount = stand.tube.loadedExits = static_cast<int>(exits.size());
    stand.tube.tubeName = "GYV";
    // Tests choose from these lists by position: chip 1 is 1/2" and adapter 2 is "C 1.0x". A chip
    // added by a test lands at 3.
    stand.tube.cameraChips = {"Undefined", "1/2\"", "2/3\""};
    stand.tube.constAdapters = {"Undefined", "C 0.63x", "C 1.0x"};
  }
  // The names come in record order, so the expected lists also pin where a new exit is placed.
  // When photo-TV replaces A, GYV_TOP_EXIT is listed before B, in the place A had.
  Lines InUse() const {
    Lines names;
    for (const auto& r : stand.tube.exitRecords)
      if (r.inUse != 0) names.push_back(r.name + ":" + r.topType);
    return names;
  }
};

// ---- the top ----

struct TopCase {
  const char* what;
  std::vector<ExitSpec> exits;
  // What ApplyTop receives: 0 is no top, 1 vertical, 2 switchable and 3 the photo-TV module. The
  // page's selection() uses the same numbers.
  int index;
  Lines inUse;        // name:top of the exits in use afterwards, by record
  // Compared as a sequence, so the order counts: exits are deleted before new ones are created.
  Lines tubeCalls;    // creations and deletions at the stand
};

TEST(TopPage, ApplyingATopFitsTheCameraExits) {
  const ExitSpec vis{"VIS_EXIT", "VisualExit"};
  // A vertical top leaves one camera exit and a switchable one leaves two. The partner of
  // GYV_BACK_EXIT is GYV_TOP_EXIT, while another name gets _SECOND_TV added. A rename reaches the
  // stand as a deletion followed by a creation. The visual exit keeps NoTop throughout.
  const std::vector<TopCase> cases{
      {"vertical, two exits neither vertical: the one not GYV_TOP_EXIT goes",
       {vis, {"GYV_BACK_EXIT"}, {"GYV_TOP_EXIT"}},
       1,
       {"VIS_EXIT:NoTop", "GYV_TOP_EXIT:VerticalEyepieceTube"},
       {"TubDeleteExit GYV_BACK_EXIT"}},
      {"vertical, both vertical without GYV_TOP_EXIT: the second goes and the first is renamed at the stand too",
       {vis, {"CAM1", "StandardTvExit", "VerticalEyepieceTube", "ConstAdapter", "0.63", "1/2\""},
        {"CAM2", "StandardTvExit", "VerticalEyepieceTube"}},
       1,
       {"VIS_EXIT:NoTop", "GYV_TOP_EXIT:VerticalEyepieceTube"},
       {"TubDeleteExit CAM2", "TubDeleteExit CAM1", "TubCreateNewExit GYV_TOP_EXIT"}},
      {"vertical, exactly one vertical: the other goes",
       {vis, {"A"}, {"B", "StandardTvExit", "VerticalEyepieceTube"}},
       1,
       {"VIS_EXIT:NoTop", "B:VerticalEyepieceTube"},
       {"TubDeleteExit A"}},
      {"vertical without camera exit: GYV_TOP_EXIT",
       {vis},
       1,
       {"VIS_EXIT:NoTop", "GYV_TOP_EXIT:VerticalEyepieceTube"},
       {"TubCreateNewExit GYV_TOP_EXIT"}},
      {"switchable, one exit CAM1: its partner CAM1_SECOND_TV",
       {vis, {"CAM1"}},
       2,
       {"VIS_EXIT:NoTop", "CAM1:SwitchableEyepieceTube", "CAM1_SECOND_TV:SwitchableEyepieceTube"},
       {"TubCreateNewExit CAM1_SECOND_TV"}},
      {"switchable, one exit GYV_BACK_EXIT: its partner GYV_TOP_EXIT",
       {vis, {"GYV_BACK_EXIT"}},
       2,
       {"VIS_EXIT:NoTop", "GYV_BACK_EXIT:SwitchableEyepieceTube", "GYV_TOP_EXIT:SwitchableEyepieceTube"},
       {"TubCreateNewExit GYV_TOP_EXIT"}},
      {"switchable without camera exit: top and back",
       {vis},
       2,
       {"VIS_EXIT:NoTop", "GYV_TOP_EXIT:SwitchableEyepieceTube", "GYV_BACK_EXIT:SwitchableEyepieceTube"},
       {"TubCreateNewExit GYV_TOP_EXIT", "TubCreateNewExit GYV_BACK_EXIT"}},
      {"no top: the first two camera exits go, second first, ports and the visual exit stay",
       {vis, {"A"}, {"PORT1"}, {"B"}},
       0,
       {"VIS_EXIT:NoTop", "PORT1:NoTop"},
       {"TubDeleteExit B", "TubDeleteExit A"}},
      {"photo-TV, first exit already PTM: the second goes",
       {vis, {"A", "StandardTvExit", "PhotoTVModule"}, {"B"}},
       3,
       {"VIS_EXIT:NoTop", "A:PhotoTVModule"},
       {"TubDeleteExit B"}},
      {"photo-TV, first exit another top: it goes and GYV_TOP_EXIT comes",
       {vis, {"A", "StandardTvExit", "VerticalEyepieceTube"}, {"B"}},
       3,
       {"VIS_EXIT:NoTop", "GYV_TOP_EXIT:PhotoTVModule", "B:PhotoTVModule"},
       {"TubDeleteExit A", "TubCreateNewExit GYV_TOP_EXIT"}},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.what);
    TubeRig rig(1, sundrell::kTubeGyv, c.exits);
    rig.sheet.page10.ApplyTop(c.index);
    EXPECT_EQ(rig.InUse(), c.inUse);
    EXPECT_EQ(rig.CallsAmong({"TubDeleteExit", "TubCreateNewExit"}), c.tubeCalls);
  }
}

// Since the stand sees the rename as a deletion and a new exit, CAM1's data would be lost there
// unless it is written again under the new name.
TEST(TopPage, TheRenamedExitKeepsAllSixFieldsAtTheStand) {
  TubeRig rig(1, sundrell::kTubeGyv,
              {{"CAM1", "StandardTvExit", "VerticalEyepieceTube", "ConstAdapter", "0.63", "1/2\""},
               {"CAM2", "StandardTvExit", "VerticalEyepieceTube"}});
  rig.sheet.page10.ApplyTop(1);
  Lines written;
  // Only writes under the new name count; anything still sent for CAM1 or CAM2 is passed over.
  for (const FakeCall& call : rig.kyr.CallsTo("TubSetExitData"))
    if (call.Arg("name") == "GYV_TOP_EXIT") written.push_back(call.Arg("field") + "=" + call.Arg("value"));
  // Each pair is looked up on its own, so the order of the writes and any further ones do not
  // matter.
  for (const char* field : {"TubeExitType=StandardTvExit", "TopType=VerticalEyepieceTube", "AdapterType=ConstAdapter",
                            "Magnification=0.63", "TVCameraChipName=1/2\""})
    EXPECT_NE(std::find(written.begin(), written.end(), field), written.end()) << field;
}

TEST(TopPage, PreselectionAndNextWithoutChangeRebuildsOnly) {
  TubeRig rig(1, sundrell::kTubeGyv, {{"VIS_EXIT", "VisualExit"}, {"A", "StandardTvExit", "PhotoTVModule"}});
  // The pages behind page10 are what its Next rebuilds, so the sheet needs a list before the page
  // is used.
  rig.sheet.AddPage(&rig.sheet.page10);
  rig.sheet.AddPage(&rig.sheet.page11);
  rig.sheet.AddPage(&rig.sheet.pageInfo2);
  sundrell::CWizPage10& page = rig.sheet.page10;
  page.OnSetActive();
  // A's PhotoTVModule top gives selection 3, and the matching button is 3203.
  EXPECT_EQ(page.selection(), 3);
  EXPECT_EQ(page.view().Text(3203), "Photo-TV-Module (PTM)");
  EXPECT_EQ(page.view().Check(3203), 1);
  EXPECT_EQ(page.Picture(sundrell::topctl::kPicture), sundrell::kTubeBitmapTrinocular);
  page.OnWizardNext();
  EXPECT_TRUE(rig.Calls("TubSetExitData").empty());
  // Photo-TV puts CWizPage12 in the place of CWizPage11 even though nothing was changed or
  // written. Its exit index is 1 because record 0 is the visual exit.
  EXPECT_EQ(rig.sheet.PageNames(), (Lines{"CWizPage10", "CWizPage12", "CWizPageInfo2"}));
  EXPECT_EQ(rig.sheet.page12.exitIndexes()[0], 1);

  // The switchable tube: its two exits on the camera exit page.
  page.view().UserClick(3202);
  page.OnWizardNext();
  EXPECT_EQ(rig.sheet.PageNames(), (Lines{"CWizPage10", "CWizPage11", "CWizPageInfo2"}));
  // A was the only camera exit, so the switchable top needs a second one: the page now edits
  // records 1 and 2, and the change flag is set.
  EXPECT_EQ(rig.sheet.page11.exitIndexes(), (std::array<int, 2>{1, 2}));
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedTubeExits], 1);
}

// The top preselected is the one the kit's camera exits stand for; a camera
// mount that the wizard does not treat as an exit counts for nothing.
TEST(TopPage, ThePreselectionComesFromTheKitsCameraExits) {
  struct Case {
    const char* what;
    std::vector<ExitSpec> exits;
    int loaded;  // exits listed by the kit, a mount included
    int selection;
  };
  const std::vector<Case> cases{
      {"visual exit and a camera mount", {{"VIS_EXIT", "VisualExit"}}, 2, 0},
      {"one camera exit", {{"VIS_EXIT", "VisualExit"}, {"A", "StandardTvExit"}}, 2, 1},
      {"two camera exits", {{"VIS_EXIT", "VisualExit"}, {"A", "StandardTvExit"}, {"B", "StandardTvExit"}}, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TubeRig rig(1, sundrell::kTubeGyv, c.exits);
    // The rig has set this to the number of specs. The first case raises it to 2 with a single
    // spec, so the additional exit is the mount, and the selection must stay 0 instead of becoming
    // 1.
    rig.stand.tube.loadedExits = c.loaded;
    rig.sheet.AddPage(&rig.sheet.page10);
    rig.sheet.page10.OnSetActive();
    EXPECT_EQ(rig.sheet.page10.selection(), c.selection);
  }
}

// ---- the visual exit ----

TEST(VisualExitPage, EyepiecesByTubeTypeAndTheKeyInBothFields) {
  TubeRig xj(500, sundrell::kTubeXjSeries, {{"VIS_EXIT", "VisualExit", "NoTop", "", "16.0"}});
  // The first number is the record to edit; -1 says that there is no second exit.
  xj.sheet.page9.SetExitIndexes(0, -1);
  xj.sheet.page9.OnSetActive();
  EXPECT_EQ(xj.sheet.page9.view().Text(3000), "10 x");
  EXPECT_EQ(xj.sheet.page9.view().Text(3003), "40 x");
  EXPECT_FALSE(xj.sheet.page9.view().IsVisible(3004));
  // The selection is a place in the tube type's own list: 1 means 16.0 on this tube but 10.0 on
  // the GYV tube below. This tube has four eyepieces, so the fifth button is hidden.
  EXPECT_EQ(xj.sheet.page9.selection(), 1);

  TubeRig rig(1, sundrell::kTubeGyv, {{"VIS_EXIT", "VisualExit", "NoTop", "", "10.0"}});
  sundrell::CWizPage9& page = rig.sheet.page9;
  page.SetExitIndexes(0, -1);
  page.OnSetActive();
  EXPECT_EQ(page.view().Text(3002), "12.5 x");
  EXPECT_EQ(page.selection(), 1);
  page.OnWizardNext();
  // Leaving with the eyepiece that was loaded writes nothing.
  EXPECT_TRUE(rig.Calls("TubSetExitData").empty());
  page.view().UserClick(3002);
  // Back saves a change just as Next does.
  page.OnWizardBack();
  Lines written;
  for (const FakeCall& call : rig.kyr.CallsTo("TubSetExitData")) written.push_back(call.Arg("field") + "=" + call.Arg("value"));
  // A save sends the exit's fields in this fixed order. For an eyepiece the key VIS_12.5X goes
  // into both the adapter name and the chip name.
  EXPECT_EQ(written, (Lines{"TubeExitType=VisualExit", "TopType=NoTop", "AdapterType=", "Magnification=12.5",
                            "ConstantAdapterName=VIS_12.5X", "TVCameraChipName=VIS_12.5X"}));
}

// ---- camera exits ----

Lines ExitData(TubeRig& rig, const std::string& exit) {
  // Collects what was written for one exit since the rig was built, in call order. A save adds six
  // entries, so index 1 is TopType, 3 Magnification and 4 ConstantAdapterName, and a second save
  // continues at index 6.
  Lines written;
  for (const FakeCall& call : rig.kyr.CallsTo("TubSetExitData"))
    if (call.Arg("name") == exit) written.push_back(call.Arg("field") + "=" + call.Arg("value"));
  return written;
}

TEST(CameraExitPage, AVarioOutsideTheRangeLoadsAsOneAndIsWrittenBack) {
  TubeRig rig(1, sundrell::kTubeGyv, {{"GYV_TOP_EXIT", "StandardTvExit", "VerticalEyepieceTube", "VarioAdapter", "0.3", "2/3\""}});
  sundrell::CWizPage11& page = rig.sheet.page11;
  // The record is chosen before the dialog is initialised and activated, and the camera exit tests
  // keep this order.
  page.SetExitIndexes(0, -1);
  page.OnInitDialog();
  page.OnSetActive();
  // The spin counts in hundredths: 0.3 is 30, below the minimum of 55, so the page falls back to
  // 1.00. The replacement counts as a change, and Next writes it without any action by the user.
  EXPECT_EQ(page.view().Text(sundrell::camctl::kVarioText), "1.00");
  EXPECT_EQ(page.view().RangeMin(sundrell::camctl::kSpin), 55);
  EXPECT_EQ(page.view().RangeMax(sundrell::camctl::kSpin), 110);
  EXPECT_FALSE(page.view().IsEnabled(sundrell::camctl::kAdapters));
  EXPECT_EQ(page.OnWizardNext(), 0);  // only one exit: leaves at once
  EXPECT_EQ(ExitData(rig, "GYV_TOP_EXIT"),
            (Lines{"TubeExitType=StandardTvExit", "TopType=VerticalEyepieceTube", "AdapterType=VarioAdapter",
                   "Magnification=1.00", "ConstantAdapterName=Undefined", "TVCameraChipName=2/3\""}));
}

TEST(CameraExitPage, ValueTablesOfTheChoices) {
  TubeRig rig(1, sundrell::kTubeGyv, {{"A", "StandardTvExit", "VerticalEyepieceTube", "ConstAdapter", "0.63", "1/2\""},
                                      {"B", "StandardTvExit", "VerticalEyepieceTube"}});
  // The kit's answer for the chosen constant adapter. It turns up below as Magnification=1.0, in
  // place of the 0.63 that the exit started with.
  rig.kyr.On("TubGetConstAdapterData").Default(Result(1).Text("buf", "1.0"));
  sundrell::CWizPage11& page = rig.sheet.page11;
  page.SetExitIndexes(0, 1);
  page.OnInitDialog();
  page.OnSetActive();
  EXPECT_EQ(rig.sheet.Title(), "");  // the title goes to the sheet once it runs
  // The first chip entry writes "Undefined"; a constant adapter its magnification.
  page.view().UserSelect(sundrell::camctl::kChips, 0);
  page.view().UserSelect(sundrell::camctl::kAdapters, 2);
  // -1 keeps the wizard on this page, which saves A and turns to its second exit; 0 lets the
  // wizard move on.
  EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_EQ(ExitData(rig, "A"), (Lines{"TubeExitType=StandardTvExit", "TopType=VerticalEyepieceTube",
                                       "AdapterType=ConstAdapter", "Magnification=1.0",
                                       "ConstantAdapterName=C 1.0x", "TVCameraChipName=Undefined"}));
  EXPECT_EQ(page.current(), 1);
  // The second exit: not in use before; use it with the Vario adapter.
  EXPECT_EQ(page.view().Check(sundrell::camctl::kNotUsed), 1);
  // B was given NoAdapter, which this page reads as not in use, so its choices stay locked until
  // the user marks it as used.
  EXPECT_FALSE(page.view().IsEnabled(sundrell::camctl::kChips));
  page.view().UserClick(sundrell::camctl::kUsed);
  page.view().UserClick(sundrell::camctl::kVario);
  EXPECT_EQ(page.view().Text(sundrell::camctl::kVarioText), "1.00");
  // Position 80 in hundredths becomes the 0.80 written below.
  page.view().UserScroll(sundrell::camctl::kSpin, 4, 80);
  EXPECT_EQ(page.OnWizardNext(), 0);
  EXPECT_EQ(ExitData(rig, "B"), (Lines{"TubeExitType=StandardTvExit", "TopType=VerticalEyepieceTube",
                                       "AdapterType=VarioAdapter", "Magnification=0.80",
                                       "ConstantAdapterName=Undefined", "TVCameraChipName=Undefined"}));
  // Back to the first; not in use now.
  EXPECT_EQ(page.OnWizardBack(), -1);
  page.view().UserClick(sundrell::camctl::kNotUsed);
  // The first Back only returned from B to A; this one leaves the page and saves A.
  EXPECT_EQ(page.OnWizardBack(), 0);
  // Six fields from A's first save and six from this one; saving B added nothing under A's name.
  EXPECT_EQ(ExitData(rig, "A").size(), 12u);
  // Marking an exit as not in use also resets its record in memory: adapter, top and magnification
  // go back to their empty values.
  EXPECT_EQ(rig.stand.tube.exitRecords[0].adapterType, "NoAdapter");
  EXPECT_EQ(rig.stand.tube.exitRecords[0].topType, "NoTop");
  EXPECT_EQ(rig.stand.tube.exitRecords[0].magnificationText, "0");
}

// An exit whose chip and adapter the tube's lists lack shows them, on
// every page of the family, and a save of another change keeps them; the
// list's first entry still writes "Undefined".
TEST(CameraExitPage, NamesTheListsLackAreShownAndKept) {
  TubeRig rig(1, sundrell::kTubeGyv,
              {{"A", "StandardTvExit", "VerticalEyepieceTube", "ConstAdapter", "0.63", "1/3\" CCD"}});
  rig.kyr.On("TubGetConstAdapterData").Default(Result(1).Text("buf", "0.5"));
  // Neither this adapter nor the 1/3" CCD chip is in the rig's lists, so the page has to add them
  // to be able to show them.
  rig.stand.tube.exitRecords[0].constantAdapterName = "C 0.5x";
  sundrell::CWizPage11& page = rig.sheet.page11;
  page.SetExitIndexes(0, -1);
  page.OnInitDialog();
  page.OnSetActive();
  const auto shown = [&](qzui::ControlId id) { return page.view().ItemText(id, page.view().CurSel(id)); };
  EXPECT_EQ(shown(sundrell::camctl::kChips), "1/3\" CCD");
  EXPECT_EQ(shown(sundrell::camctl::kAdapters), "C 0.5x");
  // Switching to Vario and back marks the page as changed while the choice ends where it began, so
  // Next writes and the unlisted names have to survive it.
  page.view().UserClick(sundrell::camctl::kVario);
  page.view().UserClick(sundrell::camctl::kConstant);
  EXPECT_EQ(page.OnWizardNext(), 0);
  EXPECT_EQ(ExitData(rig, "A"), (Lines{"TubeExitType=StandardTvExit", "TopType=VerticalEyepieceTube",
                                       "AdapterType=ConstAdapter", "Magnification=0.5",
                                       "ConstantAdapterName=C 0.5x", "TVCameraChipName=1/3\" CCD"}));
  page.OnSetActive();
  // Three chips from the tube plus the unlisted one; activating the page again must not add it a
  // second time.
  EXPECT_EQ(page.view().Count(sundrell::camctl::kChips), 4) << "added once";
  page.view().UserSelect(sundrell::camctl::kChips, 0);
  page.OnWizardNext();
  EXPECT_EQ(rig.stand.tube.exitRecords[0].cameraChipName, "Undefined");
}

TEST(CameraExitPage, AChipNameWithAControlCharacterIsRefused) {
  TubeRig rig(1, sundrell::kTubeGyv, {{"A", "StandardTvExit", "NoTop", "ConstAdapter", "1.0", "1/2\""}});
  // The bad name goes in before the page is opened and becomes entry 3, after the rig's three
  // chips.
  rig.stand.tube.cameraChips.push_back("bad\rchip");
  sundrell::CWizPage11& page = rig.sheet.page11;
  page.SetExitIndexes(0, -1);
  page.OnInitDialog();
  page.OnSetActive();
  page.view().UserSelect(sundrell::camctl::kChips, 3);
  // The selection falls back to entry 1, the 1/2" chip that was loaded. The refused choice does
  // not count as a change, so Next writes nothing.
  EXPECT_EQ(page.view().CurSel(sundrell::camctl::kChips), 1);
  page.OnWizardNext();
  EXPECT_TRUE(rig.Calls("TubSetExitData").empty());
}

TEST(CameraExitPage, TheStereoTubeIsAlwaysInUseAndTheBoxSetsTheMagnificationFactor) {
  // tick is the state of the box after the click. A factor of 1.0 loads it clear and the click
  // sets it; 1.5 loads it set and the click clears it.
  for (bool tick : {true, false}) {
    TubeRig rig(500, sundrell::kTubeXjSeries, {{"XJ_TV", "StandardTvExit", "VerticalEyepieceTube", "NoAdapter"}}, {1});
    rig.kyr.On("TubGetMagFactor").Returns(tick ? 1.0 : 1.5);
    sundrell::CWizPage11& page = rig.sheet.page11;
    page.SetExitIndexes(0, -1);
    page.OnInitDialog();
    page.OnSetActive();
    // NoAdapter means not in use on the GYV tube, but here the exit still shows as used and the
    // other choice is hidden.
    EXPECT_EQ(page.view().Check(sundrell::camctl::kUsed), 1);
    EXPECT_FALSE(page.view().IsVisible(sundrell::camctl::kNotUsed));
    EXPECT_TRUE(page.view().IsVisible(sundrell::camctl::kCoaxial));
    EXPECT_EQ(page.view().Check(sundrell::camctl::kCoaxial), tick ? 0 : 1);
    page.view().UserClick(sundrell::camctl::kCoaxial);
    page.OnWizardNext();
    // The value written is not the factor that was read: setting the box sends 3 and clearing it
    // sends 0.
    EXPECT_EQ(rig.Calls("TubSetMagFactor"), (Lines{tick ? "3" : "0"}));
  }
}

TEST(CameraExitPage, VariantsPortsAndPhotoTvModule) {
  // The port page: range always 55..110, the spin does not mark a change,
  // a used port gets no top.
  TubeRig port(20, sundrell::kTubeGyvMot, {{"PORT1", "StandardTvExit", "PhotoTVModule", "VarioAdapter", "0.4"}});
  sundrell::CWizPageGYVport& gp = port.sheet.pageGyvPort;
  gp.SetExitIndexes(0, -1);
  gp.OnInitDialog();
  gp.OnSetActive();
  EXPECT_EQ(gp.view().RangeMin(sundrell::camctl::kSpin), 55);
  // 0.4 is 40 in hundredths, below 55, so it loads as 1.00 here, while the camera exit page of the
  // same stand type keeps it.
  EXPECT_EQ(gp.view().Text(sundrell::camctl::kVarioText), "1.00");
  gp.OnWizardNext();
  // The record came with PhotoTVModule as its top, and the save replaces it.
  EXPECT_EQ(ExitData(port, "PORT1")[1], "TopType=NoTop");

  // The PE stand's camera exit page keeps 33..240.
  TubeRig pe(20, sundrell::kTubeGyv, {{"A", "StandardTvExit", "NoTop", "VarioAdapter", "0.4"}});
  pe.sheet.page11.SetExitIndexes(0, -1);
  pe.sheet.page11.OnInitDialog();
  pe.sheet.page11.OnSetActive();
  EXPECT_EQ(pe.sheet.page11.view().RangeMax(sundrell::camctl::kSpin), 240);
  // 40 lies within 33 to 240, so the loaded value stays.
  EXPECT_EQ(pe.sheet.page11.view().Text(sundrell::camctl::kVarioText), "0.40");

  // The photo-TV module: 0.25 or 0.37; anything else is not in use.
  TubeRig ptm(1, sundrell::kTubeGyv, {{"GYV_TOP_EXIT", "StandardTvExit", "PhotoTVModule", "ConstAdapter", "0.37", "1/2\""}});
  sundrell::CWizPage12& p12 = ptm.sheet.page12;
  p12.SetExitIndexes(0, -1);
  p12.OnInitDialog();
  p12.OnSetActive();
  // This page uses the shared control ids for its two fixed values: kVario stands for 0.37 and
  // kConstant for 0.25. Both are saved as a ConstAdapter.
  EXPECT_EQ(p12.view().Check(sundrell::camctl::kVario), 1);
  EXPECT_EQ(p12.view().CurSel(sundrell::camctl::kChips), 1);
  p12.view().UserClick(sundrell::camctl::kConstant);
  p12.OnWizardNext();
  EXPECT_EQ(ExitData(ptm, "GYV_TOP_EXIT"),
            (Lines{"TubeExitType=StandardTvExit", "TopType=PhotoTVModule", "AdapterType=ConstAdapter",
                   "Magnification=0.25", "ConstantAdapterName=Undefined", "TVCameraChipName=1/2\""}));

  // The Y3KJ page's special c-mount.
  TubeRig y3(91, sundrell::kTubeY3kj, {{"A", "StandardTvExit", "NoTop", "SpecialParfocCMount", "4.0"}});
  sundrell::CWizPageY3KJGYexit& yp = y3.sheet.pageY3kjExit;
  yp.SetExitIndexes(0, -1);
  yp.OnInitDialog();
  yp.OnSetActive();
  // The loaded 4.0 selects the 4x button. Choosing 1x changes the magnification and the adapter
  // name together, so both are checked.
  EXPECT_EQ(yp.view().Check(sundrell::camctl::kSpecial4x), 1);
  yp.view().UserClick(sundrell::camctl::kSpecial1x);
  yp.OnWizardNext();
  EXPECT_EQ(ExitData(y3, "A")[3], "Magnification=1.0");
  EXPECT_EQ(ExitData(y3, "A")[4], "ConstantAdapterName=spec c-mount 1.0x");
}

}  // namespace
