// The fluorescence setup page on the kit of every simulated stand with a
// fluorescence module, and on the demo kit, through the real logical
// microscope: a new filter cube chosen for a position, with its
// fluorochrome, is held by the kit's data file and, where the stand keeps
// the cube names, by the stand (the simulator's state), and the page shows
// both after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/testing/session_rig.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";
// Stands whose kit has no fluorescence module.
const std::set<std::string> kWithoutModule = {"boq", "kem", "qzgyk"};
// Stands whose server does not reach the stand's own cube names: the kit's
// data file alone keeps them.
const std::set<std::string> kNamesInTheFileOnly = {"qzpgyv", "qzpe"};

std::vector<std::string> Kits() {
  std::vector<std::string> kits;
  for (const std::string& stand : qztest::ScriptedKit::Stands(kKitScript))
    if (kWithoutModule.count(stand) == 0) kits.push_back(stand);
  kits.push_back("demo");
  return kits;
}

std::map<std::string, std::string> Lines(const std::string& text, const std::string& section) {
  return qztest::SectionValues(text, section);
}

using qztest::ReadFile;

// The cube the stand holds at a position, from the simulator's state: the
// current stands' reflector turret (unit 78: cube.<p> indexes filter.<k>,
// a name and its type digit), the older stands' records (67<p>) indexing
// their filter names or, without them, the kit's cubes.dat.
std::string StandCubeAt(const std::string& state, int p, const std::string& kit) {
  const auto name = [](const std::string& entry) { return entry.empty() ? entry : entry.substr(0, entry.size() - 1); };
  const auto current = Lines(state, "Unit78");
  const auto at = current.find("cube." + std::to_string(p));
  if (at != current.end()) {
    const auto filter = current.find("filter." + at->second);
    return filter == current.end() ? std::string() : name(filter->second);
  }
  const auto older = Lines(state, "Unit50");
  const auto record = older.find("record.67" + std::to_string(p));
  if (record == older.end()) return "";
  const std::string index = record->second.substr(0, record->second.find(' '));
  const auto filter = older.find("filter." + index);
  if (filter != older.end()) return name(filter->second);
  const auto cubes = Lines(ReadFile(kit + "/mic/cubes.dat"), "FilterCubes");
  const auto cube = cubes.find("Cube" + index);
  return cube == cubes.end() ? "" : cube->second;
}

// The lines "Pos<p>=..." of the kit's data files.
std::vector<std::string> FilePositions(const std::string& kit, int p) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(kit + "/mic")) {
    if (entry.path().extension() != ".dat") continue;
    std::istringstream lines(ReadFile(entry.path().string()));
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("Pos" + std::to_string(p) + "=", 0) == 0) found.push_back(line);
    }
  }
  return found;
}

// The program's objects on the kit, as the main dialog makes them.
struct Program {
  // The setup page shown.
  CFLOsetupPage& Setup() {
    if (!made) {
      sheet.SetLinks(rig.Links());
      sheet.InitSheet();
      sheet.Create();
      made = true;
    }
    CFLOsetupPage& page = rig.session.fluorescencePositions == 8 ? static_cast<CFLOsetupPage&>(sheet.setup8Page())
                                                                 : sheet.setupPage();
    sheet.sheet().SetActivePage(&page);
    return page;
  }
  std::string Shown(qzui::ControlId box) {
    qzui::ControlView& v = Setup().view();
    return v.CurSel(box) < 0 ? std::string() : v.ItemText(box, v.CurSel(box));
  }

  KitSessionRig rig;
  CFLOsheet sheet;
  bool made = false;
};

class FluoPositionsOnStand : public ::testing::TestWithParam<std::string> {
 protected:
  void MakeKit() {
    if (GetParam() == "demo") {
      demoKit = std::make_unique<DemoKitCopy>(QZ_DEMO_KIT_DIR);
      ASSERT_TRUE(demoKit->registered());
      kit = demoKit->root;
    } else {
      simulated = std::make_unique<qztest::ScriptedKit>(kKitScript, QZ_BIN_PARENT, kit, GetParam());
      ASSERT_TRUE(simulated->ok()) << simulated->error();
    }
  }
  bool StandKeepsTheNames() const { return simulated != nullptr && kNamesInTheFileOnly.count(GetParam()) == 0; }

  // What a position holds in the kit's file, on the stand and as the page
  // shows it after a restart.
  struct Held {
    std::string file, stand, shownCube, shownDescription;
  };
  Held HeldAt(int p, qzui::ControlId cubeBox, qzui::ControlId fluorochromeBox) {
    Held held;
    for (const std::string& line : FilePositions(kit, p)) held.file += line + ";";
    if (StandKeepsTheNames()) held.stand = StandCubeAt(simulated->StandState(), p, kit);
    Program restarted;
    EXPECT_EQ(restarted.rig.opened, 1);
    held.shownCube = restarted.Shown(cubeBox);
    held.shownDescription = restarted.Shown(fluorochromeBox);
    return held;
  }

