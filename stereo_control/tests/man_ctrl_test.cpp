// The hand control unit and zoom unit classes against scripted units.
#include "stereo_control/man_ctrl.h"

#include <gtest/gtest.h>

#include "stereo_control/tests/sarvik_test_support.h"

namespace {

using sarvik::testing::FakeKyrApi;
using sarvik::testing::Result;
using sarvik::testing::StereoUnits;

// Runs CManCtrl, CZoomCtrl and the unit command helpers against StereoUnits, which lists the
// commands it receives in sent and fails those whose number is in failing. A command is the unit's
// number followed by three digits, so 71040 goes to unit 71 and 61040 to unit 61. The tests mostly
// compare sent as a whole, so an extra, missing or reordered command fails them. Outcomes come
// back through the result pointer, where 0 is success and negative codes tell the refusals apart.
void* const kMicroscope = FakeKyrApi::Handle(1);

// The constructor body runs once both members exist, so Attach works on a constructed kyr. A new
// rig starts with an empty command list.
struct UnitRig {
  UnitRig() { units.Attach(kyr); }
  FakeKyrApi kyr;
  StereoUnits units;
};

TEST(ManCtrl, OpensOnlyWhenTheUnitIdentifiesItself) {
  struct Case {
    CManCtrl::ManCtrlType type;
    const char* identity;
    int opened;
    const char* command;
  } cases[] = {
      {CManCtrl::ManCtrlFocus, " ORVIA BUJ 2.1", 1, "71001"},
      {CManCtrl::ManCtrlZoom, " ORVIA BUJ 2.1", 1, "61001"},
      {CManCtrl::ManCtrlZoom, " ORVIA BOQ", 0, "61001"},
      {static_cast<CManCtrl::ManCtrlType>(7), " ORVIA BUJ", 1, "71001"},
  };
  // The unit opens on the BUJ identity and is refused on BOQ, though both begin with ORVIA. A type
  // outside the enum, here 7, talks to unit 71 like the focus type.
  for (const auto& c : cases) {
    UnitRig rig;
    rig.units.focusHandId = rig.units.zoomHandId = c.identity;
    CManCtrl unit(c.type, &rig.kyr);
    EXPECT_EQ(unit.Open(kMicroscope), c.opened) << c.command << c.identity;
    EXPECT_EQ(rig.units.sent, (std::vector<std::string>{c.command}));
  }
  UnitRig rig;
  CManCtrl unit(CManCtrl::ManCtrlFocus, &rig.kyr);
  EXPECT_EQ(unit.Open(nullptr), 0);
  rig.units.failing = {71001};
  EXPECT_EQ(unit.Open(kMicroscope), 0);
  EXPECT_TRUE(rig.units.sent.size() == 1u);
}

// Slot n is stored with 71039 + n and read with 71044 + n: slot 5 is stored by 71044, slot 3 is
// read by 71047.
TEST(ManCtrl, SavesAndReportsFiveSlots) {
  UnitRig rig;
  CManCtrl unit(CManCtrl::ManCtrlFocus, &rig.kyr);
  int result = 99;
  unit.SavePos(1, 1234, &result);
  EXPECT_EQ(result, -2) << "not open: nothing sent";
  EXPECT_TRUE(rig.units.sent.empty());
  ASSERT_EQ(unit.Open(kMicroscope), 1);
  rig.units.sent.clear();

  unit.SavePos(1, 1234, &result);
  EXPECT_EQ(result, 0);
  unit.SavePos(5, -20, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"71040 1234", "71044 -20"}));
  // The range check must come before the number is formed: storing to slot 6 would give 71045,
  // which is the command that reads slot 1.
  for (unsigned slot : {0u, 6u}) {
    unit.SavePos(slot, 1, &result);
    EXPECT_EQ(result, -4);
    EXPECT_EQ(unit.ReportPos(slot, &result), 0);
    EXPECT_EQ(result, -4);
  }
  EXPECT_EQ(rig.units.sent.size(), 2u) << "a slot out of range sends nothing";

  EXPECT_EQ(unit.ReportPos(1, &result), 1234);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(unit.ReportPos(5, &result), -20);
  // The returned 0 could also be a stored position, so only the result -5 marks the slot as empty.
  EXPECT_EQ(unit.ReportPos(3, &result), 0) << "nothing stored: the unit answers 2147483647";
  EXPECT_EQ(result, -5);
  EXPECT_EQ(rig.units.sent.back(), "71047");

  rig.units.failing = {71045, 71041};
  EXPECT_EQ(unit.ReportPos(1, &result), 0);
  EXPECT_EQ(result, -3);
  unit.SavePos(2, 5, &result);
  EXPECT_EQ(result, -3);
}

// The target starts as an unopened focus unit. After the assignment it stores through unit 61
// without an Open of its own.
TEST(ManCtrl, CopyAssignmentCopiesTheUnitAndItsState) {
  UnitRig rig;
  CManCtrl zoom(CManCtrl::ManCtrlZoom, &rig.kyr);
  zoom.Open(kMicroscope);
  CManCtrl copy(CManCtrl::ManCtrlFocus, &rig.kyr);
  copy = zoom;
  EXPECT_EQ(copy.Unit(), 61);
  EXPECT_EQ(copy.IsOpen(), 1);
  int result = -1;
  copy.SavePos(2, 7, &result);
  EXPECT_EQ(rig.units.sent.back(), "61041 7");
}

