// The control program on a kit of every simulated stand (the kits of
// simulator/simulated_kit.sh), on a real X server (run by xvfb_session.sh):
// the program's own objects as its main() makes them, on its windows'
// event loop, in expert mode; every sheet the main dialog enables is opened
// from its button, every page clicked and saved as build/screenshots/
// Sheets.<stand>.<sheet>[.<page>].png (Sheets.<stand>.TimedLine.* when the
// simulated stand takes the line's time, QZ_SIM_LINE_TIME=1, which the kit
// script passes on). A message box or a modal window that
// is not prescribed for the stand fails the walk. The stereo stand is
// handed over to the stereo control, which must start on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/qt/tests/main_dialog_walk.h"
#include "control/user_settings.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

namespace fs = std::filesystem;
using pelvoran::testing::MainDialogWalk;
using pelvoran::testing::WalkEvent;
using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;

// The last calls through the facade, one a line.
std::string LastCalls(const FakeKyrApi& kyr, std::size_t count) {
  const std::vector<FakeCall>& calls = kyr.calls();
  std::string text;
  for (std::size_t i = calls.size() > count ? calls.size() - count : 0; i < calls.size(); ++i) {
    text += "      " + calls[i].function + "(";
    for (std::size_t a = 0; a < calls[i].args.size(); ++a) text += (a ? ", " : "") + calls[i].args[a].text;
    text += ")\n";
  }
  return text;
}

using qztest::ReadFile;

// "Sheets.<stand>", and ".TimedLine" after it on a stand that takes the
// line's time: the start of the walk's screenshot names.
std::string ShotPrefix(const std::string& stand) {
  const char* timed = std::getenv("QZ_SIM_LINE_TIME");
  return "Sheets." + stand + (timed != nullptr && std::string(timed) == "1" ? ".TimedLine" : "");
}

// The stands simulated_kit.sh makes kits for.
std::vector<std::string> KitStands() {
  return qztest::ScriptedKit::Stands(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh");
}

// Message boxes and modal windows the program shows by design on a stand:
// "<where>|<start of the event>".
const std::map<std::string, std::vector<std::string>>& Prescribed() {
  // The learn pages announce the learn sequence on activation: the
  // motorised stands before the parfocality reference, stand 1 (and the
  // Koehler page) the move to its first objective.
  static const std::string kReference = "box : Before learning the parfocality for all objectives";
  static const std::string kSequence = "box : The microscope will now switch to the first objective of the calculated";
  // The objective setup page lowers a focus drive with hardware, and the
  // home position page moves it to its zero position: each says so first.
  static const std::string kLowered = "Nosepiece/Objectives|box : The focus drive will now be lowered";
  static const std::string kHome = "Nosepiece/Homeposition|box : The focus drive will now move to its zero position";
  static const std::map<std::string, std::vector<std::string>> prescribed{
      {"qzkev2", {"Nosepiece/Parfocality|" + kReference, "Nosepiece/KoehlerIllumination|" + kSequence, kLowered}},
      {"qzhu2", {"Nosepiece/Parfocality|" + kReference, "Nosepiece/KoehlerIllumination|" + kSequence, kLowered}},
      // Closing the condenser sheet asks whether to save the settings in
      // the stand.
      {"revar2",
       {"Nosepiece/Parfocality|" + kReference,
        "TransmittedLight/close|box : Would you like to save your condensor settings within the microscope?",
        kLowered}},
      {"qzpgyv", {"Nosepiece/ParfocalityBrightness|" + kReference, kLowered, kHome}},
      {"qzpe", {"Nosepiece/ParfocalityBrightnessAperture|" + kReference, kLowered}},
      {"kev", {"Nosepiece/Parfocality|" + kSequence, "Nosepiece/KoehlerIllumination|" + kSequence, kLowered}},
      {"oska", {kLowered}},
  };
  return prescribed;
}

bool IsPrescribed(const std::string& stand, const WalkEvent& event) {
  const auto it = Prescribed().find(stand);
  if (it == Prescribed().end()) return false;
  for (const std::string& entry : it->second) {
    const std::size_t bar = entry.find('|');
    if (event.where == entry.substr(0, bar) && event.what.rfind(entry.substr(bar + 1), 0) == 0) return true;
  }
  return false;
}

TEST(SheetWalkStands, EveryStandProfileHasAKit) {
  // A profile whose master unit is a stand's own (20, 50, 70) is a stand;
  // the others are units on a line of their own.
  std::set<std::string> profiles;
  for (const auto& entry : fs::directory_iterator(fs::path(QZ_SOURCE_DIR) / "simulator" / "profiles")) {
    if (entry.path().extension() != ".ini") continue;
    const std::string text = ReadFile(entry.path());
    const std::size_t master = text.find("\nMaster=");
    ASSERT_NE(master, std::string::npos) << entry.path();
    const int unit = std::atoi(text.c_str() + master + 8);
    if (unit == 20 || unit == 50 || unit == 70) profiles.insert(entry.path().stem().string());
  }
  const std::vector<std::string> kits = KitStands();
  EXPECT_EQ(std::set<std::string>(kits.begin(), kits.end()), profiles);
  EXPECT_GE(profiles.size(), 10u);
}

class SheetWalk : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    simulated = std::make_unique<qztest::ScriptedKit>(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh",
                                                      QZ_BIN_PARENT, kit, GetParam());
    ASSERT_TRUE(simulated->ok()) << simulated->error();
  }

  // The stereo control started on the kit: its window saved and closed.
  void CheckStereoControl(const std::string& program) {
    QProcess sarvik;
    sarvik.setProcessChannelMode(QProcess::MergedChannels);
    sarvik.setWorkingDirectory(QString::fromStdString(env.dir().path()));
    sarvik.start(QString::fromStdString(program), {});
    ASSERT_TRUE(sarvik.waitForStarted(10000)) << program;
    const std::string shot = std::string(QZ_BIN_PARENT) + "/screenshots/" + ShotPrefix(GetParam()) + ".Sarvik.png";
    const std::string window = std::string(QZ_BIN_PARENT) + "/bin/qz_x11_window \"Stereo Microscope Control\" " +
                               shot + " --close --timeout-ms 30000";
    const int found = std::system(window.c_str());
    if (!sarvik.waitForFinished(15000)) sarvik.kill();
    EXPECT_EQ(found, 0) << "the stereo control's window did not come (or not close): "
                        << sarvik.readAll().toStdString();
    EXPECT_EQ(sarvik.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sarvik.exitCode(), 0) << sarvik.readAll().toStdString();
  }

  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
  std::unique_ptr<qztest::ScriptedKit> simulated;
};

