// The editing rules between rows, the stand and the serial ports.
#include <gtest/gtest.h>

#include <memory>

#include "calvestr/tests/calvestr_test_support.h"
#include "platform/testsupport/pty_peer.h"

namespace {

using namespace calvestr;
using calvestr::testing::CalvestrRig;

const ComponentRowSpec& Spec(int row) { return kComponentRows[static_cast<std::size_t>(row)]; }

// Ports in use follow from who holds them; a port is never handed out twice.
void ExpectNoPortHeldTwice(CalvestrRig& rig) {
  std::map<std::string, std::string> holders;
  if (rig.dlg().standPort() != "None") holders[rig.dlg().standPort()] = "stand";
  for (int i = 0; i < kRowCount; ++i) {
    const ComponentRow& row = rig.row(i);
    if (row.portKind != "S" || row.port == "None") continue;
    const bool sharedPhotoTube = row.deviceName == "QZHO";
    auto [it, inserted] = holders.emplace(row.port, row.spec->name);
    if (!inserted && !sharedPhotoTube) ADD_FAILURE() << row.port << " held by " << it->second << " and " << row.spec->name;
  }
}

// The stand's port and each port of the table, as the probe sees them:
// pseudo-terminals for the ports that exist, nothing for the others.
class PtyPorts {
 public:
  explicit PtyPorts(std::set<int> present) {
    for (int n = 1; n <= 8; ++n) {
      const std::string var = "QZ_COMPORT_" + std::to_string(n);
      if (present.count(n) != 0) {
        pairs_.push_back(std::make_unique<qztest::PtyPair>());
        env_.push_back(std::make_unique<qztest::ScopedEnv>(var.c_str(), pairs_.back()->slavePath().c_str()));
      } else {
        env_.push_back(std::make_unique<qztest::ScopedEnv>(var.c_str(), "/nonexistent/tty"));
      }
    }
  }

 private:
  std::vector<std::unique_ptr<qztest::PtyPair>> pairs_;
  std::vector<std::unique_ptr<qztest::ScopedEnv>> env_;
};

TEST(PortProbe, FindsThePseudoTerminalsThatExist) {
  PtyPorts ports({2, 3, 5});
  SerialPortTable table;
  SerialPortProbe probe;
  table.Probe(probe);
  EXPECT_EQ(table.AvailableNames(), (std::vector<std::string>{"COM2", "COM3", "COM5"}));
}

TEST(RowRules, StandChangeGivesASerialDeviceTheFirstFreeProbedPort) {
  PtyPorts ports({2, 3});
  CalvestrRig rig;
  rig.environment.probe = nullptr;  // the real probe
  rig.Open();
  rig.Choose(ctl::kStandList, "GY");
  // GY has a port of its own: it takes COM2 first; the stage then gets COM3.
  EXPECT_EQ(rig.dlg().standPort(), "COM2");
  EXPECT_EQ(rig.row(kRowStage).deviceName, "QZVUD") << "the stand's default stage";
  EXPECT_EQ(rig.row(kRowStage).port, "COM3");
  EXPECT_EQ(rig.Selected(Spec(kRowStage).portList), "COM3");
  ExpectNoPortHeldTwice(rig);
}

TEST(RowRules, StandChangeWithComOneMissingTakesComTwo) {
  PtyPorts ports({2});
  CalvestrRig rig;
  rig.environment.probe = nullptr;
  rig.Open();
  rig.Choose(ctl::kStandList, "PLAIN");  // no port of its own
  EXPECT_EQ(rig.dlg().standPort(), "None");
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kStandPortList));
  // Stage: the first entry "None" is chosen on a stand change.
  EXPECT_EQ(rig.row(kRowStage).deviceName, "None");
  rig.Choose(Spec(kRowStage).serverList, "QZVUD");
  EXPECT_EQ(rig.row(kRowStage).port, "COM2");
  EXPECT_EQ(rig.Selected(Spec(kRowStage).portList), "COM2");
}

