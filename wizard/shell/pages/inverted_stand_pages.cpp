/*
 * Connects the page models for the inverted stand to one stand, procedure engine and condenser
 * table, and gives the procedure page its own entry and exit steps. SetLinks has to run before a
 * page is shown, as it hands these objects to the models and hosts. Entering the procedure page
 * starts its refresh timer and changes the manual control and cursor; Next and Back undo this
 * through Leave.
 */
#include "wizard/shell/pages/inverted_stand_pages.h"

#include "wizard/wizard_strings.h"

namespace sundrell {

InvertedStandPages::InvertedStandPages(qzui::Services& ui, BusyCursor& busy, const std::string& helpFile)
    : resetModel(ui, helpFile),
      headModel(help_, stand_),
      turretModel(help_, stand_),
      procedureModel(ui, help_, busy),
      ui_(ui),
      busy_(busy) {
  help_.help = &ui.help;
  help_.file = helpFile;
  // Every choice is saved at once. The lambda looks at table_ when it runs, so it also works with
  // a table lent later by SetLinks.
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
  if (table_ != nullptr) table_->SetAsksBeforeSaving(false);
  resetModel.SetEngine(engine);
  resetModel.SetStand(stand);
  // Both condenser models get pointers to the same two cells, so they share the selected head and
  // the active page state.
  const qz::CondenserSheetCells cells{&selectedHead, &condenserActivePage};
  headModel.SetLinks(table, cells);
  turretModel.SetLinks(table, cells);
  procedureModel.SetWizardLinks(engine, &procedureActivePage, &activeTab);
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
  // Comes after the message, so the busy cursor is not yet set while the user reads the note.
  owner_.busy_.SetBusyCursor(true);
  if (owner_.engine_ != nullptr) owner_.engine_->MicSetManualControl(0);
  owner_.procedureModel.StartRefreshTimer();
  owner_.procedureActivePage = 1;
  // The page's window is shown now.
  owner_.procedureModel.OnSetActive();
  return true;
}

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

}  // namespace sundrell
