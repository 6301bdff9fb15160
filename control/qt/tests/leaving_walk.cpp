// The control program on the kit of a simulated stand, on a real X server
// (run by xvfb_session.sh), as its main() makes it: a setup page shown in
// the sheet its main-window button opens, an edit made on it, and the page
// left in one of the user's ways without going to another tab: the sheet's
// close box or Escape typed into it (then Exit), or the program ended with
// the sheet open (Exit, the main window's close box, SIGTERM as at the end
// of the session). The pages: the fluorescence sheet's Setup page (another
// filter cube and its first fluorochrome chosen for a position) and the
// nosepiece sheet's Objectives page (another order number typed for a
// row). The program started again shows the edit; the objective is also
// in the kit's turret data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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
#include "control/sheets/nosepiece/objective_setup_page.h"
#include "control/sheets/nosepiece/qt/nosepiece_sheet_window.h"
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

// Where a run goes once the main window is shown: the sheet its button
// opens and the page of it shown.
template <class Sheet, class Page>
struct Opening {
  qzui::ControlId button;
  std::function<Sheet*(MainDialogWindow&)> sheet;
  std::function<Page&(Sheet&, CMicSession&)> page;
};

// One run of the program on the kit: `act` runs on its event loop once the
// main window is shown, with the sheet opened from its button and the page
// shown in it.
template <class Sheet, class Page>
class ProgramRun {
 public:
  using Act = std::function<void(MainDialogWindow&, Sheet&, Page&)>;

  ProgramRun(const std::string& settingsPath, const Opening<Sheet, Page>& opening, Act act) {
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
        Sheet* sheet = opening.sheet(dialog);
        if (sheet == nullptr) {
          ADD_FAILURE() << "no such sheet";
          dialog.close();
          return;
        }
        QWidget* button = qzui::FindControl(&dialog, opening.button);
        if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        Page& page = opening.page(*sheet, dialog.model().session());
        if (sheet->sheet().GetPageIndex(&page) < 0) {
          ADD_FAILURE() << "the page is not in the sheet";
          dialog.close();
          return;
        }
        sheet->sheet().SetActivePage(&page);
        Settle();
        shown = sheet->IsVisible() && sheet->sheet().IsActivePage(&page);
        positions = dialog.model().session().fluorescencePositions;
        boxesOnOpening = boxes.shown.size();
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
  // The boxes the sheet and page showed on opening (e.g. a focus drive
  // lowered for the page).
  std::size_t boxesOnOpening = 0;
};

template <class Sheet, class Page, class F>
ProgramRun(const std::string&, const Opening<Sheet, Page>&, F) -> ProgramRun<Sheet, Page>;

const Opening<QtFluorescenceSheet, CFLOsetupPage> kFluorescenceSetup{
    mainids::kFluorescenceButton,
    [](MainDialogWindow& dialog) { return dynamic_cast<QtFluorescenceSheet*>(dialog.model().fluorescenceSheet()); },
    [](QtFluorescenceSheet& sheet, CMicSession& session) -> CFLOsetupPage& {
      if (session.fluorescencePositions == 8) return sheet.setup8Page();
      return sheet.setupPage();
    }};

const Opening<QtNosepieceSheet, CTURsetup> kObjectives{
    mainids::kNosepieceButton,
    [](MainDialogWindow& dialog) { return dynamic_cast<QtNosepieceSheet*>(dialog.model().nosepieceSheet()); },
    [](QtNosepieceSheet& sheet, CMicSession&) -> CTURsetup& { return sheet.setupPage(); }};

// The page shown is left the way of the case; the sheet's own ways out are
// followed by Exit.
template <class Sheet>
void Leave(Way way, MainDialogWindow& dialog, Sheet& sheet) {
  QWidget* exit = qzui::FindControl(&dialog, mainids::kExit);
  if (exit == nullptr) {
    ADD_FAILURE() << "no Exit button";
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
}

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

  ProgramRun first(settings, kFluorescenceSetup,
                   [&](MainDialogWindow& dialog, QtFluorescenceSheet& sheet, CFLOsetupPage& page) {
                     choose(page, dialog.model().session());
                     if (cube.empty()) {
                       dialog.close();
                       return;
                     }
                     Leave(way, dialog, sheet);
                   });
  ASSERT_EQ(first.ran, 1);
  ASSERT_TRUE(first.shown) << "the fluorescence sheet was shown";
  ASSERT_FALSE(cube.empty()) << "no other cube of the module's list is offered";
  EXPECT_TRUE(first.boxes.shown.empty()) << first.boxes.shown.front().text;

  std::string shownCube, shownDescription;
  ProgramRun second(settings, kFluorescenceSetup,
                    [&](MainDialogWindow& dialog, QtFluorescenceSheet&, CFLOsetupPage& page) {
                      shownCube = Selected(page.view(), floids::kCubeBoxes[static_cast<std::size_t>(row)]);
                      shownDescription = Selected(page.view(), floids::kFluorochromeBoxes[static_cast<std::size_t>(row)]);
                      dialog.close();
                    });
  ASSERT_EQ(second.ran, 1);
  EXPECT_EQ(shownCube, cube) << "position " << row + 1 << " held " << before;
  EXPECT_EQ(shownDescription, description);
}

// The Lens value of a hole in the kit's objective data: the file of mic
// with the turret's table, its row O<hole> read by the table's column names.
std::string StoredOrderNumber(const std::string& kit, int hole) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kit + "/mic")) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("[TurretOper]", 0) == 0) files.push_back(entry.path().string());
  }
  if (files.size() != 1) return "(" + std::to_string(files.size()) + " files with a turret table)";
  std::ifstream in(files.front());
  std::vector<std::string> columns;
  std::string line;
  bool table = false;
  const auto split = [](const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
      if (!part.empty()) parts.push_back(part);
    return parts;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) table = line == "[TurretOper]";
    if (!table) continue;
    if (line.rfind("ColumnName=", 0) == 0) columns = split(line.substr(11), ' ');
    const std::string key = "O" + std::to_string(hole) + "=";
    if (line.rfind(key, 0) != 0) continue;
    const auto lens = std::find(columns.begin(), columns.end(), "Lens");
    const std::vector<std::string> values = split(line.substr(key.size()), ',');
    const auto at = static_cast<std::size_t>(lens - columns.begin());
    return lens != columns.end() && at < values.size() ? values[at] : "(no Lens value)";
  }
  return "(no row " + std::to_string(hole) + ")";
}

