// The objective setup page's save on the kit of a simulated current stand
// (which keeps the objective data; the objective number goes into the
// nosepiece's data file), with the program killed (SIGKILL) before and after
// each write: the change is marked in the kit all the while, and the next
// start puts the data file and the stand's objective data back. Not killed,
// both hold the edit and nothing is left marked.
#include <gtest/gtest.h>

#include <string>

#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/killed_change.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

class ObjectiveKitChangeKills : public KitChangeKills {
 protected:
  void SetUp() override { MakeKit("qzkev2", "Turret", {{"Unit76", "objective."}}); }
};

TEST_F(ObjectiveKitChangeKills, AnotherObjectiveInAHole) {
  const auto change = [](KillingSessionRig& rig) {
    rig.settings.changeObjectiveCheck = 0;  // looking at a row turns nothing
    CTURsheet sheet;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    sheet.sheet().SetActivePage(&sheet.setupPage());
    CTURsetup& page = sheet.setupPage();
    qzui::ControlView& v = page.view();
    page.OnSelectRow(1);
    // Another objective of the hole's magnification, and another phase.
    const int other = v.Count(setupids::kOrderNumber) > 1 && v.CurSel(setupids::kOrderNumber) == 0 ? 1 : 0;
    v.UserSelect(setupids::kOrderNumber, other);
    v.UserSelect(setupids::kPhase, v.CurSel(setupids::kPhase) == 3 ? 2 : 3);
    sheet.sheet().SetActivePage(0);  // leaving the page writes the record
  };
  KillAtEveryStep(change, "the objective data of hole 2", [](const Held& before, const Held& after) {
    EXPECT_NE(after.stand, before.stand) << "the stand holds the edit";
    EXPECT_NE(after.file, before.file) << "the data file holds the objective number";
  });
}

}  // namespace
