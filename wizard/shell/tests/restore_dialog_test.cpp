// The restore of the original settings: which groups are written back, in
// which order, with which progress, and the final text.
#include <gtest/gtest.h>

#include "wizard/shell/restore_dialog.h"
#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using sundrell::CRestoreSettingsDlg;
namespace ctl = sundrell::restorectl;

// The calls that write to the stand during a restore. Groups filters the recorded calls by this
// set, so reads do not appear; a new kind of write must be added here to be seen by the tests.
const std::set<std::string> kRestoreCalls{"KyrSetStandUserSettings", "TurSetLensPosData", "ZdrSetLowThreshold",
                                          "ZdrSetUpperThreshold",    "IctSetPosData",     "FloSetPosName",
                                          "TubDeleteExit",           "TubSetExitData"};

// A test opens the stand first, then marks what changed in changeFlags, then continues the dialog.
// The flags choose the groups that are written back.
struct RestoreRig : ShellRig {
  // The answers scripted here are read on opening and become the original settings, so they are
  // also the values a restore must write: Lens 1001 at position 1 comes back as "1=1001". They
  // have to be in place before Open.
  void OpenStand(const std::string& name) {
    kyr.On("TurGetUpperLimit").Returns(2);
    kyr.On("ZdrGetLowThreshold").Returns(1000);
    kyr.On("ZdrGetUpperThreshold").Returns(90000);
    ScriptObjectives({{1, {{"Mag", 7}, {"Lens", 1001}}}, {2, {{"Mag", 9}, {"Lens", 1002}}}});
    Open(name, {"Turret", "Focus", "Fluomod", "ICTurret", "Tube"});
    dialog.SetStand(&stand);
    dialog.OnInitDialog();
  }
  // Distinct function names in the order of their first call.
  std::vector<std::string> Groups() const {
    std::vector<std::string> order;
    for (const FakeCall& c : kyr.calls())
      if (kRestoreCalls.count(c.function) != 0 && (order.empty() || order.back() != c.function))
        order.push_back(c.function);
    return order;
  }
  CRestoreSettingsDlg dialog{ui};
};

TEST(RestoreDialog, OnlyTheObjectivesChanged) {
  RestoreRig rig;
  rig.OpenStand("KEV");
  rig.stand.changeFlags[sundrell::kChangedObjectives] = 1;
  // The progress bar stays hidden until Continue is clicked, after which it takes the place of the
  // button.
  EXPECT_FALSE(rig.dialog.view().IsVisible(ctl::kProgress));
  rig.dialog.view().UserClick(ctl::kContinue);
  EXPECT_EQ(rig.Groups(), (std::vector<std::string>{"TurSetLensPosData"}));
  std::set<std::string> positions;
  // Several data are written per objective; the Lens value is enough to show that each position
  // got its own original back.
  for (const FakeCall& c : rig.kyr.CallsTo("TurSetLensPosData"))
    if (c.Arg("key") == "Lens") positions.insert(c.Arg("position") + "=" + c.Arg("value"));
  EXPECT_EQ(positions, (std::set<std::string>{"1=1001", "2=1002"}));
  // The steps of groups that were skipped are reported as well, so the bar runs to 100 even with
  // one group changed.
  EXPECT_EQ(rig.dialog.progressSteps(), (std::vector<int>{10, 40, 50, 60, 70, 80, 100}));
  EXPECT_EQ(rig.dialog.view().Text(ctl::kText), "Restore was completed successfully.");
  EXPECT_FALSE(rig.dialog.view().IsVisible(ctl::kContinue));
  EXPECT_TRUE(rig.dialog.view().IsVisible(ctl::kProgress));
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "Restore finished !");
  EXPECT_EQ(rig.boxes()[0].caption, "Information");
  EXPECT_EQ(rig.boxes()[0].modality, qzui::MessageModality::Task);
  EXPECT_TRUE(rig.dialog.ended());
}

