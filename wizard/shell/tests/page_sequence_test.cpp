// The pages of a wizard run for each stand type and configuration.
#include <gtest/gtest.h>

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using Names = std::vector<std::string>;

// A stand with no components configured. Rows that use it show which pages come without any
// component at all.
const std::set<std::string> kNone{};
// The slots of a fully equipped stand. "Tube" is among them, yet no tube page shows up in the
// expected lists, because the fixture sets the tube type to kTubeOther.
const std::set<std::string> kAll{"Turret", "Focus", "Stage", "Lamp1", "Tube", "Tubeoptic", "Trdiamod", "Fluomod",
                                 "ICTurret"};

// One row of the stand table. Rows are filled by position, so a new field belongs at the end with
// a default; one put in the middle would shift the values of the rows below.
struct StandCase {
  const char* what;
  int type;
  std::set<std::string> slots;
  Names expected;
  // With "Trdia8" a stand of type 302 gets the four inverted-stand pages and loses CWizPage51. On
  // type 102 the same server changes nothing and CWizPage51 stays.
  const char* trdiamodServer = "Trdia9";
  // 1 takes the stage page out although the "Stage" slot is configured. A row that sets this must
  // also spell out the server before it.
  int dawmic = 0;
  // 1 brings CWizAFMatrox even on a stand without components.
  int autofocus = 0;
};

// Holds one rig and the four pages that the inverted stand adds. Each TEST_F gets a fresh fixture,
// but the rows looped over inside one test share it, so those loops take the pages of the row
// before out themselves.
class PageSequence : public ::testing::Test {
 protected:
  PageSequence() {
    // The sheet is given the addresses of fixture members. They are declared after the rig but are
    // all constructed by the time this body runs. This has to come before a page list is built
    // that should contain them.
    rig.sheet.SetInvertedStandPages(&reset, &head, &turret, &procedure);
    // No tube pages unless a case asks for them.
    rig.SetTube(sundrell::kTubeOther, {}, {0});
  }
  // Sets the stand from the row, builds the list and returns the page names in order. Each setting
  // is written on every call, defaults included, so the DAWMIC row does not leave its flag to the
  // autofocus row after it. The caller removes the old pages first.
  Names Build(const StandCase& c) {
    rig.SetStand(c.type, c.slots);
    rig.ServeTrdiamodBy(c.trdiamodServer);
    rig.stand.stage.dawmic = c.dawmic;
    rig.stand.extendedAutofocus = c.autofocus;
    rig.sheet.BuildPageList();
    return rig.sheet.PageNames();
  }

  ShellRig rig;
  // The first string is the name under which the page appears in the expected lists, so both must
  // change together.
  sundrell::FramePage reset{"CUJO2PCOReset2Default", 211, "reset"};
  sundrell::FramePage head{"CUJO2CondensorPPage1", 201, "head"};
  sundrell::FramePage turret{"CUJO2CondensorPPage2", 205, "turret"};
  sundrell::FramePage procedure{"CUJO2ProcedureSwitchPPage1", 206, "procedure"};
};

