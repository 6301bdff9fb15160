// The inverted research stand's sheets in the control program: the
// procedure change-over sheet and the condenser sheet of the shared
// procedure pages, behind the main dialog's hook interfaces. The main
// window's caption and enabled state reach the sheets as their SheetHost;
// the close box clears the main dialog's shown flag.
#pragma once

#include <memory>

#include "app_common/procedure_pages/condenser_sheet.h"
#include "app_common/procedure_pages/procedure_sheet.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

class Ujo2ProcedureSheet : public ProcedureSheetHooks, private qz::SheetHost {
 public:
  Ujo2ProcedureSheet();
  ~Ujo2ProcedureSheet() override;

  // The engine must be the program's Ujo2ProcedureEngine; another one, or
  // none, leaves the sheet without an engine.
  void SetEngine(qzproc::ProcedureEngine* engine) override;
  void SetupSheet() override;
  bool IsActivePage(int page) const override;
  bool IsActiveTab(int tab) const override;
  void StartRefreshTimer() override;
  void StopRefreshTimer() override;
  void UpdateComponent(int page) override;
  void UpdateTab(int tab) override;

  // Made by SetEngine or SetupSheet, once the links are set.
  qz::CUJO2ProcedureSwitchPS* procedureSheet() const { return sheet_.get(); }

 protected:
  qz::CUJO2ProcedureSwitchPS& Ensure();

 private:
  std::string MainWindowText() const override;
  void SetMainWindowText(const std::string& text) override;
  void EnableMainWindow(bool enabled) override;
  void SheetClosed() override { OnClose(); }
  // The pages keep nothing to write on leaving; closing the sheet does its
  // work (the stand's hand controls on again), and the pages stay as they were.
  bool LeavePages() override { return true; }

  std::unique_ptr<qz::CUJO2ProcedureSwitchPS> sheet_;
  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
};

class Ujo2CondenserSheet : public CondenserSheetHooks, private qz::SheetHost {
 public:
  Ujo2CondenserSheet();
  ~Ujo2CondenserSheet() override;

  // The settings must be the program's Ujo2CondenserSettings.
  void SetCondenserSettings(qzproc::CondenserSettings* settings) override;
  void SetupSheet() override;
  bool IsActivePage(int page) const override;
  void UpdateComponent(int page) override;

  qz::CUJO2CondensorPS* condenserSheet() const { return sheet_.get(); }

 protected:
  qz::CUJO2CondensorPS& Ensure();

 private:
  std::string MainWindowText() const override;
  void SetMainWindowText(const std::string& text) override;
  void EnableMainWindow(bool enabled) override;
  void SheetClosed() override { OnClose(); }
  // Closing the sheet stores the pages' settings (asking first).
  bool LeavePages() override { return true; }

  std::unique_ptr<qz::CUJO2CondensorPS> sheet_;
  qz::CUJO2CondensorSettings* table_ = nullptr;
};

}  // namespace pelvoran
