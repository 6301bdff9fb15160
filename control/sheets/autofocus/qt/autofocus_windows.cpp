/*
 * Builds the Qt side of the autofocus sheet: one widget per page, the busy animation and the live
 * video window. Each page widget places its controls under their afctl ids and then binds them to
 * the ControlView of its page object. The widgets refer to the page objects without owning them,
 * so a page object must outlive its widget. The sheet matches a page to its widget by address and
 * supplies the factory for video windows.
 */
#include "control/sheets/autofocus/qt/autofocus_windows.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace pelvoran {

// ---- Busy animation ------------------------------------------------------------------------------

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent) {
  InitMotionLightPictures();
  qzui::SetAccessibleRole(this, QAccessible::Animation);
  setAccessibleName("Autofocus running");
  frames_ = qzui::LoadBitmapImage(kBusyAnimationBitmap);
  timer_.setInterval(60);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    // The modulo wraps the last frame back to 0, so the animation loops until Play stops the
    // timer.
    frame_ = (frame_ + 1) % kBusyAnimationFrames;
    update();
  });
}

// Shows the given frame at once, then runs on from it or stays on it. A call while already playing
// jumps to that frame and restarts the interval.
void BusyAnimation::Play(bool playing, int frame) {
  frame_ = frame;
  if (playing) {
    timer_.start();
  } else {
    timer_.stop();
  }
  update();
}

void BusyAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The bitmap is a horizontal strip of square frames: frame 0 starts at x = 0, and the still
  // frame 20 starts 20 frame widths further right. Drawing scales the frame to the widget.
  const QRect source(frame_ * kBusyAnimationSize, 0, kBusyAnimationSize, kBusyAnimationSize);
  painter.drawImage(rect(), frames_, source);
}

// ---- Control page ----------------------------------------------------------------------------------

AfControlPageWidget::AfControlPageWidget(CAFcontrol& page, QWidget* parent) : BoundPage(parent), page_(page) {
  using namespace afctl;
  setMinimumSize(360, 260);
  animation_ = new BusyAnimation(this);
  animation_->setGeometry(23, 26, 64, 64);
  qzui::SetControlId(animation_, kAnimation);
  PlaceControl<QPushButton>(this, kNearRange, 110, 26, 220, 28);
  PlaceControl<QPushButton>(this, kWideRange, 110, 62, 220, 28);
  PlaceControl<QLabel>(this, kStatus, 23, 104, 310, 20);
  auto* error = PlaceControl<qzui::CColorLabel>(this, kCameraError, 23, 132, 310, 48);
  error->setWordWrap(true);
  error->SetTextColor(qzui::Rgb(255, 0, 0));
  PlaceControl<QPushButton>(this, kHelp, 260, 222, 70, 26);
  page_.onAnimation = [this] { animation_->Play(page_.animationPlaying(), page_.animationFrame()); };
  Bind(page_.view());
  // The callback reports only later changes, so the state the page already has is fetched once
  // here.
  animation_->Play(page_.animationPlaying(), page_.animationFrame());
}

// The callback captures this widget, so it is cleared before the page could call into a destroyed
// one. The page has a single callback slot, which allows one widget per page at a time.
AfControlPageWidget::~AfControlPageWidget() { page_.onAnimation = {}; }

// ---- Setup page ------------------------------------------------------------------------------------

