/*
 * Puts the wizard's models on screen: the main dialog, the modal sheet with its stack of pages,
 * the component windows beside it and the restore dialog. Controls are bound to the models' views,
 * presses go to the models, and the models answer through handlers that the constructors set and
 * the destructors clear, so a model must outlive its window. The main dialog makes the sheet
 * window hidden; the sheet's model shows it by running the modal loop installed here. The sheet
 * window reports its frame to the model, and the component windows move to the rectangles their
 * models hold.
 */
#include "wizard/qt/sundrell_windows.h"

#include "wizard/qt/component_page_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app_common/procedure_pages/qt/condenser_windows.h"
#include "app_common/procedure_pages/qt/page_widgets.h"
#include "app_common/procedure_pages/qt/procedure_windows.h"

namespace sundrell::qt {

using qz::qt::Dlu;
using qz::qt::Place;
using qz::qt::PlaceText;

namespace {

// Eats mouse and keyboard input while the queue is flushed.
class InputEater : public QObject {
 public:
  // Returning true ends the event here, before its receiver sees it. Paint, timer and other events
  // pass, so windows stay up to date while the user's input is dropped.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
        return true;
      default:
        return false;
    }
  }
};

QFont BoldFont(const QFont& base, int pixelHeight) {
  QFont font = base;
  font.setBold(true);
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace

// Drops the clicks and keys that have queued up. Without an application object there is no queue
// to flush, and qApp would be null.
void DiscardQueuedInput() {
  if (QApplication::instance() == nullptr) return;
  InputEater eater;
  qApp->installEventFilter(&eater);
  // A filter on the application sees events before their receivers do. Events it lets through are
  // delivered in this call, so timers and posted work can run before it returns.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(&eater);
}

QImage DrawBackgroundTile() {
  QImage tile(64, 64, QImage::Format_RGB32);
  tile.fill(QColor(214, 222, 232));
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(196, 206, 220), 1));
  // The lines rise at 45 degrees, 16 pixels apart, and 16 divides 64, so they join from tile to
  // tile: the line from i = 48 leaves the right edge at y = 48, where the line from i = -16 enters
  // at the left. The negative starts fill the upper left half.
  for (int i = -64; i < 64; i += 16) p.drawLine(i, 64, i + 64, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(204, 214, 228));
  p.drawEllipse(QPointF(32, 32), 6, 6);
  return tile;
}

QIcon DrawProgramIcon() {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates are for a 32 pixel icon and are scaled: at size 16, s is 0.5 and the 3 pixel
    // pen becomes 1.5.
    const double s = size / 32.0;
    // A wand over a stand: the wizard.
    p.setPen(QPen(QColor(40, 60, 110), 3 * s));
    p.drawLine(QPointF(8 * s, 28 * s), QPointF(24 * s, 28 * s));
    p.drawLine(QPointF(16 * s, 28 * s), QPointF(16 * s, 12 * s));
    p.setPen(QPen(QColor(200, 150, 20), 2.5 * s));
    p.drawLine(QPointF(6 * s, 22 * s), QPointF(24 * s, 4 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 40));
    p.drawEllipse(QPointF(25 * s, 4 * s), 3 * s, 3 * s);
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Any id but 174 gives the lower threshold picture; ZDriveWindow asks for 174 and 175.
QIcon DrawZButtonIcon(int id) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  if (id == 174) {
    // The reference point: a bar with an arrow up to it.
    p.drawLine(4, 4, 20, 4);
    QPainterPath arrow;
    arrow.moveTo(12, 6);
    arrow.lineTo(6, 13);
    arrow.lineTo(18, 13);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(0, 120, 0));
    p.drawLine(12, 13, 12, 21);
  } else {
    // The lower threshold: an arrow down onto a red bar.
    p.setPen(QPen(QColor(180, 0, 0), 2));
    p.drawLine(4, 20, 20, 20);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(12, 3, 12, 11);
    QPainterPath arrow;
    arrow.moveTo(12, 18);
    arrow.lineTo(6, 11);
    arrow.lineTo(18, 11);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(0, 0, 160));
  }
  return QIcon(pixmap);
}

