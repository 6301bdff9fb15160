/*
 * Hides the help button once at construction and refreshes the page on each showing while Linked()
 * holds. The stand is read only with hardware present, but UpdateComponent() runs in either case.
 */
#include "wizard/shell/pages/condenser_turret_page.h"

#include "app_common/procedures/condenser_settings.h"
#include "wizard/shell/pages/condenser_page_helpers.h"

namespace sundrell {

WizardCondenserTurretPage::WizardCondenserTurretPage(const qz::PageHelp& help, CStand*& stand)
    : qz::CUJO2CondensorPPage2(help), stand_(stand) {
  // Dialog 205 hides its "?" button.
  view().Show(qz::turretctl::kHelp, false);
}

void WizardCondenserTurretPage::OnShowWindow(bool show) {
  if (!show || !Linked()) return;
  if (TransmittedLightHasHardware(stand_)) table_->LoadFromMicroscope();
  UpdateComponent();
}

}  // namespace sundrell
