/*
 * Lays out the nosepiece sheet's pages and the change-objective prompt as Qt widgets and ties each
 * to its page or prompt model. A constructor creates the controls at fixed positions under their
 * control ids, then hands them to a ControlBinding over the model's view, so the binding has to
 * come after the controls. What the binding does not carry, such as list rows, label colours and
 * raising the prompt, goes through callbacks set on the model, and the destructors of those
 * widgets clear them again. QtNosepieceSheet picks the widget for a page by comparing addresses
 * and owns the prompt's window.
 */
#include "control/sheets/nosepiece/qt/nosepiece_sheet_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "control/sheets/focus/qt/focus_sheet_window.h"
#include "control/sheets/focus/qt/motion_pictures.h"
#include "control/shell/main_dialog.h"

namespace pelvoran {

// ---- Control page ---------------------------------------------------------------------

NosepieceControlPageWidget::NosepieceControlPageWidget(CTURno1& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  using namespace turids;
  setMinimumSize(480, 330);
  tabs_ = Place<qzui::TabRow>(this, kObjectiveTabs, QRect(8, 8, 464, 30));
  tabs_->setAccessibleName("Objectives");
  // The release is caught by an event filter because it has to reach the page besides whatever the
  // tab row itself does with it.
  tabs_->installEventFilter(this);
  auto* description = Place<QLabel>(this, kDescription, QRect(12, 44, 456, 22));
  description->setAlignment(Qt::AlignCenter);
  description->setFrameShape(QFrame::StyledPanel);

  // The group boxes are siblings of the controls drawn inside them, not their parents. Qt stacks
  // later siblings on top, so each box is created before its contents; created afterwards it would
  // lie over the buttons and take their clicks.
  Place<QGroupBox>(this, kMagGroup, QRect(8, 74, 220, 120));
  auto* higher = Place<QPushButton>(this, kHigher, QRect(20, 90, 40, 40));
  auto* lower = Place<QPushButton>(this, kLower, QRect(20, 140, 40, 40));
  higher->setIcon(MotionIcon(kIconHigher));
  lower->setIcon(MotionIcon(kIconLower));
  for (QPushButton* b : {higher, lower}) {
    b->setIconSize(QSize(32, 32));
    // Inside a QDialog an auto-default button can be pressed by Return while another control has
    // the focus, so this is switched off for the push buttons on the page.
    b->setAutoDefault(false);
  }
  Place<QLabel>(this, kHigherLabel, QRect(68, 100, 150, 20));
  Place<QLabel>(this, kLowerLabel, QRect(68, 150, 150, 20));
  // Where the magnification buttons are on stands the program turns.
  Place<QLabel>(this, kHandTurnedNote, QRect(12, 78, 216, 112))->setWordWrap(true);
  Place<QPushButton>(this, kLast, QRect(8, 202, 220, 28))->setAutoDefault(false);

  Place<QGroupBox>(this, kModeGroup, QRect(240, 74, 232, 120));
  Place<qzui::TabRow>(this, kImmDryTabs, QRect(252, 96, 208, 30));
  Place<QLabel>(this, kModeText, QRect(252, 134, 208, 20));
  Place<QLabel>(this, kModeText2, QRect(252, 156, 208, 20));

  Place<QGroupBox>(this, kIcGroup, QRect(240, 200, 232, 70));
  Place<QLabel>(this, kIcObjectiveLabel, QRect(252, 220, 80, 18));
  Place<QLabel>(this, kIcObjective, QRect(336, 220, 40, 18));
  Place<QLabel>(this, kIcTurretLabel, QRect(252, 242, 80, 18));
  Place<QLabel>(this, kIcTurret, QRect(336, 242, 40, 18));
  auto* warning = Place<qzui::CTransparentBitmap>(this, kIcWarning, QRect(400, 228, 16, 16));
  warning->SetBitmap(IcMismatchBitmap());

  Place<QGroupBox>(this, kChangeOnlyGroup, QRect(8, 238, 220, 56));
  // An empty rectangle: a label with this id exists for the binding but takes no room on the page.
  Place<QLabel>(this, kChangeOnlyFrame, QRect(0, 0, 0, 0));
  Place<QCheckBox>(this, kChangeOnly, QRect(20, 256, 200, 20));
  auto* attention = Place<QLabel>(this, kChangeOnlyWarning, QRect(8, 296, 300, 32));
  attention->setWordWrap(true);
  Place<QPushButton>(this, kHelp, QRect(372, 296, 100, 28))->setAutoDefault(false);

  // BindChildren works on the children present at this moment, so a control added to the page
  // belongs above this line.
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
}

// Members go before the QWidget base, so binding_ is destroyed while the child controls it was
// bound to still exist.
NosepieceControlPageWidget::~NosepieceControlPageWidget() = default;

bool NosepieceControlPageWidget::eventFilter(QObject* watched, QEvent* event) {
  // Letting go of the objective tabs (their buttons pass the release up).
  if (event->type() == QEvent::MouseButtonRelease && watched == tabs_) page_.OnObjectiveTabsReleased();
  // The release is only observed: the base class's answer is returned, so the tab row still
  // handles the event itself.
  return QWidget::eventFilter(watched, event);
}

// ---- Objective setup page -------------------------------------------------------------

namespace {

// Image 0 (an objective) or 1 (marked for editing), its mask applied.
QIcon ObjectiveImage(int image) {
  // ARGB32 gives every pixel its own alpha, which the loop needs; a palette image would not accept
  // setPixelColor with a transparent colour.
  QImage picture = MotionBitmap(image == 0 ? 285 : 287).convertToFormat(QImage::Format_ARGB32);
  const QImage mask = MotionBitmap(image == 0 ? 286 : 288);
  // A pixel becomes transparent if the mask is white there or the picture itself is magenta (255,
  // 0, 255). The mask is read at the picture's coordinates, so it must be at least as large as the
  // picture.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (mask.pixelColor(x, y) == QColor(Qt::white) || picture.pixelColor(x, y) == QColor(255, 0, 255))
        picture.setPixelColor(x, y, Qt::transparent);
  return QIcon(QPixmap::fromImage(picture));
}

}  // namespace

// Builds the list and the editors, then fills the list from the model. The page must outlive this
// widget, because the destructor still writes to it.
ObjectiveSetupPageWidget::ObjectiveSetupPageWidget(CTURsetup& page, QWidget* parent) : QWidget(parent), page_(page) {
  using namespace setupids;
  setMinimumSize(640, 440);
  table_ = new QTableWidget(this);
  table_->setGeometry(8, 8, 624, 200);
  table_->setAccessibleName("Objectives");
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setIconSize(QSize(20, 16));
  // The table is made without Place, so its id is set by hand; it has to be there before
  // BindChildren runs.
  qzui::SetControlId(table_, kList);

  Place<QGroupBox>(this, kGroup, QRect(8, 214, 624, 180));
  // An entry with text gets a fixed caption that has no control id. An entry with nullptr gets a
  // label under its own id instead, so the page's view can address that caption.
  const struct {
    const char* text;
    qzui::ControlId label;
    qzui::ControlId combo;
    QRect r;
  } editors[] = {{"Magn.", 0, kMagnification, QRect(20, 250, 80, 26)},
                 {"Order No.:", 0, kOrderNumber, QRect(110, 250, 110, 26)},
                 {"Description", 0, kDescription, QRect(230, 250, 390, 26)},
                 {nullptr, kModeLabel, kMode, QRect(20, 310, 100, 26)},
                 {nullptr, kPhaseLabel, kPhase, QRect(130, 310, 100, 26)},
                 {nullptr, kStepLabel, kStep, QRect(240, 310, 180, 26)},
                 {nullptr, kIcLabel, kIcPrism, QRect(430, 310, 100, 26)}};
  for (const auto& e : editors) {
    // The caption sits just above its editor: for the combo box at y 250 it starts at 230 and,
    // being 18 high, ends 2 pixels short of the box.
    const QRect labelRect(e.r.x(), e.r.y() - 20, e.r.width(), 18);
    if (e.text != nullptr) {
      auto* label = new QLabel(QString::fromUtf8(e.text), this);
      label->setGeometry(labelRect);
    } else {
      Place<QLabel>(this, e.label, labelRect);
    }
    auto* combo = Place<QComboBox>(this, e.combo, e.r);
    // Order numbers can be typed as well as chosen, up to 6 characters. setEditable comes first
    // because lineEdit() is null on a combo box that is not editable.
    if (e.combo == kOrderNumber) {
      combo->setEditable(true);
      combo->lineEdit()->setMaxLength(6);
    }
  }
  Place<QPushButton>(this, kDiscard, QRect(20, 350, 150, 28))->setAutoDefault(false);
  Place<QCheckBox>(this, kChangeObjective, QRect(8, 404, 200, 24));
  Place<QPushButton>(this, kHelp, QRect(532, 402, 100, 28))->setAutoDefault(false);
  // The model tells of changed rows through this callback, and the whole list is then redrawn. It
  // captures this, so it must not outlive the widget.
  page_.onRowsChanged = [this] { ShowRows(); };
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
  ShowRows();
}

// The page can outlive its widget; without this a later row change would call into a destroyed
// object.
ObjectiveSetupPageWidget::~ObjectiveSetupPageWidget() { page_.onRowsChanged = nullptr; }

// Rebuilds the list from the model each time: columns, titles, cells, images, widths and
// selection. Nothing is kept from the previous fill, so it can be called after a change of columns
// as well as of cells.
void ObjectiveSetupPageWidget::ShowRows() {
  // Clearing and refilling would otherwise emit the table's selection and item signals, which
  // listeners could take for the user's choice. The block lasts until the function returns.
  const QSignalBlocker filling(table_);
  const auto& columns = page_.columns();
  table_->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const std::string& c : columns) titles << QString::fromStdString(c);
  table_->setHorizontalHeaderLabels(titles);
  table_->setRowCount(page_.rowCount());
  for (int row = 0; row < page_.rowCount(); ++row) {
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(page_.Cell(row, columns[static_cast<std::size_t>(c)])));
      // Only the first column carries the picture, which shows whether the row is marked for
      // editing.
      if (c == 0) item->setIcon(ObjectiveImage(page_.rowImage(row)));
      // The table takes ownership of the item and deletes the one that was in the cell before.
      table_->setItem(row, c, item);
    }
  }
  // Widths come from the titles, not the cells. A title 60 pixels wide gives 75 in an ordinary
  // column, 99 in the first, which needs room for the 20-pixel icon, and 195 in the third.
  const QFontMetrics metrics(table_->font());
  for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    table_->setColumnWidth(c, metrics.horizontalAdvance(titles[c]) + 15 + (c == 0 ? 24 : 0) + (c == 2 ? 120 : 0));
  // The selection is put back from the model after the refill; -1 stands for no row. A table
  // without a RowSelection is left as it is.
  if (qzui::RowSelection* rows = qzui::RowSelection::Of(table_)) rows->Select(page_.selectedRow());
}