// Returns the left edge for the sheet that keeps the whole row (the windows before it, the sheet,
// the windows after it) inside the available width, moving the sheet no further than needed. With
// the sheet at 900, 500 wide, 100 before, 300 after and a screen from 0 to 1280, the row is 900
// wide, its left is held to 380, and the sheet goes to 480.
int SheetLeftForRow(int sheetLeft, int sheetWidth, int before, int after, int availLeft, int availWidth) {
  const int row = before + sheetWidth + after;
  // A row too wide starts at the left edge and runs over the right one. This also keeps the clamp
  // below valid, as its upper limit would otherwise fall under its lower one.
  if (row >= availWidth) return availLeft + before;
  const int rowLeft = std::clamp(sheetLeft - before, availLeft, availLeft + availWidth - row);
  return rowLeft + before;
}

// ---- component windows ----

// A tool window with its caption and close box only: the narrow windows
// keep room for their captions.
ComponentWindowWidget::ComponentWindowWidget(ComponentWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model), laidOutWidth_(model.rect().width) {
  setWindowTitle(QString::fromStdString(model.title()));
  // laidOutWidth_ took the model's width before this call, and BindControls needs that older value
  // to centre the controls. The fixed size is read afterwards, so that it includes the widening.
  model.WidenTo(qzui::TitleBarWidth(this));
  setFixedSize(model.rect().width, model.rect().height);
  // Shown beside the sheet, it leaves the keyboard to the sheet (Return is
  // the sheet's Next).
  setAttribute(Qt::WA_ShowWithoutActivating);
  model_.SetOnChanged([this] { Follow(); });
}

// The handler captures this widget and must not stay in the model after it.
ComponentWindowWidget::~ComponentWindowWidget() { model_.SetOnChanged({}); }

// To be called last in a derived constructor: only controls that exist by then are moved and
// bound, and Follow may show the window at once. With controls laid out for 200 pixels and a title
// needing 240, they move 20 to the right.
void ComponentWindowWidget::BindControls() {
  // A window widened for its title keeps its controls in the middle.
  const QPoint shift((width() - laidOutWidth_) / 2, 0);
  // Only direct children are moved; anything deeper moves along with its parent.
  if (shift.x() > 0)
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->move(child->pos() + shift);
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view(), this);
  binding_->BindChildren(this);
  Follow();
}

// Brings the widget to the model's state. Only position and visibility are followed; the size was
// fixed in the constructor.
void ComponentWindowWidget::Follow() {
  if (!model_.IsCreated()) {
    hide();
    return;
  }
  move(model_.rect().left, model_.rect().top);
  setVisible(model_.IsVisible());
}

void ComponentWindowWidget::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps Qt from hiding the widget by itself. The model is told instead, so
  // that its idea of what is visible stays right.
  e->ignore();
  model_.Hide();
}

// The group boxes are siblings of the controls, not their parents. They are made first, so that
// the controls lie above them and take the mouse.
ZDriveWindow::ZDriveWindow(CZDriveControlDlg& model, QWidget* parent) : ComponentWindowWidget(model, parent) {
  auto* group = new QGroupBox("Z-Position", this);
  group->setGeometry(6, 4, 64, 250);
  qz::qt::PlaceSlider<qzui::Trackbar>(this, zctl::kSlider, Qt::Vertical, QRect(26, 24, 24, 222));
  auto* steps = new QGroupBox("Step width", this);
  steps->setGeometry(74, 4, 120, 250);
  // Five choices with consecutive ids from kStepFirst, their tops 30 pixels apart from 26 to 146.
  // They share one parent, which makes Qt treat them as one exclusive group.
  for (int i = 0; i < 5; ++i) Place<QRadioButton>(this, zctl::kStepFirst + i, QRect(80, 26 + 30 * i, 112, 24));
  auto* position = Place<QLabel>(this, zctl::kPosition, QRect(6, 260, 188, 22));
  position->setFrameStyle(QFrame::Sunken | QFrame::Panel);
  position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* reference = Place<QPushButton>(this, zctl::kReference, QRect(40, 290, 40, 32));
  reference->setIcon(DrawZButtonIcon(174));
  reference->setToolTip("Move to Focus reference point");
  auto* lower = Place<QPushButton>(this, zctl::kLowerThreshold, QRect(120, 290, 40, 32));
  lower->setIcon(DrawZButtonIcon(175));
  lower->setToolTip("Move to lower threshold");
  BindControls();
}

