// The stand model on the bundled demo kit: a current upright stand with every
// component in demo mode, opened through the real logical microscope.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/file_replacements.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"
#include "wizard/wizard_model.h"

namespace {

namespace fs = std::filesystem;

// Maps each regular file's path relative to the root to its bytes, so that two snapshots can be
// compared file by file. Reading in binary mode keeps line ends as they are on disk.
std::map<std::string, std::string> FileContents(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), root).string()] = bytes.str();
  }
  return files;
}

// Gives each test its own copy of the kit, so that writes do not reach the bundled one. The
// members depend on their order: the copy needs env's directory, and the stand needs production
// and ui, so it is built last and destroyed first.
class WizardDemoKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    ErrorRecord ignored;
    // The record is thrown away: an error left from before the test is of no interest to it.
    production.KyrGetLastError(&ignored);
  }
  // Also fits tests that closed the stand themselves or failed to open it, because Close does
  // nothing without a microscope handle.
  void TearDown() override { stand.Close(); }

  // The message boxes shown so far as text. An empty string means no failure was reported, and the
  // assertions print it to explain a failed Init.
  std::string Boxes() {
    return qzui::testing::ShownBoxes(recorded.messages);
  }

  qztest::TestEnv env;
  std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
  qz::ProductionKyrApi production;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  sundrell::CStand stand{production, ui};
};