TEST(RowRules, SerialDevicesGetDifferentPortsUntilNoneIsLeft) {
  std::string physical = calvestr::testing::kPhysical;
  physical.replace(physical.find("TUB=KEV Tube M"), 14, "TUB=KEV Tube M\nTS=UNI SerialTube S");
  CalvestrRig rig(calvestr::testing::kLogical, physical);
  rig.probe.ports = {"COM1", "COM2", "COM3"};
  rig.Open();  // stand COM1, stage COM2, photo COM3
  rig.Choose(Spec(kRowTube).serverList, "SerialTube");
  EXPECT_EQ(rig.Texts(),
            (std::vector<std::string>{"The selected component needs a serial port. There are no ports available!"}));
  EXPECT_EQ(rig.row(kRowTube).port, "None");
  EXPECT_EQ(rig.Selected(Spec(kRowTube).portList), "None");
  EXPECT_FALSE(rig.view().IsEnabled(Spec(kRowTube).connectBox));

  rig.Choose(Spec(kRowStage).serverList, "None");  // gives COM2 back
  rig.Choose(Spec(kRowTube).serverList, "SerialTube");
  EXPECT_EQ(rig.row(kRowTube).port, "COM2");
  rig.Choose(Spec(kRowStage).serverList, "QZVUD");
  EXPECT_EQ(rig.row(kRowStage).port, "None");
  EXPECT_EQ(rig.Texts().size(), 2u);
  ExpectNoPortHeldTwice(rig);
}

// A row that changes to a device without a serial port gives its port
// back at once: another row can have it.
TEST(RowRules, ServerChangeGivesThePreviousPortBack) {
  CalvestrRig rig;
  rig.probe.ports = {"COM1", "COM2", "COM3"};
  rig.Open();
  rig.Choose(Spec(kRowStage).serverList, "PCStage");
  EXPECT_EQ(rig.row(kRowStage).port, "PCBUS1");
  rig.Choose(Spec(kRowPhoto).portList, "COM2");
  EXPECT_TRUE(rig.Texts().empty());
  EXPECT_EQ(rig.row(kRowPhoto).port, "COM2");
  // And COM3, given back by Photo's change, is free again.
  rig.Choose(Spec(kRowStage).serverList, "QZVUD");
  EXPECT_EQ(rig.row(kRowStage).port, "COM3");
  ExpectNoPortHeldTwice(rig);
}

TEST(RowRules, PortChangeTakesAFreePortAndRefusesOneInUse) {
  CalvestrRig rig;
  rig.probe.ports = {"COM1", "COM2", "COM3", "COM4"};
  rig.Open();
  rig.Choose(Spec(kRowStage).portList, "COM3");  // Photo's
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"The selected serial port is already in use."}));
  EXPECT_EQ(rig.row(kRowStage).port, "COM2");
  EXPECT_EQ(rig.Selected(Spec(kRowStage).portList), "COM2");
  rig.Choose(Spec(kRowStage).portList, "COM1");  // the stand's
  EXPECT_EQ(rig.row(kRowStage).port, "COM2");

  rig.Choose(Spec(kRowStage).portList, "COM4");
  EXPECT_EQ(rig.row(kRowStage).port, "COM4");
  rig.Choose(Spec(kRowPhoto).portList, "COM2");
  EXPECT_EQ(rig.row(kRowPhoto).port, "COM2") << "COM2 was given back";

  rig.view().UserClick(Spec(kRowPhoto).connectBox);
  EXPECT_EQ(rig.view().Check(Spec(kRowPhoto).connectBox), 1);
  rig.Choose(Spec(kRowPhoto).portList, "None");
  EXPECT_EQ(rig.row(kRowPhoto).port, "None");
  EXPECT_FALSE(rig.view().IsEnabled(Spec(kRowPhoto).connectBox));
  EXPECT_EQ(rig.view().Check(Spec(kRowPhoto).connectBox), 0);
  ExpectNoPortHeldTwice(rig);
}