std::string LensDescription(CMicSession& session, const std::string& number) {
  if (session.lens == nullptr) return {};
  char description[512] = {};
  std::uint32_t err = 0;
  session.kyr().LenGetDescription(session.lens, description, sizeof description, number.c_str(), &err);
  return err == 0 ? std::string(description, strnlen(description, sizeof description)) : std::string();
}

TEST_P(LeavingWalk, TheOrderNumberTypedOnTheObjectivesPageIsStoredAndShownAfterARestart) {
  const Way way = GetParam().way;
  constexpr int kRow = 0;
  std::string before, typed, description;
  bool editorShown = false;
  ProgramRun first(settings, kObjectives, [&](MainDialogWindow& dialog, QtNosepieceSheet& sheet, CTURsetup& page) {
    auto* widget = dynamic_cast<ObjectiveSetupPageWidget*>(sheet.PageWidget(&page));
    auto* orderNumber = widget != nullptr ? qobject_cast<QComboBox*>(qzui::FindControl(widget, setupids::kOrderNumber))
                                          : nullptr;
    if (orderNumber == nullptr || orderNumber->lineEdit() == nullptr || widget->table()->rowCount() <= kRow) {
      dialog.close();
      return;
    }
    editorShown = true;
    // The row picked with the mouse, as the user picks it.
    QTableWidget* table = widget->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(kRow, 0)).center());
    Settle();
    before = page.Cell(kRow, "Order No.");
    // An objective of the kit's list other than the one the row holds.
    for (const char* number : {"731004", "731006", "731003"}) {
      if (number == before || LensDescription(dialog.model().session(), number).empty()) continue;
      typed = number;
      break;
    }
    if (page.selectedRow() != kRow || typed.empty()) {
      dialog.close();
      return;
    }
    orderNumber->lineEdit()->selectAll();
    QTest::keyClicks(orderNumber->lineEdit(), QString::fromStdString(typed));
    Settle();
    description = page.Cell(kRow, "Description");
    EXPECT_EQ(page.Cell(kRow, "Order No."), typed) << "the row shows the number typed";
    EXPECT_FALSE(description.empty()) << "the description filled in";
    Leave(way, dialog, sheet);
  });
  ASSERT_EQ(first.ran, 1);
  ASSERT_TRUE(first.shown) << "the nosepiece sheet was shown on its Objectives page";
  ASSERT_TRUE(editorShown) << "the page's list and Order No. box";
  ASSERT_FALSE(typed.empty()) << "row " << kRow + 1 << " was selected and another objective is known";
  EXPECT_EQ(qzui::testing::ShownBoxes(first.boxes, first.boxesOnOpening), "") << "boxes on the edit and the way out";
  EXPECT_EQ(StoredOrderNumber(kit, kRow + 1), typed) << "row " << kRow + 1 << " held " << before;

  std::string shownNumber, shownDescription;
  ProgramRun second(settings, kObjectives, [&](MainDialogWindow& dialog, QtNosepieceSheet&, CTURsetup& page) {
    shownNumber = page.Cell(kRow, "Order No.");
    shownDescription = page.Cell(kRow, "Description");
    dialog.close();
  });
  ASSERT_EQ(second.ran, 1);
  EXPECT_EQ(shownNumber, typed) << "row " << kRow + 1 << " held " << before;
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
