/*
 * Runs a list of pages as a modal wizard: DoModal activates the first page that accepts, hands
 * control to the modal loop and closes the page windows when the run is over. A press of Next or
 * Back asks the active page for an answer, and Step turns it into a target that ActivateFrom
 * tries, moving on past pages that refuse. The index in active_ is shared state, so adding,
 * removing and forgetting pages keep it in line with the list. Page callbacks may change the list
 * or end the run, which is why several steps look up the page or ended_ again afterwards.
 */
#include "wizard/shell/wizard_frame.h"

#include <algorithm>

namespace sundrell {

void WizardPage::OnHelp() {
  if (sheet_ != nullptr) sheet_->ShowHelp(HelpContext());
}

WizardPage::~WizardPage() {
  if (sheet_ != nullptr) sheet_->ForgetPage(this);
}

// Pages are not owned and may outlive the frame. Clearing their back pointer keeps a later page
// destructor from calling ForgetPage on a dead frame.
WizardFrame::~WizardFrame() {
  for (Entry& e : pages_) e.page->sheet_ = nullptr;
}

// Runs from the base destructor of the page, when its overrides are already gone. It therefore
// drops the entry without a hide call or a window event.
void WizardFrame::ForgetPage(WizardPage* page) {
  const auto it = std::find_if(pages_.begin(), pages_.end(), [page](const Entry& e) { return e.page == page; });
  if (it == pages_.end()) return;
  const int index = static_cast<int>(it - pages_.begin());
  pages_.erase(it);
  if (page == firstShown_) firstShown_ = nullptr;
  if (index == active_) active_ = -1;
  // Pages behind the erased one slide down: with active_ 3 and index 1 the same page is now at 2.
  if (index < active_) --active_;
}

void WizardFrame::AddPage(WizardPage* page) {
  if (page == nullptr || GetPageIndex(page) >= 0) return;
  page->sheet_ = this;
  pages_.push_back(Entry{page});
  // A running frame that has no active page, for instance after its last page was removed, shows
  // the new page at once.
  if (running_ && !ended_ && active_ < 0) ActivateFrom(static_cast<int>(pages_.size()) - 1, 1);
}

void WizardFrame::RemovePage(WizardPage* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  const bool wasActive = index == active_;
  if (wasActive) {
    // The page is hidden but not asked through OnKillActive, so it cannot refuse its removal.
    page->OnShowWindow(false);
    active_ = -1;
  }
  DestroyWindow(pages_[static_cast<std::size_t>(index)]);
  page->sheet_ = nullptr;
  if (page == firstShown_) firstShown_ = nullptr;
  pages_.erase(pages_.begin() + index);
  if (!wasActive) {
    if (index < active_) --active_;
    return;
  }
  if (pages_.empty() || !running_ || ended_) {
    if (events_ != nullptr) events_->ActivePageChanged(nullptr);
    return;
  }
  // The neighbour: the page that took its place, else the one before.
  const int next = std::min(index, static_cast<int>(pages_.size()) - 1);
  // Forward first, then backward. With A, B, C and C removed, index 2 is cut to 1: B is asked, and
  // if it refuses the backward pass goes on to A.
  if (!ActivateFrom(next, 1) && !ActivateFrom(next, -1) && events_ != nullptr) events_->ActivePageChanged(nullptr);
}

void WizardFrame::RemoveAllPages() {
  while (!pages_.empty()) RemovePage(pages_.back().page);
}

WizardPage* WizardFrame::GetPage(int index) const {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[static_cast<std::size_t>(index)].page;
}

int WizardFrame::GetPageIndex(const WizardPage* page) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].page == page) return static_cast<int>(i);
  return -1;
}

bool WizardFrame::HasWindow(const WizardPage* page) const {
  const int index = GetPageIndex(page);
  return index >= 0 && pages_[static_cast<std::size_t>(index)].hasWindow;
}

int WizardFrame::IndexOfTemplate(std::int32_t templateId) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].page->templateId() == templateId) return static_cast<int>(i);
  return -1;
}

void WizardFrame::DestroyWindow(Entry& e) {
  if (!e.hasWindow) return;
  e.hasWindow = false;
  if (events_ != nullptr) events_->PageWindowDestroyed(*e.page);
}

bool WizardFrame::ActivateFrom(int index, int direction) {
  for (int i = index; i >= 0 && i < static_cast<int>(pages_.size()); i += direction) {
    Entry& e = pages_[static_cast<std::size_t>(i)];
    WizardPage* page = e.page;
    if (!e.hasWindow) {
      e.hasWindow = true;
      if (events_ != nullptr) events_->PageWindowCreated(*page);
      page->OnInitDialog();
    }
    // Set before OnSetActive, so that the page already counts as the active one inside its own
    // handler.
    active_ = i;
    // The caption is the page's once it is shown: a box of its activation
    // still stands over the page before it, under that page's title.
    const int titlesBefore = titlesSet_;
    if (!page->OnSetActive()) {
      active_ = -1;
      continue;
    }
    // The page may have been removed or the run ended meanwhile.
    if (GetPageIndex(page) < 0 || ended_) return ended_;
    // A changed counter means that OnSetActive set a title of its own, which the caption must not
    // overwrite.
    if (titlesSet_ == titlesBefore) SetTitle(page->caption());
    // OnSetActive may have removed pages before this one, so the index is looked up again.
    active_ = GetPageIndex(page);
    // Shown first: what its show handler reports stands over it.
    if (events_ != nullptr) events_->ActivePageChanged(page);
    TellButtons();
    page->OnShowWindow(true);
    return true;
  }
  return false;
}

bool WizardFrame::Deactivate() {
  WizardPage* page = GetActivePage();
  if (page == nullptr) return true;
  if (!page->OnKillActive()) return false;
  page->OnShowWindow(false);
  return true;
}

