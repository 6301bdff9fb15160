// The tube sheet's pages on Qt and the tab icons of the control page.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <type_traits>

#include "control/sheets/tube/qt/sheet_page_widgets.h"
#include "control/sheets/tube/qt/tube_windows.h"

namespace pelvoran {

namespace {

using sheetqt::Place;
using sheetqt::Bound;

// Builds the Qt widgets of the tube sheet's pages and ties them to the models' views.
// QtTubeSheet::AddSheetPage picks a builder for a page and hands it to the window as a factory;
// the builder places its controls at fixed positions under their control ids and ends with Bound,
// which connects them to the view. ButtonGrid works differently: it observes the view itself,
// rebuilds its buttons when its control changes and passes clicks back through UserSelect.
// TubeIcon draws the pictures shown on these grids.
QPushButton* HelpButton(QWidget* page, int x, int y) {
  auto* help = Place<QPushButton>(page, tubeids::kHelp, QRect(x, y, 90, 26));
  // In a QDialog, Enter can press an autoDefault button, and the help would then open while a
  // value is being entered.
  help->setAutoDefault(false);
  return help;
}

QWidget* ControlPage(CATUBEcontrol& model) {
  using namespace tubeids;
  auto* page = new QWidget;
  page->setMinimumSize(470, 300);
  Place<QGroupBox>(page, kZoomGroup, QRect(8, 6, 110, 286));
  Place<QLabel>(page, 0, QRect(30, 24, 60, 16), "2.5 x");
  // Made by hand because Place constructs a control from its parent alone, while the trackbar also
  // takes an orientation. Its id has to be set before Bound runs.
  auto* slider = new qzui::Trackbar(Qt::Vertical, page);
  slider->setGeometry(40, 44, 30, 200);
  qzui::SetControlId(slider, kZoomSlider);
  Place<QLabel>(page, 0, QRect(30, 248, 60, 16), "0.9 x");
  auto* zoom = Place<QLabel>(page, kZoomText, QRect(20, 266, 80, 20));
  zoom->setAlignment(Qt::AlignCenter);
  zoom->setFrameShape(QFrame::StyledPanel);
  Place<QGroupBox>(page, kPrismGroup, QRect(128, 6, 334, 112));
  // A function rather than a finished list: the grid calls it at each Rebuild and so picks up the
  // model's current images. It holds the model by reference, so the model has to outlive the page.
  const auto icons = [&model] {
    QList<QIcon> list;
    for (auto [bitmap, mask] : model.images()) list << TubeIcon(bitmap);
    return list;
  };
  new ButtonGrid(model.view(), kPrismTabs, 2, 36, QRect(140, 30, 310, 76), page, icons);
  Place<QGroupBox>(page, kSplitterGroup, QRect(128, 126, 334, 112));
  new ButtonGrid(model.view(), kSplitterTabs, 3, 40, QRect(140, 160, 310, 40), page, icons);
  HelpButton(page, 372, 262);
  // Stays last, because the binding covers the children that exist when it runs; a control placed
  // later would not be connected.
  return Bound(page, model.view());
}

QWidget* VisualExitPage(CATUBEsetvis& model) {
  auto* page = new QWidget;
  page->setMinimumSize(470, 300);
  Place<QGroupBox>(page, 0, QRect(8, 6, 454, 200), "Eyepiece of the visual exit");
  int y = 30;
  for (qzui::ControlId id : tubeids::kVisualEyepieces) {
    Place<QRadioButton>(page, id, QRect(30, y, 200, 24));
    y += 32;
  }
  HelpButton(page, 372, 262);
  return Bound(page, model.view());
}

// The camera exit pages of both tube kinds share their controls.
QWidget* CameraExitPage(TubePage& model) {
  using namespace tubeids;
  auto* page = new QWidget;
  page->setMinimumSize(470, 300);
  Place<QRadioButton>(page, kUnused, QRect(16, 10, 400, 24));
  Place<QRadioButton>(page, kTvExit, QRect(16, 40, 400, 24));
  Place<QGroupBox>(page, 0, QRect(30, 66, 432, 190));
  Place<QRadioButton>(page, kConstAdapter, QRect(44, 84, 170, 24));
  Place<QComboBox>(page, kAdapterList, QRect(220, 84, 220, 26));
  Place<QRadioButton>(page, kVarioAdapter, QRect(44, 120, 170, 24));
  auto* edit = Place<QLineEdit>(page, kVarioEdit, QRect(220, 120, 70, 26));
  edit->setReadOnly(true);
  Place<qzui::SpinButton>(page, kVarioSpin, QRect(292, 120, 20, 26));
  Place<QGroupBox>(page, kMountFrame, QRect(320, 112, 120, 40));
  Place<QRadioButton>(page, kMount1x, QRect(326, 124, 54, 22));
  Place<QRadioButton>(page, kMount4x, QRect(382, 124, 54, 22));
  Place<QLabel>(page, kChipLabel, QRect(44, 176, 170, 22));
  Place<QComboBox>(page, kChipList, QRect(220, 174, 220, 26));
  HelpButton(page, 372, 266);
  return Bound(page, model.view());
}

// Serves two pages: model.chips() selects between the fields of a chip, with X and Y, and those of
// a mount, with a magnification. The ids of the list and its buttons come from the model, so this
// builder need not know them.
QWidget* ListPage(CATUBElistPage& model) {
  using namespace tubeids;
  auto* page = new QWidget;
  page->setMinimumSize(470, 300);
  Place<QListWidget>(page, model.listId(), QRect(8, 8, 200, 250))
      ->setAccessibleName(model.chips() ? "TV camera chips" : "Mounts");
  Place<QGroupBox>(page, 0, QRect(218, 4, 244, 200),
                   model.chips() ? "Create a new TV camera chip" : "Create a new mount");
  Place<QLabel>(page, 0, QRect(230, 28, 100, 22), "Name:");
  // Longer names are refused with a message rather than cut.
  Place<QLineEdit>(page, kName, QRect(330, 26, 120, 26))->setMaxLength(64);
  if (model.chips()) {
    Place<QLabel>(page, 0, QRect(230, 62, 100, 22), "X (mm) :");
    Place<QLineEdit>(page, kChipX, QRect(330, 60, 80, 26));
    Place<QLabel>(page, 0, QRect(230, 96, 100, 22), "Y (mm) :");
    Place<QLineEdit>(page, kChipY, QRect(330, 94, 80, 26));
  } else {
    Place<QLabel>(page, 0, QRect(230, 62, 100, 22), "Magnification:");
    Place<QLineEdit>(page, kAdapterMag, QRect(330, 60, 80, 26));
  }
  Place<QPushButton>(page, model.createId(), QRect(230, 160, 100, 28))->setAutoDefault(false);
  Place<QPushButton>(page, model.addId(), QRect(340, 160, 110, 28))->setAutoDefault(false);
  Place<QPushButton>(page, model.deleteId(), QRect(8, 264, 200, 28))->setAutoDefault(false);
  HelpButton(page, 372, 266);
  return Bound(page, model.view());
}

QWidget* GyvSetupPage(CGYVsetup& model) {
  using namespace tubeids;
  auto* page = new QWidget;
  page->setMinimumSize(470, 300);
  Place<QGroupBox>(page, 0, QRect(8, 6, 210, 250), "Visual exit");
  Place<QLabel>(page, 0, QRect(20, 28, 190, 20), "Please select eyepiece type:");
  int y = 56;
  for (qzui::ControlId id : kGyvEyepieces) {
    Place<QRadioButton>(page, id, QRect(30, y, 170, 24));
    y += 34;
  }
  Place<QGroupBox>(page, kTopGroup, QRect(226, 6, 236, 250));
  Place<QLabel>(page, kTopText, QRect(236, 28, 220, 20));
  y = 56;
  for (qzui::ControlId id : kTops) {
    Place<QRadioButton>(page, id, QRect(240, y, 216, 24));
    y += 34;
  }
  HelpButton(page, 372, 266);
  return Bound(page, model.view());
}

QWidget* MotSetupPage(CGYVMotSetup& model) {
  using namespace tubeids;
  auto* page = new QWidget;
  page->setMinimumSize(470, 330);
  Place<QGroupBox>(page, 0, QRect(8, 6, 180, 240), "Visual exit");
  Place<QLabel>(page, 0, QRect(14, 26, 172, 20), "Please select eyepiece type:");
  int y = 52;
  for (qzui::ControlId id : kGyvEyepieces) {
    Place<QRadioButton>(page, id, QRect(28, y, 150, 24));
    y += 36;
  }
  Place<QGroupBox>(page, 0, QRect(196, 6, 266, 150), "Select current port");
  // An item's image number is an index into this list: 0 gives bitmap 274 and 6 gives 8010. The
  // order therefore has to follow the port ids, and a further port needs a further entry.
  new ButtonGrid(model.view(), kPortTabs, 1, 30, QRect(206, 28, 248, 120), page, [] {
    QList<QIcon> icons;  // by port id
    for (int bitmap : {274, 262, 8000, 8008, 8006, 272, 8010}) icons << TubeIcon(bitmap);
    return icons;
  });
  Place<QGroupBox>(page, kMotTopGroup, QRect(196, 162, 266, 112));
  y = 182;
  // Takes the first three tops, not the whole of kTops as GyvSetupPage does. The last one starts
  // at y = 242 and ends at 266, inside the frame, which ends at 162 + 112 = 274.
  for (int i = 0; i < 3; ++i) {
    Place<QRadioButton>(page, kTops[static_cast<std::size_t>(i)], QRect(208, y, 246, 24));
    y += 30;
  }
  Place<QGroupBox>(page, kSensorGroup, QRect(8, 252, 180, 66));
  Place<QLabel>(page, kSensorLabel, QRect(18, 278, 50, 22));
  auto* sensor = Place<QLabel>(page, kSensorText, QRect(70, 276, 110, 26));
  sensor->setAlignment(Qt::AlignCenter);
  sensor->setFrameShape(QFrame::Box);
  HelpButton(page, 372, 292);
  return Bound(page, model.view());
}

QWidget* PhotoTvPage(CGYVptm& model) {
  using namespace tubeids;
  auto* page = new QWidget;
  page->setMinimumSize(470, 300);
  Place<QGroupBox>(page, 0, QRect(8, 6, 454, 130), "Left exit");
  Place<QRadioButton>(page, kPtmAdapters[0], QRect(20, 28, 360, 24));
  Place<QRadioButton>(page, kPtmAdapters[1], QRect(20, 58, 360, 24));
  Place<QLabel>(page, 0, QRect(20, 96, 170, 22), "Chip type of camera :");
  Place<QComboBox>(page, kPtmChipList, QRect(200, 94, 240, 26));
  Place<QGroupBox>(page, 0, QRect(8, 146, 454, 90), "Magnification changer");
  Place<QRadioButton>(page, kPtmChangers[0], QRect(20, 168, 200, 24));
  Place<QRadioButton>(page, kPtmChangers[1], QRect(20, 198, 200, 24));
  HelpButton(page, 372, 266);
  return Bound(page, model.view());
}

}  // namespace

ButtonGrid::ButtonGrid(qzui::ControlView& view, qzui::ControlId id, int columns, int rowHeight, const QRect& r,
                       QWidget* parent, std::function<QList<QIcon>()> images)
    : QWidget(parent), view_(view), id_(id), columns_(columns), rowHeight_(rowHeight), images_(std::move(images)) {
  // Has to precede Rebuild, which takes the column width from width().
  setGeometry(r);
  setObjectName(QString("grid%1").arg(id));
  view_.AddObserver(this);
  // The observer hears of later changes only; this first call shows what the view already
  // contains.
  Rebuild();
}

// The view would otherwise go on notifying a destroyed widget. This also means that the view has
// to outlive the grid.
ButtonGrid::~ButtonGrid() { view_.RemoveObserver(this); }

void ButtonGrid::ControlChanged(qzui::ControlId id, qzui::Aspect) {
  if (id == id_) Rebuild();
}

void ButtonGrid::Rebuild() {
  const int count = view_.Count(id_);
  // Buttons are removed from the end, so the remaining ones keep the index that their click
  // handler captured.
  while (static_cast<int>(buttons_.size()) > count) {
    delete buttons_.back();
    buttons_.pop_back();
  }
  while (static_cast<int>(buttons_.size()) < count) {
    const int i = static_cast<int>(buttons_.size());
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    connect(b, &QToolButton::clicked, this, [this, i] {
      view_.UserSelect(id_, i);
      // A checkable button toggles itself on a click, even if its item was already selected.
      // Rebuilding sets the checks back to the view's selection, whether or not that has changed.
      Rebuild();
    });
    // A child created after its parent was shown stays hidden until it is shown itself.
    b->show();
    buttons_.push_back(b);
  }
  const int selection = view_.CurSel(id_);
  const bool enabled = view_.IsEnabled(id_);
  const QList<QIcon> images = images_ ? images_() : QList<QIcon>();
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    QToolButton* b = buttons_[static_cast<std::size_t>(i)];
    QString text = QString::fromStdString(view_.ItemText(id_, i)).trimmed();
    // Starts a new line at a bracket that follows two blanks, which keeps the button narrower:
    // "Left  (TV)" is shown on two lines.
    text.replace("  (", "\n(");
    b->setText(text);
    const int image = view_.State(id_).items[i].image;
    if (image >= 0 && image < images.size()) {
      b->setIcon(images[image]);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setChecked(i == selection);
    b->setEnabled(enabled);
    widest = std::max(widest, b->sizeHint().width());
  }
  // Columns as wide as the widest button needs; the grid (and its page)
  // grows when the texts need more than it was given.
  const int w = std::max(width() / columns_, widest + 2);
  if (w * columns_ > width()) {
    resize(w * columns_, height());
    qzui::GrowParentsToShow(this);
  }
  // Fills row by row from the left: with 3 columns and a row height of 40, button 4 lands in
  // column 1 of row 1, at x = w and y = 40. The 2 pixels taken off leave a gap between buttons.
  for (int i = 0; i < count; ++i)
    buttons_[static_cast<std::size_t>(i)]->setGeometry((i % columns_) * w, (i / columns_) * rowHeight_, w - 2,
                                                       rowHeight_ - 2);
}

void QtTubeSheet::AddSheetPage(TubePage* page, const std::string& caption) {
  qzui::PropertySheetWindow& window = MakeWindow();
  qzui::PropertySheetWindow::PageFactory factory;
  if (page == &controlPage()) {
    factory = [this](qzui::PropertyPage&) { return ControlPage(controlPage()); };
  } else if (page == &visualPage()) {
    factory = [this](qzui::PropertyPage&) { return VisualExitPage(visualPage()); };
  } else if (auto* list = dynamic_cast<CATUBElistPage*>(page)) {
    // Chip and mount pages share this class, so they are recognised by type and not by address.
    // The pointer is captured by value, because the variable ends with the if statement.
    factory = [list](qzui::PropertyPage&) { return ListPage(*list); };
  } else if (page == motSetupPage()) {
    factory = [this](qzui::PropertyPage&) { return MotSetupPage(*motSetupPage()); };
  } else if (page == &ptmPage()) {
    factory = [this](qzui::PropertyPage&) { return PhotoTvPage(ptmPage()); };
  } else if (page == &gyvSetupPage()) {
    factory = [this](qzui::PropertyPage&) { return GyvSetupPage(gyvSetupPage()); };
  } else {
    // Whatever matched no branch above gets the camera exit controls, so a new kind of page needs
    // its own branch before this one.
    factory = [page](qzui::PropertyPage&) { return CameraExitPage(*page); };
  }
  window.AddPage(page, caption, std::move(factory));
}

// ---- Icons ---------------------------------------------------------------------------------

QIcon TubeIcon(int bitmap) {
  // Coordinates are pixels from the top left corner with y growing downwards, so a beam towards
  // the top ends at a small y.
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor body(90, 90, 110);
  const QColor light(230, 190, 40);
  p.setPen(QPen(body, 1));
  p.setBrush(QColor(200, 200, 215));
  p.drawRect(4, 6, 8, 9);  // the tube
  // The light pen is preset for the cases below. A case that draws in the body colour sets its own
  // pen and, if it adds a beam, switches back.
  p.setPen(QPen(light, 2));
  switch (bitmap) {
    case 262:  // light to the top
      p.drawLine(8, 13, 8, 1);
      break;
    case 272:  // shared between top and left
      p.drawLine(8, 13, 8, 1);
      p.drawLine(8, 9, 1, 9);
      break;
    case 274:  // visual: the eyepieces
      p.setPen(QPen(body, 2));
      p.drawLine(5, 6, 2, 1);
      p.drawLine(11, 6, 14, 1);
      break;
    case 276:  // all light to the top
      p.drawLine(8, 13, 8, 1);
      p.drawLine(5, 4, 8, 1);
      p.drawLine(11, 4, 8, 1);
      break;
    case 277:  // half top, half left
      p.drawLine(8, 13, 8, 3);
      p.drawLine(8, 9, 1, 9);
      p.drawLine(3, 7, 1, 9);
      break;
    case 278:  // camera
      p.setPen(QPen(body, 1));
      p.setBrush(QColor(60, 60, 70));
      p.drawRect(3, 0, 10, 6);
      p.setPen(QPen(light, 2));
      p.drawLine(8, 13, 8, 6);
      break;
    case 280:  // TV
      p.setPen(QPen(body, 1));
      p.setBrush(QColor(80, 140, 200));
      p.drawRect(1, 0, 14, 7);
      break;
    case 8000:  // rear
      p.drawLine(8, 13, 8, 8);
      p.drawLine(8, 8, 15, 3);
      break;
    case 8006:  // bottom
      p.drawLine(8, 6, 8, 16);
      break;
    case 8008:  // side
      p.drawLine(8, 13, 8, 9);
      p.drawLine(8, 9, 0, 9);
      break;
    case 8010:  // side and bottom
      p.drawLine(8, 6, 8, 16);
      p.drawLine(8, 9, 0, 9);
      break;
    // An unlisted number leaves the bare tube, so the button still gets an icon.
    default:
      break;
  }
  return QIcon(picture);
}

}  // namespace pelvoran