TransLightWindow::TransLightWindow(CTransLightControlDlg& model, QWidget* parent)
    : ComponentWindowWidget(model, parent) {
  auto* aperture = new QGroupBox("Aperture", this);
  aperture->setGeometry(6, 4, 76, 240);
  qz::qt::PlaceSlider<qzui::Trackbar>(this, tlctl::kAperture, Qt::Vertical, QRect(32, 24, 24, 188));
  Place<QLabel>(this, tlctl::kApertureText, QRect(12, 216, 64, 22))->setAlignment(Qt::AlignCenter);
  auto* field = new QGroupBox("Field", this);
  field->setGeometry(88, 4, 76, 240);
  qz::qt::PlaceSlider<qzui::Trackbar>(this, tlctl::kField, Qt::Vertical, QRect(114, 24, 24, 188));
  Place<QLabel>(this, tlctl::kFieldText, QRect(94, 216, 64, 22))->setAlignment(Qt::AlignCenter);
  auto* lens = new QGroupBox("Top lens", this);
  lens->setGeometry(6, 250, 158, 72);
  // In and Out exclude each other because they are the window's only radio buttons and share it as
  // parent.
  Place<QRadioButton>(this, tlctl::kIn, QRect(20, 272, 60, 24));
  Place<QRadioButton>(this, tlctl::kOut, QRect(92, 272, 60, 24));
  BindControls();
}

LampWindow::LampWindow(CLampControlDlg& model, QWidget* parent) : ComponentWindowWidget(model, parent) {
  auto* group = new QGroupBox("Lamp", this);
  group->setGeometry(6, 4, 78, 290);
  qz::qt::PlaceSlider<qzui::Trackbar>(this, lampctl::kSlider, Qt::Vertical, QRect(32, 24, 24, 262));
  auto* volts = Place<QLabel>(this, lampctl::kVoltage, QRect(6, 300, 78, 22));
  volts->setAlignment(Qt::AlignCenter);
  volts->setFrameStyle(QFrame::Sunken | QFrame::Panel);
  BindControls();
}

// ---- pages ----

InfoPageWidget::InfoPageWidget(CWizPageInfo2& page, QWidget* parent) : QWidget(parent) {
  // The page is read once here and not kept, so a later change of its caption does not reach this
  // widget.
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QString::fromStdString(page.caption()).simplified(), this);
  title->setFont(BoldFont(font(), 14));
  layout->addWidget(title);
  auto* done = new QLabel(CWizPageInfo2::kText, this);
  done->setFont(BoldFont(font(), 18));
  done->setAlignment(Qt::AlignCenter);
  layout->addWidget(done, 1);
}

ResetPageWidget::ResetPageWidget(CUJO2PCOReset2Default& page, QWidget* parent) : QWidget(parent), page_(page) {
  namespace ctl = resetctl;
  // Makes a label and files it under its id, which is how showEvent finds the labels to colour.
  auto label = [&](qzui::ControlId id, const char* text, const QRect& r) {
    auto* l = Place<qzui::CColorLabel>(this, id, r);
    l->setWordWrap(true);
    l->SetText(text);
    labels_[id] = l;
    return l;
  };
  label(ctl::kRecommendation,
        "It is recommended to reset the UJO2 settings for the procedure change over to be default if the microscope "
        "is brand new. This is to make sure that all adjustments within the UJO2 are working well!",
        Dlu(7, 7, 300, 26));
  auto* reset = new QGroupBox("  Reset UJO2 Data to default  ", this);
  reset->setGeometry(Dlu(7, 38, 300, 96));
  Place<QPushButton>(this, ctl::kResetButton, Dlu(15, 52, 90, 16))->setText("Reset to default data");
  label(ctl::kImportant, "IMPORTANT INFORMATION", Dlu(115, 52, 180, 10));
  label(ctl::kInformation,
        "To have a unique start configuration you can write into the UJO2 microscope  tested default data for each "
        "objective. The procedures will adjust the system to have brightfield for each objective as default!",
        Dlu(115, 63, 186, 45));
  label(ctl::kProgress, "writing default data ...", Dlu(15, 110, 180, 10));
  auto* restore = new QGroupBox(" Restore UJO2 Procedure Settings ", this);
  restore->setGeometry(Dlu(7, 140, 300, 36));
  Place<QPushButton>(this, ctl::kLoadButton, Dlu(15, 154, 90, 16))->setText("&Load Settings ...");
  Place<QPushButton>(this, ctl::kSaveButton, Dlu(115, 154, 90, 16))->setText("&Save Settings ...");
  // Declared before the binding is made, so that the progress label has its entry in the view. An
  // entry that is already there is kept.
  if (!page_.view().Has(ctl::kProgress)) page_.view().Declare(ctl::kProgress, qzui::ControlKind::Static);
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view(), this);
  binding_->BindChildren(this);
}

