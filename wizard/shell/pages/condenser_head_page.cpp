/*
 * Gives the base page the wizard's picture of the condenser heads and refreshes it on each showing
 * while Linked() holds. The table is loaded before UpdateComponent(), and only if the stand's
 * module runs with hardware.
 */
#include "wizard/shell/pages/condenser_head_page.h"

#include "app_common/procedures/condenser_settings.h"
#include "wizard/shell/pages/condenser_page_helpers.h"

namespace sundrell {

WizardCondenserHeadPage::WizardCondenserHeadPage(const qz::PageHelp& help, CStand*& stand)
    : qz::CUJO2CondensorPPage1(help), stand_(stand) {}

void WizardCondenserHeadPage::OnInitDialog() {
  qz::CUJO2CondensorPPage1::OnInitDialog();
  decor().SetPicture(qz::headctl::kPicture, kWizardCondenserHeadsBitmap);
}

void WizardCondenserHeadPage::OnShowWindow(bool show) {
  if (!show || !Linked()) return;
  if (TransmittedLightHasHardware(stand_)) table_->LoadFromMicroscope();
  UpdateComponent();
}

}  // namespace sundrell
