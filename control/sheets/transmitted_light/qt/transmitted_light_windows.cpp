/*
 * Lays out the two transmitted-light pages as fixed-position Qt widgets. Each constructor places
 * its controls under the ids that the page classes declare, then binds the widget to the page's
 * view, through which texts, checks and slider positions are exchanged. Controls placed with id 0
 * are plain decoration and carry their caption here. The sheet asks MakePageWidget for the widget
 * that belongs to a page.
 */
#include "control/sheets/transmitted_light/qt/transmitted_light_windows.h"

#include <QPushButton>
#include <QRadioButton>

namespace pelvoran {

namespace {

// Stays a radio button, so the exclusive choice is kept, but the zero-sized indicator and the
// inset checked state make it look like a latching push button.
QRadioButton* PushLike(QWidget* parent, qzui::ControlId id, int x, int y, int w, int h) {
  auto* button = PlaceControl<QRadioButton>(parent, id, x, y, w, h);
  button->setStyleSheet(
      "QRadioButton { border: 1px solid gray; border-radius: 3px; padding: 2px; background: palette(button); }"
      "QRadioButton::indicator { width: 0; height: 0; }"
      "QRadioButton:checked { background: palette(mid); border-style: inset; }");
  return button;
}

}  // namespace

TrdControlPageWidget::TrdControlPageWidget(CTRDcontrol& page, QWidget* parent) : BoundPage(parent) {
  using namespace trdctl;
  setMinimumSize(340, 300);
  PlaceControl<QLabel>(this, 0, 8, 6, 200, 18, "Active Objective");
  auto* line = PlaceControl<QLabel>(this, kObjectiveLine, 8, 26, 324, 24);
  line->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  PlaceControl<QGroupBox>(this, 0, 8, 60, 100, 200, "Aperture");
  PlaceSliderControl<qzui::CWheelSliderCtrl>(this, kApertureSlider, 36, 82, 44, 140)
      ->SetTickSides(qzui::TickSides::Both);
  PlaceControl<QLabel>(this, kApertureText, 24, 230, 76, 18)->setAlignment(Qt::AlignCenter);
  PlaceControl<QGroupBox>(this, kFieldGroup, 116, 60, 100, 200);
  PlaceSliderControl<qzui::CWheelSliderCtrl>(this, kFieldSlider, 144, 82, 44, 140)
      ->SetTickSides(qzui::TickSides::Both);
  PlaceControl<QLabel>(this, kFieldText, 132, 230, 76, 18)->setAlignment(Qt::AlignCenter);
  // No caption is given here: the page writes it at run time from the top lens type.
  PlaceControl<QGroupBox>(this, kTopLensGroup, 224, 60, 108, 96);
  PushLike(this, kTopLensIn, 240, 84, 76, 26);
  PushLike(this, kTopLensOut, 240, 118, 76, 26);
  PlaceControl<QPushButton>(this, kHelp, 262, 266, 70, 26);
  // Comes last, when the controls with ids are in place.
  Bind(page.view());
}

TrdSetupPageWidget::TrdSetupPageWidget(CTRDsetup& page, QWidget* parent) : BoundPage(parent) {
  using namespace trdctl;
  setMinimumSize(340, 300);
  PlaceControl<QLabel>(this, 0, 8, 8, 324, 36, "Please select the toplens type for the condenser TQ auto.")
      ->setWordWrap(true);
  PlaceControl<QGroupBox>(this, 0, 8, 50, 200, 130, "Top Lens");
  int y = 74;
  // Rows start at 74, 108 and 142; the last ends at 170, inside the group box's lower edge at 180.
  for (qzui::ControlId id : {kTypeDry, kTypeOil, kTypeR15}) {
    PushLike(this, id, 24, y, 168, 28);
    y += 34;
  }
  PlaceControl<QPushButton>(this, kHelp, 262, 266, 70, 26);
  Bind(page.view());
}

QWidget* QtTransmittedLightSheet::MakePageWidget(qzui::PropertyPage& page) {
  // Pages are told apart by address; whatever is not the control page gets the setup widget.
  if (&page == &controlPage()) return new TrdControlPageWidget(controlPage());
  return new TrdSetupPageWidget(setupPage());
}

}  // namespace pelvoran
