// WizardProcedurePage: the procedure page (206) in the wizard's build.
#pragma once

#include "app_common/procedure_pages/procedure_selection_page.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/ui/services.h"
#include "wizard/shell/busy_cursor.h"

namespace sundrell {

// The wizard's procedure page (206): no reset of the preferred objectives;
// every showing empties the direct link's trace, reads the stand and brings
// the brightfield tab to the front.
class WizardProcedurePage : public qz::CUJO2ProcedureSwitchPPage1 {
 public:
  WizardProcedurePage(qzui::Services& ui, const qz::PageHelp& help, BusyCursor& busy);
  void SetWizardLinks(qz::CUJO2VerfahrensUmschaltung* engine, int* activePage, int* activeTab);
  // Closing the page: timer stopped, both cells cleared, manual control on.
  void OnClose() override;

 protected:
  void OnPageActive() override {}
  void OnShowWindow(bool show) override;

 private:
  BusyCursor& busy_;
  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  int* activePage_ = nullptr;
  int* activeTab_ = nullptr;
};

}  // namespace sundrell
