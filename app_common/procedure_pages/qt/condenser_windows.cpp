/*
 * Builds the Qt widgets of the three condenser pages and the sheet window that holds them. Each
 * page constructor places its controls at fixed positions, adds the coloured labels, pictures and
 * slider to the decor binding, and calls BindControls last, because only children that exist by
 * then are bound. Positions are partly pixels and partly dialog units converted by Dlu. The sheet
 * window gets one callback per page that creates the matching widget.
 */
#include "app_common/procedure_pages/qt/condenser_windows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace qz::qt {

// The decor binding is made here because the derived constructors use decor() while they place
// their controls. The resources come first, since adding a picture loads its bitmap at once.
CondenserPageWidget::CondenserPageWidget(CondenserPage& page, QWidget* parent) : QWidget(parent), page_(page) {
  InitProcedurePageResources();
  decor_ = std::make_unique<DecorBinding>(page.decor());
}

// Members are destroyed before the QWidget base deletes the children, so the decor's listener is
// removed while the widget pointers it uses are still valid.
CondenserPageWidget::~CondenserPageWidget() = default;

void CondenserPageWidget::BindControls() {
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
}

// ---- Head page ----------------------------------------------------------------------

CondenserHeadPageWidget::CondenserHeadPageWidget(CUJO2CondensorPPage1& page, QWidget* parent)
    : CondenserPageWidget(page, parent) {
  using namespace headctl;
  setMinimumSize(600, 430);
  Place<QGroupBox>(this, kGroup, QRect(8, 8, 494, 390));
  // Pictures are placed with id 0, so they get no control id and are reached only through the
  // decor binding, under the id given to Add.
  decor().Add(kPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(24, 40, 250, 150)));
  const qzui::ControlId buttons[] = {kDry, kOil, kR15, kR23, kR70, kNone};
  // Buttons are 34 high at a step of 44, which leaves gaps of 10: the first starts at 40, the last
  // at 260.
  for (int i = 0; i < 6; ++i) {
    auto* b = static_cast<QPushButton*>(PlacePushLike(this, buttons[i], QRect(292, 40 + 44 * i, 196, 34)));
    b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px; font-family: monospace;"));
  }
  BindControls();
  // The callback refers to the page itself, so the page must outlive this widget.
  qzui::SetHelpKeyAnswer(this, [&page] {
    page.OnHelp();
    return true;
  });
}

// ---- Turret page ----------------------------------------------------------------------

CondenserTurretPageWidget::CondenserTurretPageWidget(CUJO2CondensorPPage2& page, QWidget* parent)
    : CondenserPageWidget(page, parent) {
  using namespace turretctl;
  setMinimumSize(600, 430);
  // Only the corner is in dialog units: 41 across becomes 61 pixels. The size stays in pixels so
  // that it matches the bitmap.
  decor().Add(kDiscPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(Dlu(41, 0, 0, 0).topLeft(), QSize(410, 405))));
  decor().Add(kHeadPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(458, 300, 70, 110)));
  Place<QLabel>(this, kHeadLabel, QRect(386, 350, 70, 20))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* hint = Place<QLabel>(this, kHint, QRect(4, 4, 150, 90));
  hint->setWordWrap(true);
  PlaceText(this, "-E- =  Empty", QRect(4, 390, 120, 20));
  Place<QPushButton>(this, kHelp, QRect(566, 4, 28, 28))->setAutoDefault(false);
  // Hole labels and lists at their places on the disc.
  const struct {
    int hole, labelX, labelY, comboX, comboY;
  } holes[] = {{1, 115, 100, 0, 0},     {2, 120, 156, 32, 194}, {3, 176, 177, 236, 230},
               {4, 221, 138, 303, 160}, {5, 214, 86, 295, 37},  {6, 165, 65, 207, 8}};
  // Hole 1 as an example: Dlu(110, 100, 33, 9) gives 165, 162, 49, 14, so the label's middle is
  // near 189, 169. Less the picture's left edge at 61, that is 128, 169 on the disc. Moving the
  // picture means moving the labels too.
  for (const auto& h : holes) {
    // As wide as a hole's longest name, centred where the picture's hole is.
    auto* label = Place<qzui::CColorLabel>(this, TurretLabel(h.hole), Dlu(h.labelX - 5, h.labelY, 33, 9));
    label->setAlignment(Qt::AlignCenter);
    decor().Add(TurretLabel(h.hole), label);
    // Hole 1 has a label but no list, so its zeros in the table are never used as a position.
    if (h.hole == 1) continue;
    auto* combo = Place<QComboBox>(this, TurretCombo(h.hole), QRect(Dlu(h.comboX, h.comboY, 0, 0).topLeft(), QSize(64, 24)));
    combo->setEditable(true);
    combo->setAccessibleName(QString("Position %1").arg(h.hole));
  }
  BindControls();
}

// ---- Check page ---------------------------------------------------------------------------