bool WizardFrame::SetActivePage(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  // Before the run this only records where DoModal is to start; no page is called.
  if (!running_) {
    active_ = -1;
    startPage_ = index;
    return true;
  }
  const int previous = active_;
  // Going from 3 to 1 gives -1, so if page 1 refuses, page 0 is tried next.
  const int direction = index >= previous ? 1 : -1;
  if (!Deactivate()) return false;
  if (ActivateFrom(index, direction)) return true;
  // No target took over, so the page that was left is shown again, without a second OnSetActive.
  active_ = previous;
  if (WizardPage* page = GetActivePage()) {
    if (events_ != nullptr) events_->ActivePageChanged(page);
    page->OnShowWindow(true);
  }
  return false;
}

bool WizardFrame::SetActivePage(WizardPage* page) { return SetActivePage(GetPageIndex(page)); }

void WizardFrame::SetWizardButtons(int flags) {
  posted_.push_back(flags);
  if (events_ != nullptr) events_->MessagePosted();
}

void WizardFrame::DeliverPosted() {
  while (!posted_.empty()) {
    buttons_ = posted_.front();
    // Popped before the event goes out, so flags posted from the handler join the queue and are
    // delivered in this same loop.
    posted_.pop_front();
    TellButtons();
  }
}

bool WizardFrame::OnFirstPage() const {
  if (active_ < 0) return false;
  if (active_ == 0) return true;
  const int first = GetPageIndex(firstShown_);
  // If the run began on index 2 because 0 and 1 refused, every index up to 2 counts as first.
  return first >= 0 && active_ <= first;
}

bool WizardFrame::BackGoesNowhere() const {
  const WizardPage* page = GetActivePage();
  return OnFirstPage() && (page == nullptr || !page->HasItemBefore());
}

void WizardFrame::TellButtons() {
  if (events_ != nullptr) events_->ButtonsChanged(buttons());
}

void WizardFrame::SetTitle(const std::string& title) {
  title_ = title;
  ++titlesSet_;
  if (events_ != nullptr) events_->TitleChanged(title_);
}

void WizardFrame::Step(int direction) {
  WizardPage* page = GetActivePage();
  if (page == nullptr || ended_) return;
  const std::int32_t answer = direction > 0 ? page->OnWizardNext() : page->OnWizardBack();
  if (ended_) return;
  // The page stays on another of its items: Back may now go somewhere, or
  // nowhere.
  if (answer == -1) return TellButtons();
  // The page may have activated another page itself: the default step
  // starts from there.
  const int from = active_;
  // From index 2 going forward, answer 0 gives 3. Other answers are looked up as template ids; an
  // unknown one gives -1 and the step ends below.
  const int target = answer == 0 ? from + direction : IndexOfTemplate(answer);
  if (target < 0 || target >= static_cast<int>(pages_.size()) || target == from) return;
  if (!Deactivate()) return;
  if (ActivateFrom(target, direction) || ended_) return;
  // No page accepted: the page that was left stays.
  active_ = from;
  if (WizardPage* stay = GetActivePage()) {
    stay->OnShowWindow(true);
    if (events_ != nullptr) events_->ActivePageChanged(stay);
  }
}

void WizardFrame::PressNext() {
  // Finish stands in the place of Next, so Next does nothing while Finish is shown, even with its
  // own flag set.
  if (!NextEnabled() || FinishShown()) return;
  Step(1);
}

void WizardFrame::PressBack() {
  if (!BackEnabled()) return;
  Step(-1);
}

void WizardFrame::PressFinish() {
  if (!FinishEnabled() || ended_) return;
  WizardPage* page = GetActivePage();
  if (page != nullptr && !page->OnWizardFinish()) return;
  EndDialog(kIdWizFinish);
}

void WizardFrame::PressCancel() {
  if (ended_) return;
  if (WizardPage* shown = GetActivePage(); shown != nullptr && !shown->OnQueryCancel()) return;
  std::vector<WizardPage*> withWindow;
  // Collected first because OnCancel may change the page list; each page is looked up again before
  // it is called.
  for (const Entry& e : pages_)
    if (e.hasWindow) withWindow.push_back(e.page);
  for (WizardPage* page : withWindow)
    if (GetPageIndex(page) >= 0) page->OnCancel();
  EndDialog(kIdCancel);
}

void WizardFrame::PressHelp() {
  if (WizardPage* page = GetActivePage()) page->OnHelp();
}

void WizardFrame::ShowHelp(std::int32_t context) {
  if (help_) help_(context);
}

int WizardFrame::DoModal() {
  running_ = true;
  ended_ = false;
  result_ = 0;
  buttons_ = kWizBack | kWizNext;
  posted_.clear();
  OnInitDialog();
  firstShown_ = nullptr;
  // Pages before the first shown refused it: Back would find none.
  if (!ended_ && ActivateFrom(startPage_, 1) && startPage_ == 0) firstShown_ = GetActivePage();
  if (!ended_) OnShowWindow(true);
  if (!ended_ && modalLoop_) modalLoop_(*this);
  if (!ended_) EndDialog(kIdCancel);
  if (WizardPage* page = GetActivePage()) page->OnShowWindow(false);
  OnShowWindow(false);
  for (Entry& e : pages_) DestroyWindow(e);
  active_ = -1;
  // The pages stay in the list for another run, but a start page has to be chosen anew each time.
  startPage_ = 0;
  firstShown_ = nullptr;
  running_ = false;
  OnDestroy();
  return result_;
}

void WizardFrame::EndDialog(int result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
  if (events_ != nullptr) events_->Ended(result);
}

}  // namespace sundrell
