/*
 * Ties the focus drive's page models to Qt widgets: it lays out the control and setup pages,
 * passes mouse and wheel input to the models, and shows text, icons and results when the models
 * call back. A press must be matched by an end, so release, hiding, focus loss and program
 * deactivation all lead back to the model. The callbacks stored in the page models point into the
 * widgets, so the page widgets clear them when destroyed.
 */
#include "control/sheets/focus/qt/focus_sheet_window.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include "control/sheets/focus/qt/motion_pictures.h"

namespace pelvoran {

// ---- Held buttons and the slider ---------------------------------------------------

HoldButton::HoldButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

// Only the left button starts a hold. held_ is set before the callback, so a hide or focus loss
// that the callback sets off is still reported as a lost capture.
void HoldButton::mousePressEvent(QMouseEvent* e) {
  QPushButton::mousePressEvent(e);
  if (e->button() != Qt::LeftButton) return;
  held_ = true;
  if (onPress) onPress();
}

// A late release after Lost finds held_ false and is dropped, so one press never ends twice. The
// flag falls before the callback for the same reason.
void HoldButton::mouseReleaseEvent(QMouseEvent* e) {
  QPushButton::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton || !held_) return;
  held_ = false;
  if (onRelease) onRelease();
}

// Hiding a button can also take its focus; the first of the two events calls onCaptureLost, the
// second finds held_ false and returns.
void HoldButton::Lost() {
  if (!held_) return;
  held_ = false;
  if (onCaptureLost) onCaptureLost();
}

void HoldButton::hideEvent(QHideEvent* e) {
  Lost();
  QPushButton::hideEvent(e);
}

void HoldButton::focusOutEvent(QFocusEvent* e) {
  Lost();
  QPushButton::focusOutEvent(e);
}

FocusSliderWidget::FocusSliderWidget(CFocusSlider& model, QWidget* parent)
    : qzui::Trackbar(Qt::Vertical, parent), model_(model) {
  SetTickSides(qzui::TickSides::Both);
}

// The model hears of the press before the trackbar handles it, and of the release only afterwards,
// so a scroll notice sent from either handler falls between the two.
void FocusSliderWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    model_.OnLButtonDown();
    setFocus();
  }
  qzui::Trackbar::mousePressEvent(e);
}

void FocusSliderWidget::mouseReleaseEvent(QMouseEvent* e) {
  qzui::Trackbar::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) model_.OnLButtonUp();
}

// The base handler is not called, so the trackbar makes no wheel step of its own on top of the
// model's. Accepting the event keeps it from the parent widget.
void FocusSliderWidget::wheelEvent(QWheelEvent* e) {
  model_.OnMouseWheel(e->angleDelta().y());
  e->accept();
}

FocusDisplay::FocusDisplay(CZcontrol& page, QWidget* parent)
    : QWidget(parent), page_(page), figures_(new qzui::CSevenSegmentDisplay(8, 8, this)) {
  figures_->move(20, 18);
  figures_->setAccessibleName("Focus position");
  Refresh();
}

void FocusDisplay::Refresh() { figures_->SetText(page_.displayText(), page_.displayColour()); }

void FocusDisplay::ShowNow() {
  Refresh();
  // Drawn as the answer comes, not once the rest of the tick has run.
  if (figures_->isVisible()) figures_->repaint();
}

// Text and colour are fetched from the page again at each paint, so a repaint also picks up a
// change that came without onDisplayChanged.
void FocusDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  Refresh();
}

// ---- Control page -----------------------------------------------------------------

