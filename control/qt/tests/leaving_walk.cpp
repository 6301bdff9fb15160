// The control program on the kit of a simulated stand, on a real X server
// (run by xvfb_session.sh), as its main() makes it: the fluorescence sheet
// opened from its button, another filter cube (and its first fluorochrome)
// chosen for a position on the Setup page, and the page left in one of the
// user's ways without going to another tab: the sheet's close box or Escape
// typed into it (then Exit), or the program ended with the sheet open (Exit,
// the main window's close box, SIGTERM as at the end of the session). The
// program started again shows the new cube and its description.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/fluorescence/qt/fluorescence_windows.h"
#include "control/user_settings.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace pelvoran;

enum class Way { CloseBox, Escape, Exit, MainCloseBox, SessionEnd };

struct Case {
  const char* stand;
  Way way;
};

const char* WayName(Way way) {
  switch (way) {
    case Way::CloseBox: return "TheSheetsCloseBox";
    case Way::Escape: return "Escape";
    case Way::Exit: return "Exit";
    case Way::MainCloseBox: return "TheMainWindowsCloseBox";
    case Way::SessionEnd: return "TheSessionsEnd";
  }
  return "";
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.stand << " " << WayName(c.way); }

void Settle(int ms = 300) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// One run of the program on the kit: `act` runs on its event loop once the
// main window is shown, with the fluorescence sheet's Setup page shown.
class ProgramRun {
 public:
  using Act = std::function<void(MainDialogWindow&, QtFluorescenceSheet&, CFLOsetupPage&)>;

  ProgramRun(const std::string& settingsPath, Act act) {
    ControlStringTable strings;
    qzui::QtServices qt(strings);
    qzui::testing::RecordingProcesses processes;
    qzui::testing::RecordingHelp help;
    const qzui::Services services{boxes, qt.beeper, help, qt.waitCursor, processes, qt.clock, strings, qt.timers};
    qz::ProductionKyrApi kyr;
    CTest1App app(kyr, processes, boxes);
    PelvoranSheetFactory sheets;
    InvertedStand inverted(kyr);
    app.InitInstance([&] {
      MainDialogWindow dialog(kyr, services, qt.windows, app, sheets, inverted.Objects(), settingsPath);
      QTimer start;
      start.setSingleShot(true);
      QObject::connect(&start, &QTimer::timeout, [&] {
        auto* sheet = dynamic_cast<QtFluorescenceSheet*>(dialog.model().fluorescenceSheet());
        if (sheet == nullptr) {
          ADD_FAILURE() << "no fluorescence sheet";
          dialog.close();
          return;
        }
        QWidget* button = qzui::FindControl(&dialog, mainids::kFluorescenceButton);
        if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        const bool eight = dialog.model().session().fluorescencePositions == 8;
        CFLOsetupPage& page = eight ? static_cast<CFLOsetupPage&>(sheet->setup8Page()) : sheet->setupPage();
        sheet->sheet().SetActivePage(&page);
        Settle();
        shown = sheet->IsVisible();
        positions = dialog.model().session().fluorescencePositions;
        act(dialog, *sheet, page);
      });
      start.start(0);
      ran = dialog.DoModal();
    });
  }

  qzui::testing::RecordingMessageBoxes boxes;
  int ran = -1;
  bool shown = false;
  int positions = 0;
};

std::string Selected(const qzui::ControlView& v, qzui::ControlId box) {
  return v.CurSel(box) < 0 ? std::string() : v.ItemText(box, v.CurSel(box));
}

class LeavingWalk : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    simulated = std::make_unique<qztest::ScriptedKit>(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh",
                                                      QZ_BIN_PARENT, kit, GetParam().stand);
    ASSERT_TRUE(simulated->ok()) << simulated->error();
  }

  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
  const std::string settings = env.dir().Path("micini.dat");
  std::unique_ptr<qztest::ScriptedKit> simulated;
};

