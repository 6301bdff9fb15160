#include "nosepiece_sheet_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "focus_sheet_window.h"
#include "motion_pictures.h"

namespace pelvoran {

namespace {

template <class W>
W* Place(QWidget* parent, qzui::ControlId id, const QRect& r) {
  W* widget = new W(parent);
  widget->setGeometry(r);
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

}  // namespace

// ---- Control page ---------------------------------------------------------------------

NosepieceControlPageWidget::NosepieceControlPageWidget(CTURno1& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  using namespace turids;
  setMinimumSize(480, 330);
  tabs_ = Place<qzui::TabRow>(this, kObjectiveTabs, QRect(8, 8, 464, 30));
  tabs_->installEventFilter(this);
  auto* description = Place<QLabel>(this, kDescription, QRect(12, 44, 456, 22));
  description->setAlignment(Qt::AlignCenter);
  description->setFrameShape(QFrame::StyledPanel);

  Place<QGroupBox>(this, kMagGroup, QRect(8, 74, 220, 120));
  auto* higher = Place<QPushButton>(this, kHigher, QRect(20, 90, 40, 40));
  auto* lower = Place<QPushButton>(this, kLower, QRect(20, 140, 40, 40));
  higher->setIcon(MotionIcon(kIconHigher));
  lower->setIcon(MotionIcon(kIconLower));
  for (QPushButton* b : {higher, lower}) {
    b->setIconSize(QSize(32, 32));
    b->setAutoDefault(false);
  }
  Place<QLabel>(this, kHigherLabel, QRect(68, 100, 150, 20));
  Place<QLabel>(this, kLowerLabel, QRect(68, 150, 150, 20));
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
  Place<QLabel>(this, kChangeOnlyFrame, QRect(0, 0, 0, 0));
  Place<QCheckBox>(this, kChangeOnly, QRect(20, 256, 200, 20));
  auto* attention = Place<QLabel>(this, kChangeOnlyWarning, QRect(8, 296, 300, 32));
  attention->setWordWrap(true);
  Place<QPushButton>(this, kHelp, QRect(372, 296, 100, 28))->setAutoDefault(false);

  binding_ = std::make_unique<qzui::ControlBinding>(page_.view());
  binding_->BindChildren(this);
}

NosepieceControlPageWidget::~NosepieceControlPageWidget() = default;

bool NosepieceControlPageWidget::eventFilter(QObject* watched, QEvent* event) {
  // Letting go of the objective tabs (their buttons pass the release up).
  if (event->type() == QEvent::MouseButtonRelease && watched == tabs_) page_.OnObjectiveTabsReleased();
  return QWidget::eventFilter(watched, event);
}

// ---- IC turret page ----------------------------------------------------------------------

IcTurretPageWidget::IcTurretPageWidget(CTURicprism& page, QWidget* parent) : QWidget(parent) {
  setMinimumSize(420, 230);
  auto* text = new QLabel(QStringLiteral("Please read the marking on the IC turret and enter the code of all four "
                                         "positions. Code empty positions as \"--\"."),
                          this);
  text->setGeometry(12, 8, 396, 44);
  text->setWordWrap(true);
  for (int k = 0; k < 4; ++k) {
    auto* label = new QLabel(QStringLiteral("Pos. %1 ").arg(k + 1), this);
    label->setGeometry(20, 64 + 36 * k, 60, 24);
    Place<QComboBox>(this, 1260 + k, QRect(84, 62 + 36 * k, 90, 26));
    Place<QLabel>(this, 1265 + k, QRect(186, 64 + 36 * k, 200, 24));
  }
  binding_ = std::make_unique<qzui::ControlBinding>(page.view());
  binding_->BindChildren(this);
}

IcTurretPageWidget::~IcTurretPageWidget() = default;

// ---- Change-objective prompt ---------------------------------------------------------------

ChangeObjectiveWindow::ChangeObjectiveWindow(CChangeObjectiveDlg& prompt) : prompt_(prompt) {
  setWindowTitle(QStringLiteral("Change Objective"));
  setFixedSize(330, 150);
  Place<QLabel>(this, 2200, QRect(12, 12, 260, 22));
  requested_ = Place<qzui::CColorLabel>(this, 2203, QRect(276, 8, 40, 30));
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
  prompt_.window().SetEvents(this);
  prompt_.onRaise = [this] {
    raise();
    activateWindow();
  };
  prompt_.onColours = [this] { ApplyColours(); };
  ApplyColours();
}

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

QtNosepieceSheet::QtNosepieceSheet() {
  controlPage().onPromptCreated = [this](CChangeObjectiveDlg& prompt) {
    prompt_ = std::make_unique<ChangeObjectiveWindow>(prompt);
  };
}

QtNosepieceSheet::~QtNosepieceSheet() {
  prompt_.reset();
  window_.reset();
}

void QtNosepieceSheet::MakeWindow() {
  if (window_ != nullptr) return;
  window_ = std::make_unique<qzui::PropertySheetWindow>(sheet());
  window_->setMinimumSize(360, 240);
}

void QtNosepieceSheet::AddSheetPage(qzui::PropertyPage* page, const std::string& caption) {
  MakeWindow();
  if (page == &controlPage()) {
    window_->AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      return new NosepieceControlPageWidget(controlPage());
    });
  } else if (page == &icPrismPage()) {
    window_->AddPage(page, caption, [this](qzui::PropertyPage&) -> QWidget* {
      return new IcTurretPageWidget(icPrismPage());
    });
  } else {
    CTURsheet::AddSheetPage(page, caption);
  }
}

void QtNosepieceSheet::Create() {
  MakeWindow();
  CTURsheet::Create();
  window_->adjustSize();
  CentreSheetWindow(window_.get());
}

void QtNosepieceSheet::ShowNormal() {
  CTURsheet::ShowNormal();
  if (window_ != nullptr) window_->showNormal();
}

}  // namespace pelvoran
