/*
 * Owns the three condenser pages, adds them to the property sheet and links them to one table and
 * one pair of state cells. SetupSheet has to run before the pages can reach the table; closing
 * saves the table, tells the host and hides the sheet.
 */
#include "app_common/procedure_pages/condenser_sheet.h"

namespace qz {

// The pages keep a reference to help_, so it must outlive them.
CUJO2CondensorPS::CUJO2CondensorPS(qzui::PropertySheetModel& sheet, qzui::Services& ui)
    : sheet_(sheet), ui_(ui), help_{&ui.help, {}}, head_(help_), turret_(help_), check_(help_) {
  sheet_.AddPage(&head_, CUJO2CondensorPPage1::kCaption);
  sheet_.AddPage(&turret_, CUJO2CondensorPPage2::kCaption);
  sheet_.AddPage(&check_, CUJO2CondensorPPage3::kCaption);
  sheet_.SetOnClose([this] { OnClose(); });
}

CUJO2CondensorPS::~CUJO2CondensorPS() {
  // The close handler captures this, so it is removed before the object goes away.
  sheet_.SetOnClose({});
  // Unlinked, and the active page removed last: no page is activated and
  // nothing reaches the table from here.
  qzui::PropertyPage* active = sheet_.GetActivePage();
  for (CondenserPage* page : {Page(1), Page(2), Page(3)}) {
    page->SetLinks(nullptr, {});
    if (page != active) sheet_.RemovePage(page);
  }
  sheet_.RemovePage(active);
}

CondenserPage* CUJO2CondensorPS::Page(int page) {
  return const_cast<CondenserPage*>(static_cast<const CUJO2CondensorPS*>(this)->Page(page));
}

const CondenserPage* CUJO2CondensorPS::Page(int page) const {
  switch (page) {
    case 1: return &head_;
    case 2: return &turret_;
    case 3: return &check_;
    default: return nullptr;
  }
}

void CUJO2CondensorPS::SetupSheet() {
  sheet_.SetTitle(ui_.strings.Text(kCondenserSheetTitleId));
  const CondenserSheetCells cells{&selectedHead_, &activePage_};
  for (int page = 1; page <= 3; ++page) Page(page)->SetLinks(table_, cells);
  // Matches no page number, so UpdateComponent does nothing on any page until one becomes active.
  activePage_ = 0;
}

void CUJO2CondensorPS::OnClose() {
  if (table_ != nullptr) table_->SaveToMicroscope();
  if (host_ != nullptr) host_->SheetClosed();
  sheet_.Hide();
}

bool CUJO2CondensorPS::IsActivePage(int page) const {
  const CondenserPage* p = Page(page);
  return p != nullptr && p->IsActivePage();
}

// A number outside 1..3 gives a null page and is ignored.
void CUJO2CondensorPS::UpdateComponent(int page) {
  if (CondenserPage* p = Page(page)) p->UpdateComponent();
}

}  // namespace qz