// ---- Learn pages ----------------------------------------------------------------------------

LearnPageWidget::LearnPageWidget(CLearnPage& page, bool koehler, QWidget* parent) : QWidget(parent), page_(page) {
  using namespace learnids;
  setMinimumSize(560, 340);
  const auto label = [this](const char* text, const QRect& r) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(r);
  };
  label("Objective Pos.:", QRect(16, 16, 160, 20));
  label("Objective Magnification:", QRect(16, 40, 160, 20));
  Place<QLabel>(this, koehler ? kKoehlerHole : kHole, QRect(184, 16, 80, 20));
  Place<QLabel>(this, koehler ? kKoehlerMagnification : kMagnification, QRect(184, 40, 80, 20));
  // Labels made here are also remembered in labels_, which is the list ApplyColours goes through;
  // a label placed directly would never be recoloured.
  const auto colourLabel = [this](qzui::ControlId id, const QRect& r) {
    auto* l = Place<qzui::CColorLabel>(this, id, r);
    l->setWordWrap(true);
    labels_.push_back({id, l});
  };
  // The two variants use different control ids for the hole, magnification, learn button and
  // result text, so the flag must match the page that is passed in.
  if (koehler) {
    label("Operation Mode:", QRect(16, 64, 160, 20));
    Place<QLabel>(this, kKoehlerMode, QRect(184, 64, 120, 20));
    auto* text = new QLabel(QStringLiteral("Please adjust field and aperture diaphragm and select the condenser top "
                                           "lens position for the active objective, then press [ Learn ]."),
                            this);
    text->setGeometry(16, 96, 520, 44);
    text->setWordWrap(true);
    Place<QPushButton>(this, kKoehlerLearn, QRect(16, 160, 120, 28));
    Place<qzui::CTransparentBitmap>(this, kKoehlerMark, QRect(150, 166, 16, 16))->SetBitmap(MotionBitmap(166));
    colourLabel(kKoehlerText, QRect(172, 164, 200, 20));
  } else {
    Place<QLabel>(this, kModeLabel, QRect(16, 64, 160, 20));
    Place<QLabel>(this, kMode, QRect(184, 64, 120, 20));
    auto* instruction = Place<QLabel>(this, kInstruction, QRect(16, 92, 528, 44));
    instruction->setWordWrap(true);
    Place<QLabel>(this, kHint, QRect(16, 136, 400, 20));
    Place<QPushButton>(this, kLearn, QRect(16, 164, 120, 28));
    Place<qzui::CTransparentBitmap>(this, kSuccessMark, QRect(150, 170, 16, 16))->SetBitmap(MotionBitmap(166));
    colourLabel(kSuccessText, QRect(172, 168, 200, 20));
    Place<QCheckBox>(this, kUseAutofocus, QRect(384, 16, 160, 22));
    Place<QPushButton>(this, kStart, QRect(384, 44, 76, 28));
    Place<QPushButton>(this, kStop, QRect(468, 44, 76, 28));
    Place<QPushButton>(this, kDeleteAll, QRect(16, 204, 340, 28));
    colourLabel(kDeletedText, QRect(364, 208, 180, 20));
    // This label and the next share one rectangle, so their texts can be read only when no more
    // than one of them is showing.
    colourLabel(kBrightnessText, QRect(16, 238, 528, 36));
    colourLabel(kReferenceText, QRect(16, 238, 528, 36));
  }
  Place<QPushButton>(this, kBack, QRect(16, 296, 100, 28));
  Place<QPushButton>(this, kNext, QRect(124, 296, 100, 28));
  Place<QPushButton>(this, kRaiseStage, QRect(232, 296, 100, 28));
  Place<QPushButton>(this, kHelp, QRect(444, 296, 100, 28));
  // Covers the buttons of both variants at once, and therefore has to follow the last one created.
  for (auto* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  page_.onDecorChanged = [this] { ApplyColours(); };
  // Only the parfocality page has this hook. When the page calls it, pending Qt events such as
  // repaints and button clicks are handled before it goes on.
  if (auto* parf = dynamic_cast<CTURparf*>(&page_)) parf->pumpEvents = [] { QCoreApplication::processEvents(); };
  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
  ApplyColours();
}

