// The inverted stand UJO2's pages in the wizard: the shared condenser head
// and turret pages and the procedure page, in the wizard's build, and the
// reset-to-default page, each run as a wizard page. They share the main
// dialog's condenser table, procedure engine and four state cells.
#pragma once

#include <cstdint>
#include <string>

#include "app_common/procedures/condenser_settings.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/ui/services.h"
#include "wizard/reset_to_default.h"
#include "wizard/shell/busy_cursor.h"
#include "wizard/shell/pages/condenser_head_page.h"
#include "wizard/shell/pages/condenser_turret_page.h"
#include "wizard/shell/pages/hosted_page.h"
#include "wizard/shell/pages/procedure_page.h"

namespace sundrell {

class CStand;

inline constexpr std::int32_t kCondenserHeadHelp = 5000;
inline constexpr std::int32_t kCondenserTurretHelp = 5010;
inline constexpr std::int32_t kProcedurePageHelp = 5030;

class InvertedStandPages {
 public:
  InvertedStandPages(qzui::Services& ui, BusyCursor& busy, const std::string& helpFile);

  // The shared objects, lent before any page is shown.
  void SetLinks(CStand* stand, qz::CUJO2VerfahrensUmschaltung* engine, qz::CUJO2CondensorSettings* table);

  // The condenser and procedure pages' state cells.
  int selectedHead = 0;
  int condenserActivePage = 0;
  int procedureActivePage = 0;
  int activeTab = 0;

  CUJO2PCOReset2Default resetModel;
  WizardCondenserHeadPage headModel;
  WizardCondenserTurretPage turretModel;
  WizardProcedurePage procedureModel;

  HostedPage reset{"CUJO2PCOReset2Default", 211, CUJO2PCOReset2Default::kCaption, resetModel, kResetPageHelpContext};
  HostedPage head{"CUJO2CondensorPPage1", 201, "Setup - Specify the condensor head", headModel, kCondenserHeadHelp};
  HostedPage turret{"CUJO2CondensorPPage2", 205, "Setup - Specify the condensor turret", turretModel,
                    kCondenserTurretHelp};

  // The procedure page with the wizard's activation and leaving steps.
  class ProcedureHost : public HostedPage {
   public:
    ProcedureHost(InvertedStandPages& owner);
    bool OnSetActive() override;
    std::int32_t OnWizardNext() override;
    std::int32_t OnWizardBack() override;
    void OnCancel() override;

   private:
    void Leave();
    InvertedStandPages& owner_;
  } procedure{*this};

 private:
  qzui::Services& ui_;
  BusyCursor& busy_;
  qz::PageHelp help_;
  CStand* stand_ = nullptr;
  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  qz::CUJO2CondensorSettings* table_ = nullptr;
};

}  // namespace sundrell
