// The editor on every kit the simulator's kit script makes: Save! without an
// edit leaves the kit as it was for the logical microscope (it opens as
// before, with the components it configured), and every configured row
// shows its device.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_common/ui/scroll_models.h"
#include "calvestr/tests/calvestr_test_support.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/testsupport/qz_testsupport.h"
#include "platform/testsupport/scripted_kit.h"
#include "simulator/qz_simulator.h"
#include "app_common/kyr_api/testing/failed_open_texts.h"

namespace {

using namespace calvestr;

const std::string kScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

// The components that [Configuration] gives a device.
std::vector<std::string> Configured(qz::KyrApi& kyr) {
  std::vector<std::string> names;
  for (const char* name : {"Lamp1", "Lamp2", "Focus", "Turret", "Turret2", "Lens", "Stage", "Tube", "Tubeoptic",
                           "Fluomod", "Trdiamod", "Photo", "ICTurret", "Autofocus"}) {
    if (kyr.GetKyrServerEnabled(name) == 1) names.push_back(name);
  }
  return names;
}

// "opens", or the error that the open of the whole microscope reports.
std::string OpenResult(qz::KyrApi& kyr) {
  std::uint32_t err = 0;
  KyrHandle* mic = kyr.KyrOpn(&err);
  if (mic != nullptr) {
    kyr.KyrClo(mic, &err);
    return "opens";
  }
  ErrorRecord record{};
  kyr.KyrGetLastError(&record);
  return std::string("fails: ") + record.text;
}

// Runs the check on the kit the kit script makes for the stand, in an
// environment of its own, with the kit's root.
void OnSimulatedKit(const std::string& stand, const std::function<void(const std::string& root)>& check) {
  SCOPED_TRACE(stand);
  qztest::TestEnv env;
  const std::string root = env.dir().Path("kit-" + stand);
  qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, stand);
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  check(root);
}

// The same for each of the kit script's stands.
void OnEverySimulatedKit(const std::function<void(const std::string& root)>& check) {
  const std::vector<std::string> stands = qztest::ScriptedKit::Stands(kScript);
  ASSERT_GE(stands.size(), 2u) << "the kit script lists its stands";
  for (const std::string& stand : stands) OnSimulatedKit(stand, check);
}

TEST(CalvestrOnSimulatedKits, SaveWithoutEditsKeepsEveryKitWorking) {
  OnEverySimulatedKit([](const std::string& root) {
    calvestr::testing::EditorOnARealKit editor;
    qz::KyrApi& kyr = editor.kyr;
    CCalvestrDlg& dlg = editor.dlg;
    const std::vector<std::string> before = Configured(kyr);
    const std::string opened = OpenResult(kyr);
    dlg.OnInitDialog();
    for (int i = 0; i < kRowCount; ++i) {
      const ComponentRow& row = dlg.row(i);
      if (row.serverKey == kNone || i == kRowLamp2) continue;
      EXPECT_NE(row.deviceName, "") << row.spec->name << " names the device of " << row.serverKey;
      EXPECT_GE(dlg.view().CurSel(row.spec->serverList), 0) << row.spec->name << " shows its device";
    }
    dlg.OnOK();
    EXPECT_EQ(dlg.ended(), DialogEnd::Ok);
    EXPECT_TRUE(editor.recorded.messages.shown.empty());

    EXPECT_EQ(Configured(kyr), before) << calvestr::testing::ReadText(root + "/kyr.ini");
    EXPECT_EQ(OpenResult(kyr), opened) << calvestr::testing::ReadText(root + "/kyr.ini");
  });
}