// Both callbacks are taken back, the second under the same type test as in the constructor, so the
// page keeps no reference to this widget.
LearnPageWidget::~LearnPageWidget() {
  page_.onDecorChanged = nullptr;
  if (auto* parf = dynamic_cast<CTURparf*>(&page_)) parf->pumpEvents = nullptr;
}

void LearnPageWidget::ApplyColours() {
  // Colour 0 means that the page has no colour to set: the label then keeps the one it has.
  for (auto& [id, label] : labels_)
    if (page_.LabelColour(id) != 0) label->SetTextColor(page_.LabelColour(id));
}

// ---- IC turret page ----------------------------------------------------------------------

IcTurretPageWidget::IcTurretPageWidget(CTURicprism& page, QWidget* parent) : QWidget(parent) {
  setMinimumSize(420, 230);
  auto* text = new QLabel(QStringLiteral("Please read the marking on the IC turret and enter the code of all four "
                                         "positions. Code empty positions as \"--\"."),
                          this);
  text->setGeometry(12, 8, 396, 44);
  text->setWordWrap(true);
  // Each position has three controls with consecutive ids. For k = 1, the second position, these
  // are label 1271, combo box 1261 and marker text 1266, placed 36 pixels below those of the
  // first.
  for (int k = 0; k < 4; ++k) {
    Place<QLabel>(this, 1270 + k, QRect(20, 64 + 36 * k, 60, 24));
    Place<QComboBox>(this, 1260 + k, QRect(84, 62 + 36 * k, 90, 26));
    Place<QLabel>(this, 1265 + k, QRect(186, 64 + 36 * k, 200, 24));
  }
  binding_ = std::make_unique<qzui::ControlBinding>(page.view());
  binding_->BindChildren(this);
  // The answer holds a reference to the page, which must therefore live as long as this widget can
  // receive the help key.
  qzui::SetHelpKeyAnswer(this, [&page] {
    page.OnHelp();
    return true;
  });
}

