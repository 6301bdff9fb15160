// The transmitted-light sheet's Qt bindings: its two pages and
// QtTransmittedLightSheet.
#pragma once

#include "control/sheets/motion_light_qt/sheet_widgets.h"
#include "control/sheets/transmitted_light/transmitted_light_sheet.h"

namespace pelvoran {

// Holds layout only; the values and captions of its controls live in the page's view.
class TrdControlPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit TrdControlPageWidget(CTRDcontrol& page, QWidget* parent = nullptr);
};

// Likewise layout only: the chosen type is kept by CTRDsetup.
class TrdSetupPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit TrdSetupPageWidget(CTRDsetup& page, QWidget* parent = nullptr);
};

// CTRDsheet decides which pages exist; this class supplies their widgets.
class QtTransmittedLightSheet : public QtPagedSheet<CTRDsheet> {
 protected:
  QWidget* MakePageWidget(qzui::PropertyPage& page) override;
};

}  // namespace pelvoran