// On every simulated kit (its stand on COM1, the PC without COM2): a row
// that needs a serial port of its own and keeps one the PC lacks is not
// saved in hardware mode, and the kit still opens as before; with its port
// set to None it is saved, and the kit opens as before.
TEST(CalvestrOnSimulatedKits, ARowOnAPortThePcLacksIsNotSavedConnectedAndTheKitStillOpens) {
  int refused = 0;
  OnEverySimulatedKit([&refused](const std::string& root) {
    calvestr::testing::EditorOnARealKit editor;
    editor.probe.ports = {"COM1"};
    CCalvestrDlg& dlg = editor.dlg;
    const std::string opened = OpenResult(editor.kyr);
    dlg.OnInitDialog();
    ASSERT_TRUE(editor.recorded.messages.shown.empty()) << editor.recorded.messages.shown.front().text;
    const std::string saved = calvestr::testing::ReadText(root + "/kyr.ini");
    for (int i = 0; i < kRowCount; ++i) {
      ComponentRow& row = dlg.row(i);
      if (row.portKind != "S" || row.port == kNone || row.port == "COM1" || i == kRowLamp2) continue;
      SCOPED_TRACE(row.spec->name);
      dlg.view().UserClick(row.spec->connectBox);
      ASSERT_EQ(dlg.view().Check(row.spec->connectBox), 1);
      dlg.OnOK();
      ASSERT_EQ(editor.recorded.messages.shown.size(), 1u) << "Save! refused";
      EXPECT_NE(editor.recorded.messages.shown.back().text.find("its port box is empty: the port it is configured "
                                                                "with, " + row.port + ","),
                std::string::npos)
          << editor.recorded.messages.shown.back().text;
      EXPECT_EQ(dlg.ended(), DialogEnd::Open);
      EXPECT_EQ(calvestr::testing::ReadText(root + "/kyr.ini"), saved) << "nothing written";
      EXPECT_EQ(OpenResult(editor.kyr), opened);
      ++refused;
      editor.recorded.messages.shown.clear();
      const int none = dlg.view().FindStringExact(row.spec->portList, -1, kNone);
      ASSERT_GE(none, 0);
      dlg.view().UserSelect(row.spec->portList, none);
    }
    dlg.OnOK();
    EXPECT_EQ(dlg.ended(), DialogEnd::Ok);
    EXPECT_TRUE(editor.recorded.messages.shown.empty()) << editor.recorded.messages.shown.front().text;
    EXPECT_EQ(OpenResult(editor.kyr), opened) << calvestr::testing::ReadText(root + "/kyr.ini");
  });
  EXPECT_GT(refused, 0) << "some kit keeps a port the PC lacks";
}

// Test on a row whose stand does not answer, or whose reply is lost or
// garbled: the box names the row's port and its device and what happened
// on the line, on a current and an older stand.
TEST(CalvestrOnSimulatedKits, ATestThatFindsNoStandNamesThePortAndItsDevice) {
  for (const char* stand : {"qzkev2", "kev"}) {
    SCOPED_TRACE(stand);
    qztest::TestEnv env;
    qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, env.dir().Path("kit"), stand);
    ASSERT_TRUE(simulated.ok()) << simulated.error();
    ASSERT_TRUE(simulated.SetReplyTimeout(300));
    {
      std::string upper = stand;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      struct Case {
        std::optional<qzsim::Fault> fault;  // none: no stand on the line
        std::string record;
        std::string line;
        const std::string& advice;
      };
      const Case cases[] = {
          {std::nullopt, "No connection possible with device " + upper + ".", "no stand answers on it.",
           qz::testing::kConnectionAdvice},
          {qzsim::Fault::HoldUntilNextCommand().For(stand == std::string("kev") ? "68001" : "77021"),
           "Device " + upper + " timed out.", "the lamp's reply was lost (no answer in time).",
           qz::testing::kConnectionAdvice},
          {qzsim::Fault::Replace(stand == std::string("kev") ? "6800\xb1" "KEV\r" : "7702\xb1" " 0\r")
               .For(stand == std::string("kev") ? "68001" : "77021"),
           std::string("Erroneous data received: ") + (stand == std::string("kev") ? "6800<0xB1>KEV" : "7702<0xB1> 0"),
           "the lamp's reply came garbled (bytes changed on the line).", qz::testing::kGarbledAdvice},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::unique_ptr<qztest::PtyPair> silent;
        std::unique_ptr<qzsim::Simulator> simulator;
        std::string device;
        if (c.fault) {
          std::string error;
          simulator = qzsim::Simulator::Start(stand, {}, &error);
          ASSERT_NE(simulator, nullptr) << error;
          simulator->Inject(*c.fault);
          device = simulator->slavePath();
        } else {
          silent = std::make_unique<qztest::PtyPair>();
          device = silent->slavePath();
        }
        const qztest::ScopedEnv port("QZ_COMPORT_1", device.c_str());
        calvestr::testing::EditorOnARealKit editor;
        editor.probe.ports = {"COM1"};
        editor.dlg.OnInitDialog();
        ASSERT_TRUE(editor.recorded.messages.shown.empty()) << editor.recorded.messages.shown.front().text;
        EXPECT_FALSE(editor.dlg.TestComponent("Lamp1"));
        ASSERT_EQ(editor.recorded.messages.shown.size(), 1u);
        const qzui::MessageRequest& box = editor.recorded.messages.shown[0];
        EXPECT_EQ(box.caption, "Connection to the stand");
        EXPECT_EQ(box.text, "Lamp Error: Communication Error\n\n" + c.record + "\nThe stand's line COM1 (" + device +
                                "): " + c.line + "\n\n" + c.advice);
      }
    }
  }
}