TEST(RowRules, StandPortChangeMovesTheStandsDevicesAlong) {
  CalvestrRig rig;
  rig.probe.ports = {"COM1", "COM2", "COM3", "COM4"};
  rig.Open();
  rig.Choose(ctl::kStandPortList, "COM2");  // the stage's
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"The selected serial port is already in use."}));
  EXPECT_EQ(rig.dlg().standPort(), "COM1");
  EXPECT_EQ(rig.Selected(ctl::kStandPortList), "COM1");

  rig.Choose(ctl::kStandPortList, "COM4");
  EXPECT_EQ(rig.dlg().standPort(), "COM4");
  for (int index : {kRowLamp1, kRowLamp2, kRowFocus, kRowTurret, kRowFluomod}) {
    EXPECT_EQ(rig.row(index).port, "COM4") << Spec(index).name;
    EXPECT_EQ(rig.Items(Spec(index).portList), (std::vector<std::string>{"COM4"})) << Spec(index).name;
  }
  rig.Choose(Spec(kRowStage).portList, "COM1");
  EXPECT_EQ(rig.row(kRowStage).port, "COM1") << "the stand's old port was given back";

  rig.Choose(ctl::kStandPortList, "None");
  EXPECT_EQ(rig.row(kRowFocus).port, "None");
  EXPECT_FALSE(rig.view().IsEnabled(Spec(kRowFocus).connectBox));
  EXPECT_EQ(rig.view().Check(Spec(kRowFocus).connectBox), 0);
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kComSettings));
}

TEST(RowRules, StandChangeRefillsEveryRowAndForgetsEarlierChoices) {
  CalvestrRig rig;
  rig.probe.ports = {"COM1", "COM2", "COM3"};
  rig.Open();
  rig.Choose(ctl::kStandList, "UJO2");
  EXPECT_EQ(rig.dlg().standKey(), "S2");
  EXPECT_EQ(rig.dlg().standPort(), "COM1");
  EXPECT_EQ(rig.Items(Spec(kRowFocus).serverList), (std::vector<std::string>{"Motorized", "None"}));
  // Rows that offer "None" get it, the others their first device.
  EXPECT_EQ(rig.row(kRowFocus).deviceName, "None");
  EXPECT_EQ(rig.row(kRowLamp2).deviceName, "None") << "the hidden row is refilled too";
  EXPECT_EQ(rig.row(kRowLamp2).serverKey, "None");
  EXPECT_EQ(rig.row(kRowTubeoptic).deviceName, "MagChanger");
  EXPECT_EQ(rig.row(kRowTubeoptic).serverKey, "TOPT");
  EXPECT_EQ(rig.row(kRowFluomod).deviceName, "None") << "no device of UJO2";
  EXPECT_FALSE(rig.view().IsEnabled(Spec(kRowFluomod).testButton));
  EXPECT_EQ(rig.row(kRowPhoto).port, "None");
  EXPECT_EQ(rig.row(kRowStage).port, "None");
  ExpectNoPortHeldTwice(rig);
}

TEST(RowRules, AnUnknownPortKindGetsThePcBusByHandAndTheStandPortAfterAStandChange) {
  CalvestrRig rig;
  rig.Open();
  rig.Choose(Spec(kRowStage).serverList, "Oddity");
  EXPECT_EQ(rig.row(kRowStage).port, "PCBUS1");
  EXPECT_EQ(rig.row(kRowStage).portKind, "X");

  std::string physical = calvestr::testing::kPhysical;
  physical.replace(physical.find("NONE=None None N\nVUD"), 17, "");
  CalvestrRig auto_(calvestr::testing::kLogical, physical);
  auto_.Open();
  auto_.Choose(ctl::kStandList, "KEV");
  // Stage's list is now QZVUD, Oddity, PCStage: the first one is chosen.
  EXPECT_EQ(auto_.row(kRowStage).deviceName, "Oddity");
  EXPECT_EQ(auto_.row(kRowStage).port, auto_.dlg().standPort());
}

