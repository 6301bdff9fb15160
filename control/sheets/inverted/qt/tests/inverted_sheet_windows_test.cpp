// The inverted research stand's procedure and condenser sheets through the
// program's main dialog and sheet factory, offscreen, on a copy of the demo
// kit turned into the inverted stand (stand UJO2, the transmitted-light
// module served by "Trdia8"). Screenshots in build/screenshots.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/inverted/qt/inverted_sheet_windows.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/temp_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace pelvoran;

using qztest::ReadFile;

void Rewrite(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string text = ReadFile(path);
  for (const auto& [from, to] : edits) text = std::regex_replace(text, std::regex(from), to);
  std::ofstream(path) << text;
}

TEST(InvertedStandSheets, ButtonsOpenTheRealProcedureAndCondenserSheets) {
  qzui::testing::EnsureApplication();
  qzres::InitToolkitResources();
  pelvoran::testing::DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  Rewrite(fs::path(kit.root) / "kyr.ini", {{"KEV2", "UJO2"}, {"Trdiamod=CONDENSER", "Trdiamod=Trdia8"}});
  Rewrite(fs::path(kit.root) / "phys.ini", {{"KEV2", "UJO2"}, {"CONDENSER=UJO2", "Trdia8=UJO2"}});
  ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));

  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable program;
  for (std::int32_t id = 100; id < 62000; ++id) {
    std::string text = program.Text(id);
    if (!text.empty()) recorded.strings.texts[id] = text;
  }
  recorded.messages.defaultAnswer = qzui::MessageResult::No;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand inverted{kyr};
  MainDialogWindow window(kyr, recorded.view(), windows, app, sheets, inverted.Objects(),
                          kit.env.dir().Path("micini.dat"));
  CTest1Dlg& model = window.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  window.show();
  ASSERT_TRUE(model.session().IsUjo2Stand());
  recorded.messages.shown.clear();  // the start-up's own boxes on this kit are not the sheets'

  // "TRD" on this stand: the condenser sheet.
  QWidget* trd = qzui::FindControl(&window, mainids::kTransmittedLightButton);
  ASSERT_TRUE(trd->isEnabled());
  QTest::mouseClick(trd, Qt::LeftButton);
  auto* condenser = dynamic_cast<QtUjo2CondenserSheet*>(model.condenserSheet());
  ASSERT_NE(condenser, nullptr);
  ASSERT_NE(condenser->condenserSheet(), nullptr);
  EXPECT_TRUE(condenser->window()->isVisible());
  EXPECT_EQ(condenser->window()->windowTitle(), "UJO2 Condensor Settings");
  EXPECT_EQ(model.condenserSheetShown, 1);
  model.OnTimer();  // polls the active condenser page
  EXPECT_FALSE(qzui::testing::SaveScreenshot(condenser->window(), "Pelvoran.CondenserSheet").isEmpty());
  EXPECT_TRUE(recorded.messages.shown.empty());
  condenser->window()->close();  // offers to save the table (answered No)
  EXPECT_FALSE(condenser->window()->isVisible());
  EXPECT_EQ(model.condenserSheetShown, 0);
  ASSERT_EQ(recorded.messages.shown.size(), 1u);
  EXPECT_EQ(recorded.messages.shown[0].text, "Would you like to save your condensor settings within the microscope?");
  recorded.messages.shown.clear();

  // "PCO": the procedure change-over sheet; the main window waits while it
  // is shown and comes back when it is closed.
  QWidget* pco = qzui::FindControl(&window, mainids::kPcoButton);
  ASSERT_TRUE(pco->isEnabled());
  QTest::mouseClick(pco, Qt::LeftButton);
  auto* procedure = dynamic_cast<QtUjo2ProcedureSheet*>(model.procedureSheet());
  ASSERT_NE(procedure, nullptr);
  EXPECT_TRUE(procedure->window()->isVisible());
  EXPECT_EQ(procedure->window()->windowTitle(), "UJO2 Procedure Change Over");
  EXPECT_EQ(model.procedureSheetShown, 1);
  EXPECT_FALSE(window.isEnabled());
  model.OnTimer();
  EXPECT_TRUE(procedure->IsActivePage(1));
  EXPECT_FALSE(qzui::testing::SaveScreenshot(procedure->window(), "Pelvoran.ProcedureSheet").isEmpty());
  const QString caption = window.windowTitle();
  procedure->window()->close();
  EXPECT_FALSE(procedure->window()->isVisible());
  EXPECT_EQ(model.procedureSheetShown, 0);
  EXPECT_TRUE(window.isEnabled());
  EXPECT_EQ(window.windowTitle(), caption);

  for (const auto& box : recorded.messages.shown) ADD_FAILURE() << box.caption << ": " << box.text;
  QTest::mouseClick(qzui::FindControl(&window, mainids::kExit), Qt::LeftButton);
  EXPECT_TRUE(model.closing());
  qzui::testing::ProcessEvents();
}

}  // namespace
