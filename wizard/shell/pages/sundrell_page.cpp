#include "wizard/shell/pages/sundrell_page.h"

#include "wizard/shell/page_host.h"

namespace sundrell {

PageHost* SundrellPage::host() const { return dynamic_cast<PageHost*>(sheet()); }

void SundrellPage::OnCancel() {
  if (!ownCancel_) return;
  if (PageHost* h = host()) h->StopPolling();
}

}  // namespace sundrell
