// Every list of the control program's sheets by the keyboard on the kit of
// every simulated stand (simulator/simulated_kit.sh), in expert mode so that
// every page shows: on each page the keys walk every list shown
// (qzui::testing::ListKeyFaults: Tab and Shift+Tab leave it, the arrows
// move through its rows) while the stand's transcript is read: moving the
// focus and moving through the rows sends the stand nothing. On the
// objective setup page, with "Change objective" on, Tab and Shift+Tab from
// the list reach every editor and button of the page.
#include <gmock/gmock.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QThread>

#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/qt/tests/main_dialog_walk.h"
#include "control/sheets/nosepiece/objective_setup_page.h"
#include "control/shell/tests/shell_test_support.h"
#include "control/user_settings.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "simulator/transcript.h"

namespace {

using namespace pelvoran;

// The host's lines of the entries (a line cut by the read goes whole).
std::string HostLines(const std::vector<qzsim::TranscriptEntry>& entries) {
  std::string lines;
  for (const qzsim::TranscriptEntry& entry : entries)
    if (entry.direction == qzsim::TranscriptEntry::Direction::kFromHost) lines += entry.bytes;
  return lines;
}

// The control id of the widget the focus is on (an editable combo box's
// line goes by its box).
qzui::ControlId FocusedControl() {
  const QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return 0;
  if (const auto* combo = qobject_cast<const QComboBox*>(focus->parentWidget())) return qzui::GetControlId(combo);
  return qzui::GetControlId(focus);
}

// The controls Tab (or Shift+Tab) reaches from the list until it comes back
// to it, at most 60 steps.
std::set<qzui::ControlId> TabRound(QWidget* list, bool back) {
  std::set<qzui::ControlId> reached;
  list->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    if (QApplication::focusWidget() == list) break;
    reached.insert(FocusedControl());
  }
  return reached;
}

class ListKeysOnStands : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    pelvoran::testing::TakeProgramStrings(recorded.strings);
  }

  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
  const std::string userSettings = env.dir().Path("micini.dat");
  qzui::testing::RecordingServices recorded;
  qzui::Services ui = recorded.view();
  qzui::WindowRegistry windows;
};

TEST_P(ListKeysOnStands, TheKeysInListsSendTheStandNothing) {
  qztest::ScriptedKit simulated(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                GetParam());
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  {
    CMICINIdata settings(ui, userSettings);
    settings.SetDefaults();
    settings.expertMode = 1;
    settings.changeObjectiveCheck = 1;
    ASSERT_EQ(settings.Save(), 1);
  }
  qz::ProductionKyrApi kyr;
  CTest1App app(kyr, recorded.processes, recorded.messages);
  PelvoranSheetFactory sheets;
  InvertedStand invertedStand(kyr);
  MainDialogWindow window(kyr, ui, windows, app, sheets, invertedStand.Objects(), userSettings);
  ASSERT_EQ(window.model().OnInitDialog(), 1);
  window.show();
  qzsim::TranscriptFileReader transcript(kit + "/LOG/qzstandsim.transcript");
  pelvoran::testing::MainDialogWalk walk(window, recorded.messages, "ListKeysOnStands." + GetParam());
  std::vector<std::string> faults;
  std::set<std::string> walked;
  walk.onPage = [&](const std::string& where, QWidget* shown) {
    std::vector<QAbstractItemView*> lists;
    for (QAbstractItemView* list : shown->findChildren<QAbstractItemView*>())
      if (list->isVisibleTo(shown) && list->isEnabled() && qobject_cast<QHeaderView*>(list) == nullptr &&
          list->model() != nullptr && list->model()->rowCount(list->rootIndex()) > 0)
        lists.push_back(list);
    if (lists.empty()) return;
    // What opening the page sent is in the transcript by now.
    QThread::msleep(100);
    transcript.Take();
    for (const std::string& fault : qzui::testing::ListKeyFaults(shown)) faults.push_back(where + ": " + fault);
    for (QAbstractItemView* list : lists) {
      walked.insert(where + ": " + list->accessibleName().toStdString());
      if (qzui::GetControlId(list) != setupids::kList) continue;
      // The objective setup page: every editor and button the stand offers
      // within reach (the keys chose a row: the editors are enabled).
      for (const bool back : {false, true}) {
        const std::set<qzui::ControlId> reached = TabRound(list, back);
        for (const qzui::ControlId id : {setupids::kMagnification, setupids::kOrderNumber, setupids::kDescription,
                                         setupids::kDiscard, setupids::kChangeObjective, setupids::kHelp}) {
          const QWidget* control = qzui::FindControl(shown, id);
          if (id != setupids::kChangeObjective && (control == nullptr || !control->isEnabled()))
            faults.push_back(where + ": control " + std::to_string(id) + " not offered");
          if (control != nullptr && control->isEnabled() && control->isVisibleTo(shown) && reached.count(id) == 0)
            faults.push_back(where + ": " + (back ? "Shift+Tab" : "Tab") + " does not reach control " +
                             std::to_string(id));
        }
      }
    }
    QThread::msleep(100);
    if (const std::string sent = HostLines(transcript.Take()); !sent.empty())
      faults.push_back(where + ": the keys sent " + qzsim::Transcript::Escaped(sent));
  };
  walk.Run(50);
  window.model().OnCancel();
  EXPECT_THAT(faults, ::testing::IsEmpty());
  std::string seen;
  for (const std::string& list : walked) seen += "\n  " + list;
  EXPECT_NE(seen.find("Nosepiece/Objectives: Objectives"), std::string::npos) << "walked:" << seen;
}

INSTANTIATE_TEST_SUITE_P(Stands, ListKeysOnStands, ::testing::ValuesIn(pelvoran::testing::ControlledStands()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
