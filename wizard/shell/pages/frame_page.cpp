/*
 * Keeps the sheet's showing flag in step with activation and offers Back and Next; flag and sheet
 * may be null.
 */
#include "wizard/shell/pages/frame_page.h"

namespace sundrell {

bool FramePage::OnSetActive() {
  if (showingFlag_ != nullptr) *showingFlag_ = 1;
  if (sheet() != nullptr) sheet()->SetWizardButtons(kWizBack | kWizNext);
  return true;
}

bool FramePage::OnKillActive() {
  if (showingFlag_ != nullptr) *showingFlag_ = 0;
  return true;
}

}  // namespace sundrell
