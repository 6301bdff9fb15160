// The lamp sheet's Qt bindings: the control page (with the value painted
// as seven-segment figures), the setup page and QtLampSheet.
#pragma once

#include "control/sheets/lamp/lamp_sheet.h"
#include "control/sheets/motion_light_qt/sheet_widgets.h"

namespace pelvoran {

class LampControlPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit LampControlPageWidget(CLRcontrol& page, QWidget* parent = nullptr);
  ~LampControlPageWidget() override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  CLRcontrol& page_;
  qzui::CSevenSegmentDisplay* value_;
};

class LampSetupPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit LampSetupPageWidget(CLRsetup& page, QWidget* parent = nullptr);
};

class QtLampSheet : public QtPagedSheet<CLRsheet> {
 protected:
  QWidget* MakePageWidget(qzui::PropertyPage& page) override;
};

}  // namespace pelvoran
