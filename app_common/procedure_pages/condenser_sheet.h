// CUJO2CondensorPS: the modeless sheet "UJO2 Condensor Settings" with the
// head, turret and check pages, all on the program's condenser settings
// table. The main window loads the table from the stand each time it shows
// the sheet and polls the active page (qzproc::CondenserPages); closing the
// sheet offers to write the table back.
#pragma once

#include <string>

#include "app_common/procedure_pages/condenser_check_page.h"
#include "app_common/procedure_pages/condenser_pages.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/condenser_settings.h"
#include "app_common/procedures/procedure_services.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"

namespace qz {

inline constexpr std::int32_t kCondenserSheetTitleId = 61894;  // "UJO2 Condensor Settings"

class CUJO2CondensorPS : public qzproc::CondenserPages {
 public:
  // As CUJO2ProcedureSwitchPS: pages added to `sheet`, the close box runs
  // OnClose.
  CUJO2CondensorPS(qzui::PropertySheetModel& sheet, qzui::Services& ui);
  ~CUJO2CondensorPS() override;
  CUJO2CondensorPS(const CUJO2CondensorPS&) = delete;
  CUJO2CondensorPS& operator=(const CUJO2CondensorPS&) = delete;

  // Links, not owned, set before SetupSheet.
  void SetTable(CUJO2CondensorSettings* table) { table_ = table; }
  void SetHost(SheetHost* host) { host_ = host; }
  void SetHelpFile(const std::string& file) { help_.file = file; }

  void SetupSheet();
  // The close box: offers to save the table in the stand, then hides.
  void OnClose();

  // qzproc::CondenserPages: page 1, 2 or 3.
  bool IsActivePage(int page) const override;
  void UpdateComponent(int page) override;

  qzui::PropertySheetModel& sheet() { return sheet_; }
  CUJO2CondensorPPage1& headPage() { return head_; }
  CUJO2CondensorPPage2& turretPage() { return turret_; }
  CUJO2CondensorPPage3& checkPage() { return check_; }
  int selectedHead() const { return selectedHead_; }
  int activePage() const { return activePage_; }

 private:
  CondenserPage* Page(int page);
  const CondenserPage* Page(int page) const;

  qzui::PropertySheetModel& sheet_;
  qzui::Services& ui_;
  PageHelp help_;
  CUJO2CondensorPPage1 head_;
  CUJO2CondensorPPage2 turret_;
  CUJO2CondensorPPage3 check_;
  CUJO2CondensorSettings* table_ = nullptr;
  SheetHost* host_ = nullptr;
  int selectedHead_ = 0;
  int activePage_ = 0;
};

}  // namespace qz
