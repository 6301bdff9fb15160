/*
 * Connects the main dialog's procedure and condenser hooks to the shared procedure pages. Each
 * class builds its page sheet on first need and then passes calls on to it. The engine or settings
 * object arrives through the general interface, is narrowed to the inverted stand's own type, and
 * reaches the pages as a plain pointer that is not owned here. In the other direction the pages
 * use the class as their host to read or change the main window's caption and enabled state. Links
 * must be set before the first setter or setup call.
 */
#include "control/sheets/inverted/inverted_sheets.h"

#include "control/inverted_stand_services.h"
#include "control/shell/main_dialog.h"

namespace pelvoran {

namespace {

// Without a main dialog the caption reads as empty, so the sheets also work with only a session
// linked.
std::string WindowText(const SheetLinks& links) {
  return links.mainDialog != nullptr ? links.mainDialog->GetWindowText() : std::string();
}

}  // namespace

// ---- Procedure change-over ----------------------------------------------------------

Ujo2ProcedureSheet::Ujo2ProcedureSheet() = default;
Ujo2ProcedureSheet::~Ujo2ProcedureSheet() = default;

// Builds the sheet once and returns the same one afterwards. The session link is used unchecked,
// so it must be set by then. The help file is handed over only at creation; a main dialog linked
// later does not supply it.
qz::CUJO2ProcedureSwitchPS& Ujo2ProcedureSheet::Ensure() {
  if (sheet_ == nullptr) {
    sheet_ = std::make_unique<qz::CUJO2ProcedureSwitchPS>(sheet(), links().session->ui());
    sheet_->SetHost(this);
    if (links().mainDialog != nullptr) sheet_->SetHelpFile(links().mainDialog->helpFile());
  }
  return *sheet_;
}

void Ujo2ProcedureSheet::SetEngine(qzproc::ProcedureEngine* engine) {
  // The cast gives null for a null engine as well as for one of another kind, so both clear an
  // engine set earlier.
  auto* ujo2 = dynamic_cast<Ujo2ProcedureEngine*>(engine);
  engine_ = ujo2 != nullptr ? &ujo2->engine() : nullptr;
  Ensure().SetEngine(engine_);
}

void Ujo2ProcedureSheet::SetupSheet() { Ensure().SetupSheet(); }

// Queries and updates don't build the sheet: before it exists, the answer is false and updates do
// nothing.
bool Ujo2ProcedureSheet::IsActivePage(int page) const { return sheet_ != nullptr && sheet_->IsActivePage(page); }
bool Ujo2ProcedureSheet::IsActiveTab(int tab) const { return sheet_ != nullptr && sheet_->IsActiveTab(tab); }
void Ujo2ProcedureSheet::StartRefreshTimer() {
  if (sheet_ != nullptr) sheet_->StartRefreshTimer();
}
void Ujo2ProcedureSheet::StopRefreshTimer() {
  if (sheet_ != nullptr) sheet_->StopRefreshTimer();
}
void Ujo2ProcedureSheet::UpdateComponent(int page) {
  if (sheet_ != nullptr) sheet_->UpdateComponent(page);
}
void Ujo2ProcedureSheet::UpdateTab(int tab) {
  if (sheet_ != nullptr) sheet_->UpdateTab(tab);
}

std::string Ujo2ProcedureSheet::MainWindowText() const { return WindowText(links()); }
void Ujo2ProcedureSheet::SetMainWindowText(const std::string& text) {
  if (links().mainDialog != nullptr) links().mainDialog->SetWindowText(text);
}
void Ujo2ProcedureSheet::EnableMainWindow(bool enabled) {
  if (links().mainDialog != nullptr) links().mainDialog->EnableWindow(enabled);
}

// ---- Condenser settings ---------------------------------------------------------------

Ujo2CondenserSheet::Ujo2CondenserSheet() = default;
Ujo2CondenserSheet::~Ujo2CondenserSheet() = default;

qz::CUJO2CondensorPS& Ujo2CondenserSheet::Ensure() {
  if (sheet_ == nullptr) {
    sheet_ = std::make_unique<qz::CUJO2CondensorPS>(sheet(), links().session->ui());
    sheet_->SetHost(this);
    if (links().mainDialog != nullptr) sheet_->SetHelpFile(links().mainDialog->helpFile());
  }
  return *sheet_;
}

void Ujo2CondenserSheet::SetCondenserSettings(qzproc::CondenserSettings* settings) {
  // Settings of another kind, or null, unlink the table, yet the sheet is still built.
  auto* ujo2 = dynamic_cast<Ujo2CondenserSettings*>(settings);
  table_ = ujo2 != nullptr ? &ujo2->table() : nullptr;
  Ensure().SetTable(table_);
}

void Ujo2CondenserSheet::SetupSheet() { Ensure().SetupSheet(); }

bool Ujo2CondenserSheet::IsActivePage(int page) const { return sheet_ != nullptr && sheet_->IsActivePage(page); }
void Ujo2CondenserSheet::UpdateComponent(int page) {
  if (sheet_ != nullptr) sheet_->UpdateComponent(page);
}

std::string Ujo2CondenserSheet::MainWindowText() const { return WindowText(links()); }
void Ujo2CondenserSheet::SetMainWindowText(const std::string& text) {
  if (links().mainDialog != nullptr) links().mainDialog->SetWindowText(text);
}
void Ujo2CondenserSheet::EnableMainWindow(bool enabled) {
  if (links().mainDialog != nullptr) links().mainDialog->EnableWindow(enabled);
}

}  // namespace pelvoran
