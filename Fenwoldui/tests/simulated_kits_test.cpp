// The view with Fenwold.so and the real logical microscope on every kit the
// simulator's kit script makes: where the stand's server has a download
// link, saving and restoring are offered, File > Save > SDK saves and the
// saved state restores (or the refusal says why in words); where it has
// none, the status bar says so, naming what the kit lacks, never a file.
#include <gmock/gmock.h>

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "Fenwoldui/tests/fenwoldui_test_support.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "platform/ini.h"
#include "platform/serial/serialport.h"
#include "platform/testsupport/held_port.h"
#include "platform/testsupport/scripted_kit.h"

namespace fenwoldui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

// The stands on which the window cannot save, and what it says.
const std::map<std::string, std::string> kNoDownloadLink = {
    {"kem", "KEM"}, {"oska", "OSKA"}, {"kev", "KEV"}, {"qzhu", "HU"}, {"boq", "XJ-SERIES"}};
const char kNoStandPart[] =
    "Nothing was saved: the state could not be read (the stand did not answer 70001, the query of its name and "
    "modules (Function unit is not available.): its master is not unit 70, so its settings cannot be saved or "
    "restored).";

// The poller on its own, with the flag it sets.
struct Probes {
  qz::ProductionKyrApi kyr;
  std::mutex saveLock;
  std::atomic<int> available{0};
  AvailabilityPoller poller{kyr, saveLock, available};
};

TEST(SimulatedKits, EveryStandFamilySavesAndRestoresOrTheWindowSaysWhyNot) {
  qztest::TestEnv env;  // one registry: the module's registration and each kit in turn
  fenwold_client::Library module;
  ASSERT_NE(module.module, nullptr) << plat::LastLoadError();
  ASSERT_EQ(module.registerServer(), plat::com::S_OK);
  plat::com::CoInitializeEx(nullptr, plat::com::COINIT_MULTITHREADED);
  qz::ProductionKyrApi kyr;
  for (const std::string& stand : qztest::ScriptedKit::Stands(kScript)) {
    SCOPED_TRACE(stand);
    const std::string root = env.dir().Path("kit-" + stand);
    qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, stand);
    ASSERT_TRUE(simulated.ok()) << simulated.error();
    testing::RecordedUi ui;
    testing::ScriptedDialogs dialogs;
    testing::MemorySettings settings;
    CFenwolduiView view(kyr, ui.services, dialogs, settings);
    ASSERT_TRUE(view.CreateWithoutPoller());
    view.poller().ProbeOnce();

    if (const auto missing = kNoDownloadLink.find(stand); missing != kNoDownloadLink.end()) {
      const std::string& name = missing->second;
      EXPECT_FALSE(view.IsCommandEnabled(kCmdSaveSdk));
      EXPECT_EQ(view.StatusText(), "Saving and Restore are off: the stand " + name +
                                       " has no download link (phys.ini: no server in [S" + name +
                                       "]); only current stands have one.");
      continue;
    }
    ASSERT_TRUE(view.IsCommandEnabled(kCmdSaveSdk)) << view.StatusText();
    dialogs.storageInfo = [](CStorageInfoDlg& d) {
      d.view().UserEdit(CStorageInfoDlg::kUserName, "lab");
      d.view().UserEdit(CStorageInfoDlg::kFileName, "state");
      return true;
    };
    view.OnSave(kCmdSaveSdk);
    const std::string saved = root + "/Data/state.QZS";
    if (stand == "qzgyk") {
      EXPECT_THAT(ui.Boxes(), ElementsAre(kNoStandPart));
      EXPECT_FALSE(std::filesystem::exists(saved));
      continue;
    }
    EXPECT_THAT(ui.Boxes(), IsEmpty());
    ASSERT_TRUE(std::filesystem::exists(saved));
    const std::string standBefore = simulated.StandState();
    const int row = view.list().RowOfFile(saved);
    ASSERT_GE(row, 0);
    view.list().Select(row);
    ui.recorded.messages.answers = {qzui::MessageResult::Yes};
    view.OnRestore();
    EXPECT_EQ(view.list().Row(row).status, "Restore successful") << ::testing::PrintToString(ui.Boxes());
    EXPECT_EQ(simulated.StandState(), standBefore);
  }
  plat::com::CoUninitialize();
}

// The stand's traffic logged (the configuration editor's "Log communication
// traffic"): a minute of the window's availability probes, every 5 s while
// the stand answers and every 0.5 s while another program holds the port,
// keeps one log, which holds what the probes sent; the probes that could
// not open the port add no file.
TEST(SimulatedKits, APollingWindowKeepsOneTrafficLog) {
  qztest::TestEnv env;
  const std::string root = env.dir().Path("kit");
  qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, "revar2");
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  ASSERT_TRUE(plat::WritePrivateProfileString("InputOutputOperData", "LogDataTraffic", "1",
                                              (root + "/mic/stand_ujo2.dat").c_str()));
  Probes probes;
  AvailabilityPoller& poller = probes.poller;
  std::atomic<int>& available = probes.available;
  const auto logs = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/LOG"))
      if (entry.path().extension() == ".LOG") names.push_back(entry.path().filename().string());
    return names;
  };
  std::uint32_t waited = 0;
  while (waited < 30000) {
    waited += poller.ProbeOnce();
    ASSERT_EQ(available.load(), 1) << poller.unavailableReason();
  }
  {
    const auto held = plat::serial::SerialPort::Open("COM1");  // the control program holds the port
    ASSERT_NE(held, nullptr);
    while (waited < 60000) {
      waited += poller.ProbeOnce();
      ASSERT_EQ(available.load(), 0);
    }
  }
  const std::vector<std::string> names = logs();
  ASSERT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0].rfind("REVAR2 ", 0), 0u) << names[0];
  EXPECT_NE(fenwold_client::ReadFile(root + "/LOG/" + names[0]).find("W: "), std::string::npos);
}

