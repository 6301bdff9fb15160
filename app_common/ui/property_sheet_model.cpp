/*
 * Keeps an ordered list of pages with one active at most, calls the pages' hooks and reports
 * changes to an optional events object. Activate does the switch itself and makes a missing window
 * on the way; its callers settle beforehand whether the page being left is asked through
 * OnKillActive. While pageLeft_ is set, active_ still points at the page that was left, and that
 * page is not asked a second time.
 */
#include "app_common/ui/property_sheet_model.h"

#include <utility>

namespace qzui {

// Pages that have a window, and the events object if set, must still be alive here. OnKillActive
// is not called.
PropertySheetModel::~PropertySheetModel() {
  for (Entry& e : pages_) DestroyWindow(e);
}

void PropertySheetModel::DestroyWindow(Entry& e) {
  if (!e.hasWindow) return;
  e.hasWindow = false;
  if (events_) events_->PageWindowDestroyed(*e.page);
}

void PropertySheetModel::AddPage(PropertyPage* page, const std::string& caption) {
  // A page already present keeps its place and first caption. As null is never stored,
  // GetPageIndex(nullptr) stays -1 and RemovePage(nullptr) does nothing.
  if (page == nullptr || GetPageIndex(page) >= 0) return;
  pages_.push_back(Entry{page, caption});
  if (events_) events_->PagesChanged();
  if (created_ && active_ < 0) Activate(GetPageCount() - 1);
}

void PropertySheetModel::RemovePage(PropertyPage* page) { RemovePage(GetPageIndex(page)); }

void PropertySheetModel::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  if (index == active_) {
    // The leaving page is told, but cannot keep itself: it goes anyway.
    if (!std::exchange(pageLeft_, false)) pages_[static_cast<std::size_t>(index)].page->OnKillActive();
    // This index counts before the erase: removing page 0 of 3 activates 1, which the decrement
    // below turns into 0.
    const int neighbour = index > 0 ? index - 1 : (GetPageCount() > 1 ? 1 : -1);
    if (neighbour >= 0) {
      Activate(neighbour);
    } else {
      active_ = -1;
      if (events_) events_->ActivePageChanged(nullptr);
    }
  }
  // Comes after the neighbour's activation but before the erase, as the entry is still needed for
  // the report.
  DestroyWindow(pages_[static_cast<std::size_t>(index)]);
  pages_.erase(pages_.begin() + index);
  if (active_ > index) --active_;
  if (startPage_ >= GetPageCount()) startPage_ = 0;
  if (events_) events_->PagesChanged();
}

void PropertySheetModel::Create() {
  if (created_) return;
  created_ = true;
  visible_ = false;
  if (!pages_.empty()) Activate(startPage_ < GetPageCount() ? startPage_ : 0);
}

void PropertySheetModel::Show() {
  if (!created_ || visible_) return;
  // Reactivation precedes the visibility change, so OnSetActive still sees IsVisible() false.
  if (std::exchange(pageLeft_, false) && active_ >= 0) Activate(active_);
  visible_ = true;
  if (events_) events_->VisibilityChanged(true);
}

void PropertySheetModel::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (events_) events_->VisibilityChanged(false);
}

// The sheet is already hidden when the close handler runs; the handler is called even if the sheet
// was not visible.
bool PropertySheetModel::Close() {
  if (closeCheck_ && !closeCheck_()) return false;
  Hide();
  if (onClose_) onClose_();
  return true;
}

bool PropertySheetModel::LeaveActivePage() {
  if (pageLeft_ || active_ < 0) return true;
  if (!pages_[static_cast<std::size_t>(active_)].page->OnKillActive()) return false;
  pageLeft_ = true;
  return true;
}

bool PropertySheetModel::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  if (!created_) {
    startPage_ = index;
    return true;
  }
  // Choosing the active page again does nothing unless it was left; then it is activated anew.
  if (index == active_ && !pageLeft_) return true;
  if (active_ >= 0 && !pageLeft_ && !pages_[static_cast<std::size_t>(active_)].page->OnKillActive()) return false;
  pageLeft_ = false;
  Activate(index);
  return true;
}

bool PropertySheetModel::SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void PropertySheetModel::Activate(int index) {
  Entry& e = pages_[static_cast<std::size_t>(index)];
  if (!e.hasWindow) {
    // Set before the callbacks, so a nested activation of this page does not initialise it twice.
    e.hasWindow = true;
    if (events_) events_->PageWindowCreated(*e.page);
    e.page->OnInitDialog();
  }
  active_ = index;
  if (events_) events_->ActivePageChanged(e.page);
  e.page->OnSetActive();
}

int PropertySheetModel::GetPageIndex(const PropertyPage* page) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].page == page) return static_cast<int>(i);
  }
  return -1;
}

PropertyPage* PropertySheetModel::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)].page : nullptr;
}

const std::string& PropertySheetModel::GetPageCaption(int index) const {
  // Static, so the reference returned for a bad index stays valid.
  static const std::string none;
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)].caption : none;
}

void PropertySheetModel::SetPageCaption(int index, const std::string& caption) {
  if (index < 0 || index >= GetPageCount()) return;
  pages_[static_cast<std::size_t>(index)].caption = caption;
  if (events_) events_->PagesChanged();
}

bool PropertySheetModel::HasWindow(const PropertyPage* page) const {
  const int index = GetPageIndex(page);
  return index >= 0 && pages_[static_cast<std::size_t>(index)].hasWindow;
}

void PropertySheetModel::SetTitle(const std::string& title) {
  title_ = title;
  if (events_) events_->TitleChanged(title_);
}

}  // namespace qzui
