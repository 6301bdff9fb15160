/*
 * Puts the stage pages, dialogs and position window on screen in Qt, while the decisions stay in
 * model objects that know no Qt widgets. Mouse, show and paint events go into a model; a paint
 * comes back as a list of drawing operations, which one shared routine turns into QPainter calls.
 * Models ask for repaints through callbacks that hold a bare widget pointer, so the widgets that
 * set one clear it when destroyed. Except for the position window, which owns its model, widgets
 * hold references, and the model must outlive them. The sheet creates the page widgets and runs
 * the dialogs modally.
 */
#include "control/sheets/stage/qt/stage_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <variant>

#include "control/shell/main_dialog.h"

namespace pelvoran {

namespace {

QColor Q(qzui::ColorRef c) { return QColor(qzui::RedOf(c), qzui::GreenOf(c), qzui::BlueOf(c)); }
QPoint Q(qzui::Point p) { return QPoint(p.x, p.y); }

// kWindowTextColour is a marker, not a colour to paint: it is swapped for the palette's text
// colour so lines follow the desktop theme. Styles without a case keep QPen's default solid line.
QPen Pen(qzui::ColorRef colour, int width, MapPen style, const QColor& windowText) {
  QPen pen(colour == kWindowTextColour ? windowText : Q(colour), width);
  switch (style) {
    case MapPen::Dash: pen.setStyle(Qt::DashLine); break;
    case MapPen::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  return pen;
}

// Each bitmap is loaded and its magenta made transparent once, on first use, because paints ask
// for it again and again. Entries are never dropped, and the map has no lock, so call this from
// the GUI thread only.
const QImage& MapBitmapImage(int id) {
  static QMap<int, QImage> cache;
  auto it = cache.find(id);
  if (it == cache.end()) it = cache.insert(id, qzui::WithMagentaTransparent(qzui::LoadBitmapImage(id)));
  return *it;
}

// The position is relative to the widget that got the event, which matches the coordinates the
// models draw in, and is rounded to whole pixels.
qzui::Point At(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

// Operations are painted in list order, so a later one covers an earlier one. The caller supplies
// windowText from its own palette.
void PaintMapDrawing(QPainter& painter, const MapDrawing& ops, const QColor& windowText) {
  for (const MapOp& op : ops) {
    // The branch is picked at compile time for each operation type. A type added to MapOp without
    // a branch here still compiles and simply draws nothing.
    std::visit(
        [&](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, MapFill>) {
            painter.fillRect(qzui::ToQRect(o.rect), Q(o.colour));
          } else if constexpr (std::is_same_v<T, MapLine>) {
            painter.setPen(Pen(o.colour, o.width, o.pen, windowText));
            painter.drawLine(Q(o.a), Q(o.b));
          } else if constexpr (std::is_same_v<T, MapPolyline>) {
            painter.setPen(Pen(o.colour, o.width, o.pen, windowText));
            QPolygon line;
            for (const qzui::Point& p : o.points) line << Q(p);
            painter.drawPolyline(line);
          } else if constexpr (std::is_same_v<T, MapBitmap>) {
            painter.drawImage(qzui::ToQRect(o.rect), MapBitmapImage(o.bitmapId));
          } else if constexpr (std::is_same_v<T, MapText>) {
            painter.setPen(windowText);
            if (o.centred) {
              // Centred text may run past its box: TextDontClip keeps a label readable when the
              // box is smaller than the words.
              painter.drawText(qzui::ToQRect(o.box), Qt::AlignCenter | Qt::TextDontClip, QString::fromStdString(o.text));
            } else {
              // Only the left and top of the box count here. The text gets a fixed area of 200 by
              // 20 pixels from that corner, whatever the right and bottom say.
              painter.drawText(QRect(o.box.left, o.box.top, 200, 20), Qt::AlignLeft | Qt::AlignTop,
                               QString::fromStdString(o.text));
            }
          } else if constexpr (std::is_same_v<T, MapRectangle>) {
            painter.setPen(Pen(o.colour, 1, o.pen, windowText));
            // The painter keeps its brush between operations, so it is cleared here to leave what
            // lies under the rectangle visible.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(o.rect.left, o.rect.top), QPoint(o.rect.right, o.rect.bottom)));
          }
        },
        op);
  }
}

// ---- Map ----------------------------------------------------------------------------------------

StageMapWidget::StageMapWidget(CStageMapWnd& map, QWidget* parent) : QWidget(parent), map_(map) {
  setObjectName("dw");
  qzui::SetAccessibleRole(this, QAccessible::Graphic);
  setAccessibleName("Stage map");
  // The map has a single callback slot, so it can serve one widget at a time; a second widget
  // would take the repaints away from the first.
  map_.onInvalidate = [this] { update(); };
  // Qt no longer erases the background before a paint, which avoids flicker but obliges the map's
  // drawing to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

StageMapWidget::~StageMapWidget() { map_.onInvalidate = {}; }

void StageMapWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  MapDrawing ops;
  map_.OnPaint(ops);
  PaintMapDrawing(painter, ops, palette().color(QPalette::WindowText));
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(Qt::NoBrush);
  // The frame is drawn last so the map cannot cover it. An outline one pixel wide reaches one
  // pixel beyond the rectangle's size, hence the -1: a widget 200 wide gets a rectangle of 199,
  // whose lines fall on columns 0 and 199.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StageMapWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) map_.OnLButtonDblClk(At(e));
}

// The right button works as a hold: the press starts it here, and it ends with the release or,
// failing that, with the capture loss handled in event().
void StageMapWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) map_.OnRButtonDown(At(e));
}

void StageMapWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) map_.OnRButtonUp();
}

