/*
 * Forwards activation to the hosted page and calls onLeave, if set, before Next or Back proceeds.
 */
#include "wizard/shell/pages/hosted_page.h"

namespace sundrell {

bool HostedPage::OnSetActive() {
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
