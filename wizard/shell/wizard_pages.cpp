/*
 * Gives the wizard's page bases their shared behaviour: showing flags kept while a page is active,
 * button flags posted on activation, and a Cancel that stops the polling.
 */
#include "wizard_pages.h"

#include "wizard_sheet.h"

namespace sundrell {

CWizSheet* SundrellPage::wizSheet() const { return dynamic_cast<CWizSheet*>(sheet()); }

void SundrellPage::OnCancel() {
  if (!ownCancel_) return;
  if (CWizSheet* s = wizSheet()) s->StopPolling();
}

bool FramePage::OnSetActive() {
  if (showingFlag_ != nullptr) *showingFlag_ = 1;
  if (sheet() != nullptr) sheet()->SetWizardButtons(kWizBack | kWizNext);
  return true;
}

bool FramePage::OnKillActive() {
  if (showingFlag_ != nullptr) *showingFlag_ = 0;
  return true;
}

bool CWizPageInfo2::OnSetActive() {
  if (sheet() != nullptr) sheet()->SetWizardButtons(kWizBack | kWizFinish);
  return true;
}

std::int32_t CWizPageInfo2::OnWizardBack() {
  if (sheet() != nullptr) sheet()->SetWizardButtons(kWizBack | kWizNext);
  return 0;
}

bool HostedPage::OnSetActive() {
  // Whatever the page model does here, the activation is accepted, so the frame never skips a
  // hosted page.
  page_.OnSetActive();
  return true;
}

std::int32_t HostedPage::OnWizardNext() {
  if (onLeave) onLeave();
  return 0;
}

std::int32_t HostedPage::OnWizardBack() {
  if (onLeave) onLeave();
  return 0;
}

}  // namespace sundrell