ResetPageWidget::~ResetPageWidget() = default;

void ResetPageWidget::showEvent(QShowEvent* e) {
  // The colours are asked for at each showing, so a change made while the page was hidden appears
  // when it comes back.
  for (auto& [id, l] : labels_) l->SetTextColor(page_.TextColor(id));
  QWidget::showEvent(e);
}

// ---- the wizard frame ----

WizardSheetWindow::WizardSheetWindow(CWizSheet& sheet, InvertedStandPages& inverted, QWidget* parent)
    : QDialog(parent), sheet_(sheet), inverted_(inverted) {
  setWindowIcon(DrawProgramIcon());
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The frame has the size its pages need and no other: it is not resized
  // by hand (no resize handle cut along its bottom edge).
  layout->setSizeConstraint(QLayout::SetFixedSize);
  stack_ = new QStackedWidget(this);
  // The smallest room for a page. GrowTo raises this minimum for larger pages and does not lower
  // it again.
  stack_->setMinimumSize(Dlu(0, 0, 320, 190).size());
  layout->addWidget(stack_, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  back_ = new QPushButton("< &Back", this);
  next_ = new QPushButton("&Next >", this);
  finish_ = new QPushButton("&Finish", this);
  cancel_ = new QPushButton("Cancel", this);
  help_ = new QPushButton("Help", this);
  for (QPushButton* b : {back_, next_, finish_, cancel_, help_}) {
    // An auto-default button takes over Return when it gets the focus. With that off, Return stays
    // with the button that ButtonsChanged made the default.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(back_, &QPushButton::clicked, this, [this] { sheet_.PressBack(); });
  connect(next_, &QPushButton::clicked, this, [this] { sheet_.PressNext(); });
  connect(finish_, &QPushButton::clicked, this, [this] { sheet_.PressFinish(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { sheet_.PressCancel(); });
  connect(help_, &QPushButton::clicked, this, [this] { sheet_.PressHelp(); });

  zDrive_ = new ZDriveWindow(sheet_.zDriveWindow(), this);
  transLight_ = new TransLightWindow(sheet_.transLightWindow(), this);
  lamp_ = new LampWindow(sheet_.lampWindow(), this);
  // Their move, resize and show events come to eventFilter, which watches for frames that change
  // after the windows are shown.
  for (QWidget* window : std::initializer_list<QWidget*>{zDrive_, transLight_, lamp_}) window->installEventFilter(this);
  // F1: the help of the page shown; in a component window, the window's.
  qzui::SetHelpKeyAnswer(this, [this] {
    sheet_.PressHelp();
    return true;
  });
  for (ComponentWindowWidget* window : std::initializer_list<ComponentWindowWidget*>{zDrive_, transLight_, lamp_}) {
    qzui::SetHelpKeyAnswer(window, [this, window] {
      sheet_.ShowHelp(window->model().templateId());
      return true;
    });
  }

  sheet_.SetWindowEvents(this);
  // The sheet's model calls this to run the wizard, and it returns when the run has ended. The
  // window is shown before it is placed, because frameGeometry() has no title bar or borders until
  // then, and its rectangle is reported last, when it has settled.
  sheet_.SetModalLoop([this](WizardFrame&) {
    ButtonsChanged(sheet_.buttons());
    adjustSize();
    show();
    KeepRowOnScreen();
    KeepSheetRect();
    // A run can end before the loop starts, for instance while the window is being shown. The
    // quit() from Ended would then be lost and exec() would wait with nothing left to stop it.
    if (!sheet_.HasEnded()) loop_.exec();
    hide();
  });
  ButtonsChanged(sheet_.buttons());
}

WizardSheetWindow::~WizardSheetWindow() {
  sheet_.SetWindowEvents(nullptr);
  sheet_.SetModalLoop({});
}

// Null for a page without an entry, and for an entry whose widget pointer is empty; callers check
// for it.
QWidget* WizardSheetWindow::PageWidget(const WizardPage* page) const {
  auto it = widgets_.find(page);
  return it == widgets_.end() ? nullptr : it->second.data();
}

// The pages of the inverted stand are told by identity and come first, since each widget needs a
// separate model from inverted_. A page of no known kind gets an empty widget, so the stack has
// something to show. The widget has no parent yet; the stack takes it over in PageWindowCreated.
QWidget* WizardSheetWindow::MakePageWidget(WizardPage& page) {
  if (&page == &inverted_.reset) return new ResetPageWidget(inverted_.resetModel);
  if (&page == &inverted_.head) return new qz::qt::CondenserHeadPageWidget(inverted_.headModel);
  if (&page == &inverted_.turret) return new qz::qt::CondenserTurretPageWidget(inverted_.turretModel);
  if (&page == &inverted_.procedure) return new qz::qt::ProcedureSelectionPageWidget(inverted_.procedureModel);
  if (auto* p = dynamic_cast<ComponentPage*>(&page)) return new ComponentPageWidget(*p);
  if (auto* p = dynamic_cast<CWizPageInfo2*>(&page)) return new InfoPageWidget(*p);
  return new QWidget;
}

void WizardSheetWindow::PageWindowCreated(WizardPage& page) {
  QWidget* widget = MakePageWidget(page);
  // Return means Next (Finish on the last page) whatever has the focus: no
  // button of a page takes it.
  for (QPushButton* button : widget->findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  stack_->addWidget(widget);
  widgets_[&page] = widget;
  // Pages laid out by hand: the frame grows to the largest page.
  QSize need = widget->sizeHint();
  // A plain widget without a layout has no valid size hint, so the extent of its children counts,
  // with a margin of about 8 pixels. Children reaching to x = 599 and y = 339 ask for 607 by 347.
  if (widget->layout() == nullptr) {
    const QRect children = widget->childrenRect();
    need = need.expandedTo(QSize(children.right() + 8, children.bottom() + 8));
  }
  GrowTo(need);
}

// Enlarges the stack's minimum in each direction that needs it: with a minimum of 640 by 380, a
// need of 700 by 300 gives 700 by 380.
void WizardSheetWindow::GrowTo(QSize stackNeeds) {
  if (stackNeeds.width() <= stack_->minimumWidth() && stackNeeds.height() <= stack_->minimumHeight()) return;
  stack_->setMinimumSize(stack_->minimumSize().expandedTo(stackNeeds));
  // While hidden, only the minimum is raised; the modal loop handler sizes and places the window
  // when it shows it.
  if (!isVisible()) return;
  adjustSize();
  KeepRowOnScreen();
  KeepSheetRect();
  // Comes after KeepSheetRect, because the model places the component windows by the sheet
  // rectangle it was last given.
  sheet_.PlaceShownWindows();
}

// Unknown pages are ignored. The widget is deleted later, not here, because this call can come out
// of a handler of one of the page's own controls. The stack's removeWidget only lets go of it.
void WizardSheetWindow::PageWindowDestroyed(WizardPage& page) {
  auto it = widgets_.find(&page);
  if (it == widgets_.end()) return;
  if (QWidget* w = it->second.data()) {
    stack_->removeWidget(w);
    w->deleteLater();
  }
  widgets_.erase(it);
}

void WizardSheetWindow::ActivePageChanged(WizardPage* page) {
  QWidget* w = PageWidget(page);
  // A page whose window has not been created has no widget, and the stack then goes on showing the
  // page before.
  if (w == nullptr) return;
  stack_->setCurrentWidget(w);
  FocusFirstChoice(w);
}

// The focus starts on the page's first control that takes a choice, never
// on one of its buttons (a button may change the stand at once); a page
// without such a control gives it to Next or Finish.
void WizardSheetWindow::FocusFirstChoice(QWidget* page) {
  QWidget* first = page->nextInFocusChain();
  // The focus chain is a ring through the whole window, with a page's children following the page.
  // The walk ends at the first widget outside the page, or when it is back at its start.
  for (QWidget* w = first; w != nullptr && page->isAncestorOf(w); w = w->nextInFocusChain()) {
    // isVisibleTo asks whether the control would show if the page did, so it also works before the
    // sheet is on screen. Labels normally drop out for want of tab focus.
    if (w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus) != 0 &&
        qobject_cast<QPushButton*>(w) == nullptr) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (w->nextInFocusChain() == first) break;
  }
  QPushButton* step = finish_->isVisible() ? finish_ : next_;
  if (step->isEnabled()) step->setFocus(Qt::OtherFocusReason);
}

// Next and Finish take turns in the button row. kWizDisabledFinish shows Finish greyed: with it
// and kWizBack set, Back works, Finish is visible but dead, and Next is hidden.
void WizardSheetWindow::ButtonsChanged(int flags) {
  back_->setEnabled((flags & kWizBack) != 0);
  const bool finish = (flags & (kWizFinish | kWizDisabledFinish)) != 0;
  next_->setVisible(!finish);
  next_->setEnabled((flags & kWizNext) != 0);
  finish_->setVisible(finish);
  finish_->setEnabled((flags & kWizFinish) != 0);
  // The default button: Return presses it.
  next_->setDefault(!finish);
  finish_->setDefault(finish);
}

// A page's caption may be wider than its page: the window manager would
// cut it, so the sheet grows to it as to its widest page.
void WizardSheetWindow::TitleChanged(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
  const QMargins margins = layout()->contentsMargins();
  // GrowTo measures the stack, so the layout's margins come off the title's width. A height of 0
  // asks for no growth.
  GrowTo(QSize(qzui::TitleBarWidth(this) - margins.left() - margins.right(), 0));
}

// Delivery waits for the event loop, so the sheet never handles a message inside the call that
// posted it. Several messages posted before then share one delivery.
void WizardSheetWindow::MessagePosted() {
  if (deliveryPosted_) return;
  deliveryPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the delivery, so that a message posted by a handler during it gets a timer of
    // its own.
    deliveryPosted_ = false;
    sheet_.DeliverPosted();
  });
}

// Lets exec() in the modal loop handler return, which then hides the window.
void WizardSheetWindow::Ended(int) { loop_.quit(); }

void WizardSheetWindow::KeepSheetRect() {
  // The rectangle includes title bar and borders, so that windows placed beside it do not cover
  // them.
  const QRect g = frameGeometry();
  sheet_.SetSheetRect({g.left(), g.top(), g.width(), g.height()});
}

// The component windows sit beside the sheet (the lamp window left of it
// when the transmitted-light window is right of it): the sheet moves so
// that all of them fit on the screen side by side. Where they cannot (the
// windows are as wide as their titles), the transmitted-light window goes
// below the Z-drive window.
void WizardSheetWindow::KeepRowOnScreen() {
  // The outer width with the frame, and one pixel more between neighbours.
  auto frameWidth = [](const QWidget* w) {
    const QMargins m = qzui::FrameMargins(w);
    return w->width() + m.left() + m.right() + 1;
  };
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const bool lamp = sheet_.lampWindow().IsCreated();
  const bool transLight = sheet_.transLightWindow().IsCreated();
  const bool zDrive = sheet_.zDriveWindow().IsCreated();
  // The lamp window stands left of the sheet only when the transmitted-light window is there too;
  // otherwise it counts among the windows to the right.
  const int before = lamp && transLight ? frameWidth(lamp_) : 0;
  int after = 0;
  if (zDrive) after += frameWidth(zDrive_);
  if (transLight) after += frameWidth(transLight_);
  if (lamp && !transLight) after += frameWidth(lamp_);
  // With no component window there is no row to fit, and the sheet stays where it is.
  if (before == 0 && after == 0) return;
  // With 1280 pixels available, a sheet of 700, a lamp window of 100 and windows of 210 and 280 to
  // the right make 1290, so the last two are stacked. Their column is then as wide as the wider
  // one, 280, and the row comes to 1080.
  const bool stack = zDrive && transLight && before + frameGeometry().width() + after > available.width();
  const QRect frame = frameGeometry();
  int top = frame.top();
  if (stack) {
    after = std::max(frameWidth(zDrive_), frameWidth(transLight_));
    const QMargins z = qzui::FrameMargins(zDrive_);
    const QMargins t = qzui::FrameMargins(transLight_);
    // A window just shown may not have its whole frame yet: at least the
    // frame the style's caption makes (as FrameMargins reckons it unshown).
    const int caption = zDrive_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, zDrive_);
    const int zHeight = zDrive_->height() + std::max(z.top() + z.bottom(), caption + 8);
    sheet_.SetTransLightBelowZDrive(zHeight + 1);
    // Both of them below the sheet's top, inside the screen.
    const int column = zHeight + 1 + transLight_->height() + t.top() + t.bottom();
    // QRect::bottom() is the last row inside, hence the + 1. On a screen with rows 0 to 1023, a
    // column of 760 allows a top of 264 at most, so a sheet at 300 moves up. The outer max keeps
    // the title bar on the screen when the column is taller than it.
    top = std::max(available.top(), std::min(top, available.bottom() + 1 - column));
  } else {
    // Takes back a stacking set earlier, once the windows fit side by side again.
    sheet_.SetTransLightBelowZDrive(0);
  }
  const int left = SheetLeftForRow(frame.left(), frame.width(), before, after, available.left(), available.width());
  if (left != frame.left() || top != frame.top()) move(left, top);
}

// The cast to QWidget holds because the filter is installed on the three component windows. The
// event is only looked at and goes on to the base class.
bool WizardSheetWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
    PlaceRowWhenFramed(static_cast<QWidget*>(watched));
  return QDialog::eventFilter(watched, event);
}

