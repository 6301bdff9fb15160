// The inverted research stand's procedure and condenser sheets with their
// windows (the shared procedure page windows) and the engine's file dialogs.
#pragma once

#include <memory>

#include "app_common/procedure_pages/qt/procedure_pages_qt.h"
#include "control/sheets/inverted/inverted_sheets.h"

namespace pelvoran {

class QtUjo2ProcedureSheet : public Ujo2ProcedureSheet {
 public:
  QtUjo2ProcedureSheet();
  ~QtUjo2ProcedureSheet() override;
  void SetupSheet() override;
  void Create() override;
  void ShowNormal() override;
  qz::qt::ProcedureSheetWindow* window() const { return window_.get(); }

 private:
  std::unique_ptr<qz::qt::QtFileDialogs> fileDialogs_;
  std::unique_ptr<qz::qt::ProcedureSheetWindow> window_;
};

class QtUjo2CondenserSheet : public Ujo2CondenserSheet {
 public:
  QtUjo2CondenserSheet();
  ~QtUjo2CondenserSheet() override;
  void Create() override;
  void ShowNormal() override;
  qz::qt::CondenserSheetWindow* window() const { return window_.get(); }

 private:
  std::unique_ptr<qz::qt::CondenserSheetWindow> window_;
};

}  // namespace pelvoran
