// The wizard on a kit of every simulated stand.
#include <gtest/gtest.h>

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
  // A control that is absent, disabled or hidden is skipped, so ChangePage can name ids that a
  // given stand's page does not offer.
  if (!view.Has(id) || !view.IsEnabled(id) || !view.IsVisible(id)) return;
  switch (view.Kind(id)) {
    case ControlKind::ComboBox:
    case ControlKind::ListBox: {
      const int count = view.Count(id);
      if (count < 2) return;
      const int now = view.CurSel(id);
      int next = (now + 1) % count;
      // Neighbouring entries can carry the same text, and picking such a twin would change
      // nothing. With entries A, A, B and the first selected, next moves from 1 to 2. The bound on
      // i ends the search when all texts are equal.
      for (int i = 0; i < count && view.ItemText(id, next) == view.ItemText(id, now); ++i) next = (next + 1) % count;
      view.UserSelect(id, next);
      return;
    }
    case ControlKind::RadioButton: {
      const std::vector<ControlId>* group = view.RadioGroupOf(id);
      // The first id of the group stands for the whole group in groupsDone; a button without a
      // group stands for itself.
      const ControlId first = group != nullptr ? group->front() : id;
      if (std::find(groupsDone.begin(), groupsDone.end(), first) != groupsDone.end()) return;
      // The checked button returns before the group is noted, so a later button of the same group
      // still gets the click. With A checked in A, B, C, B is clicked and C then finds the group
      // done.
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
      // At the top of the range the step goes down instead: with a maximum of 10, 9 becomes 10 and
      // 10 becomes 9.
      const int to = pos < view.RangeMax(id) ? pos + 1 : pos - 1;
      view.UserScroll(id, 0, to);
      return;
    }
    default:
      return;
  }
}

void ChangePage(sundrell::SundrellPage& page) {
  // Shared by all Change calls for this page; a fresh list per call would let each further button
  // of a group undo the choice before it.
  std::vector<ControlId> groups;
  if (auto* p = dynamic_cast<sundrell::ComponentPage*>(&page)) {
    // Choices first, then the buttons that act on them.
    for (bool buttons : {false, true})
      for (const sundrell::PageControl& c : p->layout())
        if ((c.kind == ControlKind::PushButton) == buttons) Change(p->view(), c.id, groups);
    return;
  }
  auto* hosted = dynamic_cast<sundrell::HostedPage*>(&page);
  // A page of neither kind stays as it is, and the visit then records what merely leaving it
  // writes.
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

// Visit n presses Next n times, changes the page it lands on, leaves it and cancels: visit 0
// changes the first page, visit 3 the fourth. The differences are printed, not asserted; the
// explicit assertion is that the kit starts.
TEST_P(SimulatedStand, Explore) {
  auto ignore = [](const std::string&, const std::string& key) {
    return key == "pos" || key == "fb" || key == "fine" || key == "zoom" || key == "x" || key == "y" ||
           key == "intensity";
  };
  std::string log;
  simulated.reset();
  // The visits normally end at the finish page; 60 is the bound if it is not reached.
  for (int visit = 0; visit < 60; ++visit) {
    std::filesystem::remove_all(root);
    qztest::ScriptedKit kit(wiztest::kKitScript, QZ_BIN_PARENT, root, GetParam());
    ASSERT_TRUE(kit.ok()) << kit.error();
    // Files and state are taken before the wizard runs, so both later comparisons have the same
    // baseline.
    const auto files = Files();
    const std::string state = kit.StandState();
    WizardProgram program;
    program.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
    bool done = false;
    std::string changedOn, before;
    program.Run([&](sundrell::CWizSheet& sheet) {
      for (int step = 0; step < visit && !sheet.HasEnded(); ++step) {
        sheet.DeliverPosted();
        // Too few pages for this visit: the finish page came up first, so there is no further page
        // to change.
        if (sheet.FinishShown()) { done = true; break; }
        sheet.PressNext();
      }
      sheet.DeliverPosted();
      if (done || sheet.FinishShown() || sheet.HasEnded()) { done = true; sheet.PressCancel(); return; }
      auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
      changedOn = std::string(page->className()) + " [" + sheet.Title() + "]";
      ChangePage(*page);
      sheet.DeliverPosted();
      // The change itself may have ended the sheet, which then takes no more button presses.
      if (!sheet.HasEnded()) sheet.PressNext();
      sheet.DeliverPosted();
      // Compared before Cancel, while the writes of the change are still in place.
      before = wiztest::KitDifferences(files, Files()) + wiztest::StateDifferences(state, kit.StandState(), ignore);
      if (!sheet.HasEnded()) sheet.PressCancel();
    });
    if (done) break;
    // Compared once Run has returned, so whatever is listed here outlived the cancel.
    const std::string after = wiztest::KitDifferences(files, Files()) + wiztest::StateDifferences(state, kit.StandState(), ignore);
    log += "== " + changedOn + "\n-- boxes:\n" + program.Boxes() + "-- written:\n" + before + "-- after restore:\n" + after;
  }
  std::printf("%s\n", log.c_str());
}

// The stand's name becomes the test's suffix, so it may hold only what googletest allows there:
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stands, SimulatedStand, ::testing::ValuesIn(wiztest::SimulatedStands()),
                         [](const auto& info) { return info.param; });

}  // namespace
