/*
 * Prepares the stand for brightfield each time the wizard's procedure page is shown, and hands
 * control back when it closes. SetWizardLinks must supply the engine first, since a showing
 * without one does nothing. The two int cells belong to the caller and tell it which page and tab
 * are active; hiding clears the page cell, closing clears both.
 */
#include "wizard/shell/pages/procedure_page.h"

#include "app_common/procedures/contrast_methods.h"

namespace sundrell {

WizardProcedurePage::WizardProcedurePage(qzui::Services& ui, const qz::PageHelp& help, BusyCursor& busy)
    : qz::CUJO2ProcedureSwitchPPage1(ui, help, qz::kWizardProcedurePage), busy_(busy) {}

void WizardProcedurePage::SetWizardLinks(qz::CUJO2VerfahrensUmschaltung* engine, int* activePage, int* activeTab) {
  engine_ = engine;
  activePage_ = activePage;
  activeTab_ = activeTab;
  SetLinks(engine, activePage, activeTab);
}

void WizardProcedurePage::OnClose() {
  StopRefreshTimer();
  if (activeTab_ != nullptr) *activeTab_ = 0;
  if (activePage_ != nullptr) *activePage_ = 0;
  if (engine_ != nullptr) engine_->MicSetManualControl(1);
  qz::CUJO2ProcedureSwitchPPage1::OnClose();
}

void WizardProcedurePage::OnShowWindow(bool show) {
  if (!show) {
    if (activePage_ != nullptr) *activePage_ = 0;
    return;
  }
  if (engine_ == nullptr) return;
  qz::CUJO2VerfahrensUmschaltung& e = *engine_;
  e.DirectRemote().LOGFileDelete();
  e.SetDirectRemoteMode(true);
  e.DirectRemote().MicCheckHardware();
  // Cube and disc holes depend on the objective as well as the method, so the selected objective
  // is asked for before either is moved.
  const int selected = e.GetSelectedObjective();
  e.MicSetFilterCube(e.GetFilterCubeHole(selected, qz::kMethodBF));
  e.MicSetICDisc(e.GetICDiscHole(selected, qz::kMethodBF));
  e.LoadFromMicroscopeOneTime();
  e.ReadComponentNames();
  // Hiding the page sets this cell to 0, so the cursor is released here only if the cell was set
  // to 1 again before this showing.
  if (activePage_ != nullptr && *activePage_ == 1) busy_.SetBusyCursor(false);
  UpdateComponent();
  const int n = e.MicGetObjective();
  // The stand counts objectives from 1 and the list from 0: objective 3 selects entry 2.
  view().SetCurSel(qz::page1ctl::kObjectiveCombo, n - 1);
  tabControl().SelectTab(0);
  e.SetMethodAllowed(n, qz::kMethodBF, true);
  e.SetSelectedMethod(qz::kMethodBF);
  e.MicSetMethod(qz::kMethodBF);
  if (activeTab_ != nullptr) *activeTab_ = 1;
  Tab(1).AdjustMicroscope();
  KeepLiveCopy();
  if (activePage_ != nullptr) *activePage_ = 1;
}

}  // namespace sundrell