TEST(ZoomCtrl, OpenReadsTheLimitsAndSetPosKeepsWithinThem) {
  UnitRig rig;
  CZoomCtrl zoom(&rig.kyr);
  int result = 0;
  zoom.SetPos(1000, &result);
  EXPECT_EQ(result, -2);
  EXPECT_EQ(zoom.GetPos(&result), 0);
  EXPECT_EQ(result, -2);
  EXPECT_TRUE(rig.units.sent.empty());

  ASSERT_EQ(zoom.Open(kMicroscope), 1);
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60001", "60038", "60039"}));
  EXPECT_EQ(zoom.upperLimit(), 8000);
  EXPECT_EQ(zoom.lowerLimit(), 800);
  rig.units.sent.clear();
  // Both limits belong to the range: 800 and 8000 are sent, 799 and 8001 are refused with -4
  // before any command goes out.
  zoom.SetPos(799, &result);
  EXPECT_EQ(result, -4);
  zoom.SetPos(8001, &result);
  EXPECT_EQ(result, -4);
  EXPECT_TRUE(rig.units.sent.empty());
  zoom.SetPos(800, &result);
  EXPECT_EQ(result, 0);
  zoom.SetPos(8000, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(zoom.GetPos(&result), 8000);
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60030 800", "60030 8000", "60032"}));
  rig.units.failing = {60030, 60032};
  zoom.SetPos(1000, &result);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(zoom.GetPos(&result), 0);
  EXPECT_EQ(result, -3);

  UnitRig other;
  other.units.zoomId = " ORVIA BOQ";
  CZoomCtrl foreign(&other.kyr);
  EXPECT_EQ(foreign.Open(kMicroscope), 0);
  EXPECT_EQ(other.units.sent, (std::vector<std::string>{"60001"}));
}

TEST(ZoomCtrl, MovesStopsAndAnswersItsQueries) {
  UnitRig rig;
  CZoomCtrl zoom(&rig.kyr);
  zoom.Open(kMicroscope);
  rig.units.sent.clear();
  int result = -1;
  // Only the sign of the argument counts: 3 sends 60010, -1 sends 60011, and 0 sends 60012, the
  // same command as Stop.
  zoom.Move(3, &result);
  zoom.Move(-1, &result);
  zoom.Move(0, &result);
  zoom.Stop(&result);
  EXPECT_EQ(result, 0);
  rig.units.listFactor = 1250;
  rig.units.extraFlag = 1;
  EXPECT_EQ(zoom.GetListFactor(&result), 1250);
  EXPECT_EQ(zoom.GetExtraFactorFlag(&result), 1);
  rig.units.extraFlag = 2;
  EXPECT_EQ(zoom.GetExtraFactorFlag(&result), 0);
  rig.units.upper = 9000;
  EXPECT_EQ(zoom.GetUpperLimit(&result), 9000);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60010", "60011", "60012", "60012", "60041", "60096", "60096",
                                                      "60038"}));
  // A failed limit read gives -2 here, whereas a failed Stop gives -3.
  rig.units.failing = {60039, 60012};
  EXPECT_EQ(zoom.GetLowerLimit(&result), 800) << "the stored limit stays";
  EXPECT_EQ(result, -2);
  zoom.Stop(&result);
  EXPECT_EQ(result, -3);
}

TEST(ZoomCtrl, SetObjectiveSendsOnlyANewValueAndRereadsTheLimits) {
  UnitRig rig;
  CZoomCtrl zoom(&rig.kyr);
  int result = 0;
  zoom.SetObjective(1600, &result);
  EXPECT_EQ(result, -2);
  // The result still held -2 from SetObjective, so the -1 is written by SendFollowUp itself.
  zoom.SendFollowUp(&result);
  EXPECT_EQ(result, -1) << "not open: nothing sent, the result stays -1";
  EXPECT_TRUE(rig.units.sent.empty());

  zoom.Open(kMicroscope);
  rig.units.sent.clear();
  // The held value is read with 60043 first, and an equal one ends the call with -2, the code also
  // given when the unit isn't open.
  zoom.SetObjective(1000, &result);
  EXPECT_EQ(result, -2) << "the unit holds it already";
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60043"}));
  rig.units.sent.clear();
  rig.units.upper = 12800;
  zoom.SetObjective(1600, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60043", "60042 1600", "60038", "60039"}));
  EXPECT_EQ(zoom.upperLimit(), 12800);
  zoom.SendFollowUp(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rig.units.sent.back(), "60020");

  // A set that fails is a failure even when the limits read back.
  rig.units.failing = {60042};
  zoom.SetObjective(2000, &result);
  EXPECT_EQ(result, -3);
}

// AnswerNumber skips the leading blank, takes a sign and stops at the first character that isn't a
// digit. Larger numbers are held at 2147483647, the value that an empty memory slot also answers.
TEST(UnitCommands, AnswersAreReadWholeAndAsNumbers) {
  FakeKyrApi kyr;
  const std::string longAnswer(300, '7');
  kyr.On("KyrByPass").Default(Result(1).Text("answer", " " + longAnswer));
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(kyr, kMicroscope, 60032);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, " " + longAnswer) << "a long answer fits";
  EXPECT_EQ(kyr.CallsTo("KyrByPass")[0].Arg("params"), "null");
  EXPECT_EQ(stereo::AnswerNumber(" -42 x"), -42);
  EXPECT_EQ(stereo::AnswerNumber(" +7"), 7);
  EXPECT_EQ(stereo::AnswerNumber("x7"), 0);
  EXPECT_EQ(stereo::AnswerNumber(" 2147483647"), 2147483647);
  EXPECT_EQ(stereo::AnswerNumber(" 99999999999"), 2147483647);
}

}  // namespace
