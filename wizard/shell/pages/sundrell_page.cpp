/*
 * Gives the wizard pages their common way out: a question before an unstored choice is dropped,
 * then an end to the sheet's polling.
 */
#include "wizard/shell/pages/sundrell_page.h"

#include "wizard/shell/page_host.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

PageHost* SundrellPage::host() const { return dynamic_cast<PageHost*>(sheet()); }

bool SundrellPage::OnQueryCancel() {
  // Without a stand there are neither texts nor a message service to ask with, so the cancel goes
  // through.
  if (!HoldsUnstoredChoice() || stand_ == nullptr) return true;
  qzui::MessageRequest box;
  box.caption = stand_->Text(text::kSetupInterrupted);
  box.text = stand_->Text(text::kUnstoredChoice);
  box.buttons = qzui::MessageButtons::YesNo;
  box.icon = qzui::MessageIcon::Question;
  box.defaultButton = 1;  // No: the page stays
  return stand_->ui().messages.Show(box) == qzui::MessageResult::Yes;
}

void SundrellPage::OnCancel() {
  // Pages built with ownCancel false leave the polling running.
  if (!ownCancel_) return;
  if (PageHost* h = host()) h->StopPolling();
}

}  // namespace sundrell
