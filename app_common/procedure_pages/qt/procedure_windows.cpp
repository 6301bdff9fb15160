/*
 * Builds the Qt widgets of the procedure change-over sheet and ties them to models that hold the
 * state. Each page or tab widget places controls at fixed pixel positions, registers LEDs,
 * pictures and coloured labels with a DecorBinding, and hands its controls to a ControlBinding
 * over the model's view. User actions go to the model; the tab control comes back into step
 * through a listener that calls Sync. The widgets keep references to their models, so the models
 * must outlive them. The sheet window registers one factory per page, and the page widgets come
 * from those factories.
 */
#include "app_common/procedure_pages/qt/procedure_windows.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace qz::qt {

// ---- Method tab -------------------------------------------------------------------

MethodTabWidget::MethodTabWidget(ProcedureMethodTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
  InitProcedurePageResources();
  using namespace tabctl;
  // The family supplies the ids that differ from one method tab to another: the enable button, the
  // condenser picture and the IC disc picture. The other control ids are the same on every tab, so
  // they are unique only within one tab.
  const MethodTabFamily& f = tab.family();
  setFixedSize(500, 350);
  decor_ = std::make_unique<DecorBinding>(tab.decor());

  auto* objective = Place<qzui::CColorLabel>(this, kObjective, QRect(8, 6, 210, 20));
  decor_->Add(kObjective, objective);
  PlaceText(this, "Lamp :", QRect(8, 36, 70, 20));
  auto* lamp = PlaceSlider<qzui::CColorSlider>(this, kLampSlider, Qt::Horizontal, QRect(78, 32, 100, 28));
  decor_->Add(kLampSlider, lamp);
  decor_->Add(kLampLabel, Place<qzui::CColorLabel>(this, kLampLabel, QRect(182, 36, 40, 20)));
  PlaceText(this, "Polarisor :", QRect(8, 70, 70, 20));
  Place<QRadioButton>(this, kPolariserOff, QRect(78, 68, 50, 22));
  Place<QRadioButton>(this, kPolariserOn, QRect(132, 68, 50, 22));
  PlaceText(this, "Aperture :", QRect(8, 104, 70, 20));
  decor_->Add(kApertureSlider,
              PlaceSlider<qzui::CColorSlider>(this, kApertureSlider, Qt::Horizontal, QRect(78, 100, 100, 28)));
  decor_->Add(kApertureLabel, Place<qzui::CColorLabel>(this, kApertureLabel, QRect(182, 104, 40, 20)));
  // The labels' column as wide as "Condensor head :".
  PlaceText(this, "Condensor disc :", QRect(8, 140, 106, 20));
  Place<QComboBox>(this, kCondenserDisc, QRect(116, 138, 100, 24));
  PlaceText(this, "Condensor head :", QRect(8, 170, 106, 20));
  Place<qzui::CColorLabel>(this, kCondenserHead, QRect(116, 170, 112, 20));
  PlaceText(this, "IC - Disk :", QRect(8, 202, 106, 20));
  Place<QComboBox>(this, kICDisc, QRect(116, 200, 100, 24));
  decor_->Add(kICFineSlider,
              PlaceSlider<qzui::CColorSlider>(this, kICFineSlider, Qt::Horizontal, QRect(78, 230, 100, 28)));
  decor_->Add(kICFineLabel, Place<qzui::CColorLabel>(this, kICFineLabel, QRect(182, 234, 40, 20)));
  PlaceText(this, "Filter Cube :", QRect(8, 270, 106, 20));
  Place<QComboBox>(this, kFilterCube, QRect(116, 268, 100, 24));
  PlacePushLike(this, f.enableButton, QRect(8, 310, 90, 28));
  Place<QPushButton>(this, kHelp, QRect(110, 310, 28, 28))->setAutoDefault(false);
  // The two pictures carry control id 0 and are known to the decor by the family's ids, so the
  // model changes them through the decor and not through the control view.
  decor_->Add(f.condenserPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(226, 2, 270, 205)));
  decor_->Add(f.icDiscPicture, Place<qzui::CTransparentBitmap>(this, 0, QRect(226, 212, 270, 134)));

  // Bound last, because the controls to bind must already exist as children of this widget.
  binding_ = std::make_unique<qzui::ControlBinding>(tab.view());
  binding_->BindChildren(this);
}

MethodTabWidget::~MethodTabWidget() = default;

// Passes the end of a left-button press to the model. Qt delivers a release here when it happens
// on the tab itself or when the child under the mouse ignores it; a child that accepts the release
// keeps it.
void MethodTabWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) tab_.OnLButtonUp();
  QWidget::mouseReleaseEvent(e);
}