TEST_P(LeavingWalk, TheCubeChosenOnTheSetupPageIsShownAfterARestart) {
  const Way way = GetParam().way;
  int row = -1;
  std::string before, cube, description;
  // A cube the module's list holds (the library takes only those), with a
  // fluorochrome list where one is offered.
  const auto choose = [&](CFLOsetupPage& page, CMicSession& session) {
    qzui::ControlView& v = page.view();
    row = session.fluorescencePositions >= 4 ? 3 : session.fluorescencePositions - 1;
    const qzui::ControlId cubeBox = floids::kCubeBoxes[static_cast<std::size_t>(row)];
    const qzui::ControlId fluoBox = floids::kFluorochromeBoxes[static_cast<std::size_t>(row)];
    before = Selected(v, cubeBox);
    char list[4096] = {};
    std::uint32_t err = 0;
    session.kyr().FloGetAllOrviaNames(session.fluorescence, list, sizeof list,
                                      session.advancedFilterNaming != 0 ? 5 : 4, &err);
    const std::string names = "," + std::string(list);
    for (int i = 0; i < v.Count(cubeBox); ++i) {
      const std::string name = v.ItemText(cubeBox, i);
      if (name.empty() || name == before || name == "--" || names.find("," + name + ",") == std::string::npos)
        continue;
      v.UserSelect(cubeBox, i);
      const bool listed = v.Count(fluoBox) > 0;
      if (cube.empty() || listed) {
        cube = name;
        description = listed ? v.ItemText(fluoBox, 0) : std::string();
      }
      if (listed) break;
    }
    if (cube.empty()) return;
    v.UserSelect(cubeBox, v.FindStringExact(cubeBox, -1, cube));
    if (!description.empty()) v.UserSelect(fluoBox, v.FindStringExact(fluoBox, -1, description));
  };

  ProgramRun first(settings, [&](MainDialogWindow& dialog, QtFluorescenceSheet& sheet, CFLOsetupPage& page) {
    choose(page, dialog.model().session());
    QWidget* exit = qzui::FindControl(&dialog, mainids::kExit);
    if (cube.empty() || exit == nullptr) {
      dialog.close();
      return;
    }
    switch (way) {
      case Way::CloseBox:
      case Way::Escape:
        if (way == Way::CloseBox) {
          sheet.window()->close();
        } else {
          QTest::keyClick(sheet.window(), Qt::Key_Escape);
        }
        Settle();
        EXPECT_FALSE(sheet.IsVisible()) << "the sheet closed";
        QTest::mouseClick(exit, Qt::LeftButton);
        break;
      case Way::Exit: QTest::mouseClick(exit, Qt::LeftButton); break;
      case Way::MainCloseBox: dialog.close(); break;
      case Way::SessionEnd: ::raise(SIGTERM); break;
    }
  });
  ASSERT_EQ(first.ran, 1);
  ASSERT_TRUE(first.shown) << "the fluorescence sheet was shown";
  ASSERT_FALSE(cube.empty()) << "no other cube of the module's list is offered";
  EXPECT_TRUE(first.boxes.shown.empty()) << first.boxes.shown.front().text;

  std::string shownCube, shownDescription;
  ProgramRun second(settings, [&](MainDialogWindow& dialog, QtFluorescenceSheet&, CFLOsetupPage& page) {
    shownCube = Selected(page.view(), floids::kCubeBoxes[static_cast<std::size_t>(row)]);
    shownDescription = Selected(page.view(), floids::kFluorochromeBoxes[static_cast<std::size_t>(row)]);
    dialog.close();
  });
  ASSERT_EQ(second.ran, 1);
  EXPECT_EQ(shownCube, cube) << "position " << row + 1 << " held " << before;
  EXPECT_EQ(shownDescription, description);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const char* stand : {"qz4000", "kev", "revar2"})
    for (Way way : {Way::CloseBox, Way::Escape, Way::Exit, Way::MainCloseBox, Way::SessionEnd})
      cases.push_back({stand, way});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Stands, LeavingWalk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.stand) + "_" + WayName(info.param.way);
                         });

}  // namespace