// The lists are compared as ordered vectors, so a page in the wrong place fails as well as a
// missing one. For example, type 6 with all slots differs from type 1 only by CWizPage21, which
// must stand right after CWizPage2.
TEST_F(PageSequence, PagesPerStandTypeAndComponents) {
  const std::vector<StandCase> cases{
      {"nothing configured, type 0", 0, kNone, {"CWizPageInfo2"}},
      {"KEV (1), everything",
       1,
       kAll,
       {"CWizPage2", "CWizPage3", "CWizPageInfo3", "CWizPage4", "CWizPage5", "CWizPage51", "CWizPage6", "CWizPage13",
        "CWizPage7", "CWizPage8", "CWizPageInfo2"}},
      {"OSKA (6), everything: IC turret page too",
       6,
       kAll,
       {"CWizPage2", "CWizPage21", "CWizPage3", "CWizPageInfo3", "CWizPage4", "CWizPage5", "CWizPage51", "CWizPage6",
        "CWizPage13", "CWizPage7", "CWizPage8", "CWizPageInfo2"}},
      {"HU (11): no manual-stand page",
       11,
       kAll,
       {"CWizPage3", "CWizPageInfo3", "CWizPage4", "CWizPage5", "CWizPage51", "CWizPage6", "CWizPage13", "CWizPage7",
        "CWizPage8", "CWizPageInfo2"}},
      {"KEM (2): objective page, no sequence, no focus pages",
       2,
       kAll,
       {"CWizPage3", "CWizPage51", "CWizPage6", "CWizPage13", "CWizPage7", "CWizPage8", "CWizPageInfo2"}},
      {"PE (20) with Trdiamod, Turret and Focus: the PE learning page once",
       20,
       {"Turret", "Focus", "Trdiamod", "Stage", "Fluomod"},
       {"CWizPageFactorySettings", "CWizPage3", "CWizPageInfo3", "CWizPage4", "CWizQZPEparf", "CWizPageInfo2"}},
      {"PGYV (91): its own learning page, no filter cubes",
       91,
       kAll,
       {"CWizPageFactorySettings", "CWizPage3", "CWizPageInfo3", "CWizPage4", "CWizQZPGYVparf", "CWizPage13",
        "CWizPage8", "CWizPageInfo2"}},
      {"KEV2 (102)",
       102,
       kAll,
       {"CWizPageFactorySettings", "CWizPage2", "CWizPage3", "CWizPageInfo3", "CWizPage4", "CWizPage51",
        "CWizQZPEparf", "CWizPage13", "CWizPage7", "CWizPage8", "CWizPageInfo2"}},
      {"UJO2 (302) without Trdia8: top-lens page instead of the condenser pages",
       302,
       kAll,
       {"CWizPageFactorySettings", "CWizPage2", "CWizPage21", "CWizPage3", "CWizPageInfo3", "CWizPage4",
        "CWizPage51", "CWizQZPEparf", "CWizPage13", "CWizPage7", "CWizPage8", "CWizPageInfo2"}},
      {"UJO2 (302) with Trdia8",
       302,
       kAll,
       {"CWizPageFactorySettings", "CUJO2PCOReset2Default", "CWizPage2", "CWizPage21", "CWizPage3", "CWizPageInfo3",
        "CWizPage4", "CUJO2CondensorPPage1", "CUJO2CondensorPPage2", "CWizQZPEparf", "CWizPage13", "CWizPage7",
        "CUJO2ProcedureSwitchPPage1", "CWizPage8", "CWizPageInfo2"},
       "Trdia8"},
      {"KEV2 with Trdia8: only the UJO2 uses it",
       102,
       {"Turret", "Trdiamod"},
       {"CWizPageFactorySettings", "CWizPage2", "CWizPage3", "CWizPageInfo3", "CWizPage51", "CWizPageInfo2"},
       "Trdia8"},
      {"DAWMIC stage: no stage page", 1, {"Stage"}, {"CWizPage2", "CWizPageInfo2"}, "Trdia9", 1},
      {"extended autofocus", 0, kNone, {"CWizAFMatrox", "CWizPageInfo2"}, "Trdia9", 0, 1},
      {"stereo series (500): no tube optic page", 500, {"Tubeoptic"}, {"CWizPageInfo2"}},
  };
  for (const StandCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig& r = rig;
    // The rig outlives the row, so the pages of the row before go first and the comparison sees
    // this row's pages alone.
    r.sheet.RemoveAllPages();
    EXPECT_EQ(Build(c), c.expected);
  }
}

// The false passed to SetStand stands for the logical microscope not being open. An open stand of
// type 102 starts its list with CWizPageFactorySettings and CWizPage2; here both are gone, while
// CWizPage3 and CWizPageInfo3 remain.
TEST_F(PageSequence, LogicalMicroscopeNotOpenLeavesOutTheStandPages) {
  rig.SetStand(102, {"Turret"}, false);
  rig.sheet.BuildPageList();
  EXPECT_EQ(rig.sheet.PageNames(), (Names{"CWizPage3", "CWizPageInfo3", "CWizPageInfo2"}));
}

// One row of the tube table. The order of the exits matters, because the expected camera exits are
// indexes into that list.
struct TubeCase {
  const char* what;
  int standType;
  int tubeType;
  std::vector<TubeExitSpec> exits;
  // In these rows CWizPage10 comes only where more than one entry is given; with {0} or {1} there
  // is no choice to offer and the page is left out.
  std::vector<int> tops;
  Names expected;
  // Zero-based indexes of the exits the camera page serves, -1 for an unused place. With VIS_10X,
  // TV_1 and TV_2 in this order the result is {1, 2}.
  std::array<int, 2> cameraExits{-1, -1};
};

