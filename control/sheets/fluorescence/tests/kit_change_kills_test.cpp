// The fluorescence pages' changes that go to the kit's data file and the
// stand together, on the kit of a simulated current stand (which keeps the
// cube names), with the program killed (SIGKILL) before and after each of
// their writes: the change is marked in the kit all the while, and the next
// start says what may differ and, answered Yes, puts the kit's file and the
// stand back as they were. Not killed, both hold the change and nothing is
// left marked.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app_common/ui/testing/recording_services.h"
#include "control/kit_stand_change.h"
#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/testing/killed_change.h"
#include "platform/paths.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

// The lines of a section of an INI text that begin with prefix.
std::string SectionLines(const std::string& text, const std::string& section, const std::string& prefix) {
  std::istringstream lines(text);
  std::string line, found;
  bool in = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      in = line == "[" + section + "]";
      continue;
    }
    if (in && line.rfind(prefix, 0) == 0) found += line + ";";
  }
  return found;
}

class FluoKitChangeKills : public ::testing::Test {
 protected:
  void SetUp() override {
    simulated = std::make_unique<qztest::ScriptedKit>(kKitScript, QZ_BIN_PARENT, kit, "qz5000");
    ASSERT_TRUE(simulated->ok()) << simulated->error();
    char file[512] = {};
    ASSERT_GT(production.GetZovServerData("Fluomod", file, sizeof file), 0);
    dataFile = plat::MapPath(file);
    ASSERT_TRUE(std::filesystem::exists(dataFile)) << dataFile;
  }

  // The module's data file whole, and what the stand holds of its cubes:
  // the reflector turret's filter names and the cube of each position.
  struct Held {
    std::string file, stand;
    bool operator==(const Held&) const = default;
  };
  Held Now() const {
    const std::string state = simulated->StandState();
    return {qztest::ReadFile(dataFile), SectionLines(state, "Unit78", "filter.") + SectionLines(state, "Unit78", "cube.")};
  }
  bool Marked() const {
    return std::filesystem::exists(plat::MapPath(qzsetup::SetupRestoreJournalPath(kit, kKitChangeJournal)));
  }

  // Kills the change at every step in turn: each leaves the change marked,
  // and the start after it puts both back (Yes). The run that is no longer
  // killed leaves both changed; it is checked by check.
  void KillAtEveryStep(const std::function<void(KillingSessionRig&)>& change, const std::string& named,
                       const std::function<void(const Held& before, const Held& after)>& check) {
    const Held before = Now();
    for (int step = 1; step <= 60; ++step) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      const int writes = RunKilledChange(step, change);
      ASSERT_NE(writes, -2) << "the change did not run";
      if (writes >= 0) {
        EXPECT_EQ(writes * 2, step - 1) << "the last run was not killed";
        EXPECT_FALSE(Marked()) << "a change that ended leaves no mark";
        check(before, Now());
        return;
      }
      ASSERT_TRUE(Marked()) << "killed while it wrote, the change is marked";
      qzui::testing::RecordingServices recorded;
      recorded.messages.answers = {qzui::MessageResult::Yes};
      OfferToSettleKitChange(production, recorded.messages);
      ASSERT_EQ(recorded.messages.shown.size(), 2u) << qzui::testing::ShownBoxes(recorded.messages);
      EXPECT_NE(recorded.messages.shown[0].text.find(named), std::string::npos) << recorded.messages.shown[0].text;
      EXPECT_NE(recorded.messages.shown[1].text.find("hold what they held before"), std::string::npos)
          << recorded.messages.shown[1].text;
      EXPECT_FALSE(Marked());
      const Held now = Now();
      EXPECT_EQ(now.file, before.file) << "the kit's data file";
      EXPECT_EQ(now.stand, before.stand) << "the stand";
    }
    FAIL() << "the change was killed at every step";
  }

  qztest::TestEnv env;
  std::string kit = env.dir().Path("kit-sim");
  std::unique_ptr<qztest::ScriptedKit> simulated;
  qz::ProductionKyrApi production;
  std::string dataFile;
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
    CFLOsetupPage& page = rig.session.fluorescencePositions == 8 ? static_cast<CFLOsetupPage&>(sheet.setup8Page())
                                                                 : sheet.setupPage();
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
