/*
 * Joins the procedure selection page and the objective page in one property sheet and connects
 * them to the procedure engine. The links must be set before SetupSheet, which passes the engine
 * on to the pages and prepares it for remote work. Closing runs OnClose, which waits for the
 * engine and switches the stand to manual control. Queries and refreshes are passed on to the
 * pages by number.
 */
#include "app_common/procedure_pages/procedure_sheet.h"

namespace qz {

CUJO2ProcedureSwitchPS::CUJO2ProcedureSwitchPS(qzui::PropertySheetModel& sheet, qzui::Services& ui)
    : sheet_(sheet), ui_(ui), help_{&ui.help, {}}, page1_(ui, help_), page2_(ui, help_) {
  sheet_.AddPage(&page1_, CUJO2ProcedureSwitchPPage1::kCaption);
  sheet_.AddPage(&page2_, CUJO2ProcedureSwitchPPage2::kCaption);
  sheet_.SetOnClose([this] { OnClose(); });
}

CUJO2ProcedureSwitchPS::~CUJO2ProcedureSwitchPS() {
  // The close callback holds this, so it is cleared before the members go.
  sheet_.SetOnClose({});
  // Unlinked, and the active page removed last so that no other page is
  // activated on the way: nothing reaches the engine from here.
  page1_.SetLinks(nullptr, nullptr, nullptr);
  page2_.SetLinks(nullptr, nullptr);
  const bool page2Active = sheet_.GetActivePage() == &page2_;
  sheet_.RemovePage(page2Active ? static_cast<qzui::PropertyPage*>(&page1_) : &page2_);
  sheet_.RemovePage(page2Active ? static_cast<qzui::PropertyPage*>(&page2_) : &page1_);
}

void CUJO2ProcedureSwitchPS::SetupSheet() {
  sheet_.SetTitle(ui_.strings.Text(kProcedureSheetTitleId));
  // The pages take the engine pointer as it stands now, and both write through the same
  // activePage_ address.
  page1_.SetLinks(engine_, &activePage_, &activeTab_);
  page2_.SetLinks(engine_, &activePage_);
  activePage_ = 1;
  activeTab_ = 1;
  if (engine_ == nullptr) return;
  engine_->SetFileDialogs(fileDialogs_);
  engine_->DirectRemote().LOGFileDelete();
  engine_->SetDirectRemoteMode(true);
  engine_->DirectRemote().MicCheckHardware();
  engine_->SetObjectiveComboFocus(false);
  engine_->ReadObjectiveList();
}

void CUJO2ProcedureSwitchPS::OnClose() {
  if (host_ != nullptr) host_->SheetClosed();
  sheet_.Hide();
  std::string caption;
  if (host_ != nullptr) {
    // Kept so that the saving caption can be replaced by the old one afterwards.
    caption = host_->MainWindowText();
    host_->SetMainWindowText(kSavingCaption);
    host_->EnableMainWindow(false);
  }
  if (engine_ != nullptr) {
    engine_->Wait(3);
    engine_->MicSetManualControl(1);
  }
  if (host_ != nullptr) {
    host_->EnableMainWindow(true);
    host_->SetMainWindowText(caption);
  }
}

bool CUJO2ProcedureSwitchPS::IsActivePage(int page) const {
  if (page == 1) return page1_.IsActivePage();
  if (page == 2) return page2_.IsActivePage();
  return false;
}

bool CUJO2ProcedureSwitchPS::IsActiveTab(int tab) const { return page1_.IsActiveTab(tab); }

void CUJO2ProcedureSwitchPS::UpdateComponent(int page) {
  if (page == 1) page1_.UpdateComponent();
  if (page == 2) page2_.UpdateComponent();
}

void CUJO2ProcedureSwitchPS::UpdateTab(int tab) {
  // Numbers that are no method are dropped here, before Tab() is asked for them.
  if (IsMethod(tab)) page1_.Tab(tab).UpdateComponent();
}

}  // namespace qz