TEST(RowRules, FocusChoiceFillsTheFirstNosepieceOnTheListedStands) {
  struct Case {
    const char* stand;
    const char* turret;
  } cases[] = {{"KEV", "7_Holes"}, {"UJO2", "6_Holes"}, {"PLAIN", "None"}};
  for (const Case& c : cases) {
    std::string physical = calvestr::testing::kPhysical;
    physical.replace(physical.find("MOT=KEV Motorized M"), 19, "MOT=UNI Motorized M");
    physical.replace(physical.find("T6=UJO2 6_Holes M"), 17, "T6=UNI 6_Holes M\nT7C=UNI 7_Holes M");
    CalvestrRig rig(calvestr::testing::kLogical, physical);
    rig.Open();
    rig.Choose(ctl::kStandList, c.stand);
    ASSERT_EQ(rig.row(kRowTurret).deviceName, "None") << c.stand;
    rig.Choose(Spec(kRowFocus).serverList, "Motorized");
    EXPECT_EQ(rig.row(kRowTurret).deviceName, c.turret) << c.stand;
    EXPECT_EQ(rig.row(kRowTurret2).deviceName, "None") << c.stand;
  }
}

TEST(RowRules, NosepiecesAndFocusFollowEachOther) {
  CalvestrRig rig;
  rig.Open();  // KEV: focus Motorized (box checked), Turret 7_Holes, Turret2 None
  rig.Choose(Spec(kRowTurret).serverList, "None");
  EXPECT_EQ(rig.row(kRowFocus).deviceName, "None") << "no nosepiece left: no focus";
  rig.Choose(Spec(kRowTurret2).serverList, "7_Holes");
  EXPECT_EQ(rig.row(kRowFocus).deviceName, "Motorized");
  rig.Choose(Spec(kRowFocus).serverList, "None");
  EXPECT_EQ(rig.row(kRowTurret2).deviceName, "None");
  EXPECT_EQ(rig.row(kRowTurret).deviceName, "None");
}

TEST(RowRules, NosepieceBoxFollowsACheckedFocusBox) {
  CalvestrRig rig;
  rig.Open();
  ASSERT_EQ(rig.view().Check(Spec(kRowFocus).connectBox), 1);
  rig.Choose(Spec(kRowTurret2).serverList, "7_Holes");
  EXPECT_EQ(rig.view().Check(Spec(kRowTurret2).connectBox), 1);
}

TEST(RowRules, PhotoAndTubeShareTheQzhoUnitAndItsPort) {
  CalvestrRig rig;
  rig.probe.ports = {"COM1", "COM2", "COM3", "COM4"};
  rig.Open();  // Photo QZWU on COM3, Tube None
  rig.Choose(Spec(kRowPhoto).serverList, "QZHO");
  EXPECT_EQ(rig.row(kRowPhoto).port, "COM3");
  EXPECT_EQ(rig.row(kRowTube).deviceName, "QZHO") << "the tube follows";
  EXPECT_EQ(rig.row(kRowTube).port, "COM3") << "the photo unit's port, no new one";
  EXPECT_EQ(rig.Selected(Spec(kRowTube).portList), "COM3");
  EXPECT_TRUE(rig.Texts().empty());
  rig.Choose(Spec(kRowStage).portList, "COM3");
  EXPECT_EQ(rig.row(kRowStage).port, "COM2") << "COM3 is held by the unit";
  rig.Choose(Spec(kRowStage).portList, "COM4");
  EXPECT_EQ(rig.row(kRowStage).port, "COM4");
  ExpectNoPortHeldTwice(rig);

  // Choosing it in the tube row shares the photo row's port the same way.
  CalvestrRig tubeFirst;
  tubeFirst.probe.ports = {"COM1", "COM2", "COM3", "COM4"};
  tubeFirst.Open();
  tubeFirst.Choose(Spec(kRowTube).serverList, "QZHO");
  EXPECT_EQ(tubeFirst.row(kRowTube).port, "COM3");
  EXPECT_EQ(tubeFirst.row(kRowPhoto).deviceName, "QZHO");
  EXPECT_EQ(tubeFirst.row(kRowPhoto).port, "COM3");
}