bool StageMapWidget::event(QEvent* e) {
  // A release that never arrives stops the stage as a release would.
  if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide)
    map_.OnCaptureLost();
  // The events are only observed, so the base class must still get them. OnCaptureLost also runs
  // when no button is held, for instance whenever the page is hidden.
  return QWidget::event(e);
}

void StageMapWidget::showEvent(QShowEvent* e) {
  map_.OnShowWindow();
  QWidget::showEvent(e);
}

// ---- Control page ----------------------------------------------------------------------------

StageControlPageWidget::StageControlPageWidget(CStageCtl& page, QWidget* parent) : BoundPage(parent), page_(page) {
  using namespace stagectl;
  setMinimumSize(330, 290);
  PlaceControl<QGroupBox>(this, 0, 8, 4, 314, 52, "Position");
  PlaceControl<QLabel>(this, 0, 16, 26, 16, 18, "X:");
  PlaceControl<QLabel>(this, 0, 140, 26, 16, 18, "Y:");
  const qzui::Rect f = kStageMapFrame;
  digitsX_ = new qzui::CSevenSegmentDisplay(kStageDigitSize, kStageDigitCells, this);
  digitsX_->move(kStageDigitsX.x, kStageDigitsX.y);
  digitsX_->setAccessibleName("X position");
  digitsY_ = new qzui::CSevenSegmentDisplay(kStageDigitSize, kStageDigitCells, this);
  digitsY_->move(kStageDigitsY.x, kStageDigitsY.y);
  digitsY_->setAccessibleName("Y position");
  // The map widget is a child and is deleted by the QWidget base destructor, after this class's
  // own destructor has run. It still touches the map then, so the page must live until that is
  // over.
  auto* map = new StageMapWidget(page_.map(), this);
  map->setGeometry(f.left, f.top, f.Width(), f.Height());
  qzui::SetControlId(map, kMapFrame);
  PlaceControl<QPushButton>(this, kGoToStart, 12, 222, 150, 26, "Go to start position");
  PlaceControl<QPushButton>(this, kGoToLoad, 12, 252, 150, 26, "Go to load position");
  PlaceControl<QPushButton>(this, kHelp, 170, 252, 60, 26, "Help");
  PlaceControl<QGroupBox>(this, kDirectGroup, 170, 216, 150, 34, "Direct stage control");
  PlaceControl<QLabel>(this, kDirectBitmap, 176, 232, 16, 16);
  PlaceControl<QLabel>(this, kDirectText, 196, 232, 120, 16, "Start: press left button");
  PlaceControl<QLabel>(this, 0, 246, 62, 60, 18, "Speed");
  PlaceSliderControl<qzui::CWheelSliderCtrl>(this, kSpeedSlider, 250, 82, 34, 120);
  PlaceControl<QLabel>(this, kSpeedText, 240, 204, 50, 18, "30000");
  // The two escapes are the UTF-8 bytes of the micro sign. The second ends at "m" because that is
  // no hex digit; a unit starting with a to f would need the literal split.
  PlaceControl<QLabel>(this, 0, 290, 204, 34, 18, "\xC2\xB5m/s");
  auto* stop = PlaceControl<QPushButton>(this, kStop, 246, 252, 76, 26, "STOP");
  QFont bold = stop->font();
  bold.setBold(true);
  stop->setFont(bold);
  stop->setStyleSheet("color: rgb(200, 0, 0);");
  page_.map().onDigits = [this] { ShowDigits(); };
  // The callback reports only later changes, so the displays are filled once by hand with what the
  // map holds now.
  ShowDigits();
  Bind(page_.view());
}

