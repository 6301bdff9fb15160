// The fluorescence sheet on Qt: thin bindings of its pages and the
// technical-data dialog.
#pragma once

#include <QWidget>

#include "app_common/ui/qt/ui_qt.h"
#include "control/sheets/fluorescence/fluorescence_sheet.h"

namespace pelvoran {

// The filter cube picture of the control page's bitmap button, drawn in code.
QPixmap FilterCubePicture();

class QtFluorescenceSheet : public qzui::SheetWindowHost<CFLOsheet> {
 public:
  QtFluorescenceSheet();
  ~QtFluorescenceSheet() override;
  // The technical-data dialog while it is shown.
  QWidget* detailsWindow() const { return details_; }

 protected:
  void AddSheetPage(FluoPage* page, const std::string& caption) override;

 private:
  void RunDetails(CFilterCubeDataDlg& dialog);
  QWidget* details_ = nullptr;
};

}  // namespace pelvoran