TEST(RowRules, ConnectBoxesOfRelatedRowsAreCoupled) {
  CalvestrRig rig;
  rig.probe.ports = {"COM1", "COM2", "COM3", "COM4"};
  rig.Open();
  auto box = [&](int row) { return rig.view().Check(Spec(row).connectBox); };
  rig.Choose(Spec(kRowTurret2).serverList, "7_Holes");
  rig.view().UserClick(Spec(kRowFocus).connectBox);  // off
  EXPECT_EQ(box(kRowTurret), 0);
  EXPECT_EQ(box(kRowTurret2), 0);
  rig.view().UserClick(Spec(kRowTurret).connectBox);  // on
  EXPECT_EQ(box(kRowFocus), 1);
  EXPECT_EQ(box(kRowTurret2), 1);
  rig.view().UserClick(Spec(kRowTurret).connectBox);  // off, Turret2 still on
  EXPECT_EQ(box(kRowFocus), 1);
  rig.view().UserClick(Spec(kRowTurret2).connectBox);  // off
  EXPECT_EQ(box(kRowFocus), 0);

  // The tube and the photo unit only when one QZHO serves both.
  rig.view().UserClick(Spec(kRowPhoto).connectBox);
  EXPECT_EQ(box(kRowTube), 0);
  rig.Choose(Spec(kRowPhoto).serverList, "QZHO");
  ASSERT_EQ(box(kRowPhoto), 1);
  rig.view().UserClick(Spec(kRowPhoto).connectBox);  // off
  EXPECT_EQ(box(kRowTube), 0);
  rig.view().UserClick(Spec(kRowPhoto).connectBox);  // on
  EXPECT_EQ(box(kRowTube), 1);
  rig.view().UserClick(Spec(kRowTube).connectBox);
  EXPECT_EQ(box(kRowPhoto), 0);
}

}  // namespace

namespace {

// kLogical with some of its lines replaced (matched by what they begin with).
std::string LogicalWith(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string text = calvestr::testing::kLogical;
  for (const auto& [start, line] : lines) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) {
      ADD_FAILURE() << start;
      continue;
    }
    const std::size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, line);
  }
  return text;
}

const std::string kNothingSaved = "\n\nNothing is saved: choose another port or clear Connect! first.";

}  // namespace

namespace {
}  // namespace

// Save! never writes a kit that could not start: a row set to Connect!
// needs a port this PC has and that nobody else holds. The first such row
// is named with why, as its row and the stand's port box show it, nothing
// is written and the dialog stays open.
TEST(RowRules, SaveRefusesAConnectedRowWithoutAUsablePortAndNamesIt) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string refusal;  // empty: saved
  } cases[] = {
      {"a port the PC does not have (its port box empty)",
       {{"Photo=", "Photo=WU COM3 1"}},
       "Photo Module is set to Connect!, but its port box is empty: the port it is configured with, COM3, was not "
       "found on this PC.\n\nNothing is saved: choose a port or clear Connect! first."},
      {"the stand's port", {{"Photo=", "Photo=WU COM1 1"}},
       "Photo Module is set to Connect!, but its port COM1 is the stand's port." + kNothingSaved},
      {"a port another row holds",
       {{"Stage=", "Stage=VUD COM2 1"}, {"Photo=", "Photo=WU COM2 1"}},
       "Stage is set to Connect!, but its port COM2 is also the port of Photo Module, which is set to Connect! "
       "too." + kNothingSaved},
      {"a device of the stand on the stand's port the PC does not have (the stand's port box empty)",
       {{"Stand=", "Stand=S1 COM5"}, {"Lamp1=", "Lamp1=HAL COM5 1"}},
       "Lamp is set to Connect! on the stand's port COM5, but the stand's port box is empty: COM5 was not found on "
       "this PC.\n\nNothing is saved: choose the stand's port or clear Connect! first."},
      {"a device of the stand on another port the PC does not have (shown in its row)",
       {{"Lamp1=", "Lamp1=HAL COM5 1"}},
       "Lamp is set to Connect!, but its port COM5 was not found on this PC." + kNothingSaved},
      {"a device of another port kind on a port the PC does not have (shown in its row)",
       {{"Stage=", "Stage=ODD COM6 1"}},
       "Stage is set to Connect!, but its port COM6 was not found on this PC." + kNothingSaved},
      {"the photo unit and the tube of one unit", {{"Tube=", "Tube=TQZHO COM2 1"}, {"Photo=", "Photo=PQZHO COM2 1"}},
       ""},
      {"the PC bus", {{"Stage=", "Stage=PCB PCBUS1 1"}}, ""},
      {"a port the PC does not have without Connect!", {{"Photo=", "Photo=WU COM3 0"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CalvestrRig rig(LogicalWith(c.lines));
    rig.probe.ports = {"COM1", "COM2"};
    rig.Open();
    const std::string before = rig.Logical();
    rig.view().UserClick(ctl::kOk);
    if (c.refusal.empty()) {
      EXPECT_TRUE(rig.Texts().empty()) << rig.Texts().front();
      EXPECT_EQ(rig.dlg().ended(), DialogEnd::Ok);
      continue;
    }
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(rig.Logical(), before) << "nothing written";
    EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open);
    rig.recorded.messages.shown.clear();
    rig.view().UserClick(ctl::kSetup);
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{c.refusal}) << "Setup saves too";
    EXPECT_TRUE(rig.recorded.processes.started.empty()) << "no wizard";
    EXPECT_EQ(rig.Logical(), before);
  }
}

