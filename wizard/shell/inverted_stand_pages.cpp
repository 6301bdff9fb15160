/*
 * Puts the inverted stand's condenser and procedure pages on top of shared page classes and hands
 * them the stand, engine and condenser table. SetLinks must run before the pages have anything to
 * work on; until then the pointers they test are null. Showing a condenser page reloads the table
 * when there is hardware, and a user choice on it writes the table back. The procedure page
 * switches manual control off on entry and on again when it is left or closed.
 */
#include "inverted_stand_pages.h"

#include "stand_model.h"
#include "wizard_sheet.h"
#include "wizard_strings.h"

namespace sundrell {

namespace {

// The table is read from the stand only when the module runs with hardware.
bool TransmittedLightHasHardware(CStand* stand) {
  // A missing stand, a missing handle and a failed mode query all count as no hardware, so the
  // pages then show the table without reloading it.
  if (stand == nullptr || stand->trdiamodHandle == nullptr) return false;
  std::uint32_t err = 0;
  const std::int32_t mode = stand->kyr().TrdGetHardwareMode(stand->trdiamodHandle, &err);
  return err == 0 && mode != 0;
}

}  // namespace

// The stand comes as a reference to the owner's pointer, because SetLinks fills that pointer only
// after the pages are built.
WizardCondenserHeadPage::WizardCondenserHeadPage(const qz::PageHelp& help, CStand*& stand)
    : qz::CUJO2CondensorPPage1(help), stand_(stand) {}

void WizardCondenserHeadPage::OnInitDialog() {
  qz::CUJO2CondensorPPage1::OnInitDialog();
  decor().SetPicture(qz::headctl::kPicture, kWizardCondenserHeadsBitmap);
}

void WizardCondenserHeadPage::OnShowWindow(bool show) {
  if (!show || !Linked()) return;
  // The reload goes before UpdateComponent so that the controls are updated from the table just
  // read.
  if (TransmittedLightHasHardware(stand_)) table_->LoadFromMicroscope();
  UpdateComponent();
}

WizardCondenserTurretPage::WizardCondenserTurretPage(const qz::PageHelp& help, CStand*& stand)
    : qz::CUJO2CondensorPPage2(help), stand_(stand) {
  // Dialog 205 hides its "?" button.
  view().Show(qz::turretctl::kHelp, false);
}

void WizardCondenserTurretPage::OnShowWindow(bool show) {
  if (!show || !Linked()) return;
  if (TransmittedLightHasHardware(stand_)) table_->LoadFromMicroscope();
  UpdateComponent();
}

WizardProcedurePage::WizardProcedurePage(qzui::Services& ui, const qz::PageHelp& help, BusyCursor& busy)
    : qz::CUJO2ProcedureSwitchPPage1(ui, help, qz::kWizardProcedurePage), busy_(busy) {}

InvertedStandPages::InvertedStandPages(qzui::Services& ui, BusyCursor& busy, const std::string& helpFile)
    : resetModel(ui, helpFile),
      headModel(help_, stand_),
      turretModel(help_, stand_),
      procedureModel(ui, help_, busy),
      ui_(ui),
      busy_(busy) {
  // The page models were given help_ in the initialiser list; its contents are filled in only
  // here.
  help_.help = &ui.help;
  help_.file = helpFile;
  // The handler tests table_ when it runs, not now, since the table arrives later through
  // SetLinks. It captures this, so the object must stay at one address.
  headModel.onUserChoice = [this] {
    if (table_ != nullptr) table_->SaveToMicroscope();
  };
  turretModel.onUserChoice = headModel.onUserChoice;
}

void InvertedStandPages::SetLinks(CStand* stand, qz::CUJO2VerfahrensUmschaltung* engine,
                                  qz::CUJO2CondensorSettings* table) {
  stand_ = stand;
  engine_ = engine;
  table_ = table;
  // Each user choice on the condenser pages saves the table, so the question before saving is
  // turned off.
  if (table_ != nullptr) table_->SetAsksBeforeSaving(false);
  resetModel.SetEngine(engine);
  resetModel.SetStand(stand);
  // Both condenser pages get the same two cells, which belong to this object, and so share the
  // selected head and active page.
  const qz::CondenserSheetCells cells{&selectedHead, &condenserActivePage};
  headModel.SetLinks(table, cells);
  turretModel.SetLinks(table, cells);
  procedureModel.SetWizardLinks(engine, &procedureActivePage, &activeTab);
  // The cast gives the list one element type, which the braced list in a range for needs.
  for (HostedPage* p : {&reset, &head, &turret, static_cast<HostedPage*>(&procedure)}) p->SetStand(stand);
}

InvertedStandPages::ProcedureHost::ProcedureHost(InvertedStandPages& owner)
    : HostedPage("CUJO2ProcedureSwitchPPage1", 206, "Setup - Adjust Procedure Settings", owner.procedureModel,
                 kProcedurePageHelp),
      owner_(owner) {}

bool InvertedStandPages::ProcedureHost::OnSetActive() {
  qzui::MessageRequest note;
  note.text = owner_.ui_.strings.Text(text::kProcedurePageNote);
  note.icon = qzui::MessageIcon::Information;
  owner_.ui_.messages.Show(note);
  owner_.busy_.SetBusyCursor(true);
  if (owner_.engine_ != nullptr) owner_.engine_->MicSetManualControl(0);
  owner_.procedureModel.StartRefreshTimer();
  // Must be 1 before the page is shown: OnShowWindow takes the busy cursor off only when it finds
  // 1 here.
  owner_.procedureActivePage = 1;
  // The page's window is shown now.
  owner_.procedureModel.OnSetActive();
  return true;
}

// Next and Back both come through here; Cancel stops the timer and restores manual control through
// the model's OnClose instead.
void InvertedStandPages::ProcedureHost::Leave() {
  if (owner_.engine_ != nullptr) owner_.engine_->MicSetManualControl(1);
  owner_.busy_.SetBusyCursor(false);
  owner_.procedureModel.StopRefreshTimer();
}

std::int32_t InvertedStandPages::ProcedureHost::OnWizardNext() {
  Leave();
  return 0;
}

std::int32_t InvertedStandPages::ProcedureHost::OnWizardBack() {
  Leave();
  return 0;
}

void InvertedStandPages::ProcedureHost::OnCancel() {
  SundrellPage::OnCancel();
  owner_.procedureModel.OnClose();
}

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
  // The cube and disc are moved to the bright-field holes of the engine's selected objective
  // before the microscope is read. The objective actually in place is asked for further down and
  // may differ.
  const int selected = e.GetSelectedObjective();
  e.MicSetFilterCube(e.GetFilterCubeHole(selected, qz::kMethodBF));
  e.MicSetICDisc(e.GetICDiscHole(selected, qz::kMethodBF));
  e.LoadFromMicroscopeOneTime();
  e.ReadComponentNames();
  if (activePage_ != nullptr && *activePage_ == 1) busy_.SetBusyCursor(false);
  UpdateComponent();
  const int n = e.MicGetObjective();
  // Objectives count from 1 and combo entries from 0, so objective 3 selects entry 2.
  view().SetCurSel(qz::page1ctl::kObjectiveCombo, n - 1);
  tabControl().SelectTab(0);
  e.SetMethodAllowed(n, qz::kMethodBF, true);
  e.SetSelectedMethod(qz::kMethodBF);
  e.MicSetMethod(qz::kMethodBF);
  if (activeTab_ != nullptr) *activeTab_ = 1;
  Tab(1).AdjustMicroscope();
  KeepLiveCopy();
  // Set again at the end because hiding the page clears it, and a page can be shown again without
  // OnSetActive.
  if (activePage_ != nullptr) *activePage_ = 1;
}

}  // namespace sundrell