// How often the simulated stand's transcript shows the host sending this
// line.
int Sent(const std::string& root, const std::string& line) {
  const std::string transcript = calvestr::testing::ReadText(root + "/LOG/qzstandsim.transcript");
  const std::string wanted = "host> \"" + line + "\\r\"";
  int count = 0;
  for (std::size_t at = transcript.find(wanted); at != std::string::npos; at = transcript.find(wanted, at + 1))
    ++count;
  return count;
}

// Ext.'s Speed sets the rate of the stand's own link, with which the
// firmware update and the save-and-restore module open the stand; the
// programs that open components take theirs from the data file of the
// first component the stand serves, which Ext. leaves as it is. On an older
// stand, whose kit has no download section, Ext. finds no file and writes
// nothing.
TEST(CalvestrOnSimulatedKits, ExtSetsTheRateOfTheStandsOwnLink) {
  OnSimulatedKit("qzkev2", [](const std::string& root) {
    calvestr::testing::EditorOnARealKit editor;
    editor.dlg.OnInitDialog();
    CComSettingsDlg ext(editor.kyr, editor.ui, editor.dlg.standName());
    ext.OnInitDialog();
    EXPECT_EQ(ext.ServerDataFile(), root + "\\mic\\stand_kev2.dat");
    qzui::UserTrackbar(ext.view(), comctl::kSlider, qzui::TrackbarAction::LineDown);
    ext.view().UserClick(comctl::kOk);
    EXPECT_EQ(ext.baudRate(), 19200);

    EXPECT_EQ(OpenResult(editor.kyr), "opens");
    EXPECT_EQ(Sent(root, "70022 192 0"), 0) << "the components' link keeps the first component's rate";
    std::uint32_t err = 0;
    KyrDownloadHandle* stand = editor.kyr.KyrDownloadOpen(&err);
    ASSERT_NE(stand, nullptr);
    editor.kyr.KyrDownloadClose(stand, &err);
    EXPECT_EQ(Sent(root, "70022 192 0"), 1) << "the stand's own link runs at Ext.'s rate";

    const std::string first = plat::MapPath(root + "/mic/lamp1_kev2.dat");
    ASSERT_TRUE(plat::WritePrivateProfileString("InputOutputOperData", "ServerOprBaudrate", "38400", first.c_str()));
    EXPECT_EQ(OpenResult(editor.kyr), "opens");
    EXPECT_EQ(Sent(root, "70022 384 0"), 1) << "the first component's file sets the components' rate";
  });
  OnSimulatedKit("kem", [](const std::string& root) {
    calvestr::testing::EditorOnARealKit editor;
    editor.dlg.OnInitDialog();
    const std::string before = calvestr::testing::ReadText(root + "/mic/kem.dat");
    CComSettingsDlg ext(editor.kyr, editor.ui, editor.dlg.standName());
    ext.OnInitDialog();
    EXPECT_EQ(ext.ServerDataFile(), "");
    EXPECT_EQ(ext.view().Text(comctl::kBaudText), "0 Baud");
    qzui::UserTrackbar(ext.view(), comctl::kSlider, qzui::TrackbarAction::LineDown);
    ext.view().UserClick(comctl::kOk);
    EXPECT_EQ(calvestr::testing::ReadText(root + "/mic/kem.dat"), before);
  });
}

}  // namespace