// Every row that keeps a port the PC lacks, on every port kind: its port box
// shows the port exactly when the refusal names it as shown, and an empty
// box is called empty.
TEST(RowRules, ARefusalNamesThePortAsTheRowShowsIt) {
  CalvestrRig rig(LogicalWith({{"Stand=", "Stand=S1 COM7"},
                               {"Lamp1=", "Lamp1=HAL COM7 1"},
                               {"Focus=", "Focus=MOT COM5 1"},
                               {"Stage=", "Stage=ODD COM6 1"},
                               {"Photo=", "Photo=WU COM8 1"}}));
  rig.probe.ports = {"COM1", "COM2"};
  rig.Open();
  EXPECT_EQ(rig.Selected(ctl::kStandPortList), "<none>") << "COM7 is not offered";
  const struct {
    int row;
    const char* label;
    bool shown;  // the row's port box shows its port
  } rows[] = {{kRowLamp1, "Lamp", true}, {kRowFocus, "Focus", true}, {kRowStage, "Stage", true},
              {kRowPhoto, "Photo Module", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(rig.Selected(Spec(r.row).portList) == rig.row(r.row).port, r.shown);
    rig.recorded.messages.shown.clear();
    rig.view().UserClick(ctl::kOk);
    ASSERT_EQ(rig.Texts().size(), 1u);
    const std::string text = rig.Texts()[0];
    EXPECT_EQ(text.rfind(std::string(r.label) + " is set to Connect!", 0), 0u) << text;
    EXPECT_NE(text.find(" " + rig.row(r.row).port), std::string::npos) << text;
    const bool standsBoxEmpty = text.find("the stand's port box is empty") != std::string::npos;
    const bool rowsBoxEmpty = text.find("its port box is empty") != std::string::npos;
    EXPECT_EQ(standsBoxEmpty, r.row == kRowLamp1) << text;
    EXPECT_EQ(rowsBoxEmpty, !r.shown) << text;
    rig.view().UserClick(Spec(r.row).connectBox);  // the next row comes first now
  }
}

// The user's way out: Connect! ticked on a port the PC lacks, Save!
// refused; the port set to None (which clears Connect!), Save! writes.
TEST(RowRules, AConnectedRowIsSavedOnceItsPortIsOneThePcHas) {
  CalvestrRig rig;  // Photo: QZWU on COM3 in demo mode
  rig.probe.ports = {"COM1", "COM2"};
  rig.Open();
  EXPECT_EQ(rig.Selected(Spec(kRowPhoto).portList), "<none>") << "COM3 is not offered";
  rig.view().UserClick(Spec(kRowPhoto).connectBox);
  rig.view().UserClick(ctl::kOk);
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Photo Module is set to Connect!, but its port box is empty: the "
                                                   "port it is configured with, COM3, was not found on this PC.\n\n"
                                                   "Nothing is saved: choose a port or clear Connect! first."});
  EXPECT_EQ(rig.Line("Photo"), "Photo=WU COM3 0");
  rig.Choose(Spec(kRowPhoto).portList, "COM2");
  EXPECT_EQ(rig.Texts().size(), 2u) << "COM2 is Stage's";
  rig.Choose(Spec(kRowPhoto).portList, "None");
  rig.view().UserClick(ctl::kOk);
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Ok);
  EXPECT_EQ(rig.Line("Photo"), "Photo=            WU               None     0");
}
