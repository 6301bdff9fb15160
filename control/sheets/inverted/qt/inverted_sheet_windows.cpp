/*
 * Gives the two sheets their Qt windows and, for the procedure sheet, the file dialogs. SetupSheet
 * prepares the pages, Create builds the window over them, and ShowNormal restores both.
 */
#include "control/sheets/inverted/qt/inverted_sheet_windows.h"

#include "app_common/ui/qt/window_placement.h"

namespace pelvoran {

QtUjo2ProcedureSheet::QtUjo2ProcedureSheet() = default;

// The window was built on the sheet that the base class owns, so it goes first, while that sheet
// still exists.
QtUjo2ProcedureSheet::~QtUjo2ProcedureSheet() { window_.reset(); }

void QtUjo2ProcedureSheet::SetupSheet() {
  if (fileDialogs_ == nullptr) fileDialogs_ = std::make_unique<qz::qt::QtFileDialogs>();
  // The sheet gets a borrowed pointer before the base sets up the pages; this object keeps the
  // dialogs and reuses them on later calls.
  Ensure().SetFileDialogs(fileDialogs_.get());
  Ujo2ProcedureSheet::SetupSheet();
}

void QtUjo2ProcedureSheet::Create() {
  if (window_ == nullptr) window_ = std::make_unique<qz::qt::ProcedureSheetWindow>(Ensure());
  Ujo2ProcedureSheet::Create();
  // Sized before centring, so that the position fits the final size.
  window_->adjustSize();
  qzui::CentreOnScreen(window_.get());
}

void QtUjo2ProcedureSheet::ShowNormal() {
  Ujo2ProcedureSheet::ShowNormal();
  // There is no window until Create has run; then only the base part takes effect.
  if (window_ != nullptr) window_->showNormal();
}

QtUjo2CondenserSheet::QtUjo2CondenserSheet() = default;

QtUjo2CondenserSheet::~QtUjo2CondenserSheet() { window_.reset(); }

void QtUjo2CondenserSheet::Create() {
  // A repeated Create keeps the existing window.
  if (window_ == nullptr) window_ = std::make_unique<qz::qt::CondenserSheetWindow>(Ensure());
  Ujo2CondenserSheet::Create();
  window_->adjustSize();
  qzui::CentreOnScreen(window_.get());
}

void QtUjo2CondenserSheet::ShowNormal() {
  Ujo2CondenserSheet::ShowNormal();
  if (window_ != nullptr) window_->showNormal();
}

}  // namespace pelvoran
