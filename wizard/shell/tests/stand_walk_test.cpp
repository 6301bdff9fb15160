// A wizard run with Next from the first page to Finish on scripted stands of
// several types: the pages each stand shows, in order, and the state each
// page starts in (its title as the sheet shows it, and as its heading).
#include <gtest/gtest.h>

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using Lines = std::vector<std::string>;

// Walks a whole wizard run on fake stands and compares the pages met with a fixed list for each
// stand type. WalkRig fills a stand in memory and scripts the kit's replies. The test then has the
// sheet build its page list from that stand and puts its own loop in place of the modal one. The
// loop presses Next until Finish is shown, and notes a page's class name and the sheet title when
// the page first becomes active. The stand must be complete before the page list is built.
struct WalkCase {
  int type;
  Lines visited;  // "page | sheet title" on arrival
};

struct WalkRig : ShellRig {
  explicit WalkRig(int type) {
    // Each type gets the same components, so the expected lists differ through the stand type
    // itself, apart from the immersion and the tops chosen by type below.
    SetStand(type, {"Turret", "Focus", "Stage", "Lamp1", "Tube", "Tubeoptic", "Trdiamod", "Fluomod", "ICTurret"});
    ServeTrdiamodBy("Trdia9");
    stand.magnifications.clear();
    for (double m : {0.0, 4.0, 10.0, 40.0}) stand.magnifications.emplace_back(m, 1, "Empty");
    auto& t = stand.turret;
    t.positionCount = 3;
    t.currentList.clear();
    for (int i = 0; i < 3; ++i) {
      auto& o = t.objectives[static_cast<std::size_t>(i)];
      o.stand = &stand;
      // The index points into the magnifications above, whose entry 0 is 0.0: positions 1, 2 and 3
      // get 4, 10 and 40.
      o.magIndex = i + 1;  // in order
      o.immersion = type == 91 ? 0 : 1;
      t.currentList.push_back(&o);
    }
    // Both orders are built only after the list and the magnification indexes are filled in.
    t.BuildObjectiveOrderAscending();
    t.BuildObjectiveOrderDescending();
    stand.fluoModule.positionCount = 0;
    stand.top.positionCount = 2;
    stand.top.positionNames = {"1.00", "1.50"};
    stand.top.currentPosition = 1;
    SetTube(sundrell::kTubeGyv, {{"VIS_EXIT", "VisualExit"}, {"GYV_TOP_EXIT", "StandardTvExit"}},
            type == 20 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1, 2, 3});
    for (auto& r : stand.tube.exitRecords) r.stand = &stand;
    stand.tube.exitRecords[0].magnificationText = "10.0";
    stand.tube.exitRecords[1].topType = "VerticalEyepieceTube";
    stand.tube.loadedExits = 2;
    stand.tube.tubeName = "GYV";
    kyr.On("StgGetFactor").Default(Result(1).Out("x", 1).Out("y", 2));
    kyr.On("ZdrGetPos").Returns(1000);
    kyr.On("ZdrGetUpperThreshold").Returns(2000);
  }
};