// The stand's port held by another program (a control program on the same
// kit): the window says that it holds the port and which one, and once it
// lets go the stand is there again.
TEST(SimulatedKits, APortAnotherProgramHoldsIsNamedAsTheReason) {
  qztest::TestEnv env;
  const std::string root = env.dir().Path("kit");
  qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, "qzkev2");
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  Probes probes;
  AvailabilityPoller& poller = probes.poller;
  std::atomic<int>& available = probes.available;
  poller.ProbeOnce();
  ASSERT_EQ(available.load(), 1) << poller.unavailableReason();
  {
    const char* line = std::getenv("QZ_COMPORT_1");
    ASSERT_NE(line, nullptr);
    qztest::HeldPort held(1, line);
    ASSERT_TRUE(held.ok());
    poller.ProbeOnce();
    EXPECT_EQ(available.load(), 0);
    const std::string why = poller.unavailableReason();
    EXPECT_NE(why.find("Another program holds the port: " + held.Holder() + ". Close it"), std::string::npos) << why;
  }
  {
    // A holder's name as the system gives it: shown escaped.
    qztest::HeldPort held(1, std::getenv("QZ_COMPORT_1"), "holder\nSaving is on.\xe2\x80\x8f");
    ASSERT_TRUE(held.ok());
    poller.ProbeOnce();
    EXPECT_EQ(poller.unavailableReason(), "Another program holds the port: holder<U+000A>Saving is on.<U+200F> (process " +
                                              std::to_string(held.pid()) + "). Close it, then try again");
  }
  poller.ProbeOnce();
  EXPECT_EQ(available.load(), 1) << poller.unavailableReason();
  // No stand on the line: its port named with its device.
  qztest::PtyPair silent;
  const qztest::ScopedEnv port("QZ_COMPORT_1", silent.slavePath().c_str());
  poller.ProbeOnce();
  EXPECT_EQ(available.load(), 0);
  EXPECT_EQ(poller.unavailableReason(),
            "No connection possible with device QZKEV2, on the stand's line COM1 (" + silent.slavePath() + ")");
}

// A noisy line (replies lost or garbled at random): a probe that missed its
// reply is no stand gone; saving and Restore stay offered and the status
// bar says nothing, the next probe (made soon) reads again. A stand that
// stops answering is gone once its probes stay unanswered, and there again
// at the first that answers.
TEST(SimulatedKits, AReplyLostNowAndThenIsNoStandGone) {
  constexpr int kFaults = 8;  // lost and garbled replies each
  qztest::TestEnv env;
  const std::string root = env.dir().Path("kit");
  qztest::ScopedEnv rate("QZ_SIM_FAULT_RATE", "3");
  qztest::ScopedEnv after("QZ_SIM_FAULTS_AFTER", "100000");  // begun by the test
  qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, "qzkev2");
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  ASSERT_TRUE(simulated.SetReplyTimeout(150));
  Probes probes;
  AvailabilityPoller& poller = probes.poller;
  std::atomic<int>& available = probes.available;
  poller.ProbeOnce();
  ASSERT_EQ(available.load(), 1) << poller.unavailableReason();

  ASSERT_TRUE(simulated.StartStandFaults());
  int lost = 0;
  int garbled = 0;
  std::vector<std::string> gone;  // the reasons of probes that found no stand
  for (int probe = 1; probe <= 1500 && (lost < kFaults || garbled < kFaults); ++probe) {
    poller.ProbeOnce();
    if (available.load() != 1) gone.push_back(poller.unavailableReason());
    if (probe % 25 != 0) continue;
    lost = simulated.StandFaults("lost");
    garbled = simulated.StandFaults("garbled");
  }
  EXPECT_GE(lost, kFaults);
  EXPECT_GE(garbled, kFaults);
  EXPECT_THAT(gone, IsEmpty()) << lost << " replies lost and " << garbled << " garbled";

  ASSERT_TRUE(simulated.SignalSimulator(SIGSTOP));
  for (int probe = 0; probe < 6 && available.load() == 1; ++probe) poller.ProbeOnce();
  ASSERT_TRUE(simulated.SignalSimulator(SIGCONT));
  EXPECT_EQ(available.load(), 0);
  EXPECT_NE(poller.unavailableReason().find("No connection possible"), std::string::npos)
      << poller.unavailableReason();
  for (int probe = 0; probe < 3 && available.load() == 0; ++probe) poller.ProbeOnce();
  EXPECT_EQ(available.load(), 1) << poller.unavailableReason();
}

}  // namespace
}  // namespace fenwoldui