TEST_F(PageSequence, TubePagesPerTubeTypeAndExits) {
  const std::vector<TubeCase> cases{
      {"WUK 28 with a TV exit: top page, then the camera page once",
       1,
       sundrell::kTubeWuk28,
       {{"VIS_10X", "VisualExit"}, {"TV_1", "StandardTvExit"}, {"TV_2", "StandardTvExit"}},
       {0, 1, 2},
       {"CWizPage9", "CWizPage10", "CWizPage11", "CWizPageInfo2"},
       {1, 2}},
      {"WUK 28 without top choice: the camera page alone",
       1,
       sundrell::kTubeWuk28,
       {{"TV_1", "StandardTvExit"}},
       {0},
       {"CWizPage11", "CWizPageInfo2"},
       {0, -1}},
      {"binocular without a camera exit: only the visual exit",
       1,
       sundrell::kTubeBinocular,
       {{"VIS", "VisualExit"}},
       {},
       {"CWizPage9", "CWizPageInfo2"}},
      {"two visual exits: no visual page, the others stay",
       1,
       sundrell::kTubeGyv,
       {{"VIS_A", "VisualExit"}, {"VIS_B", "VisualExit"}, {"TV", "StandardTvExit"}},
       {0, 1, 2, 3},
       {"CWizPage10", "CWizPage11", "CWizPageInfo2"},
       {2, -1}},
      {"motorized GYV (8): both ports; a port is no camera exit",
       102,
       sundrell::kTubeGyvMot,
       {{"SIDEPORT_1", "StandardTvExit"}, {"SIDEPORT_2", "StandardTvExit"}},
       {},
       {"CWizPageGYVport", "CWizPageInfo2"}},
      {"motorized GYV of the inverted stand without a port: no port page",
       302,
       sundrell::kTubeGyvMotUjo2,
       {{"Eyepieces", "VisualExit"}},
       {},
       {"CWizPage9", "CWizPageInfo2"}},
      {"stereo tube (10): the camera page directly",
       500,
       sundrell::kTubeXjSeries,
       {{"TV", "StandardTvExit"}},
       {1},
       {"CWizPage11", "CWizPageInfo2"},
       {0, -1}},
      {"PGYV stand: its own camera page",
       91,
       sundrell::kTubeY3kj,
       {{"TV", "StandardTvExit"}},
       {0, 1, 4},
       {"CWizPage10", "CWizPageY3KJGYexit", "CWizPageInfo2"},
       {0, -1}},
      {"other tube (0): nothing", 1, sundrell::kTubeOther, {{"TV", "StandardTvExit"}}, {0}, {"CWizPageInfo2"}},
  };
  for (const TubeCase& c : cases) {
    SCOPED_TRACE(c.what);
    rig.sheet.RemoveAllPages();
    rig.recorded.messages.shown.clear();
    // The stand is not open here, which keeps its own pages out; the expected lists then hold tube
    // pages and the closing CWizPageInfo2 only.
    rig.SetStand(c.standType, {"Tube"}, false);
    rig.SetTube(c.tubeType, c.exits, c.tops);
    rig.sheet.BuildPageList();
    EXPECT_EQ(rig.sheet.PageNames(), c.expected);
    // Type 91 has a camera page of its own, the other rows use page11. The cast gives both
    // branches the common base type.
    sundrell::FramePage& camera = c.standType == 91 ? static_cast<sundrell::FramePage&>(rig.sheet.pageY3kjExit) : rig.sheet.page11;
    // A negative index means the camera page is not in the list; such rows leave cameraExits at
    // its default and it is not compared.
    if (rig.sheet.GetPageIndex(&camera) >= 0) {
      EXPECT_EQ(camera.exitIndexes(), c.cameraExits);
    }
  }
}

TEST_F(PageSequence, TwoVisualExitsShowMessage108WithTheErrorIcon) {
  rig.SetStand(1, {"Tube"}, false);
  rig.SetTube(sundrell::kTubeGyv, {{"VIS_A", "VisualExit"}, {"VIS_B", "VisualExit"}}, {0, 1});
  rig.sheet.BuildPageList();
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].icon, qzui::MessageIcon::Error);
  // rfind with start 0 yields 0 only if the text begins with this string, so the rest of the
  // message may change freely.
  EXPECT_EQ(rig.boxes()[0].text.rfind("LOGICAL ERROR:\nToo many definitions", 0), 0u);
}

// Only the exits named PORT_L and PORT_R, at 1 and 3, count as ports. TV at 2 has the same exit
// type and is still passed over, so the type alone does not make a port.
TEST_F(PageSequence, PortIndexesByTubeType) {
  struct Case {
    int tubeType;
    // The scripted answer of TubIsValidPortNo. For kTubeGyvMotUjo2 a 0 turns {1, 3} into {1, -1};
    // kTubeGyvMotWox has just the first port even when the answer is 1.
    int secondPortValid;
    std::array<int, 2> ports;
  };
  const std::vector<TubeExitSpec> exits{{"VIS", "VisualExit"}, {"PORT_L", "StandardTvExit"}, {"TV", "StandardTvExit"},
                                        {"PORT_R", "StandardTvExit"}};
  for (const Case& c : {Case{sundrell::kTubeGyvMot, 1, {1, 3}}, Case{sundrell::kTubeGyvMotWox, 1, {1, -1}},
                        Case{sundrell::kTubeGyvMotUjo2, 1, {1, 3}}, Case{sundrell::kTubeGyvMotUjo2, 0, {1, -1}}}) {
    SCOPED_TRACE(c.tubeType);
    rig.sheet.RemoveAllPages();
    rig.SetStand(302, {"Tube"}, false);
    rig.SetTube(c.tubeType, exits, {});
    rig.stand.tube.hardwareMode = 1;
    rig.kyr.On("TubIsValidPortNo").Returns(c.secondPortValid);
    rig.sheet.BuildPageList();
    EXPECT_EQ(rig.sheet.pageGyvPort.exitIndexes(), c.ports);
  }
}

}  // namespace