// The window manager may give a window its real frame some time after it is shown. The first event
// of a visible window only records its margins; a later one with other margins has the whole row
// placed anew.
void WizardSheetWindow::PlaceRowWhenFramed(QWidget* window) {
  if (!window->isVisible()) return;
  const QMargins frame = qzui::FrameMargins(window);
  auto [it, fresh] = framesReckoned_.try_emplace(window, frame);
  if (!fresh && it->second == frame) return;
  it->second = frame;
  if (fresh || rowPlacementPosted_) return;
  rowPlacementPosted_ = true;
  // Posted, so that windows are not moved in the middle of their own move or resize event. The
  // flag lets several changed frames share one placement, and a sheet hidden by then is left
  // alone.
  QTimer::singleShot(0, this, [this] {
    rowPlacementPosted_ = false;
    if (!isVisible()) return;
    KeepRowOnScreen();
    KeepSheetRect();
    sheet_.PlaceShownWindows();
  });
}

void WizardSheetWindow::closeEvent(QCloseEvent* e) {
  // The close box counts as Cancel. The window stays until the model ends the run, so a question
  // or a refusal by the model still finds it open.
  e->ignore();
  sheet_.PressCancel();
}

void WizardSheetWindow::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  // Keeps the model's rectangle current when the user drags the sheet.
  KeepSheetRect();
}

void WizardSheetWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  KeepSheetRect();
}

void WizardSheetWindow::keyPressEvent(QKeyEvent* e) {
  // QDialog would answer Escape by closing the dialog without the model knowing. Other keys go to
  // the base class, where Return presses the default button.
  if (e->key() == Qt::Key_Escape) {
    sheet_.PressCancel();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---- restore ----

RestoreWindow::RestoreWindow(CRestoreSettingsDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(CRestoreSettingsDlg::kTitle);
  setFixedSize(Dlu(0, 0, 240, 102).size());
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  icon->setGeometry(Dlu(7, 7, 24, 24));
  // Room for two lines of the announcement and three of the warning.
  Place<QLabel>(this, restorectl::kText, Dlu(36, 6, 196, 20))->setWordWrap(true);
  auto* warning = Place<QLabel>(this, restorectl::kWarning, Dlu(36, 28, 196, 30));
  warning->setWordWrap(true);
  Place<QProgressBar>(this, restorectl::kProgress, Dlu(36, 64, 196, 10))->setTextVisible(false);
  Place<QPushButton>(this, restorectl::kContinue, Dlu(94, 80, 60, 16));
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view(), this);
  binding_->BindChildren(this);
  model_.SetOnEnd([this] { accept(); });
}

RestoreWindow::~RestoreWindow() { model_.SetOnEnd({}); }

// Escape arrives here and does nothing until the model has ended.
void RestoreWindow::reject() {
  if (model_.ended()) QDialog::reject();
}

void RestoreWindow::closeEvent(QCloseEvent* e) {
  // Only Continue ends the dialog.
  if (!model_.ended()) e->ignore();
}

// ---- main dialog ----

MainDialogWindow::MainDialogWindow(CSundrellDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle("Sundrell");
  setWindowIcon(DrawProgramIcon());
  setFixedSize(Dlu(0, 0, 260, 150).size());
  tile_ = QPixmap::fromImage(DrawBackgroundTile());
  // Comes before the controls are made, because boldFonts() and the view's contents are read after
  // it.
  model_.OnInitDialog();
  auto* version = Place<QLabel>(this, mainctl::kVersion, Dlu(10, 8, 240, 12));
  auto* title = Place<QLabel>(this, mainctl::kTitle, Dlu(10, 24, 240, 20));
  auto* microscope = Place<QLabel>(this, mainctl::kMicroscope, Dlu(10, 50, 240, 12));
  if (model_.boldFonts()) {
    version->setFont(BoldFont(font(), 12));
    microscope->setFont(BoldFont(font(), 12));
    title->setFont(BoldFont(font(), 18));
  }
  Place<QLabel>(this, mainctl::kStatus, Dlu(10, 70, 240, 12));
  Place<QProgressBar>(this, mainctl::kProgress, Dlu(10, 86, 240, 10))->setTextVisible(false);
  Place<QPushButton>(this, mainctl::kStart, Dlu(30, 120, 60, 16));
  Place<QPushButton>(this, mainctl::kExit, Dlu(100, 120, 60, 16));
  Place<QPushButton>(this, mainctl::kHelp, Dlu(170, 120, 60, 16));
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view(), this);
  binding_->BindChildren(this);
  // Made once and kept hidden until the model runs its modal loop. It is both a child and held by
  // sheet_; the member goes before the base class deletes its children, so it is deleted once.
  sheet_ = std::make_unique<WizardSheetWindow>(model_.sheet(), model_.invertedStandPages(), this);
  // Posted, so that a close from inside the sheet's loop is safe.
  model_.SetCloseWindow([this] { QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); }); });
  // F1 in a window without help of its own (a question): the main window's.
  qzui::SetProgramHelpKeyAnswer([this] {
    model_.OnHelp();
    return true;
  });
  // The restore window lives for this one call, and exec() holds the model here until the restore
  // dialog is finished.
  model_.SetRestoreRunner([this](CRestoreSettingsDlg& restore) {
    RestoreWindow window(restore, this);
    qzui::SetHelpKeyAnswer(&window, [this] {
      model_.ShowHelp(kRestoreHelpContext);
      return true;
    });
    window.exec();
  });
}

MainDialogWindow::~MainDialogWindow() {
  // These handlers capture this window, and the help answer is set for the whole program, so they
  // are removed before it goes.
  qzui::SetProgramHelpKeyAnswer({});
  model_.SetCloseWindow({});
  model_.SetRestoreRunner({});
}

void MainDialogWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.drawTiledPixmap(rect(), tile_);
  QDialog::paintEvent(e);
}

void MainDialogWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // After the default handling: the model may start the automatic run.
  QTimer::singleShot(0, this, [this] { model_.OnShowWindow(true); });
}

void MainDialogWindow::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  model_.OnShowWindow(false);
}

void MainDialogWindow::closeEvent(QCloseEvent* e) {
  // The close box is Exit before Start; a run ends the program itself.
  if (!model_.closing()) {
    // The close is refused and handed to the model as Exit. Once the model reports that it is
    // closing, the event takes its normal course.
    e->ignore();
    model_.OnExit();
    return;
  }
  QDialog::closeEvent(e);
}

}  // namespace sundrell::qt