StageControlPageWidget::~StageControlPageWidget() { page_.map().onDigits = {}; }

// Refreshing here as well picks up a value or colour that changed without a call to onDigits.
void StageControlPageWidget::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  ShowDigits();
}

void StageControlPageWidget::ShowDigits() {
  const CStageMapWnd& map = page_.map();
  digitsX_->SetNumber(map.digitsX(), map.digitColour());
  digitsY_->SetNumber(map.digitsY(), map.digitColour());
}

// ---- Setup page -------------------------------------------------------------------------------

StageSetupPageWidget::StageSetupPageWidget(CStageSetup& page, QWidget* parent) : BoundPage(parent) {
  using namespace stagectl;
  setMinimumSize(330, 290);
  PlaceControl<QPushButton>(this, kScanRegion, 12, 10, 150, 26, "Scan new region");
  auto* note = PlaceControl<QLabel>(this, kRescanNote, 170, 8, 150, 64,
                                    "Note: After changing the orientation of the X/Y axis, you must rescan the "
                                    "stage region.");
  note->setWordWrap(true);
  PlaceControl<QGroupBox>(this, 0, 8, 76, 314, 50, "Display");
  PlaceControl<QCheckBox>(this, kTrace, 18, 96, 80, 24, " Trace");
  PlaceControl<QPushButton>(this, kDeleteTrack, 104, 94, 210, 26, "Delete track in stage window");
  PlaceControl<QGroupBox>(this, 0, 8, 130, 314, 40, "Display colour");
  PlaceControl<QRadioButton>(this, kRed, 18, 146, 90, 20, "  Red");
  PlaceControl<QRadioButton>(this, kYellow, 116, 146, 90, 20, "  Yellow");
  PlaceControl<QRadioButton>(this, kGreen, 214, 146, 90, 20, "  Green");
  PlaceControl<QPushButton>(this, kSaveStart, 12, 180, 308, 26, "Save last point as start position");
  PlaceControl<QPushButton>(this, kSaveLoad, 12, 212, 308, 26, "Save last point as load position");
  PlaceControl<QPushButton>(this, kProperties, 12, 252, 150, 26, "Stage properties...");
  PlaceControl<QPushButton>(this, kHelp, 260, 252, 60, 26, "Help");
  // Only the view is needed, so unlike the control page this widget keeps no reference to its
  // page.
  Bind(page.view());
}

// ---- Dialogs ----------------------------------------------------------------------------------