FocusControlPageWidget::FocusControlPageWidget(CZcontrol& page, QWidget* parent) : QWidget(parent), page_(page) {
  using namespace focusids;
  setMinimumSize(380, 400);
  display_ = new FocusDisplay(page, this);
  display_->setGeometry(10, 8, 360, 80);
  auto* slider = new FocusSliderWidget(page.slider(), this);
  slider->setGeometry(14, 98, 40, 290);
  qzui::SetControlId(slider, kSlider);
  slider->setAccessibleName("Focus");

  // Group boxes are siblings of the controls drawn inside them, not parents: they are made first
  // so that the controls stack on top, and all rectangles are in page coordinates.
  auto* stepGroup = Place<QGroupBox>(this, kStepGroup, QRect(66, 96, 170, 160));
  (void)stepGroup;
  const qzui::ControlId steps[] = {kS0, kS1, kS2, kS3, kSC};
  // Rows are 26 pixels apart, from y 118 for kS0 to 222 for kSC. Having the same parent makes Qt
  // treat the five as one exclusive group.
  for (int i = 0; i < 5; ++i) Place<QRadioButton>(this, steps[i], QRect(76, 118 + 26 * i, 156, 22));

  Place<QGroupBox>(this, kConstGroup, QRect(248, 96, 122, 160));
  Place<QLabel>(this, kUpLabel, QRect(258, 116, 100, 18))->setAlignment(Qt::AlignCenter);
  up_ = Place<HoldButton>(this, kUp, QRect(288, 136, 40, 40));
  down_ = Place<HoldButton>(this, kDown, QRect(288, 184, 40, 40));
  Place<QLabel>(this, kDownLabel, QRect(258, 228, 100, 18))->setAlignment(Qt::AlignCenter);
  for (HoldButton* b : {up_, down_}) b->setIconSize(QSize(32, 32));

  const struct {
    qzui::ControlId id;
    QRect r;
  } buttons[] = {{kGoToFocus, QRect(66, 266, 170, 28)}, {kGoToLower, QRect(66, 300, 170, 28)},
                 {kPark, QRect(66, 334, 170, 28)},      {kInitialize, QRect(248, 266, 122, 28)},
                 {kHelp, QRect(248, 334, 122, 28)}};
  for (const auto& b : buttons) Place<QPushButton>(this, b.id, b.r)->setAutoDefault(false);

  // The held buttons go to whichever model the stand uses.
  up_->onPress = [this] {
    // The models are looked up at each event instead of captured, because either may be null and
    // the page owns them.
    if (page_.upButton() != nullptr) page_.upButton()->OnLButtonDown();
    if (page_.upCommandButton() != nullptr) page_.upCommandButton()->OnLButtonDown();
  };
  up_->onRelease = [this] {
    if (page_.upButton() != nullptr) page_.upButton()->OnLButtonUp();
    if (page_.upCommandButton() != nullptr) page_.upCommandButton()->OnLButtonUp();
  };
  up_->onCaptureLost = [this] {
    if (page_.upButton() != nullptr) page_.upButton()->CaptureLost();
    if (page_.upCommandButton() != nullptr) page_.upCommandButton()->CaptureLost();
  };
  down_->onPress = [this] {
    if (page_.downButton() != nullptr) page_.downButton()->OnLButtonDown();
    if (page_.downCommandButton() != nullptr) page_.downCommandButton()->OnLButtonDown();
  };
  down_->onRelease = [this] {
    if (page_.downButton() != nullptr) page_.downButton()->OnLButtonUp();
    if (page_.downCommandButton() != nullptr) page_.downCommandButton()->OnLButtonUp();
  };
  down_->onCaptureLost = [this] {
    if (page_.downButton() != nullptr) page_.downButton()->CaptureLost();
    if (page_.downCommandButton() != nullptr) page_.downCommandButton()->CaptureLost();
  };

  page_.onDisplayChanged = [this] { display_->ShowNow(); };
  page_.onButtonIcons = [this] { ShowButtonIcons(); };
  page_.moveCursorToSliderCentre = [slider] { QCursor::setPos(slider->mapToGlobal(slider->rect().center())); };
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
}

// The page belongs to the sheet and can outlive this widget; a callback left behind would reach
// deleted children, such as the slider captured for the cursor move.
FocusControlPageWidget::~FocusControlPageWidget() {
  page_.onDisplayChanged = nullptr;
  page_.moveCursorToSliderCentre = nullptr;
  page_.onButtonIcons = nullptr;
}

// A command button's icon wins if both kinds of model exist. With neither, the id stays 0 and
// MotionIcon gives an empty icon.
void FocusControlPageWidget::ShowButtonIcons() {
  int upIcon = 0, downIcon = 0;
  if (page_.upButton() != nullptr) upIcon = page_.upButton()->icon();
  if (page_.upCommandButton() != nullptr) upIcon = page_.upCommandButton()->icon();
  if (page_.downButton() != nullptr) downIcon = page_.downButton()->icon();
  if (page_.downCommandButton() != nullptr) downIcon = page_.downCommandButton()->icon();
  up_->setIcon(MotionIcon(upIcon));
  down_->setIcon(MotionIcon(downIcon));
}