AfSetupPageWidget::AfSetupPageWidget(CAFsetup& page, QWidget* parent) : BoundPage(parent) {
  using namespace afctl;
  setMinimumSize(360, 270);
  // Each check box's text goes on below it, as the objective's does.
  PlaceControl<QGroupBox>(this, 0, 6, 4, 348, 98, "Automatic settings - Near range AF");
  PlaceControl<QCheckBox>(this, kAfterObjective, 14, 24, 230, 20);
  PlaceControl<QLabel>(this, 0, 34, 42, 230, 16, "having changed the objective");
  PlaceControl<QCheckBox>(this, kAfterStage, 14, 62, 230, 20);
  PlaceControl<QLabel>(this, kAfterStageText, 34, 80, 230, 16)->setWordWrap(true);
  PlaceControl<QGroupBox>(this, kRangeGroup, 6, 108, 220, 120);
  PlaceControl<QLabel>(this, kRangeHint, 14, 128, 200, 18);
  PlaceControl<QLabel>(this, kNearLabel, 14, 156, 120, 18);
  PlaceControl<QLineEdit>(this, kNearEdit, 136, 152, 56, 24);
  PlaceControl<qzui::SpinButton>(this, kNearSpin, 194, 152, 18, 24);
  PlaceControl<QLabel>(this, kFarLabel, 14, 190, 120, 18);
  PlaceControl<QLineEdit>(this, kFarEdit, 136, 186, 56, 24);
  // This id has the same value, 1270, as kStatus on the control page. Ids need to be unique only
  // within a page, since each page binds its own view.
  PlaceControl<qzui::SpinButton>(this, kFarSpin, 194, 186, 18, 24);
  PlaceControl<QGroupBox>(this, kSensitivityGroup, 234, 108, 120, 150);
  PlaceControl<QLabel>(this, kMaxLabel, 244, 128, 40, 16);
  PlaceSliderControl<qzui::CWheelSliderCtrl>(this, kSensitivitySlider, 250, 146, 34, 90);
  PlaceControl<QLabel>(this, kMinLabel, 244, 236, 40, 16);
  PlaceControl<QLineEdit>(this, kSensitivityEdit, 296, 180, 40, 24)->setReadOnly(true);
  Bind(page.view());
  // The capture refers to the page object itself, not to the constructor's parameter, so it stays
  // valid after the constructor returns.
  qzui::SetHelpKeyAnswer(this, [&page] {
    page.OnHelp();
    return true;
  });
}

// ---- Frame-grabber page ------------------------------------------------------------------------------

AfFrameGrabberPageWidget::AfFrameGrabberPageWidget(CAFMatroxSetup& page, QWidget* parent) : BoundPage(parent) {
  using namespace afctl;
  setMinimumSize(360, 260);
  PlaceControl<QGroupBox>(this, 0, 6, 4, 348, 80, "Autofocus method");
  PlaceControl<QRadioButton>(this, kStandardAf, 16, 26, 320, 20);
  PlaceControl<QRadioButton>(this, kTriggerAf, 16, 52, 320, 20);
  auto* live = PlaceControl<QCheckBox>(this, kLiveVideo, 16, 100, 320, 20);
  auto* options = PlaceControl<QPushButton>(this, kOptions, 16, 134, 100, 26);
  // Both reasons are read once, when the widget is built; an empty one leaves the control without
  // a tool tip.
  live->setToolTip(QString::fromStdString(page.LiveVideoUnavailableReason()));
  options->setToolTip(QString::fromStdString(page.OptionsUnavailableReason()));
  Bind(page.view());
  qzui::SetHelpKeyAnswer(this, [&page] {
    page.OnHelp();
    return true;
  });
}

// ---- Video window -----------------------------------------------------------------------------------

QtVideoWindow::QtVideoWindow() : window_(std::make_unique<QWidget>()) {
  window_->setWindowTitle("Video Window");
  // The geometry excludes the window frame, so the picture area itself is 768 by 576.
  window_->setGeometry(0, 0, kVideoWindowWidth, kVideoWindowHeight);
  QPalette black = window_->palette();
  black.setColor(QPalette::Window, Qt::black);
  window_->setPalette(black);
  window_->setAutoFillBackground(true);
}

// Asking for the id makes Qt create the native window if there is none yet, so this works before
// the first Show.
void* QtVideoWindow::NativeId() const { return reinterpret_cast<void*>(window_->winId()); }

// ---- Sheet ---------------------------------------------------------------------------------------------

QtAutofocusSheet::QtAutofocusSheet() {
  SetVideoWindowFactory([] { return std::make_unique<QtVideoWindow>(); });
}

QWidget* QtAutofocusSheet::MakePageWidget(qzui::PropertyPage& page) {
  if (&page == &controlPage()) return new AfControlPageWidget(controlPage());
  if (&page == &setupPage()) return new AfSetupPageWidget(setupPage());
  // Any page that is neither of the two above ends here, so a further page needs its own branch
  // before this line.
  return new AfFrameGrabberPageWidget(frameGrabberPage());
}

}  // namespace pelvoran
