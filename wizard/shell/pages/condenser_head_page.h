// WizardCondenserHeadPage: the condenser head page (201) in the wizard's
// build.
#pragma once

#include "app_common/procedure_pages/condenser_pages.h"

namespace sundrell {

class CStand;

// The head page's picture of the condenser heads in the wizard.
inline constexpr int kWizardCondenserHeadsBitmap = 204;

// The wizard's condenser head page (201): every showing reads the table
// from the stand (with hardware only), and every choice goes to the stand
// at once.
class WizardCondenserHeadPage : public qz::CUJO2CondensorPPage1 {
 public:
  WizardCondenserHeadPage(const qz::PageHelp& help, CStand*& stand);
  void OnInitDialog() override;

 protected:
  void OnShowWindow(bool show) override;

 private:
  CStand*& stand_;
};

}  // namespace sundrell
