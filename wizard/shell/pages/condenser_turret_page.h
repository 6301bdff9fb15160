// WizardCondenserTurretPage: the condenser turret page (205) in the
// wizard's build.
#pragma once

#include "app_common/procedure_pages/condenser_pages.h"

namespace sundrell {

class CStand;

// The wizard's condenser turret page (205).
class WizardCondenserTurretPage : public qz::CUJO2CondensorPPage2 {
 public:
  WizardCondenserTurretPage(const qz::PageHelp& help, CStand*& stand);

 protected:
  void OnShowWindow(bool show) override;

 private:
  CStand*& stand_;
};

}  // namespace sundrell