CondenserCheckPageWidget::CondenserCheckPageWidget(CUJO2CondensorPPage3& page, QWidget* parent)
    : CondenserPageWidget(page, parent) {
  using namespace checkctl;
  setMinimumSize(600, 440);
  decor().Add(kDiscPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(0, 0, 410, 405)));
  const struct {
    int hole, buttonX, buttonY, labelX, labelY;
  } holes[] = {{1, 35, 72, 75, 100},   {2, 39, 182, 78, 156},  {3, 152, 222, 136, 177},
               {4, 233, 157, 181, 139}, {5, 209, 55, 174, 86}, {6, 128, 22, 125, 66}};
  // The disc starts at 0, 0 here, so label positions need no shift: hole 2 gives Dlu(71, 156, 33,
  // 9), that is 106, 253, 49, 14, with its middle near 130, 260 on the picture. The radio buttons
  // carry no text, hence the accessible names.
  for (const auto& h : holes) {
    Place<QRadioButton>(this, HoleButton(h.hole), QRect(Dlu(h.buttonX, h.buttonY, 0, 0).topLeft(), QSize(18, 18)))
        ->setAccessibleName(QString("Position %1").arg(h.hole));
    // As wide as a hole's longest name ("1,85,75"), centred where the
    // picture's hole is.
    auto* label = Place<qzui::CColorLabel>(this, HoleLabel(h.hole), Dlu(h.labelX - 7, h.labelY, 33, 9));
    label->setAlignment(Qt::AlignCenter);
    decor().Add(HoleLabel(h.hole), label);
  }
  // Comes out as 421, 63, 40, 133 in pixels, just right of the disc picture, which ends at 410.
  // The iris and polariser controls below are placed from this rectangle, so changing it moves
  // them all.
  const QRect slider = Dlu(281, 39, 27, 82);
  auto* iris = PlaceSlider<qzui::CColorSlider>(this, kSlider, Qt::Vertical, slider);
  iris->SetTickSides(qzui::TickSides::Both);
  decor().Add(kSlider, iris);
  // QRect::right() is left + width - 1, here 460, so the scale texts start at 466.
  const int right = slider.right() + 6;
  decor().Add(kIrisTitle, Place<qzui::CColorLabel>(this, kIrisTitle, QRect(slider.left(), 6, 140, 20)));
  Place<QLabel>(this, kOpenLabel, QRect(slider.left(), 30, 60, 20));
  decor().Add(kOpenPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(right + 40, 28, 24, 24)));
  Place<QLabel>(this, kScale100, QRect(right, slider.top(), 50, 18));
  // Half of the text's height of 18 is taken off, so its middle lies level with the slider's
  // middle.
  Place<QLabel>(this, kScale50, QRect(right, slider.center().y() - 9, 50, 18));
  Place<QLabel>(this, kScale0, QRect(right, slider.bottom() - 18, 50, 18));
  Place<QLabel>(this, kClosedLabel, QRect(slider.left(), slider.bottom() + 4, 60, 20));
  decor().Add(kClosedPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(right + 40, slider.bottom() + 2, 24, 24)));
  decor().Add(kPercent, Place<qzui::CColorLabel>(this, kPercent, QRect(slider.left(), slider.bottom() + 28, 80, 20)));
  decor().Add(kPolariserTitle,
              Place<qzui::CColorLabel>(this, kPolariserTitle, QRect(slider.left(), slider.bottom() + 56, 140, 20)));
  PlacePushLike(this, kPolariserOff, QRect(slider.left(), slider.bottom() + 78, 50, 26));
  PlacePushLike(this, kPolariserOn, QRect(slider.left() + 56, slider.bottom() + 78, 50, 26));
  decor().Add(kPolariserPicture,
              Place<qzui::CTransparentBitmap>(this, 0, QRect(slider.left(), slider.bottom() + 108, 100, 100)));
  decor().Add(kHeadLabel, Place<qzui::CColorLabel>(this, kHeadLabel, QRect(8, 410, 200, 20)));
  Place<QPushButton>(this, kHelp, QRect(566, 408, 28, 26))->setAutoDefault(false);
  BindControls();
}

// ---- Sheet ----------------------------------------------------------------------------------------

CondenserSheetWindow::CondenserSheetWindow(CUJO2CondensorPS& sheet) : qzui::PropertySheetWindow(sheet.sheet()) {
  InitProcedurePageResources();
  // The callbacks keep a reference to the sheet, so it must outlive this window.
  AddPage(&sheet.headPage(), CUJO2CondensorPPage1::kCaption,
          [&sheet](qzui::PropertyPage&) { return new CondenserHeadPageWidget(sheet.headPage()); });
  AddPage(&sheet.turretPage(), CUJO2CondensorPPage2::kCaption,
          [&sheet](qzui::PropertyPage&) { return new CondenserTurretPageWidget(sheet.turretPage()); });
  AddPage(&sheet.checkPage(), CUJO2CondensorPPage3::kCaption,
          [&sheet](qzui::PropertyPage&) { return new CondenserCheckPageWidget(sheet.checkPage()); });
}

}  // namespace qz::qt
