// The columns the wizard reads from the demo kit's data files: a run from
// the first page to Finish through a facade that logs every call, choosing
// every objective of every magnification (and typing an order number) at
// each nosepiece position, on the demo kit and on the demo kit as the
// inverted stand (where the IC prism of an objective is read too). Every
// column read must be in the kit's files in the form the wizard reads it,
// and the run shows no message box but the inverted stand's notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/kyr_api/testing/kit_column_reads.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"
#include "wizard/shell/main_dialog.h"
#include "wizard/shell/pages/objective_properties_page.h"
#include "wizard/shell/tests/program_environment.h"

namespace {

namespace fs = std::filesystem;
using qz::testing::FakeKyrApi;
using Lines = std::vector<std::string>;

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  std::ofstream(file) << std::regex_replace(text.str(), std::regex(from), to);
}

class DemoKitColumns : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    if (GetParam()) {
      // The demo kit's files with the inverted stand's name and condenser.
      for (const char* file : {"kyr.ini", "phys.ini"}) Replace(fs::path(root) / file, "KEV2", "UJO2");
      Replace(fs::path(root) / "kyr.ini", "Trdiamod=CONDENSER", "Trdiamod=Trdia8");
      Replace(fs::path(root) / "phys.ini", "CONDENSER=UJO2", "Trdia8=UJO2");
    }
    kyr.PassThrough(production, FakeKyrApi::FunctionNames());
    ErrorRecord ignored;
    production.KyrGetLastError(&ignored);
    env = wiztest::ProgramEnvironment(kyr, ui, app, busy, timers);
  }
  std::string Boxes() const {
    return qzui::testing::ShownBoxes(recorded.messages);
  }
  // Every objective of every magnification chosen, then an order number typed.
  static void ChooseEveryObjective(sundrell::CWizPage3& page) {
    using namespace sundrell::objctl;
    qzui::ControlView& view = page.view();
    for (int m = 0; m < view.Count(kMagnification); ++m) {
      view.UserSelect(kMagnification, m);
      for (int r = 0; r < view.Count(kOrderNumber); ++r) view.UserSelect(kOrderNumber, r);
    }
    view.UserEdit(kOrderNumber, "731009");
  }

  qztest::TestEnv testEnv;
  std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, testEnv.dir().path());
  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  sundrell::GuardedTimers timers{recorded.timers};
  sundrell::BusyCursor busy{recorded.waitCursor, {}};
  sundrell::CSundrellApp app{kyr, strings, recorded.messages};
  sundrell::MainDialogEnvironment env;
};

TEST_P(DemoKitColumns, EveryColumnTheWizardReadsIsInTheKitInItsForm) {
  qz::testing::KitColumnReads columns(root);
  sundrell::CSundrellDlg dialog(env);
  dialog.SetCloseWindow([] {});
  dialog.OnInitDialog();
  int positions = 0;
  dialog.sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
    auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
    const sundrell::CStand& stand = dialog.stand();
    columns.Name(stand.lamp1Handle, "Lamp1");
    columns.Name(stand.lamp2Handle, "Lamp2");
    for (int step = 0; step < 60 && !sheet.HasEnded(); ++step) {
      sheet.DeliverPosted();
      if (auto* page = dynamic_cast<sundrell::CWizPage3*>(sheet.GetActivePage())) {
        ChooseEveryObjective(*page);
        ++positions;
      }
      if (sheet.FinishShown())
        sheet.PressFinish();
      else
        sheet.PressNext();
    }
  });
  dialog.OnShowWindow(true);
  dialog.view().UserClick(sundrell::mainctl::kStart);

  EXPECT_EQ(dialog.stand().standType, GetParam() ? 302 : 102);
  EXPECT_EQ(dialog.sheetResult(), sundrell::kIdWizFinish);
  EXPECT_EQ(positions, 6) << "every position of the demo nosepiece";
  // The inverted stand's wizard announces the change-over to the procedure settings.
  EXPECT_EQ(Boxes(), GetParam() ? ": This is to inform you that it needs some seconds until the next dialog will "
                                  "appear. The microscope will now be adjusted in the configuration of the actual "
                                  "procedure settings. Please press OK to start ... and wait some seconds!\n"
                                : "");
  EXPECT_EQ(columns.Faults(kyr.calls()), Lines{});
  // The objective data the page reads when an objective is chosen.
  const std::set<std::string> read = columns.Columns(kyr.calls());
  for (const char* column : {"Lens.Phase", "Lens.ImmType", "Lens.Magnification", "Lens.Description"})
    EXPECT_EQ(read.count(column), 1u) << column;
  EXPECT_EQ(read.count("Lens.Icr"), GetParam() ? 1u : 0u) << "read only while the IC prism list is shown";
}

INSTANTIATE_TEST_SUITE_P(Stands, DemoKitColumns, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InvertedStand" : "DemoKit");
                         });

}  // namespace
