// What a user does to a wizard page in the tests that sweep the pages:
// every control that takes a choice moved from what it shows, then every
// button pressed.
#pragma once

#include <algorithm>
#include <vector>

#include "app_common/procedure_pages/condenser_pages.h"
#include "app_common/procedure_pages/method_tab.h"
#include "app_common/procedure_pages/procedure_selection_page.h"
#include "wizard/shell/pages/component_page.h"
#include "wizard/shell/pages/hosted_page.h"

namespace wiztest {

// One control moved from what it shows: another entry of a list, another
// button of a radio group, the other state of a check box, another position
// of a spin or slider; a push button is pressed.
inline void Change(qzui::ControlView& view, qzui::ControlId id, std::vector<qzui::ControlId>& groupsDone) {
  if (!view.Has(id) || !view.IsEnabled(id) || !view.IsVisible(id)) return;
  switch (view.Kind(id)) {
    case qzui::ControlKind::ComboBox:
    case qzui::ControlKind::ListBox: {
      const int count = view.Count(id);
      if (count < 2) return;
      const int now = view.CurSel(id);
      int next = (now + 1) % count;
      for (int i = 0; i < count && view.ItemText(id, next) == view.ItemText(id, now); ++i) next = (next + 1) % count;
      view.UserSelect(id, next);
      return;
    }
    case qzui::ControlKind::RadioButton: {
      const std::vector<qzui::ControlId>* group = view.RadioGroupOf(id);
      const qzui::ControlId first = group != nullptr ? group->front() : id;
      if (std::find(groupsDone.begin(), groupsDone.end(), first) != groupsDone.end()) return;
      if (view.Check(id) != 0) return;
      groupsDone.push_back(first);
      view.UserClick(id);
      return;
    }
    case qzui::ControlKind::CheckBox:
    case qzui::ControlKind::PushButton:
      view.UserClick(id);
      return;
    case qzui::ControlKind::Spin:
    case qzui::ControlKind::Trackbar: {
      const int pos = view.Pos(id);
      const int to = pos < view.RangeMax(id) ? pos + 1 : pos - 1;
      view.UserScroll(id, 0, to);
      return;
    }
    default:
      return;
  }
}

inline void ChangePage(sundrell::SundrellPage& page) {
  std::vector<qzui::ControlId> groups;
  if (auto* p = dynamic_cast<sundrell::ComponentPage*>(&page)) {
    // Choices first, then the buttons that act on them.
    for (bool buttons : {false, true})
      for (const sundrell::PageControl& c : p->layout())
        if ((c.kind == qzui::ControlKind::PushButton) == buttons) Change(p->view(), c.id, groups);
    return;
  }
  auto* hosted = dynamic_cast<sundrell::HostedPage*>(&page);
  if (hosted == nullptr) return;
  qzui::PropertyPage& inner = hosted->page();
  if (auto* head = dynamic_cast<qz::CUJO2CondensorPPage1*>(&inner)) {
    // R23 first: its choice renames every disc position on the stand.
    for (qzui::ControlId id : {qz::headctl::kR23, qz::headctl::kOil, qz::headctl::kDry, qz::headctl::kNone})
      Change(head->view(), id, groups);
  } else if (auto* turret = dynamic_cast<qz::CUJO2CondensorPPage2*>(&inner)) {
    for (int hole = 2; hole <= 6; ++hole) Change(turret->view(), qz::TurretCombo(hole), groups);
  } else if (auto* procedure = dynamic_cast<qz::CUJO2ProcedureSwitchPPage1*>(&inner)) {
    Change(procedure->view(), qz::page1ctl::kObjectiveCombo, groups);
    qz::ProcedureMethodTab& tab = procedure->Tab(1);
    for (qzui::ControlId id : {qz::tabctl::kLampSlider, qz::tabctl::kApertureSlider, qz::tabctl::kCondenserDisc,
                         qz::tabctl::kPolariserOn, qz::tabctl::kFilterCube})
      Change(tab.view(), id, groups);
  }
}

}  // namespace wiztest
