// The columns the control program reads from the demo kit's data files: the
// program's main dialog on a copy of the demo kit (and of the demo kit as
// the inverted stand, where the objective's IC prism is shown) through a
// facade that logs every call; every sheet opened, every page clicked, and
// on the objective setup page every objective of every magnification
// chosen for every hole and an order number typed. Every column read must
// be in the kit's files in the form the program reads it, and no box
// reports a read of the objective data.
#include <gtest/gtest.h>


#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/kyr_api/testing/kit_column_reads.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/qt/tests/main_dialog_walk.h"
#include "control/sheets/nosepiece/qt/nosepiece_sheet_window.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using qz::testing::FakeKyrApi;
using Lines = std::vector<std::string>;

// Every objective of every magnification chosen for every hole, then an
// order number typed; the records are not written.
void ChooseEveryObjective(CTURsetup& page) {
  qzui::ControlView& view = page.view();
  for (int row = 0; row < page.rowCount(); ++row) {
    page.OnSelectRow(row);
    for (int m = 0; m < view.Count(setupids::kMagnification); ++m) {
      view.UserSelect(setupids::kMagnification, m);
      for (int k = 0; k < view.Count(setupids::kOrderNumber); ++k) view.UserSelect(setupids::kOrderNumber, k);
    }
    view.UserEdit(setupids::kOrderNumber, "731009");
  }
  view.UserClick(setupids::kDiscard);
}

class DemoKitColumns : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    ASSERT_TRUE(kit.registered());
    if (GetParam()) kit.MakeInvertedStand();
    kyr.PassThrough(production, FakeKyrApi::FunctionNames());
    pelvoran::testing::TakeProgramStrings(recorded.strings);
  }

  pelvoran::testing::DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand invertedStand{kyr};
};

TEST_P(DemoKitColumns, EveryColumnTheProgramReadsIsInTheKitInItsForm) {
  MainDialogWindow window(kyr, recorded.view(), windows, app, sheets, invertedStand.Objects(),
                          kit.env.dir().Path("micini.dat"));
  CTest1Dlg& model = window.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  window.show();
  qz::testing::KitColumnReads columns(kit.root);
  columns.Name(model.session().lamp1, "Lamp1");
  columns.Name(model.session().lamp2, "Lamp2");

  pelvoran::testing::MainDialogWalk walk(window, recorded.messages, GetParam() ? "Columns.InvertedStand" : "Columns.DemoKit");
  bool objectivesChosen = false;
  walk.onPage = [&](const std::string& where, QWidget*) {
    if (where != "Nosepiece/Objectives") return;
    auto* nosepiece = dynamic_cast<QtNosepieceSheet*>(model.nosepieceSheet());
    ASSERT_NE(nosepiece, nullptr);
    EXPECT_EQ(nosepiece->setupPage().view().IsVisible(setupids::kIcPrism), GetParam());
    ChooseEveryObjective(nosepiece->setupPage());
    objectivesChosen = true;
  };
  walk.Run(50);
  model.OnCancel();

  EXPECT_TRUE(objectivesChosen);
  for (const auto& event : walk.events()) {
    EXPECT_EQ(event.what.find("box Lens:"), std::string::npos) << event.where << ": " << event.what;
    EXPECT_EQ(event.what.find("was not found"), std::string::npos) << event.where << ": " << event.what;
  }
  EXPECT_EQ(columns.Faults(kyr.calls()), Lines{});
  const std::set<std::string> read = columns.Columns(kyr.calls());
  for (const char* column : {"Lens.Phase", "Lens.ImmType", "Lens.Icr", "Lens.Magnification", "Lens.Description",
                             "Turret.Mag", "Turret.Lens"})
    EXPECT_EQ(read.count(column), 1u) << column;
}

INSTANTIATE_TEST_SUITE_P(Stands, DemoKitColumns, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InvertedStand" : "DemoKit");
                         });

}  // namespace
