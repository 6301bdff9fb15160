// CUJO2ProcedureSwitchPS: the modeless sheet "UJO2 Procedure Change Over"
// with the procedure selection page and the preferred objective page. It
// ties both pages to the program's procedure engine and, when the user
// closes it, hides and hands the stand back to its manual controls. The
// program's main window builds it once, shows and hides it, and drives the
// pages' refresh from its polling timer (qzproc::ProcedurePages).
#pragma once

#include <string>

#include "app_common/procedure_pages/preferred_objective_page.h"
#include "app_common/procedure_pages/procedure_selection_page.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/file_dialogs.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/procedures/procedure_services.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"

namespace qz {

inline constexpr std::int32_t kProcedureSheetTitleId = 61895;  // "UJO2 Procedure Change Over"
inline constexpr const char* kSavingCaption = "  Saving data to microscope ... ";

class CUJO2ProcedureSwitchPS : public qzproc::ProcedurePages {
 public:
  // The sheet works on `sheet` (its pages are added there) and shows its
  // boxes, help and timers through `ui`; both outlive it. The sheet's close
  // box runs OnClose.
  CUJO2ProcedureSwitchPS(qzui::PropertySheetModel& sheet, qzui::Services& ui);
  ~CUJO2ProcedureSwitchPS() override;
  CUJO2ProcedureSwitchPS(const CUJO2ProcedureSwitchPS&) = delete;
  CUJO2ProcedureSwitchPS& operator=(const CUJO2ProcedureSwitchPS&) = delete;

  // Links, not owned, set before SetupSheet.
  void SetEngine(CUJO2VerfahrensUmschaltung* engine) { engine_ = engine; }
  void SetHost(SheetHost* host) { host_ = host; }
  void SetFileDialogs(FileDialogs* dialogs) { fileDialogs_ = dialogs; }
  void SetHelpFile(const std::string& file) { help_.file = file; }

  // Once, after the links and before the sheet's window is made.
  void SetupSheet();
  // The close box: hides the sheet and gives the stand back to its manual
  // controls while the main window shows that it is saving.
  void OnClose();

  // qzproc::ProcedurePages, for the main window's polling timer: page 1 or
  // 2, tab 1..4.
  bool IsActivePage(int page) const override;
  bool IsActiveTab(int tab) const override;
  void StartRefreshTimer() override { page1_.StartRefreshTimer(); }
  void StopRefreshTimer() override { page1_.StopRefreshTimer(); }
  void UpdateComponent(int page) override;
  void UpdateTab(int tab) override;

  qzui::PropertySheetModel& sheet() { return sheet_; }
  CUJO2ProcedureSwitchPPage1& page1() { return page1_; }
  CUJO2ProcedureSwitchPPage2& page2() { return page2_; }
  int activePage() const { return activePage_; }
  int activeTab() const { return activeTab_; }

 private:
  qzui::PropertySheetModel& sheet_;
  qzui::Services& ui_;
  PageHelp help_;
  CUJO2ProcedureSwitchPPage1 page1_;
  CUJO2ProcedureSwitchPPage2 page2_;
  CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  SheetHost* host_ = nullptr;
  FileDialogs* fileDialogs_ = nullptr;
  int activePage_ = 1;
  int activeTab_ = 1;
};

}  // namespace qz
