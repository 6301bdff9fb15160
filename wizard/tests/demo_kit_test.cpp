// The stand model on the bundled demo kit: a current upright stand with every
// component in demo mode, opened through the real logical microscope.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "production_kyr_api.h"
#include "recording_services.h"
#include "temp_kit.h"
#include "test_env.h"
#include "wizard_model.h"

namespace {

namespace fs = std::filesystem;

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

class WizardDemoKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    ErrorRecord ignored;
    production.KyrGetLastError(&ignored);
  }
  void TearDown() override { stand.Close(); }

  std::string Boxes() {
    std::string all;
    for (const auto& box : recorded.messages.shown) all += box.caption + ": " + box.text + "\n";
    return all;
  }

  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
  qz::ProductionKyrApi production;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  sundrell::CStand stand{production, ui};
};

TEST_F(WizardDemoKitTest, OpensIdentifiesAndLoadsEveryComponentWithoutAnError) {
  ASSERT_TRUE(stand.Init()) << Boxes();
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(stand.standName, "KEV2");
  EXPECT_EQ(stand.standType, 102);
  EXPECT_EQ(stand.turret.positionCount, 6);
  EXPECT_EQ(stand.fluoModule.positionCount, 8);
  EXPECT_EQ(stand.tube.tubeType, sundrell::kTubeGyv);
  EXPECT_EQ(stand.top.positionCount, 3);
  EXPECT_EQ(stand.icTurret.positionCount, 5);
  for (int i = 0; i < 6; ++i) {
    const sundrell::CObjective& o = *stand.turret.currentList[static_cast<std::size_t>(i)];
    std::cout << i + 1 << ": " << o.name << " mag " << o.magIndex << " " << o.magText << " dim " << o.immersion
              << " parf " << o.parfocality << " step " << o.step << " lmp " << o.lampSetting << " foclow " << o.focusLow
              << "\n";
  }
  for (int i = 0; i < 8; ++i) {
    const sundrell::CFiltercube& c = *stand.fluoModule.currentCubes[static_cast<std::size_t>(i)];
    std::cout << i + 1 << ": '" << c.name << "' '" << c.description << "' alias " << c.hasAlias << " '" << c.aliasName
              << "'\n";
  }
  for (int i = 0; i < 5; ++i) {
    const sundrell::CTubeExit& e = stand.tube.exitRecords[static_cast<std::size_t>(i)];
    std::cout << "exit " << e.name << " " << e.exitType << " " << e.inUse << " mag " << e.magnificationText << "\n";
  }
  std::cout << "exits " << stand.tube.exitCount << " loaded " << stand.tube.loadedExits << " desc "
            << stand.tube.description << "\n";
  for (auto& n : stand.orviaFilterNames) std::cout << n << "|";
  std::cout << "\n";
  for (auto& n : stand.tube.constAdapters) std::cout << n << "|";
  for (auto& n : stand.tube.cameraChips) std::cout << n << "|";
  std::cout << "\n";
  for (auto& n : stand.top.positionNames) std::cout << n << "|";
  std::cout << "\nlist " << stand.listFile << " ext af " << stand.extendedAutofocus << "\n";
}

TEST_F(WizardDemoKitTest, SavingWhatWasLoadedLeavesEveryFileAsItWas) {
  const auto before = FileContents(root);
  ASSERT_TRUE(stand.Init()) << Boxes();
  stand.SaveUserSettings();
  for (int position = 1; position <= stand.turret.positionCount; ++position)
    EXPECT_TRUE(stand.turret.Objective(position)->Save(position));
  for (int position = 1; position <= stand.fluoModule.positionCount; ++position)
    stand.fluoModule.Cube(position - 1)->Save(position);
  for (sundrell::CTubeExit& exit : stand.tube.exitRecords)
    if (exit.inUse != 0) exit.Save();
  stand.icTurret.Save();
  stand.top.Save();
  stand.Close();
  EXPECT_EQ(Boxes(), "");
  const auto after = FileContents(root);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [file, bytes] : before) EXPECT_EQ(after.at(file), bytes) << file;
}

}  // namespace
