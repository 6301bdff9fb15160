// CWizPageInfo2: the wizard's last page.
#pragma once

#include <cstdint>

#include "wizard/shell/pages/sundrell_page.h"

namespace sundrell {

// The last page, "Setup complete !": Back and Finish.
class CWizPageInfo2 : public SundrellPage {
 public:
  static constexpr const char* kText = "Setup complete !";
  CWizPageInfo2() : SundrellPage("CWizPageInfo2", 134, "Information") {}
  bool OnSetActive() override;
  // Back and Next again for the page before.
  std::int32_t OnWizardBack() override;
};

}  // namespace sundrell
