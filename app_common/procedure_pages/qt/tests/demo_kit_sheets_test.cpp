// Both sheets on a demo kit whose stand is the inverted stand: the bundled
// kit with its stand renamed UJO2 and the transmitted-light module served
// by "Trdia8", every component in demo mode, opened through the real
// logical microscope. Screenshots in build/screenshots.
#include <gmock/gmock.h>

#include <QTabBar>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/procedure_pages/qt/procedure_pages_qt.h"
#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace pagetest;

using qztest::ReadFile;

// The temporary stream is flushed and closed at the end of the statement, so the file can be read
// right afterwards.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The demo kit copied to root with the inverted stand.
void MakeInvertedStandKit(const std::string& root) {
  // Works on a copy, so the bundled kit stays as it is for other tests.
  fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
  std::string logical = std::regex_replace(ReadFile(fs::path(root) / "kyr.ini"), std::regex("KEV2"), "UJO2");
  // The logical file now names "Trdia8" as the transmitted-light module; the physical file below
  // must use the same name for the two to match.
  logical = std::regex_replace(logical, std::regex("Trdiamod=CONDENSER"), "Trdiamod=Trdia8");
  WriteFile(fs::path(root) / "kyr.ini", logical);
  std::string physical = std::regex_replace(ReadFile(fs::path(root) / "phys.ini"), std::regex("KEV2"), "UJO2");
  // Relies on the replacement before it: "CONDENSER=KEV2" has by now become "CONDENSER=UJO2", and
  // only that form matches. With the two steps swapped, the module would keep its old name.
  physical = std::regex_replace(physical, std::regex("CONDENSER=UJO2"), "Trdia8=UJO2");
  WriteFile(fs::path(root) / "phys.ini", physical);
}

// The inverted stand's objects' owner over the real logical microscope.
class KitOwner : public qz::Ujo2Owner {
 public:
  explicit KitOwner(qz::KyrApi& kyr) : kyr_(kyr) {}
  // Opens the stand first, since the components are looked up through its handle. Returns false
  // with no component fetched when the stand does not open. Each cast must fit the component's
  // name, because the lookup gives an untyped pointer.
  bool Open() {
    std::uint32_t err = 0;
    stand_ = kyr_.KyrOpn(&err);
    if (stand_ == nullptr) return false;
    turret_ = static_cast<TurHandle*>(Component("Turret"));
    trd_ = static_cast<TrdHandle*>(Component("Trdiamod"));
    lamp1_ = static_cast<LmpHandle*>(Component("Lamp1"));
    ict_ = static_cast<IctHandle*>(Component("ICTurret"));
    fluo_ = static_cast<FloHandle*>(Component("Fluomod"));
    stage_ = static_cast<StgHandle*>(Component("Stage"));
    kyr_.KyrSetStandAckMode(stand_, 1, &err);
    return true;
  }
  // Can be called without an open stand and more than once: the handle is cleared after closing.
  // The component handles keep their old values, so they must not be used afterwards.
  void Close() {
    std::uint32_t err = 0;
    if (stand_ != nullptr) kyr_.KyrClo(stand_, &err);
    stand_ = nullptr;
  }
  qz::KyrApi& Kyr() override { return kyr_; }
  KyrHandle* Stand() override { return stand_; }
  TurHandle* Turret() override { return turret_; }
  TrdHandle* Trdiamod() override { return trd_; }
  LmpHandle* Lamp1() override { return lamp1_; }
  IctHandle* ICTurret() override { return ict_; }
  FloHandle* Fluomod() override { return fluo_; }
  StgHandle* Stage() override { return stage_; }
  bool IsUjo2Stand() override { return true; }
  // Collects the error instead of showing it, as "module/number text", so that the test can
  // compare the whole list at its end.
  int ReportKyrError() override {
    ErrorRecord record{};
    kyr_.KyrGetLastError(&record);
    reports.push_back(std::to_string(record.module) + "/" + std::to_string(record.number) + " " + record.text);
    return 1;
  }
  std::vector<std::string> reports;

 private:
  // The error code is dropped; a component that is not found has to be noticed by its handle, as
  // the test does for Trdiamod and Turret.
  void* Component(const char* name) {
    std::uint32_t err = 0;
    return kyr_.KyrGetComponentHandle(stand_, name, &err);
  }
  qz::KyrApi& kyr_;
  KyrHandle* stand_ = nullptr;
  TurHandle* turret_ = nullptr;
  TrdHandle* trd_ = nullptr;
  LmpHandle* lamp1_ = nullptr;
  IctHandle* ict_ = nullptr;
  FloHandle* fluo_ = nullptr;
  StgHandle* stage_ = nullptr;
};