// ---- Tab control ------------------------------------------------------------------------

MethodTabCtrl::MethodTabCtrl(MethodTabControl& model, QWidget* parent) : qzui::CHotTabCtrl(parent), model_(model) {
  InitProcedurePageResources();
  SetImageList(SplitImageList(qzui::LoadBitmapImage(kTabIconsBitmap), kTabIconWidth, kTabIconMask));
  // The listener holds this widget's address, which is why the destructor has to take it back.
  model_.SetListener([this] { Sync(); });
}

// The model is only referenced and can live longer than the widget; without this, its next change
// would call Sync on a destroyed object.
MethodTabCtrl::~MethodTabCtrl() { model_.SetListener({}); }

void MethodTabCtrl::Sync() {
  // Starts at the number of tabs the widget already has, so repeated calls add only what is new:
  // with 2 tabs here and 4 in the model, tabs 2 and 3 are added. Tabs already present are neither
  // renamed nor removed. The kMethodCount bound keeps the index inside children_.
  for (int i = Model().Count(); i < model_.Count() && i < kMethodCount; ++i) {
    const qzui::HotTabModel::Tab& tab = model_.TabAt(i);
    AddTab(children_[static_cast<std::size_t>(i)], QString::fromStdString(tab.text), tab.image);
  }
  // The default colour stands for "not set", so the control keeps the colour it has.
  if (model_.SelectedTextColor() != qzui::kDefaultColor) SetSelectedTextColor(model_.SelectedTextColor());
  if (model_.HoverColor() != qzui::kDefaultColor) SetHoverColor(model_.HoverColor());
  // Comes after the loop, so that a newly added tab can be the one selected.
  SelectTab(model_.Selection());
}

// Does not select here: the model decides, and the widget's own selection follows in Sync.
void MethodTabCtrl::UserClickTab(int index) { model_.UserSelect(index); }

// ---- Procedure selection page --------------------------------------------------------------

ProcedureSelectionPageWidget::ProcedureSelectionPageWidget(CUJO2ProcedureSwitchPPage1& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  InitProcedurePageResources();
  using namespace page1ctl;
  setMinimumSize(612, 436);
  decor_ = std::make_unique<DecorBinding>(page.decor());
  PlaceText(this, "Select objective :", QRect(8, 10, 106, 20));
  // Wide enough for an objective's whole description.
  combo_ = Place<QComboBox>(this, kObjectiveCombo, QRect(116, 6, 240, 26));
  // The page model wants to know when the combo gains and loses the focus; the filter catches both
  // without a QComboBox subclass.
  combo_->installEventFilter(this);
  PlaceText(this, "able to make", QRect(366, 10, 80, 20));
  const char* names[] = {"BF", "DF", "PH", "DIC"};
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    // The methods count from 1, hence m - 1 for the column and the name. BF starts at x = 446 and
    // DIC at 566; the DIC text ends at 606, inside the minimum width of 612.
    const int x = 446 + (m - 1) * 40;
    decor_->Add(MethodLed(m), Place<qzui::CLedStatic>(this, 0, QRect(x, 12, 16, 16)));
    PlaceText(this, names[m - 1], QRect(x + 18, 10, 22, 20));
  }
  tabs_ = new MethodTabCtrl(page.tabControl(), this);
  qzui::SetControlId(tabs_, kTabControl);
  tabs_->setGeometry(4, 40, 512, 386);
  // The page model numbers its tabs from 1, while the array and the tab control count from 0.
  for (int n = 1; n <= kMethodCount; ++n) {
    auto* w = new MethodTabWidget(page.Tab(n), tabs_);
    // Hidden explicitly, since a child that is not hidden appears together with its parent and all
    // the tabs would lie on top of each other.
    w->hide();
    tabWidgets_[static_cast<std::size_t>(n - 1)] = w;
    tabs_->AttachTab(n - 1, w);
  }
  // Must follow AttachTab: Sync hands children_ to AddTab, and a tab added earlier would get a
  // null child for good.
  tabs_->Sync();
  binding_ = std::make_unique<qzui::ControlBinding>(page.view());
  // Binds the combo alone; the controls inside the method tabs belong to the tabs' own views and
  // are bound by each MethodTabWidget.
  binding_->Bind(kObjectiveCombo, combo_);
}

ProcedureSelectionPageWidget::~ProcedureSelectionPageWidget() = default;