ScanRegionWindow::ScanRegionWindow(CScanRegionDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle("Scan stage region");
  setFixedSize(330, 130);
  button_ = PlaceControl<QPushButton>(this, 0, 12, 12, 56, 56);
  button_->setIconSize(QSize(48, 48));
  // The button is a picture of the model's state, not something to operate: no click is connected,
  // and it stays out of the tab order.
  button_->setFocusPolicy(Qt::NoFocus);
  PlaceControl<QLabel>(this, stagectl::kScanLine1, 80, 18, 240, 18);
  PlaceControl<QLabel>(this, stagectl::kScanLine2, 80, 40, 240, 18);
  auto* ok = PlaceControl<QPushButton>(this, 0, 160, 92, 76, 26, "OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = PlaceControl<QPushButton>(this, 0, 244, 92, 76, 26, "Cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  // Binding works on the children, so it follows the last PlaceControl. It also precedes
  // OnInitDialog, so that what the model sets up there finds its controls already attached.
  binding_->BindChildren(this);
  model_.OnInitDialog();
  ShowButton();
}

// Members go before the base class, so the binding is gone before QDialog deletes the controls it
// was bound to.
ScanRegionWindow::~ScanRegionWindow() = default;

// The model names its picture either by number or by text: "210" converts and is loaded as id 210,
// while a name with letters fails toInt and is looked up as a name.
void ScanRegionWindow::ShowButton() {
  const QString name = QString::fromStdString(model_.buttonBitmap());
  bool number = false;
  const int id = name.toInt(&number);
  const QImage image = number ? qzui::LoadBitmapImage(id) : qzui::LoadBitmapImage(name);
  button_->setIcon(QIcon(QPixmap::fromImage(image)));
  button_->setDown(model_.buttonPressed());
}

// OK need not close the window. While the model's result is still 0 the dialog stays open with its
// picture updated, so OnOK can run several times in one dialog.
void ScanRegionWindow::accept() {
  model_.OnOK();
  ShowButton();
  if (model_.result() != 0) QDialog::accept();
}

// Escape and the title bar's close button also end up here, so the model hears of every such
// cancel.
void ScanRegionWindow::reject() {
  model_.OnCancel();
  QDialog::reject();
}

StagePropertiesWindow::StagePropertiesWindow(CStagePropertiesDlg& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle("Stage properties");
  setFixedSize(420, 150);
  PlaceControl<QLabel>(this, 0, 12, 10, 396, 18, "Please set the properties of the connected stage.");
  PlaceControl<QLabel>(this, 0, 12, 42, 80, 18, "Motor type:");
  PlaceControl<QComboBox>(this, stagectl::kMotorType, 96, 38, 312, 24);
  PlaceControl<QLabel>(this, 0, 12, 74, 80, 18, "Pitch:");
  PlaceControl<QComboBox>(this, stagectl::kPitch, 96, 70, 312, 24);
  auto* apply = PlaceControl<QPushButton>(this, 0, 248, 112, 76, 26, "Apply");
  apply->setDefault(true);
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = PlaceControl<QPushButton>(this, 0, 332, 112, 76, 26, "Cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  model_.OnInitDialog();
}

StagePropertiesWindow::~StagePropertiesWindow() = default;

// A false answer from OnApply keeps the dialog open with the user's choices still in it.
void StagePropertiesWindow::accept() {
  if (model_.OnApply()) QDialog::accept();
}

void StagePropertiesWindow::reject() {
  model_.OnCancel();
  QDialog::reject();
}

// ---- Sheet ---------------------------------------------------------------------------------------

QtStageSheet::QtStageSheet() { SetDialogRunner(this); }

// Pages are told apart by address, and anything but the control page gets the setup widget; a
// third page would need its own test here. The widget has no parent yet, so the caller must take
// it over.
QWidget* QtStageSheet::MakePageWidget(qzui::PropertyPage& page) {
  if (&page == &controlPage()) return new StageControlPageWidget(controlPage());
  return new StageSetupPageWidget(setupPage());
}

void QtStageSheet::RunScanRegion(CScanRegionDlg& dialog) {
  ScanRegionWindow window(dialog, this->window());
  // This has to come before exec(), which does not return until the dialog is closed. The outcome
  // stays in the model, so the window can live on the stack.
  AnswerHelpKey(window, kScanRegionHelpContext);
  window.exec();
}

void QtStageSheet::RunStageProperties(CStagePropertiesDlg& dialog) {
  StagePropertiesWindow window(dialog, this->window());
  AnswerHelpKey(window, kStagePropertiesHelpContext);
  window.exec();
}

void QtStageSheet::AnswerHelpKey(QWidget& window, std::int32_t context) {
  // The context is copied into the handler, but the sheet is captured by pointer and links() is
  // read at the key press, so the sheet must outlive the window.
  qzui::SetHelpKeyAnswer(&window, [this, context] {
    ShowSheetHelp(links(), context);
    return true;
  });
}

// ---- Stage position window ----------------------------------------------------------------------

StagePositionWidget::StagePositionWidget(qz::KyrApi& kyr, qzui::Timers& timers, QWidget* parent)
    : QWidget(parent), model_(kyr, timers) {
  InitMotionLightPictures();
  model_.onInvalidate = [this] { update(); };
  setMinimumSize(200, 150);
}

// The callback is cleared first so that nothing OnDestroy does can ask a half-destroyed widget to
// repaint. OnDestroy is the counterpart of OnCreate and is skipped if Start was never called.
StagePositionWidget::~StagePositionWidget() {
  model_.onInvalidate = {};
  if (started_) model_.OnDestroy();
}

// Creation is separate from construction so that the model gets the size the widget has at this
// moment. Later calls return at once and pass on no new size.
void StagePositionWidget::Start() {
  if (started_) return;
  started_ = true;
  model_.OnCreate({0, 0, width(), height()});
}

void StagePositionWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  MapDrawing ops;
  // The palette is read on each paint, so a change of theme shows with the next repaint.
  model_.OnPaint(ops, qzui::FromQColor(palette().color(QPalette::Base)));
  PaintMapDrawing(painter, ops, palette().color(QPalette::WindowText));
}

void StagePositionWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) model_.OnLButtonDblClk(At(e));
}

}  // namespace pelvoran
