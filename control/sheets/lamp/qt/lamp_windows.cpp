/*
 * Places the Qt widgets for the lamp sheet's two pages and binds them to the page models' views by
 * control id. The brightness value takes its own path: the model's onValue callback asks for a
 * repaint of the value box, and the paint event fetches the text and hands it to the seven-segment
 * display.
 */
#include "control/sheets/lamp/qt/lamp_windows.h"

#include <QPushButton>
#include <QRadioButton>

namespace pelvoran {

LampControlPageWidget::LampControlPageWidget(CLRcontrol& page, QWidget* parent) : BoundPage(parent), page_(page) {
  using namespace lampctl;
  setMinimumSize(376, 250);
  // The value box (5 cells of 16 x 24) sits in the unit group, which names it.
  PlaceControl<QGroupBox>(this, kUnitGroup, 8, 2, 112, 56);
  value_ = new qzui::CSevenSegmentDisplay(kLampValueSegment, kLampValueCells, this);
  value_->move(kLampValueX, kLampValueY);
  auto* slider = PlaceSliderControl<qzui::CWheelSliderCtrl>(this, kSlider, 264, 20, 44, 190);
  slider->SetTickSides(qzui::TickSides::Both);
  slider->setAccessibleName("Brightness");
  PlaceControl<QLabel>(this, kUpperLimit, 312, 20, 60, 18);
  PlaceControl<QLabel>(this, kLowerLimit, 312, 192, 60, 18);
  // The mode tabs ("Transmitted Light", "Fluorescence") need their whole
  // texts; the row grows to them.
  PlaceControl<QGroupBox>(this, kModeGroup, 8, 70, 246, 64);
  PlaceControl<qzui::TabRow>(this, kModeTabs, 16, 94, 230, 30);
  PlaceControl<QPushButton>(this, kHelp, 8, 214, 70, 26);
  // Only the value box is repainted: 5 cells of 16 make it 80 wide and 24 high.
  page_.onValue = [this] { update(QRect(kLampValueX, kLampValueY, 16 * kLampValueCells, 24)); };
  Bind(page_.view());
}

// The callback captures this widget, and the page model can outlive it.
LampControlPageWidget::~LampControlPageWidget() { page_.onValue = {}; }

void LampControlPageWidget::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  // Must run before SetText, because it refreshes the text that valueText returns.
  page_.OnPaint();  // reads the brightness again
  value_->SetText(page_.valueText(), page_.displayColour());
}

LampSetupPageWidget::LampSetupPageWidget(CLRsetup& page, QWidget* parent) : BoundPage(parent) {
  using namespace lampctl;
  setMinimumSize(300, 250);
  PlaceControl<QGroupBox>(this, 0, 8, 6, 140, 128, "Units");
  int y = 28;
  for (qzui::ControlId id : {kVoltage, kIntensity, kDigits, kCurrent}) {
    PlaceControl<QRadioButton>(this, id, 18, y, 126, 22);
    y += 26;
  }
  PlaceControl<QGroupBox>(this, 0, 156, 6, 136, 104, "Display colour");
  y = 28;
  for (qzui::ControlId id : {kRed, kYellow, kGreen}) {
    PlaceControl<QRadioButton>(this, id, 166, y, 120, 22);
    y += 26;
  }
  PlaceControl<QPushButton>(this, kHelp, 8, 214, 70, 26);
  Bind(page.view());
}

QWidget* QtLampSheet::MakePageWidget(qzui::PropertyPage& page) {
  // Pages are told apart by address; any page other than the control page gets the setup widget.
  if (&page == &controlPage()) return new LampControlPageWidget(controlPage());
  return new LampSetupPageWidget(setupPage());
}

}  // namespace pelvoran