TEST(StandWalk, PagesShownAndTheirStartStatePerStandType) {
  // The same stand opens its parfocality page on different objectives: type 1 arrives on No. 3,
  // the 40, and the other three types on No. 1. Type 91 ends on CWizPageY3KJGYexit where the
  // others have CWizPage11.
  const std::vector<WalkCase> cases{
      {1,
       {"CWizPage2 | Setup  -  Manual stand control ", "CWizPage3 | Setup  -  Properties for Objective No. 1",
        "CWizPage4 | Setup -   Focus-Drive  Positions/Thresholds",
        "CWizPage5 | Setup - Parfocality / Home position / Illumination for Objective No. 3",
        "CWizPage51 | Setup -  Toplens Type", "CWizPage6 | Setup  -  Koehler Illumination for Objective No. 1",
        "CWizPage13 | Setup  -  Stage properties", "CWizPage7 | Setup  -  Properties for Filter Cube No. 1",
        "CWizPage8 | Setup  -  Tube Optic", "CWizPage9 | Setup  -  Tube  GYV  - Visual Exit",
        "CWizPage10 | Setup  -  Top for  GYV", "CWizPage11 | Setup  -  Tube  GYV  - Top TV-Exit",
        "CWizPageInfo2 | Information"}},
      {20,
       {"CWizPageFactorySettings | Reset to Factory Settings",
        "CWizPage3 | Setup  -  Properties for Objective No. 1",
        "CWizPage4 | Setup -   Focus-Drive  Positions/Thresholds",
        "CWizQZPEparf | Setup - Parfocality reference pos./ Illumination/Aperture for Objective No. 1",
        "CWizPage8 | Setup  -  Tube Optic", "CWizPage9 | Setup  -  Tube  GYV  - Visual Exit",
        "CWizPage10 | Setup  -  Top for  GYV", "CWizPage11 | Setup  -  Tube  GYV  - Top TV-Exit",
        "CWizPageInfo2 | Information"}},
      {91,
       {"CWizPageFactorySettings | Reset to Factory Settings",
        "CWizPage3 | Setup  -  Properties for Objective No. 1",
        "CWizPage4 | Setup -   Focus-Drive  Positions/Thresholds",
        "CWizQZPGYVparf | Setup - Parfocality reference pos./ Illumination for Objective No. 1",
        "CWizPage13 | Setup  -  Stage properties", "CWizPage8 | Setup  -  Tube Optic",
        "CWizPage9 | Setup  -  Tube  GYV  - Visual Exit", "CWizPage10 | Setup  -  Top for  GYV",
        "CWizPageY3KJGYexit | Setup  -  Tube  GYV  - Top TV-Exit", "CWizPageInfo2 | Information"}},
      {102,
       {"CWizPageFactorySettings | Reset to Factory Settings", "CWizPage2 | Setup  -  Manual stand control ",
        "CWizPage3 | Setup  -  Properties for Objective No. 1",
        "CWizPage4 | Setup -   Focus-Drive  Positions/Thresholds", "CWizPage51 | Setup -  Toplens Type",
        "CWizQZPEparf | Setup - Parfocality reference pos./ Koehler Illumination for Objective No. 1",
        "CWizPage13 | Setup  -  Stage properties", "CWizPage7 | Setup  -  Properties for Filter Cube No. 1",
        "CWizPage8 | Setup  -  Tube Optic", "CWizPage9 | Setup  -  Tube  GYV  - Visual Exit",
        "CWizPage10 | Setup  -  Top for  GYV", "CWizPage11 | Setup  -  Tube  GYV  - Top TV-Exit",
        "CWizPageInfo2 | Information"}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.type);
    WalkRig rig(c.type);
    rig.sheet.BuildPageList();
    Lines visited;
    rig.sheet.SetModalLoop([&](sundrell::WizardFrame& f) {
      auto& sheet = static_cast<sundrell::CWizSheet&>(f);
      const sundrell::WizardPage* last = nullptr;
      // The longest list has 13 pages, so 60 steps leave room for pages that take Next more than
      // once, while a page that never lets go cannot hang the test.
      for (int step = 0; step < 60 && !sheet.HasEnded(); ++step) {
        sheet.DeliverPosted();
        sundrell::WizardPage* page = sheet.GetActivePage();
        // A failed assertion leaves only this lambda; the checks after DoModal still run.
        ASSERT_NE(page, nullptr);
        // A page that stays active after Next, say to show its next objective, is noted once, with
        // the title it had on arrival.
        if (page != last) {
          visited.push_back(std::string(static_cast<sundrell::SundrellPage*>(page)->className()) + " | " +
                            sheet.Title());
          last = page;
          // A component page's heading is the sheet's title, number and all.
          if (const auto* component = dynamic_cast<const sundrell::ComponentPage*>(page)) {
            std::string title = sheet.Title();
            // Searching from the start after each erase also shrinks longer runs: three spaces
            // become two, then one. With the trailing spaces cut as well, "Setup  -  Manual stand
            // control " is compared as "Setup - Manual stand control".
            for (std::size_t at = title.find("  "); at != std::string::npos; at = title.find("  "))
              title.erase(at, 1);
            while (!title.empty() && title.back() == ' ') title.pop_back();
            EXPECT_EQ(component->view().Text(sundrell::kPageHeading), title);
          }
        }
        if (sheet.FinishShown())
          sheet.PressFinish();
        else
          sheet.PressNext();
      }
    });
    EXPECT_EQ(rig.sheet.DoModal(), sundrell::kIdWizFinish);
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
    // Nothing was changed, so nothing needs restoring.
    for (int flag : rig.stand.changeFlags) EXPECT_EQ(flag, 0);
  }
}

}  // namespace