TEST_F(WizardDemoKitTest, OpensIdentifiesAndLoadsEveryComponentWithoutAnError) {
  ASSERT_TRUE(stand.Init()) << Boxes();
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(stand.standName, "KEV2");
  EXPECT_EQ(stand.standType, 102);
  EXPECT_EQ(stand.listFile, root + "\\mic\\fluochr.dat");

  const sundrell::CTurret& turret = stand.turret;
  ASSERT_EQ(turret.positionCount, 6);
  // The list counts from 0 while nosepiece positions count from 1, so index 4 is the fifth
  // position.
  const sundrell::CObjective& fifth = *turret.currentList[4];
  EXPECT_EQ(fifth.name, "PLAN APOCHROMAT 63x/1.40 OIL");
  EXPECT_EQ(fifth.magText, "63");
  EXPECT_EQ(fifth.immersion, sundrell::kDimImmersion);
  EXPECT_EQ(fifth.focusLow, 500);
  EXPECT_EQ(turret.learnSequence, (std::vector<int>{1, 2, 3, 4, 5, 6}));

  ASSERT_EQ(stand.fluoModule.positionCount, 8);
  EXPECT_EQ(stand.fluoModule.Cube(0)->name, "R01");
  EXPECT_EQ(stand.fluoModule.Cube(0)->aliasName, "DAPI");
  EXPECT_EQ(stand.fluoModule.Cube(0)->description, "DAPI nuclei");
  // at() throws on a shorter list, so this also checks that at least twelve filter names were
  // loaded.
  EXPECT_EQ(stand.orviaFilterNames.at(11), "R12");

  EXPECT_EQ(stand.tube.tubeType, sundrell::kTubeGyv);
  EXPECT_EQ(stand.tube.exitRecords[0].name, "Eyepieces");
  EXPECT_EQ(stand.tube.exitRecords[1].inUse, 0) << "the camera mount is no exit of the wizard";
  EXPECT_EQ(stand.tube.constAdapters, (std::vector<std::string>{"Undefined", "Adapter 0.63x", "Adapter 1x"}));
  EXPECT_EQ(stand.top.positionNames, (std::vector<std::string>{"1.00", "1.25", "1.60"}));
  EXPECT_EQ(stand.icTurret.codes, (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(stand.stage.dawmic, 0);
}

// Each objective's phase code is the one of its lens's phase ring.
TEST_F(WizardDemoKitTest, EveryObjectiveHasThePhaseOfItsLens) {
  ASSERT_TRUE(stand.Init()) << Boxes();
  const std::map<std::string, int> codes{{"PH0", 1}, {"PH1", 2}, {"PH2", 3}, {"PH3", 4}};
  for (int i = 0; i < stand.turret.positionCount; ++i) {
    const sundrell::CObjective& o = *stand.turret.currentList[static_cast<std::size_t>(i)];
    SCOPED_TRACE(o.name);
    char phase[32] = {};
    std::uint32_t err = 0;
    // Asks the lens data directly instead of the model, which gives the expected value a source of
    // its own.
    production.LenGetData(stand.lensHandle, std::to_string(o.lens).c_str(), "Phase", phase, sizeof phase, &err);
    ASSERT_EQ(err, 0u);
    const auto code = codes.find(phase);
    // A lens whose phase text is not in the table must give 0; "PH2", for example, must give 3.
    EXPECT_EQ(o.phase, code == codes.end() ? 0 : code->second) << phase;
  }
}

TEST_F(WizardDemoKitTest, AnEditedObjectiveReadsBackAfterAReload) {
  ASSERT_TRUE(stand.Init()) << Boxes();
  // Taken after Init, so only what Save writes can make a difference between the two snapshots.
  const auto before = FileContents(root);
  sundrell::CObjective& second = *stand.turret.Objective(2);
  second.phase = 3;
  second.apertureDia = 33;
  ASSERT_TRUE(second.Save(2)) << Boxes();
  const auto after = FileContents(root);
  EXPECT_NE(after.at("mic/turret_kev2.dat"), before.at("mic/turret_kev2.dat"));
  // Saving one objective may touch the nosepiece's data file and no other; at() throws if a file
  // has disappeared.
  for (const auto& [file, bytes] : before) {
    if (file != "mic/turret_kev2.dat") {
      EXPECT_EQ(after.at(file), bytes) << file;
    }
  }
  // The second Init closes and reopens the stand and loads the nosepiece anew, so the values below
  // come from the data file and not from the edited object. Position 3 shows that the neighbour
  // was not changed.
  ASSERT_TRUE(stand.Init());
  EXPECT_EQ(stand.turret.Objective(2)->phase, 3);
  EXPECT_EQ(stand.turret.Objective(2)->apertureDia, 33);
  EXPECT_EQ(stand.turret.Objective(3)->phase, 0);
}

TEST_F(WizardDemoKitTest, SavingATubeExitWritesTheTubesDataFileOnce) {
  ASSERT_TRUE(stand.Init()) << Boxes();
  sundrell::CTubeExit* exit = nullptr;
  // Picks the first exit in use, since records that are not in use are no exits of the wizard.
  for (sundrell::CTubeExit& record : stand.tube.exitRecords)
    if (exit == nullptr && record.inUse != 0) exit = &record;
  ASSERT_NE(exit, nullptr);
  exit->topType = "SwitchableEyepieceTube";
  exit->adapterType = "ConstAdapter";
  exit->magnificationText = "1.25";
  // Three fields are changed, yet the file may be replaced only once: the save has to gather its
  // writes. A file that was not replaced at all would count as 0 and fail as well.
  const int replaced = qztest::ReplacementsDuring(root + "/mic", [&] { exit->Save(); })["tube_kev2.dat"];
  EXPECT_EQ(replaced, 1);
  // A fresh record holds none of the edited values, so what it shows was read back. Its stand
  // pointer must be set before Load.
  sundrell::CTubeExit reread;
  reread.stand = &stand;
  reread.Load(exit->name);
  EXPECT_EQ(reread.topType, "SwitchableEyepieceTube");
  EXPECT_EQ(reread.adapterType, "ConstAdapter");
  EXPECT_EQ(reread.magnificationText, "1.25");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(WizardDemoKitTest, SavingWhatWasLoadedLeavesEveryFileAsItWas) {
  // Taken before Init, unlike in the edit test, so that a change made by loading would be noticed
  // too.
  const auto before = FileContents(root);
  ASSERT_TRUE(stand.Init()) << Boxes();
  stand.SaveUserSettings();
  for (int position = 1; position <= stand.turret.positionCount; ++position)
    EXPECT_TRUE(stand.turret.Objective(position)->Save(position));
  // Save takes a position from 1, Cube an index from 0.
  for (int position = 1; position <= stand.fluoModule.positionCount; ++position)
    stand.fluoModule.Cube(position - 1)->Save(position);
  for (sundrell::CTubeExit& exit : stand.tube.exitRecords)
    if (exit.inUse != 0) exit.Save();
  stand.icTurret.Save();
  stand.top.Save();
  // Closed before the second snapshot, so that the comparison covers closing as well.
  stand.Close();
  EXPECT_EQ(Boxes(), "");
  const auto after = FileContents(root);
  // Equal counts rule out additional files; the loop then finds missing or altered ones.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [file, bytes] : before) EXPECT_EQ(after.at(file), bytes) << file;
}

}  // namespace