// Only listens: the event goes on to the base class, so the combo still handles its focus itself.
bool ProcedureSelectionPageWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == combo_ && event->type() == QEvent::FocusIn) page_.OnSetfocusObjectiveCombobox();
  if (watched == combo_ && event->type() == QEvent::FocusOut) page_.OnKillfocusObjectiveCombobox();
  return QWidget::eventFilter(watched, event);
}

// ---- Preferred objective page -------------------------------------------------------------

PreferredObjectivePageWidget::PreferredObjectivePageWidget(CUJO2ProcedureSwitchPPage2& page, QWidget* parent)
    : QWidget(parent) {
  InitProcedurePageResources();
  using namespace page2ctl;
  setMinimumSize(510, 400);
  decor_ = std::make_unique<DecorBinding>(page.decor());
  PlaceText(this, "Select your preferred property objective", QRect(190, 8, 300, 20));
  const char* names[] = {"BF", "DF", "PH", "DIC"};
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    const int y = 32 + (m - 1) * 36;
    PlacePushLike(this, TestButton(m), QRect(8, y, 84, 28));
    // The arrow ids must stay consecutive from kArrowBF in the order of the methods, since they
    // are computed and not looked up.
    decor_->Add(kArrowBF + m - 1, Place<qzui::CTransparentBitmap>(this, 0, QRect(98, y + 4, 86, 21)));
    Place<QComboBox>(this, PreferredCombo(m), QRect(190, y + 2, 250, 26))
        ->setAccessibleName(QString("Preferred objective for %1").arg(names[m - 1]));
  }
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    const int x = 8 + (m - 1) * 70;
    decor_->Add(MethodLed(m), Place<qzui::CLedStatic>(this, 0, QRect(x, 184, 16, 16)));
    PlaceText(this, names[m - 1], QRect(x + 20, 182, 40, 20));
  }
  auto* legend = new QGroupBox(QStringLiteral(" What do the LED colors mean ? "), this);
  legend->setGeometry(8, 212, 494, 100);
  const std::pair<qzui::ControlId, const char*> rows[] = {
      {kLegendSelected, "This procedure is actual selected on your UJO2"},
      {kLegendPossible, "The procedure is possible on base of your actual equipment"},
      {kLegendImpossible, "The procedure is not possible with your actual equipment"}};
  for (int i = 0; i < 3; ++i) {
    decor_->Add(rows[i].first, Place<qzui::CLedStatic>(legend, 0, QRect(12, 26 + 24 * i, 16, 16)));
    PlaceText(legend, rows[i].second, QRect(36, 24 + 24 * i, 440, 20));
  }
  Place<QPushButton>(this, kSave, QRect(8, 322, 130, 28))->setAutoDefault(false);
  Place<QPushButton>(this, kLoad, QRect(146, 322, 130, 28))->setAutoDefault(false);
  Place<QPushButton>(this, kToDefault, QRect(284, 322, 130, 28))->setAutoDefault(false);
  Place<QPushButton>(this, kHelp, QRect(422, 322, 80, 28))->setAutoDefault(false);
  // The three progress texts share one rectangle, so two shown at once would overlap.
  for (qzui::ControlId id : {kGenerating, kLoading, kSaving}) Place<QLabel>(this, id, QRect(8, 360, 200, 20));
  binding_ = std::make_unique<qzui::ControlBinding>(page.view());
  binding_->BindChildren(this);
}

PreferredObjectivePageWidget::~PreferredObjectivePageWidget() = default;

// ---- Sheet -------------------------------------------------------------------------------------

ProcedureSheetWindow::ProcedureSheetWindow(CUJO2ProcedureSwitchPS& sheet)
    : qzui::PropertySheetWindow(sheet.sheet()), sheet_(sheet) {
  InitProcedurePageResources();
  // The factory runs when the page's window is made, not here; it captures this and reads sheet_
  // at that time.
  AddPage(&sheet.page1(), CUJO2ProcedureSwitchPPage1::kCaption,
          [this](qzui::PropertyPage&) { return new ProcedureSelectionPageWidget(sheet_.page1()); });
  AddPage(&sheet.page2(), CUJO2ProcedureSwitchPPage2::kCaption,
          [this](qzui::PropertyPage&) { return new PreferredObjectivePageWidget(sheet_.page2()); });
}

// Gives null as long as the page has no widget, because qobject_cast passes null through.
ProcedureSelectionPageWidget* ProcedureSheetWindow::page1Widget() const {
  return qobject_cast<ProcedureSelectionPageWidget*>(PageWidget(&sheet_.page1()));
}

PreferredObjectivePageWidget* ProcedureSheetWindow::page2Widget() const {
  return qobject_cast<PreferredObjectivePageWidget*>(PageWidget(&sheet_.page2()));
}

}  // namespace qz::qt
