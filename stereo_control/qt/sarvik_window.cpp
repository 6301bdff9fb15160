/*
 * Shows the stereo control dialog and ties its widgets to the model that does the work. The
 * constructor lays out the controls at fixed places, binds them by control id to the model's view,
 * then starts the model; from there button presses go to the model. The model is shut down once,
 * either when the dialog ends or, failing that, in the destructor. The pictures come from
 * compiled-in resources that must be registered before the first one is loaded.
 */
#include "stereo_control/qt/sarvik_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Outside any namespace, as the resource initialiser needs.
static void InitSarvikResourcesOnce() { Q_INIT_RESOURCE(sarvik_resources); }

namespace sarvik {

namespace {

// The parent owns the new widget, so the returned pointer is for further settings and need not be
// deleted. The id is what the binding later finds the widget by, so it has to be set before
// BindChildren runs.
template <class W>
W* Place(QWidget* parent, qzui::ControlId id, int x, int y, int w, int h) {
  W* widget = new W(parent);
  widget->setGeometry(x, y, w, h);
  qzui::SetControlId(widget, id);
  return widget;
}

// Plain decoration without a control id. The size of 24 by 24 is that of the drawn bitmaps.
void PlaceBitmap(QWidget* parent, int bitmap, int x, int y) {
  auto* picture = new qzui::CTransparentBitmap(parent);
  picture->SetBitmap(qzui::LoadBitmapImage(bitmap));
  picture->setGeometry(x, y, 24, 24);
}

}  // namespace

void InitSarvikResources() {
  // The static is initialised at the first call only, which makes repeated calls harmless; the
  // comma expression just gives it a value to hold.
  static const bool done = (InitSarvikResourcesOnce(), true);
  (void)done;
}

// Registers the resources itself, since the ":/qz" paths cannot be found before that and a caller
// may want the icon before any window exists.
QIcon SarvikIcon() {
  InitSarvikResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/qz/icons/sarvik-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/qz/icons/sarvik-16.png"), QSize(16, 16));
  return icon;
}

// The order matters: the resources come before the icon and pictures, the controls before the
// binding that looks for them, and the binding before the buttons are fetched from it. The model's
// own start comes last, when the window is registered and complete.
SarvikWindow::SarvikWindow(qz::KyrApi& kyr, qzui::Services& ui, qzui::WindowRegistry& registry, QWidget* parent)
    : QDialog(parent), registry_(registry), model_(kyr, ui) {
  InitSarvikResources();
  setWindowTitle(QString::fromUtf8(CSarvikDlg::kCaption));
  setWindowIcon(SarvikIcon());
  setFixedSize(500, 372);
  BuildControls();
  registry_.Register(CSarvikDlg::kDialogId, this);
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  // The movement buttons report press and release separately, not a click, so that the model can
  // tell how long one is held. BuildControls must create these four as QPushButton, or the cast
  // gives null and nothing is connected.
  for (qzui::ControlId id : {ctl::kFocusPlus, ctl::kFocusMinus, ctl::kZoomPlus, ctl::kZoomMinus}) {
    auto* button = qobject_cast<QPushButton*>(binding_->Widget(id));
    connect(button, &QPushButton::pressed, this, [this, id] { model_.SetPressed(id, true); });
    connect(button, &QPushButton::released, this, [this, id] { model_.SetPressed(id, false); });
  }
  // F1 in a window without help of its own (a box): the program's page.
  qzui::SetProgramHelpKeyAnswer([this] {
    model_.OnHelp();
    return true;
  });
  model_.OnInitDialog();
}

SarvikWindow::~SarvikWindow() {
  // The help answer captured this window, so it is taken back before the window goes.
  qzui::SetProgramHelpKeyAnswer({});
  // Covers a window destroyed without having gone through done.
  if (!closed_) model_.DestroyWindow();
  registry_.Unregister(CSarvikDlg::kDialogId);
}

// Accepting, rejecting and closing a QDialog all end up here. The flag is set before the model is
// shut down, so a second pass, or the destructor, does not shut it down again.
void SarvikWindow::done(int result) {
  if (!closed_) {
    closed_ = true;
    model_.DestroyWindow();
  }
  QDialog::done(result);
}

// Positions are pixels in the fixed window of 500 by 372, focus on the left and zoom on the right.
// The group boxes are siblings of the controls they frame, not their parents, so all coordinates
// count from the window's corner.
void SarvikWindow::BuildControls() {
  // Focus.
  Place<QGroupBox>(this, ctl::kFocusGroup, 10, 8, 230, 140);
  // Push buttons in a QDialog are auto-default, so Enter could trigger one; the movement buttons
  // are taken out of that.
  Place<QPushButton>(this, ctl::kFocusPlus, 22, 30, 40, 30)->setAutoDefault(false);
  Place<QPushButton>(this, ctl::kFocusMinus, 22, 66, 40, 30)->setAutoDefault(false);
  auto* focusText = Place<QLabel>(this, ctl::kFocusText, 72, 34, 90, 22);
  focusText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  focusText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Place<QLabel>(this, ctl::kFocusUnit, 168, 36, 30, 20);
  Place<QPushButton>(this, ctl::kInitialise, 72, 68, 90, 26);
  Place<QLabel>(this, ctl::kThresholdsLabel, 22, 110, 80, 20);
  Place<QPushButton>(this, ctl::kUpper, 104, 106, 60, 26);
  Place<QPushButton>(this, ctl::kLower, 170, 106, 60, 26);
  PlaceBitmap(this, 134, 206, 32);
  PlaceBitmap(this, 135, 206, 68);

  // Focus memory.
  Place<QGroupBox>(this, ctl::kFocusMemoryGroup, 10, 156, 230, 160);
  // The ids of the five memories must be consecutive. The last button starts at 178 + 26 * 4 = 282
  // and ends at 304, inside the group's lower edge at 316.
  for (int i = 0; i < 5; ++i) Place<QRadioButton>(this, ctl::kFocusMemory1 + i, 22, 178 + 26 * i, 120, 22);
  Place<QPushButton>(this, ctl::kFocusStore, 156, 180, 70, 26);
  Place<QPushButton>(this, ctl::kFocusGo, 156, 214, 70, 26);
  PlaceBitmap(this, 137, 180, 280);
  Place<QPushButton>(this, ctl::kHelp, 10, 330, 70, 26);

  // Zoom and objectives.
  Place<QGroupBox>(this, ctl::kZoomGroup, 250, 8, 240, 196);
  Place<QPushButton>(this, ctl::kZoomPlus, 262, 30, 40, 30)->setAutoDefault(false);
  Place<QPushButton>(this, ctl::kZoomMinus, 262, 66, 40, 30)->setAutoDefault(false);
  auto* zoomText = Place<QLabel>(this, ctl::kZoomText, 312, 34, 90, 22);
  zoomText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  zoomText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Place<QLabel>(this, ctl::kZoomUnit, 408, 36, 20, 20);
  PlaceBitmap(this, 136, 456, 32);
  Place<QLabel>(this, ctl::kPresetLabel, 312, 64, 130, 20);
  Place<QComboBox>(this, ctl::kPresetList, 312, 84, 100, 24);
  Place<QPushButton>(this, ctl::kPresetGo, 420, 84, 60, 24);
  Place<QLabel>(this, ctl::kObjectivesLabel, 262, 116, 100, 20);
  Place<QLabel>(this, ctl::kObjective1Label, 262, 142, 12, 20);
  // The figures "1" and "2" beside them are all they show of their names.
  Place<QComboBox>(this, ctl::kObjective1List, 276, 140, 72, 24)->setAccessibleName("Objective 1");
  Place<QRadioButton>(this, ctl::kObjective1Radio, 352, 142, 20, 20)->setAccessibleName("Use objective 1");
  Place<QLabel>(this, ctl::kObjective2Label, 378, 142, 12, 20);
  Place<QComboBox>(this, ctl::kObjective2List, 392, 140, 72, 24)->setAccessibleName("Objective 2");
  Place<QRadioButton>(this, ctl::kObjective2Radio, 468, 142, 20, 20)->setAccessibleName("Use objective 2");
  Place<QPushButton>(this, ctl::kObjectiveStore, 262, 172, 70, 24);

  // Zoom memory.
  Place<QGroupBox>(this, ctl::kZoomMemoryGroup, 250, 212, 240, 150);
  // The rows are 24 apart here, not 26, so the last one ends at 350, above the group's edge at
  // 362. These five ids must be consecutive too.
  for (int i = 0; i < 5; ++i) Place<QRadioButton>(this, ctl::kZoomMemory1 + i, 262, 232 + 24 * i, 120, 22);
  Place<QPushButton>(this, ctl::kZoomStore, 406, 234, 70, 26);
  Place<QPushButton>(this, ctl::kZoomGo, 406, 268, 70, 26);
  PlaceBitmap(this, 137, 430, 326);
}

}  // namespace sarvik
