// HostedPage: a page model of the inverted stand's shared pages run as a
// wizard page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app_common/ui/property_sheet_model.h"
#include "wizard/shell/pages/sundrell_page.h"

namespace sundrell {

class HostedPage : public SundrellPage {
 public:
  HostedPage(const char* className, std::int32_t templateId, std::string caption, qzui::PropertyPage& page,
             std::int32_t helpContext)
      : SundrellPage(className, templateId, std::move(caption)), page_(page), helpContext_(helpContext) {}

  void OnInitDialog() override { page_.OnInitDialog(); }
  bool OnSetActive() override;
  bool OnKillActive() override { return page_.OnKillActive(); }
  std::int32_t HelpContext() const override { return helpContext_; }
  qzui::PropertyPage& page() { return page_; }
  // Runs before the default step on Next and Back (the page's own step).
  std::function<void()> onLeave;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;

 private:
  qzui::PropertyPage& page_;
  std::int32_t helpContext_;
};

}  // namespace sundrell
