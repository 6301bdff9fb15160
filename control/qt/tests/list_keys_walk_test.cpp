// Every list of the control program's sheets and dialogs by the keyboard:
// the main dialog on a copy of the demo kit (and of the demo kit as the
// inverted stand), in expert mode so that every page shows; every window
// the main dialog opens, every page clicked, and on each the keys walked
// through every list shown (qzui::testing::ListKeyFaults): the row the
// keys choose is the list's selection, kept so that the page hears of it.
#include <gmock/gmock.h>

#include <QAbstractItemView>
#include <QHeaderView>

#include <set>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/qt/tests/main_dialog_walk.h"
#include "control/shell/tests/shell_test_support.h"
#include "control/user_settings.h"

namespace {

using namespace pelvoran;

class ListKeysWalk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    ASSERT_TRUE(kit.registered());
    if (GetParam()) kit.MakeInvertedStand();
    pelvoran::testing::TakeProgramStrings(recorded.strings);
    CMICINIdata settings(ui, userSettings);
    settings.SetDefaults();
    settings.expertMode = 1;
    ASSERT_EQ(settings.Save(), 1);
  }

  pelvoran::testing::DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  const std::string userSettings = kit.env.dir().Path("micini.dat");
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::Services ui = recorded.view();
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand invertedStand{kyr};
};

TEST_P(ListKeysWalk, EveryListOfEverySheetWorksByTheKeyboard) {
  MainDialogWindow window(kyr, ui, windows, app, sheets, invertedStand.Objects(), userSettings);
  CTest1Dlg& model = window.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  window.show();
  pelvoran::testing::MainDialogWalk walk(window, recorded.messages, GetParam() ? "ListKeys.InvertedStand" : "ListKeys.DemoKit");
  std::set<std::string> lists;
  std::vector<std::string> faults;
  walk.onPage = [&](const std::string& where, QWidget* shown) {
    for (QAbstractItemView* list : shown->findChildren<QAbstractItemView*>())
      if (list->isVisibleTo(shown) && qobject_cast<QHeaderView*>(list) == nullptr &&
          list->selectionMode() != QAbstractItemView::NoSelection)
        lists.insert(where + ": " + list->accessibleName().toStdString());
    const std::size_t boxes = recorded.messages.shown.size();
    for (const std::string& fault : qzui::testing::ListKeyFaults(shown)) faults.push_back(where + ": " + fault);
    // Choosing a row by the keys is no failure.
    for (std::size_t i = boxes; i < recorded.messages.shown.size(); ++i)
      faults.push_back(where + ": box " + recorded.messages.shown[i].caption + ": " + recorded.messages.shown[i].text);
  };
  walk.Run(50);
  model.OnCancel();

  EXPECT_THAT(faults, ::testing::IsEmpty());
  // The lists of the demo kit's sheets: the objectives, the filter cubes
  // and their fluorochromes, the mounts and camera chips.
  std::string walked;
  for (const std::string& list : lists) walked += "\n  " + list;
  for (const char* name : {"Nosepiece/Objectives: Objectives", ": Filter cubes", ": Fluorochromes", ": Mounts",
                           ": TV camera chips"})
    EXPECT_NE(walked.find(name), std::string::npos) << name << " not walked; walked:" << walked;
}

INSTANTIATE_TEST_SUITE_P(Stands, ListKeysWalk, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "InvertedStand" : "DemoKit");
});

}  // namespace