IcTurretPageWidget::~IcTurretPageWidget() = default;

// ---- Change-objective prompt ---------------------------------------------------------------

ChangeObjectiveWindow::ChangeObjectiveWindow(CChangeObjectiveDlg& prompt) : prompt_(prompt) {
  setWindowTitle(QStringLiteral("Change Objective"));
  setFixedSize(330, 150);
  Place<QLabel>(this, 2200, QRect(12, 12, 266, 22));
  requested_ = Place<qzui::CColorLabel>(this, 2203, QRect(280, 8, 40, 30));
  auto* group = new QGroupBox(QStringLiteral("Current Objective"), this);
  group->setGeometry(12, 46, 306, 90);
  auto* no = new QLabel(QStringLiteral("No."), this);
  no->setGeometry(28, 74, 40, 22);
  current_ = Place<qzui::CColorLabel>(this, 2201, QRect(72, 70, 60, 30));
  auto* mag = new QLabel(QStringLiteral("Mag."), this);
  mag->setGeometry(150, 74, 40, 22);
  Place<QLabel>(this, 2202, QRect(194, 74, 100, 22));
  for (qzui::CColorLabel* l : {requested_, current_}) {
    QFont f = l->font();
    f.setPointSize(16);
    f.setBold(true);
    l->setFont(f);
  }
  binding_ = std::make_unique<qzui::ControlBinding>(prompt_.view());
  binding_->BindChildren(this);
  // From here on the prompt's window state drives this dialog: VisibilityChanged shows or hides
  // it, and WindowDestroyed hides it.
  prompt_.window().SetEvents(this);
  prompt_.onRaise = [this] {
    raise();
    activateWindow();
  };
  prompt_.onColours = [this] { ApplyColours(); };
  ApplyColours();
}

