#include "sundrell_page.h"

#include "page_host.h"

namespace sundrell {

PageHost* SundrellPage::host() const { return dynamic_cast<PageHost*>(sheet()); }

void SundrellPage::OnCancel() {
  if (!ownCancel_) return;
  if (PageHost* h = host()) h->StopPolling();
}

}  // namespace sundrell