// All change flags are set for both stands, so a group missing for "HU" is left out because of the
// stand: it gets neither the user settings nor the focus thresholds.
TEST(RestoreDialog, EveryGroupInOrderAndUserSettingsAndThresholdsOnlyOnTheirStands) {
  struct Case {
    const char* stand;
    std::vector<std::string> groups;
  };
  const std::vector<Case> cases{
      {"KEV",
       {"KyrSetStandUserSettings", "TurSetLensPosData", "ZdrSetLowThreshold", "ZdrSetUpperThreshold", "IctSetPosData",
        "FloSetPosName", "TubDeleteExit", "TubSetExitData"}},
      {"HU", {"TurSetLensPosData", "IctSetPosData", "FloSetPosName", "TubDeleteExit", "TubSetExitData"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stand);
    RestoreRig rig;
    rig.kyr.On("IctGetMaxPos").Returns(2);
    rig.kyr.On("FloGetMaxFiltercubes").Returns(4);
    rig.kyr.On("FloGetHardwareMode").Returns(1);  // the stand keeps the names
    rig.kyr.On("FloGetAllOrviaNames").Default(Result(2).Text("buf", "--,-,"));
    rig.kyr.On("KyrGetStandUserSettings").Returns(3);
    rig.OpenStand(c.stand);
    rig.stand.changeFlags.fill(1);
    // The exit exists both now and in the original state, which gives the tube group something to
    // delete and something to write back.
    rig.stand.tube.exitRecords[0].name = "VIS";
    rig.stand.tube.loadedExitRecords[0].name = "VIS";
    rig.dialog.OnContinue();
    EXPECT_EQ(rig.Groups(), c.groups);
  }
}

// Each exit the tube has now is deleted, the kept VIS_10X too, and then the original ones are
// written anew. TV_NEW is not among the originals and so stays deleted.
TEST(RestoreDialog, TubeExitsAddedAreDeletedAndKeptOnesWrittenBack) {
  RestoreRig rig;
  rig.OpenStand("KEV");
  rig.stand.changeFlags[sundrell::kChangedTubeExits] = 1;
  auto& tube = rig.stand.tube;
  // Entries named "Undefined" count as empty places: they are neither deleted nor written.
  for (auto& e : tube.exitRecords) e.name = "Undefined";
  for (auto& e : tube.loadedExitRecords) e.name = "Undefined";
  tube.exitRecords[0].name = "VIS_10X";
  tube.exitRecords[1].name = "TV_NEW";
  tube.loadedExitRecords[0].name = "VIS_10X";
  // An empty name among the originals is passed over in the same way.
  tube.loadedExitRecords[2].name = "";
  rig.dialog.OnContinue();
  EXPECT_EQ(rig.Calls("TubDeleteExit"), (std::vector<std::string>{"VIS_10X", "TV_NEW"}));
  std::set<std::string> written;
  for (const FakeCall& c : rig.kyr.CallsTo("TubSetExitData")) written.insert(c.Arg("name"));
  EXPECT_EQ(written, (std::set<std::string>{"VIS_10X"}));
  // All six calls carry the name VIS_10X, since writing one exit back takes several calls.
  EXPECT_EQ(rig.kyr.CallCount("TubSetExitData"), 6);
}

// The refused lower threshold does not keep the upper one from being written. The error box comes
// at once, before the closing one, and the failure is remembered for the final text.
TEST(RestoreDialog, AFailedCallIsReportedTheRestGoesOnAndTheTextSaysSo) {
  RestoreRig rig;
  rig.OpenStand("KEV");
  rig.stand.changeFlags[sundrell::kChangedFocusThresholds] = 1;
  rig.kyr.On("ZdrSetLowThreshold").Default(Failure(2, 2, 801, "threshold refused"));
  rig.dialog.OnContinue();
  EXPECT_EQ(rig.Groups(), (std::vector<std::string>{"ZdrSetLowThreshold", "ZdrSetUpperThreshold"}));
  EXPECT_EQ(rig.dialog.view().Text(ctl::kText), "Restore was completed with errors.");
  ASSERT_EQ(rig.boxes().size(), 2u);
  EXPECT_EQ(rig.boxes()[0].text, "threshold refused");
  EXPECT_EQ(rig.boxes()[1].text, "Restore finished !");
}

}  // namespace