// Unregisters from the prompt, which must still be alive at this point. As the sheet's own member,
// this window is destroyed before the sheet's base class.
ChangeObjectiveWindow::~ChangeObjectiveWindow() {
  prompt_.window().SetEvents(nullptr);
  prompt_.onRaise = nullptr;
  prompt_.onColours = nullptr;
}

void ChangeObjectiveWindow::VisibilityChanged(bool visible) { setVisible(visible); }

void ChangeObjectiveWindow::ApplyColours() {
  requested_->SetTextColor(prompt_.requestedColour());
  current_->SetTextColor(prompt_.currentColour());
}

// ---- Sheet -----------------------------------------------------------------------------------

QtNosepieceSheet::QtNosepieceSheet() : SheetWindowHost(QSize(660, 500)) {
  // The window is made when the control page reports a prompt, so promptWindow() is null until
  // then.
  controlPage().onPromptCreated = [this](CChangeObjectiveDlg& prompt) {
    prompt_ = std::make_unique<ChangeObjectiveWindow>(prompt);
    qzui::SetHelpKeyAnswer(prompt_.get(), [this] {
      ShowSheetHelp(links(), kChangeObjectiveDialog);
      return true;
    });
  };
}

// Registers a factory that builds the widget fitting the page. The page is recognised by its
// address, so it has to be one of this sheet's own page objects.
void QtNosepieceSheet::AddSheetPage(qzui::PropertyPage* page, const std::string& caption) {
  qzui::PropertySheetWindow& window = MakeWindow();
  if (page == &controlPage()) {
    window.AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      return new NosepieceControlPageWidget(controlPage());
    });
  } else if (page == &setupPage()) {
    window.AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      return new ObjectiveSetupPageWidget(setupPage());
    });
  } else if (page == &parfocalityPage() || page == &homePage() || page == &koehlerPage()) {
    // The cast is unchecked and relies on the condition above: the three pages compared there are
    // all CLearnPage objects. The lambda copies the pointer and the flag, since both are locals of
    // this call.
    auto* learn = static_cast<CLearnPage*>(page);
    const bool koehler = page == &koehlerPage();
    window.AddPage(page, caption, [learn, koehler](qzui::PropertyPage&) -> QWidget* {
      return new LearnPageWidget(*learn, koehler);
    });
  } else if (page == &icPrismPage()) {
    window.AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      return new IcTurretPageWidget(icPrismPage());
    });
  } else {
    // A page with no widget of its own here is left to the base sheet.
    CTURsheet::AddSheetPage(page, caption);
  }
}

}  // namespace pelvoran
