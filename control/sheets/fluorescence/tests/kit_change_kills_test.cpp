// The fluorescence pages' changes that go to the kit's data file and the
// stand together, on the kit of a simulated current stand (which keeps the
// cube names), with the program killed (SIGKILL) before and after each of
// their writes: the change is marked in the kit all the while, and the next
// start says what may differ and, answered Yes, puts the kit's file and the
// stand back as they were. Not killed, both hold the change and nothing is
// left marked.
#include <gtest/gtest.h>

#include <string>

#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/testing/killed_change.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

class FluoKitChangeKills : public KitChangeKills {
 protected:
  void SetUp() override { MakeKit("qz5000", "Fluomod", {{"Unit78", "filter."}, {"Unit78", "cube."}}); }
};

// The filter cube list page shown on the kit.
struct CubePage {
  explicit CubePage(KillingSessionRig& rig) {
    rig.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;  // the question on deleting
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    sheet.sheet().SetActivePage(&sheet.cubePage());
  }
  qzui::ControlView& view() { return sheet.cubePage().view(); }
  CFLOsheet sheet;
};

// The stand's last filter name, held by no position.
void DeleteGN(KillingSessionRig& rig) {
  CubePage page(rig);
  qzui::ControlView& v = page.view();
  v.UserSelect(floids::kCubeList, v.FindStringExact(floids::kCubeList, -1, "GN"));
  v.UserClick(floids::kDelete);
}

TEST_F(FluoKitChangeKills, DeletingAFilterCube) {
  KillAtEveryStep(DeleteGN, "the filter cube GN", [](const Held& before, const Held& after) {
    EXPECT_NE(before.stand.find("=GN0;"), std::string::npos) << before.stand;
    EXPECT_EQ(after.stand.find("=GN0;"), std::string::npos) << "the stand holds it no longer: " << after.stand;
    EXPECT_NE(after.file, before.file);
  });
}

TEST_F(FluoKitChangeKills, ANewFilterCube) {
  ASSERT_GT(RunKilledChange(0, DeleteGN), 0) << "a free slot";
  const auto change = [](KillingSessionRig& rig) {
    CubePage page(rig);
    qzui::ControlView& v = page.view();
    v.UserClick(floids::kCreate);
    v.UserEdit(floids::kAlias, "KIL");
    v.UserEdit(floids::kCubeTexts[0], "ORD-1");
    v.UserClick(floids::kAdd);
  };
  KillAtEveryStep(change, "the filter cube KIL", [](const Held& before, const Held& after) {
    EXPECT_NE(after.stand.find("KIL"), std::string::npos) << "the stand holds the new cube: " << after.stand;
    EXPECT_NE(after.file.find("KIL"), std::string::npos) << "the kit's file holds it";
    EXPECT_NE(after.file.find("ORD-1"), std::string::npos) << "with its data";
    EXPECT_NE(after.file, before.file);
  });
}

}  // namespace

namespace {

TEST_F(FluoKitChangeKills, ThePositionsCube) {
  const auto change = [](KillingSessionRig& rig) {
    CFLOsheet sheet;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    CFLOsetupPage& page =
        rig.session.fluorescencePositions == 8 ? static_cast<CFLOsetupPage&>(sheet.setup8Page()) : sheet.setupPage();
    sheet.sheet().SetActivePage(&page);
    qzui::ControlView& v = page.view();
    const qzui::ControlId box = floids::kCubeBoxes[7];
    v.UserSelect(box, v.FindStringExact(box, -1, "R02"));
    sheet.sheet().SetActivePage(0);  // leaving the page stores the position
  };
  KillAtEveryStep(change, "the filter cube at position 8", [](const Held& before, const Held& after) {
    EXPECT_NE(after.file.find("Pos8=R02,"), std::string::npos) << "the kit's file holds the position's cube";
    EXPECT_NE(after.stand, before.stand) << "and the stand";
  });
}

}  // namespace