// The order of the members matters: root takes its path from env, owner refers to production, ui
// is taken from services and policy refers to setup. They are built from top to bottom and
// destroyed in reverse.
class DemoKitSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    MakeInvertedStandKit(root);
    // Points the registry at the kit after its files are written and before anything opens the
    // microscope.
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    ErrorRecord ignored;
    production.KyrGetLastError(&ignored);
    // The sheets take their titles from the string service by id; the window titles checked below
    // are these texts.
    services.strings.texts[qz::kProcedureSheetTitleId] = "UJO2 Procedure Change Over";
    services.strings.texts[qz::kCondenserSheetTitleId] = "UJO2 Condensor Settings";
  }
  // GoogleTest runs this after a failed assertion as well, so the stand is closed even when the
  // test stops early.
  void TearDown() override { owner.Close(); }

  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
  qz::ProductionKyrApi production;
  KitOwner owner{production};
  qzui::testing::RecordingServices services;
  qzui::Services ui = services.view();
  FakeSetupData setup;
  qz::ControlProcedurePolicy policy{setup};
};

// Builds both sheets side by side over one owner, then follows the two buttons of the main
// program: the condenser sheet first, the procedure sheet second, each with its table or engine
// loaded before the sheet is shown.
TEST_F(DemoKitSheetsTest, BothSheetsOpenAndRender) {
  // Confirms that the edited kit is the one in use before the stand is opened; otherwise the later
  // failures would be hard to read.
  ASSERT_TRUE(qz::CUJO2VerfahrensUmschaltung::IsServerConfigured(production, "Trdiamod", "Trdia8"));
  ASSERT_TRUE(owner.Open());
  ASSERT_NE(owner.Trdiamod(), nullptr);
  ASSERT_NE(owner.Turret(), nullptr);

  qz::CUJO2CondensorSettings table;
  table.SetLinks(&owner, &services.messages);
  qz::CUJO2VerfahrensUmschaltung engine;
  engine.DirectRemote().SetTraceFilePath(env.dir().Path("UJO2LogFile.txt"));
  engine.SetLinks(&owner, &policy, qz::ProcedureEngineUi{&services.messages, &services.waitCursor, &services.clock});
  RecordingHost host;

  qzui::PropertySheetModel condenserModel;
  qz::CUJO2CondensorPS condenser(condenserModel, ui);
  // The window is made between the sheet and Create, as for the procedure sheet below, so that the
  // pages get their widgets when the model creates them.
  qz::qt::CondenserSheetWindow condenserWindow(condenser);
  condenser.SetTable(&table);
  condenser.SetHost(&host);
  condenser.SetupSheet();
  condenserModel.Create();

  qzui::PropertySheetModel procedureModel;
  qz::CUJO2ProcedureSwitchPS procedure(procedureModel, ui);
  qz::qt::ProcedureSheetWindow procedureWindow(procedure);
  procedure.SetEngine(&engine);
  procedure.SetHost(&host);
  procedure.SetupSheet();
  procedureModel.Create();

  // The transmitted-light button.
  table.LoadFromMicroscope();
  condenserModel.Show();
  // Goes through the page numbers but updates just the page that is active, as only that one is on
  // show.
  for (int page = 1; page <= 3; ++page)
    if (condenser.IsActivePage(page)) condenser.UpdateComponent(page);
  EXPECT_EQ(condenserWindow.windowTitle(), "UJO2 Condensor Settings");
  EXPECT_TRUE(condenserWindow.isVisible());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&condenserWindow, "DemoKit.CondenserSheet").isEmpty());
  condenserWindow.Tabs()->setCurrentIndex(2);
  // The tab bar counts from 0 and the sheet from 1, so tab 2 is page 3, the check page.
  EXPECT_EQ(condenser.activePage(), 3);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&condenserWindow, "DemoKit.CondenserCheck").isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&condenserWindow), ::testing::IsEmpty()) << "the check page";
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&condenserWindow), ::testing::IsEmpty()) << "the check page";

  // The procedure button.
  engine.MicSetDialogActive(true);
  engine.MicSetManualControl(0);
  engine.SetComeFromPP2(true);
  engine.SetDialogVisible(true);
  // The preferences are reset before the microscope is read, and the data is marked as loaded only
  // after the reading, all before the sheet shows.
  engine.MicResetAllPreferredMethods();
  engine.LoadFromMicroscopeOneTime();
  engine.SetDataLoaded(true);
  procedureModel.Show();
  procedure.StartRefreshTimer();
  engine.ReadComponentNames();
  procedure.UpdateComponent(1);
  procedure.UpdateTab(1);
  EXPECT_EQ(procedureWindow.windowTitle(), "UJO2 Procedure Change Over");
  EXPECT_TRUE(procedureWindow.isVisible());
  // The kit runs its components in demo mode, and the engine must have recognised this for the
  // turret.
  EXPECT_TRUE(engine.IsTurretDemoMode());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&procedureWindow, "DemoKit.ProcedureSheet").isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&procedureWindow), ::testing::IsEmpty()) << "the procedure page";
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&procedureWindow), ::testing::IsEmpty()) << "the procedure page";
  procedureWindow.Tabs()->setCurrentIndex(1);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&procedureWindow, "DemoKit.PreferredObjectives").isEmpty());

  // Compared with an empty list rather than tested with empty(), so that a failure prints the
  // collected errors.
  EXPECT_EQ(owner.reports, std::vector<std::string>{}) << "no error on the demo kit";
  // Nothing was asked or reported to the user on the way; neither sheet is closed here, so no save
  // question comes up.
  EXPECT_TRUE(services.messages.shown.empty());
}

}  // namespace
