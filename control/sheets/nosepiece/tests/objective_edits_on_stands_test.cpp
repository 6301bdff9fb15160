// The objective setup page on a kit of every simulated stand (the kits of
// simulator/simulated_kit.sh) through the real logical microscope: an
// objective edited as a user edits it is stored whole, where the program
// reads it from, and shows as stored after a restart; the stand is sent no
// other setting's value in place of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/session_rig.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";


using qztest::ReadFile;

// The program's objects on the kit, as the main dialog makes them.
struct Program {
  // The objectives page shown, its row cells of the hole.
  std::vector<std::string> RowShown(int hole) {
    if (!sheetMade) {
      sheet.SetLinks(rig.Links());
      sheet.InitSheet();
      sheet.Create();
      sheetMade = true;
    }
    sheet.sheet().SetActivePage(&sheet.setupPage());
    std::vector<std::string> cells;
    for (const std::string& column : page().columns()) cells.push_back(page().Cell(hole - 1, column));
    return cells;
  }
  CTURsetup& page() { return sheet.setupPage(); }
  // The stand's own magnification of a hole (source 2).
  std::int32_t StandMagnification(int hole) {
    std::int32_t mag = -1;
    std::uint32_t err = 0;
    rig.production.TurGetLensPosData(rig.session.turret, 2, hole, "Mag", &mag, &err);
    return mag;
  }

  KitSessionRig rig;
  CTURsheet sheet;
  bool sheetMade = false;
};

class ObjectiveEditOnStand : public ::testing::TestWithParam<std::string> {
 protected:
  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit-sim");
};

TEST_P(ObjectiveEditOnStand, IsStoredWholeAndShownAfterARestart) {
  qztest::ScriptedKit simulated{kKitScript, QZ_BIN_PARENT, kit, GetParam()};
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  constexpr int kHole = 2;
  constexpr int kTwenty = 9;  // the magnification class of 20x
  std::vector<std::string> edited;
  std::int32_t standMagBefore = -1;
  ObjectiveRecord stored;
  {
    Program program;
    ASSERT_EQ(program.rig.opened, 1);
    ASSERT_GE(program.rig.setupData.holeCount, kHole);
    standMagBefore = program.StandMagnification(kHole);
    program.RowShown(kHole);
    qzui::ControlView& view = program.page().view();
    view.UserSelect(setupids::kList, kHole - 1);
    view.UserSelect(setupids::kMagnification, kTwenty);
    const int entry = view.FindStringExact(setupids::kOrderNumber, -1, "731006");
    ASSERT_GE(entry, 0) << "the 20x objective is offered";
    view.UserSelect(setupids::kOrderNumber, entry);
    edited = program.RowShown(kHole);  // shown while the page is up
    ASSERT_NE(std::find(edited.begin(), edited.end(), "731006"), edited.end());
    program.sheet.sheet().SetActivePage(&program.sheet.controlPage());  // leaving the page saves
    stored = program.rig.setupData.objectives[kHole - 1];
  }
  Program restarted;
  ASSERT_EQ(restarted.rig.opened, 1);
  const ObjectiveRecord& loaded = restarted.rig.setupData.objectives[kHole - 1];
  EXPECT_EQ(loaded.mag, kTwenty);
  EXPECT_EQ(loaded.lens, 731006);
  EXPECT_NE(loaded.description.find("PLAN APOCHROMAT 20x"), std::string::npos) << loaded.description;
  for (const auto& [name, before, after] :
       {std::tuple{"Phase", stored.phase, loaded.phase}, {"DIM", stored.dim, loaded.dim},
        {"Parf", stored.parf, loaded.parf}, {"Step", stored.step, loaded.step},
        {"ApertDia", stored.apertDia, loaded.apertDia}, {"FieldDia", stored.fieldDia, loaded.fieldDia},
        {"ConTop", stored.conTop, loaded.conTop}, {"LmpSet", stored.lmpSet, loaded.lmpSet},
        {"FocLow", stored.focLow, loaded.focLow}})
    EXPECT_EQ(after, before) << name << " as stored";
  EXPECT_EQ(restarted.RowShown(kHole), edited) << "the row shows what was stored";
  // The stand either took the new magnification or was not asked to.
  const std::int32_t standMag = restarted.StandMagnification(kHole);
  EXPECT_TRUE(standMag == standMagBefore || standMag == kTwenty) << standMag;
  const std::string transcript = ReadFile(kit + "/LOG/qzstandsim.transcript");
  EXPECT_EQ(transcript.find("\"76032 1 2 1 --\\r\""), std::string::npos) << "the magnification cleared";
}

INSTANTIATE_TEST_SUITE_P(Stands, ObjectiveEditOnStand, ::testing::ValuesIn(ControlledStands()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