  qztest::TestEnv env;
  std::string kit = env.dir().Path("kit-sim");
  std::unique_ptr<qztest::ScriptedKit> simulated;
  std::unique_ptr<DemoKitCopy> demoKit;
};

// The cube is one of the module's list (the library takes those): the kit
// and the stand hold it with its description, and the page shows them after
// a restart. A cube the page offers that the list lacks (a position's name
// the kit's tables do not hold) is refused with one box, and neither holds it.
TEST_P(FluoPositionsOnStand, ANewCubeIsHeldByTheKitAndTheStandOrByNeither) {
  MakeKit();
  int p = 0;
  qzui::ControlId cubeBox = 0, fluorochromeBox = 0;
  std::string listed, unlisted, before;
  {
    Program program;
    ASSERT_EQ(program.rig.opened, 1);
    const int positions = program.rig.session.fluorescencePositions;
    ASSERT_GT(positions, 0);
    p = positions >= 6 ? 6 : positions;
    cubeBox = floids::kCubeBoxes[static_cast<std::size_t>(p - 1)];
    fluorochromeBox = floids::kFluorochromeBoxes[static_cast<std::size_t>(p - 1)];
    qzui::ControlView& v = program.Setup().view();
    before = program.Shown(cubeBox);
    char list[4096] = {};
    std::uint32_t err = 0;
    program.rig.production.FloGetAllOrviaNames(program.rig.session.fluorescence, list, sizeof list,
                                               program.rig.session.advancedFilterNaming != 0 ? 5 : 4, &err);
    const std::string names = "," + std::string(list);
    // Preferably a cube with a fluorochrome list.
    for (const std::string& wanted : {std::string("R09"), std::string("R05")})
      if (wanted != before && names.find("," + wanted + ",") != std::string::npos &&
          v.FindStringExact(cubeBox, -1, wanted) >= 0)
        listed = wanted;
    for (int i = 0; i < v.Count(cubeBox); ++i) {
      const std::string cube = v.ItemText(cubeBox, i);
      if (cube.empty() || cube == before || cube == "--") continue;
      const bool inList = names.find("," + cube + ",") != std::string::npos;
      if (inList && listed.empty()) listed = cube;
      if (!inList && unlisted.empty()) unlisted = cube;
    }
  }
  ASSERT_FALSE(listed.empty()) << "no other cube of the module's list is offered";
  for (const std::string& cube : {unlisted, listed}) {
    if (cube.empty()) continue;
    SCOPED_TRACE(cube);
    const bool taken = cube == listed;
    std::string description;
    Held old;
    {
      Program program;
      ASSERT_EQ(program.rig.opened, 1);
      old.shownCube = program.Shown(cubeBox);
      old.shownDescription = program.Shown(fluorochromeBox);
      qzui::ControlView& v = program.Setup().view();
      v.UserSelect(cubeBox, v.FindStringExact(cubeBox, -1, cube));
      if (v.Count(fluorochromeBox) > 0) {
        v.UserSelect(fluorochromeBox, 0);
        description = v.ItemText(fluorochromeBox, 0);
      }
      for (const std::string& line : FilePositions(kit, p)) old.file += line + ";";
      if (StandKeepsTheNames()) old.stand = StandCubeAt(simulated->StandState(), p, kit);
      program.sheet.sheet().SetActivePage(0);  // leaving the page stores the position
      EXPECT_EQ(program.rig.recorded.messages.shown.size(), taken ? 0u : 1u)
          << ShownBoxes(program.rig.recorded.messages);
    }
    const Held now = HeldAt(p, cubeBox, fluorochromeBox);
    if (!taken) {
      EXPECT_EQ(now.file, old.file) << "the kit's data file";
      EXPECT_EQ(now.stand, old.stand) << "the stand";
      EXPECT_EQ(now.shownCube, old.shownCube);
      EXPECT_EQ(now.shownDescription, old.shownDescription);
      continue;
    }
    EXPECT_NE(now.file.find("Pos" + std::to_string(p) + "=" + cube + "," + description + ";"), std::string::npos)
        << "the kit's data file: " << now.file;
    if (StandKeepsTheNames()) {
      EXPECT_EQ(now.stand, cube) << "the stand";
    }
    EXPECT_EQ(now.shownCube, cube);
    EXPECT_EQ(now.shownDescription, description);
  }
}

INSTANTIATE_TEST_SUITE_P(Kits, FluoPositionsOnStand, ::testing::ValuesIn(Kits()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
