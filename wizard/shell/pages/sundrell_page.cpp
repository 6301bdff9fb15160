#include "sundrell_page.h"

#include "wizard_sheet.h"

namespace sundrell {

CWizSheet* SundrellPage::wizSheet() const { return dynamic_cast<CWizSheet*>(sheet()); }

void SundrellPage::OnCancel() {
  if (!ownCancel_) return;
  if (CWizSheet* s = wizSheet()) s->StopPolling();
}

}  // namespace sundrell
