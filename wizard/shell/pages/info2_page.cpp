/*
 * Sets the sheet's buttons to Back and Finish on activation and puts Next back when the user
 * returns.
 */
#include "wizard/shell/pages/info2_page.h"

namespace sundrell {

bool CWizPageInfo2::OnSetActive() {
  if (sheet() != nullptr) sheet()->SetWizardButtons(kWizBack | kWizFinish);
  return true;
}

std::int32_t CWizPageInfo2::OnWizardBack() {
  if (sheet() != nullptr) sheet()->SetWizardButtons(kWizBack | kWizNext);
  return 0;
}

}  // namespace sundrell
