// The wizard on a kit of every simulated stand.
#include <gtest/gtest.h>

#include <set>

#include "app_common/procedure_pages/condenser_pages.h"
#include "app_common/procedure_pages/method_tab.h"
#include "app_common/procedure_pages/procedure_selection_page.h"
#include "wizard/shell/pages/component_page.h"
#include "wizard/shell/pages/hosted_page.h"
#include "wizard/shell/tests/simulated_kit_rig.h"

namespace {

using wiztest::SimulatedKitRig;
using wiztest::WizardProgram;
using qzui::ControlId;
using qzui::ControlKind;
using qzui::ControlView;

// One control moved from what it shows: another entry of a list, another
// button of a radio group, the other state of a check box, another position
// of a spin or slider; a push button is pressed.
void Change(ControlView& view, ControlId id, std::vector<ControlId>& groupsDone) {
  if (!view.Has(id) || !view.IsEnabled(id) || !view.IsVisible(id)) return;
  switch (view.Kind(id)) {
    case ControlKind::ComboBox:
    case ControlKind::ListBox: {
      const int count = view.Count(id);
      if (count < 2) return;
      const int now = view.CurSel(id);
      int next = (now + 1) % count;
      for (int i = 0; i < count && view.ItemText(id, next) == view.ItemText(id, now); ++i) next = (next + 1) % count;
      view.UserSelect(id, next);
      return;
    }
    case ControlKind::RadioButton: {
      const std::vector<ControlId>* group = view.RadioGroupOf(id);
      const ControlId first = group != nullptr ? group->front() : id;
      if (std::find(groupsDone.begin(), groupsDone.end(), first) != groupsDone.end()) return;
      if (view.Check(id) != 0) return;
      groupsDone.push_back(first);
      view.UserClick(id);
      return;
    }
    case ControlKind::CheckBox:
    case ControlKind::PushButton:
      view.UserClick(id);
      return;
    case ControlKind::Spin:
    case ControlKind::Trackbar: {
      const int pos = view.Pos(id);
      const int to = pos < view.RangeMax(id) ? pos + 1 : pos - 1;
      view.UserScroll(id, 0, to);
      return;
    }
    default:
      return;
  }
}

void ChangePage(sundrell::SundrellPage& page) {
  std::vector<ControlId> groups;
  if (auto* p = dynamic_cast<sundrell::ComponentPage*>(&page)) {
    // Choices first, then the buttons that act on them.
    for (bool buttons : {false, true})
      for (const sundrell::PageControl& c : p->layout())
        if ((c.kind == ControlKind::PushButton) == buttons) Change(p->view(), c.id, groups);
    return;
  }
  auto* hosted = dynamic_cast<sundrell::HostedPage*>(&page);
  if (hosted == nullptr) return;
  qzui::PropertyPage& inner = hosted->page();
  if (auto* head = dynamic_cast<qz::CUJO2CondensorPPage1*>(&inner)) {
    for (ControlId id : {qz::headctl::kDry, qz::headctl::kOil, qz::headctl::kR23, qz::headctl::kNone})
      Change(head->view(), id, groups);
  } else if (auto* turret = dynamic_cast<qz::CUJO2CondensorPPage2*>(&inner)) {
    for (int hole = 2; hole <= 6; ++hole) Change(turret->view(), qz::TurretCombo(hole), groups);
  } else if (auto* procedure = dynamic_cast<qz::CUJO2ProcedureSwitchPPage1*>(&inner)) {
    Change(procedure->view(), qz::page1ctl::kObjectiveCombo, groups);
    qz::ProcedureMethodTab& tab = procedure->Tab(1);
    for (ControlId id : {qz::tabctl::kLampSlider, qz::tabctl::kApertureSlider, qz::tabctl::kCondenserDisc,
                         qz::tabctl::kPolariserOn, qz::tabctl::kFilterCube})
      Change(tab.view(), id, groups);
  }
}

class SimulatedStand : public SimulatedKitRig {};

// Where the stand is, not what it keeps: positions of its axes, the lamp's
// intensity, the inverted stand's current contrast method; and the marks of
// the session: the photo unit's flag that a stand link has it open, the
// older stands' count of setup changes. A restore does not move the stand.
bool IsNotKept(const std::string& unit, const std::string& key) {
  return key == "pos" || key == "fb" || key == "fine" || key == "zoom" || key == "x" || key == "y" ||
         key == "intensity" || key == "method" || (unit == "[Unit11]" && key == "c70") ||
         (unit == "[Unit50]" && key == "setup");
}

// As IsNotKept, and the nosepieces' operating and immersion modes, which the
// wizard switches as it drives the stand (put back only by a restore).
bool IsNotKeptOrMode(const std::string& unit, const std::string& key) {
  return IsNotKept(unit, key) || key == "imm" || (unit == "[Unit76]" && key == "mode");
}

// For each page and each item of a page in turn (each press of Next of a
// run without changes), on a kit made afresh: that page's controls changed
// and the page left with Next, then Cancel. What the change wrote, to the
// kit or the stand, makes the restore question come; Yes puts back every
// file of the kit and everything the stand keeps as they were before the
// program started, and says it did. Without a question, the kit and what
// the stand keeps are as the start left them. No library error is shown.
TEST_P(SimulatedStand, CancelWithTheRestoreLeavesTheKitAndTheStandAsTheyWere) {
  simulated.reset();
  int visits = 0;
  int retried = 0;
  for (int visit = 0; visit < 80; ++visit) {
    std::filesystem::remove_all(root);
    qztest::ScriptedKit kit(wiztest::kKitScript, QZ_BIN_PARENT, root, GetParam());
    ASSERT_TRUE(kit.ok()) << kit.error();
    const std::map<std::string, std::string> files = Files();
    const std::string state = kit.StandState();
    WizardProgram program;
    program.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
    bool beyondTheLastPage = false;
    std::string changedOn;
    std::string started;
    std::string written;
    program.Run([&](sundrell::CWizSheet& sheet) {
      started = kit.StandState();
      for (int step = 0; step < visit && !sheet.HasEnded() && !beyondTheLastPage; ++step) {
        sheet.DeliverPosted();
        if (sheet.FinishShown()) beyondTheLastPage = true;
        if (!beyondTheLastPage) sheet.PressNext();
      }
      sheet.DeliverPosted();
      if (beyondTheLastPage || sheet.FinishShown() || sheet.HasEnded()) {
        beyondTheLastPage = true;
        sheet.PressCancel();
        return;
      }
      auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      changedOn = std::string(page->className()) + " \"" + sheet.Title() + "\"";
      ChangePage(*page);
      sheet.DeliverPosted();
      if (!sheet.HasEnded()) sheet.PressNext();
      sheet.DeliverPosted();
      written = wiztest::KitDifferences(files, Files()) + wiztest::StateDifferences(started, kit.StandState(),
                                                                                    IsNotKeptOrMode);
      if (!sheet.HasEnded()) sheet.PressCancel();
    });
    if (beyondTheLastPage) break;
    // A line the start could not open is the machine's (a pseudo-terminal
    // of the run before still going away), not the wizard's: once more.
    if (program.Boxes().find("Cannot open port") != std::string::npos && retried++ == 0) {
      --visit;
      continue;
    }
    retried = 0;
    ++visits;
    SCOPED_TRACE("changed on " + changedOn);
    const std::string boxes = program.Boxes();
    const bool asked = boxes.find("SETUP interrupted: ") != std::string::npos;
    if (!written.empty()) {
      EXPECT_TRUE(asked) << "written:\n" << written << boxes;
    }
    const std::string left = asked ? wiztest::KitDifferences(files, Files()) +
                                         wiztest::StateDifferences(state, kit.StandState(), IsNotKept)
                                   : wiztest::KitDifferences(files, Files()) +
                                         wiztest::StateDifferences(started, kit.StandState(), IsNotKeptOrMode);
    EXPECT_EQ(left, "") << (asked ? "after the restore" : "without a restore") << "\n" << boxes;
    if (asked) {
      EXPECT_EQ(program.dialog->restoreDialog().view().Text(sundrell::restorectl::kText),
                "Restore was completed successfully.")
          << boxes;
    }
    // The boxes a run shows by design: the questions, the restore's end, the
    // focus page's and the learn pages' own notes; and the older inverted
    // stand refusing a designation of the kit's lists that its own table of
    // designations lacks (the page then stays).
    static const std::set<std::string> kByDesign{"SETUP interrupted", "Information", "Reset to Factory Settings",
                                                 "ERROR", ""};
    for (const qzui::MessageRequest& box : program.recorded.messages.shown) {
      const bool refusedName = GetParam() == "oska" && changedOn.rfind("CWizPage7 ", 0) == 0 &&
                               box.text == "Calling function has specified an invalid input parameter.";
      EXPECT_TRUE(kByDesign.count(box.caption) == 1 || refusedName) << box.caption << ": " << box.text;
    }
  }
  RecordProperty("visits", visits);
}

INSTANTIATE_TEST_SUITE_P(Stands, SimulatedStand, ::testing::ValuesIn(wiztest::SimulatedStands()),
                         [](const auto& info) { return info.param; });

}  // namespace