// ---- Setup page -----------------------------------------------------------------------

FocusSetupPageWidget::FocusSetupPageWidget(CZsetup2& page, QWidget* parent) : QWidget(parent), page_(page) {
  using namespace focusids;
  setMinimumSize(380, 300);
  auto* colourGroup = new QGroupBox(QStringLiteral("Display colour"), this);
  colourGroup->setGeometry(10, 8, 360, 64);
  Place<QPushButton>(this, kSelectColour, QRect(24, 32, 160, 28))->setAutoDefault(false);
  Place<QGroupBox>(this, kThresholdGroup, QRect(10, 82, 360, 160));
  auto* text = Place<QLabel>(this, kThresholdText, QRect(24, 102, 336, 36));
  text->setWordWrap(true);
  Place<QPushButton>(this, kSaveFocus, QRect(24, 146, 150, 28))->setAutoDefault(false);
  Place<QPushButton>(this, kSaveLower, QRect(24, 190, 150, 28))->setAutoDefault(false);
  bitmaps_[0] = Place<qzui::CTransparentBitmap>(this, kResultBitmap0, QRect(184, 152, 16, 16));
  bitmaps_[1] = Place<qzui::CTransparentBitmap>(this, kResultBitmap1, QRect(184, 196, 16, 16));
  texts_[0] = Place<qzui::CColorLabel>(this, kResultText0, QRect(206, 150, 160, 20));
  texts_[1] = Place<qzui::CColorLabel>(this, kResultText1, QRect(206, 194, 160, 20));
  Place<QPushButton>(this, kHelp, QRect(268, 258, 100, 28))->setAutoDefault(false);
  page_.chooseColour = [this](qzui::ColorRef& colour) {
    const QColor chosen = QColorDialog::getColor(qzui::ToQColor(colour), this);
    // A cancelled dialog returns an invalid colour; the caller's colour then stays untouched.
    if (!chosen.isValid()) return false;
    colour = qzui::FromQColor(chosen);
    return true;
  };
  page_.onResultChanged = [this] { ShowResults(); };
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
  ShowResults();
}

FocusSetupPageWidget::~FocusSetupPageWidget() {
  page_.onResultChanged = nullptr;
  page_.chooseColour = nullptr;
}

// Zero means nothing to set, so a row keeps its previous picture or text colour; a colour value of
// 0 can therefore not be applied here.
void FocusSetupPageWidget::ShowResults() {
  for (int row = 0; row < 2; ++row) {
    if (page_.resultBitmap(row) != 0) bitmaps_[row]->SetBitmap(MotionBitmap(page_.resultBitmap(row)));
    if (page_.resultColour(row) != 0) texts_[row]->SetTextColor(page_.resultColour(row));
  }
}

// ---- Sheet ----------------------------------------------------------------------------

QtFocusSheet::QtFocusSheet() : SheetWindowHost(QSize(360, 240)) {}

// Cut before the base class goes, because the lambda uses the control page. If no window was made,
// the connection is empty and disconnecting it does nothing.
QtFocusSheet::~QtFocusSheet() { QObject::disconnect(appState_); }

void QtFocusSheet::OnWindowMade() {
  // The program losing the focus lets go of a held button.
  appState_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, window(),
                               [this](Qt::ApplicationState state) {
                                 // This releases the models directly and leaves HoldButton's held_
                                 // alone, so a later mouse release or focus loss can still reach
                                 // the model a second time.
                                 if (state != Qt::ApplicationActive) controlPage().ReleaseHeldButtons();
                               });
}

// Pages are told apart by address: whatever is not the control page gets the setup widget.
void QtFocusSheet::AddSheetPage(qzui::PropertyPage* page, const std::string& caption) {
  qzui::PropertySheetWindow& window = MakeWindow();
  if (page == &controlPage()) {
    window.AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      auto* w = new FocusControlPageWidget(controlPage());
      return w;
    });
  } else {
    window.AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      return new FocusSetupPageWidget(setupPage());
    });
  }
}

}  // namespace pelvoran