TEST_P(SheetWalk, OpensEverySheetWithoutAnUnprescribedBox) {
  const std::string stand = GetParam();
  // The program's calls go to the logical microscope through a recorder, so
  // that a box can be shown with the calls that led to it.
  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  kyr.PassThrough(production, FakeKyrApi::FunctionNames());
  pelvoran::ControlStringTable strings;
  qzui::QtServices qt(strings);
  qzui::testing::RecordingMessageBoxes boxes;
  qzui::testing::RecordingProcesses processes;
  qzui::testing::RecordingHelp help;
  const qzui::Services services{boxes, qt.beeper, help, qt.waitCursor, processes, qt.clock, strings, qt.timers};
  std::vector<std::string> leadingCalls;  // per box shown
  boxes.onShow = [&](const qzui::MessageRequest&) { leadingCalls.push_back(LastCalls(kyr, 6)); };
  // The expert pages too: every page a user can reach.
  const std::string userSettings = env.dir().Path("micini.dat");
  {
    qzui::Services ui = services;
    pelvoran::CMICINIdata settings(ui, userSettings);
    settings.SetDefaults();
    settings.expertMode = 1;
    ASSERT_EQ(settings.Save(), 1);
  }
  pelvoran::CTest1App app(kyr, processes, boxes);
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);

  bool mainDialog = false;
  int modal = -1;
  std::vector<WalkEvent> events;
  std::vector<std::string> opened;
  app.InitInstance([&] {
    mainDialog = true;
    pelvoran::MainDialogWindow dialog(kyr, services, qt.windows, app, sheets, invertedStand.Objects(), userSettings);
    MainDialogWalk walk(dialog, boxes, ShotPrefix(stand));
    walk.CheckHelpKey(help);
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
      opened = walk.Run();
      dialog.close();
    });
    start.start(0);
    modal = dialog.DoModal();
    walk.Take("shutdown");
    events = walk.events();
  });

  if (stand == "boq") {
    EXPECT_FALSE(mainDialog) << "the stereo stand is handed over";
    ASSERT_EQ(processes.started.size(), 1u);
    CheckStereoControl(processes.started[0].first);
    return;
  }
  ASSERT_TRUE(mainDialog);
  std::string seen;
  std::string unprescribed;
  std::size_t box = 0;
  for (const WalkEvent& e : events) {
    seen += "  " + e.where + ": " + e.what + "\n";
    const std::string calls =
        e.what.rfind("box ", 0) == 0 && box < leadingCalls.size() ? leadingCalls[box++] : std::string();
    if (!IsPrescribed(stand, e)) unprescribed += "  " + e.where + ": " + e.what + "\n" + calls;
  }
  std::string list;
  for (const std::string& name : opened) list += " " + name;
  std::printf("%s: opened%s\n%s", stand.c_str(), list.c_str(), seen.c_str());
  EXPECT_EQ(modal, 1) << "the main dialog ran";
  EXPECT_EQ(unprescribed, "");
  EXPECT_FALSE(opened.empty());
  EXPECT_TRUE(processes.started.empty());
  // Every Help button finds its topic in the help the kit ships.
  EXPECT_GE(help.requests.size(), opened.size());
  EXPECT_THAT(qzui::testing::MissingHelpTopics(help.requests), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stands, SheetWalk, ::testing::ValuesIn(KitStands()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
