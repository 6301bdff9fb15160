/*
 * Builds the Qt widgets for the fluorescence sheet and runs its technical-data dialog. The page
 * models own the behaviour and a ControlView each; the builder functions here lay out widgets
 * under the ids from floids and tie them to that view through Bound. AddSheetPage hands the window
 * a factory for each page, and the factory calls the matching builder. RunDetails is installed in
 * both control pages as their modal runner and lends the model a dialog that lives only for that
 * call.
 */
#include "control/sheets/fluorescence/qt/fluorescence_windows.h"

#include "control/sheets/tube/qt/sheet_page_widgets.h"
#include "control/sheets/tube/qt/tube_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <type_traits>
#include <vector>

namespace pelvoran {

namespace {

using sheetqt::Place;
using sheetqt::Bound;

// The pages pass 462, 296, so the button ends at 552, 322, inside their 560 x 330 minimum size.
// Auto-default is switched off here and on the other page buttons because Enter in a field of a
// QDialog could otherwise press one of them.
void Help(QWidget* page, int x, int y) {
  Place<QPushButton>(page, floids::kHelp, QRect(x, y, 90, 26))->setAutoDefault(false);
}

// The flag changes only the height of the position grid: 52 for one row of four, 100 for the two
// rows that eight positions need. The controls below start at y 220 in both cases.
QWidget* ControlPage(CFLOcontrolPage& model, bool eight) {
  using namespace floids;
  auto* page = new QWidget;
  page->setMinimumSize(560, 330);
  auto* picture = Place<QToolButton>(page, kPicture, QRect(8, 8, 68, 68));
  picture->setIcon(QIcon(FilterCubePicture()));
  picture->setIconSize(QSize(64, 64));
  picture->setAutoRaise(true);
  // The cube positions in rows of four.
  new ButtonGrid(model.view(), kCubeTabs, 4, 48, QRect(84, 8, 468, eight ? 100 : 52), page);
  // The frame is a sibling of the shutter tabs, not their parent, so both use page coordinates. It
  // is created first because Qt stacks later siblings on top.
  Place<QGroupBox>(page, 0, QRect(84, 220, 220, 66), "Dark flap");
  Place<qzui::TabRow>(page, kShutterTabs, QRect(96, 242, 196, 34));
  Place<QPushButton>(page, kLastPosition, QRect(316, 226, 116, 28))->setAutoDefault(false);
  Place<QPushButton>(page, kDetails, QRect(316, 258, 116, 28))->setAutoDefault(false);
  Help(page, 462, 296);
  return Bound(page, model.view());
}

QWidget* SetupPage(CFLOsetupPage& model) {
  using namespace floids;
  auto* page = new QWidget;
  page->setMinimumSize(560, 330);
  Place<QLabel>(page, 0, QRect(12, 6, 60, 20), "Pos.");
  Place<QLabel>(page, 0, QRect(90, 6, 180, 20), "Filtercube");
  Place<QLabel>(page, 0, QRect(290, 6, 240, 20), "Fluorochrome / Description");
  // Eight rows are the limit: row index 7 starts at 254 and ends at 280, just above the Help
  // button at 296, and both id arrays hold eight entries.
  for (int r = 0; r < model.rows(); ++r) {
    const int y = 30 + r * 32;
    // Row index 0 reads "1 (SC1)" on the page of eight and plain "1" on the page of four.
    const std::string label = model.rows() == 8 ? std::to_string(r + 1) + " (SC" + std::to_string(r + 1) + ")"
                                                : std::to_string(r + 1);
    Place<QLabel>(page, 0, QRect(12, y + 2, 70, 22), label.c_str());
    Place<QComboBox>(page, kCubeBoxes[static_cast<std::size_t>(r)], QRect(90, y, 190, 26));
    // These ids are not consecutive (371, 365, 360, 355 and so on), so they have to come from the
    // table and cannot be computed from the row.
    Place<QComboBox>(page, kFluorochromeBoxes[static_cast<std::size_t>(r)], QRect(290, y, 250, 26));
  }
  Help(page, 462, 296);
  return Bound(page, model.view());
}

QWidget* CubePage(CFLOcube& model) {
  using namespace floids;
  auto* page = new QWidget;
  page->setMinimumSize(560, 330);
  Place<QListWidget>(page, kCubeList, QRect(8, 8, 180, 270))->setAccessibleName("Filter cubes");
  Place<QPushButton>(page, kDelete, QRect(8, 286, 180, 28))->setAutoDefault(false);
  Place<QGroupBox>(page, kNewGroup, QRect(198, 4, 354, 250));
  const struct {
    const char* label;
    qzui::ControlId id;
  } rows[] = {{"Alias name:", kAlias},           {"Ordername:", kCubeTexts[0]},
              {"Excitation range:", kCubeTexts[1]}, {"Excitation filters:", kCubeTexts[2]},
              {"Dichromatic mirror:", kCubeTexts[3]}, {"Suppression filter:", kCubeTexts[4]}};
  int y = 26;
  for (const auto& row : rows) {
    Place<QLabel>(page, 0, QRect(210, y + 2, 130, 22), row.label);
    // The alias is upper-cased as typed and refused when too long (the page).
    auto* edit = Place<QLineEdit>(page, row.id, QRect(340, y, 200, 24));
    // The same cap of 25 applies to all six fields, so the alias's own limit is not enforced by
    // the widget.
    edit->setMaxLength(25);
    y += 30;
  }
  // After six rows y is 206, which puts the check box at 208 to 230, inside the group that ends at
  // 254. A seventh row would push it to 238 to 260, across the frame and down to the buttons.
  Place<QCheckBox>(page, kDazzleCheck, QRect(210, y + 2, 300, 22));
  Place<QPushButton>(page, kCreate, QRect(198, 260, 110, 28))->setAutoDefault(false);
  Place<QPushButton>(page, kClearFields, QRect(318, 260, 110, 28))->setAutoDefault(false);
  Place<QPushButton>(page, kAdd, QRect(438, 260, 114, 28))->setAutoDefault(false);
  Help(page, 462, 296);
  return Bound(page, model.view());
}

// Reuses the list, delete, edit and add ids of the cube page, and its combo box shares 1014 with
// the first setup row. That works because each page is bound to its own model's view.
QWidget* FluorochromePage(CFLOextensions& model) {
  using namespace floids;
  auto* page = new QWidget;
  page->setMinimumSize(560, 330);
  Place<QGroupBox>(page, 0, QRect(8, 4, 240, 64), "Filtercube");
  Place<QComboBox>(page, kCubeBox, QRect(20, 28, 216, 26));
  Place<QLabel>(page, 0, QRect(262, 8, 280, 20), "List of Fluorochromes for");
  Place<QLabel>(page, kCubeCaption, QRect(262, 28, 280, 20));
  Place<QListWidget>(page, kCubeList, QRect(262, 52, 280, 200))->setAccessibleName("Fluorochromes");
  Place<QPushButton>(page, kDelete, QRect(262, 258, 140, 28))->setAutoDefault(false);
  Place<QGroupBox>(page, 0, QRect(8, 80, 240, 100), "New Fluorochrome");
  Place<QLineEdit>(page, kAlias, QRect(20, 106, 216, 26))->setMaxLength(25);
  Place<QPushButton>(page, kAdd, QRect(20, 140, 120, 28))->setAutoDefault(false);
  Help(page, 462, 296);
  return Bound(page, model.view());
}

}  // namespace

QtFluorescenceSheet::QtFluorescenceSheet() : SheetWindowHost(QSize(580, 390)) {
  // The lambda keeps this; the pages that store copies of it are members of this same sheet
  // object.
  const auto run = [this](CFilterCubeDataDlg& dialog) { RunDetails(dialog); };
  controlPage().runDetails = run;
  control8Page().runDetails = run;
}

QtFluorescenceSheet::~QtFluorescenceSheet() = default;

void QtFluorescenceSheet::AddSheetPage(FluoPage* page, const std::string& caption) {
  qzui::PropertySheetWindow& window = MakeWindow();
  qzui::PropertySheetWindow::PageFactory factory;
  // The page is recognised by its address, and the factory ignores its argument because the
  // builders need the concrete model type. The final else takes whatever is left as the
  // fluorochrome page, so a new page needs its own branch before it.
  if (page == &controlPage()) factory = [this](qzui::PropertyPage&) { return ControlPage(controlPage(), false); };
  else if (page == &control8Page()) factory = [this](qzui::PropertyPage&) { return ControlPage(control8Page(), true); };
  else if (page == &setupPage()) factory = [this](qzui::PropertyPage&) { return SetupPage(setupPage()); };
  else if (page == &setup8Page()) factory = [this](qzui::PropertyPage&) { return SetupPage(setup8Page()); };
  else if (page == &cubePage()) factory = [this](qzui::PropertyPage&) { return CubePage(cubePage()); };
  else factory = [this](qzui::PropertyPage&) { return FluorochromePage(fluorochromePage()); };
  window.AddPage(page, caption, std::move(factory));
}

void QtFluorescenceSheet::RunDetails(CFilterCubeDataDlg& model) {
  using namespace floids;
  QDialog dialog(window());
  dialog.setWindowTitle("Technical data for the selected filter cube");
  dialog.setFixedSize(460, 290);
  const struct {
    const char* label;
    qzui::ControlId id;
  } rows[] = {{"Name:", kName},
              {"Order no.: (8pos./4pos.)", kOrder},
              {"Range of excitation:", kExcitationRange},
              {"Excitation filters:", kExcitationFilters},
              {"Dichromatic mirror:", kMirror},
              {"Suppression filter:", kSuppression},
              {"Dazzle protection:", kDazzle}};
  int y = 12;
  for (const auto& row : rows) {
    Place<QLabel>(&dialog, 0, QRect(12, y, 170, 22), row.label);
    Place<QLabel>(&dialog, row.id, QRect(186, y, 262, 22));
    y += 30;
  }
  auto* cancel = Place<QPushButton>(&dialog, 2, QRect(348, 252, 100, 28), "Cancel");
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Returning here leaves onEnd and details_ untouched, and the unshown dialog is destroyed with
  // its labels.
  if (!model.OnInitDialog()) return;  // no cube: ends at once
  // Declared after the dialog, so it is destroyed before the widgets it is bound to.
  qzui::ControlBinding binding(model.view());
  binding.BindChildren(&dialog);
  model.onEnd = [&dialog] { dialog.done(QDialog::Accepted); };
  details_ = &dialog;
  // Blocks in a nested event loop until Cancel or onEnd closes the dialog. The result is ignored,
  // so both ways out are treated alike.
  dialog.exec();
  details_ = nullptr;
  // Both references to the local dialog must be cleared before returning, or a later call would
  // reach a destroyed object.
  model.onEnd = nullptr;
}

QPixmap FilterCubePicture() {
  QPixmap picture(64, 64);
  // A new QPixmap has undefined contents, so it is cleared before painting.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The cube body in perspective.
  p.setPen(QPen(QColor(40, 40, 50), 1.5));
  p.setBrush(QColor(70, 70, 85));
  // The front face spans 10, 22 to 46, 56. The top and side faces reuse its edges, shifted by 14
  // right and 12 up, so changing one corner means changing all three shapes.
  p.drawRect(10, 22, 36, 34);
  p.setBrush(QColor(100, 100, 120));
  p.drawPolygon(QPolygon({QPoint(10, 22), QPoint(24, 10), QPoint(60, 10), QPoint(46, 22)}));
  p.setBrush(QColor(55, 55, 65));
  p.drawPolygon(QPolygon({QPoint(46, 22), QPoint(60, 10), QPoint(60, 44), QPoint(46, 56)}));
  // Excitation in, emission up, the mirror between.
  p.setPen(QPen(QColor(60, 120, 255), 3));
  // Both beams meet at 28, 39, the centre of the front face and the midpoint of the mirror line
  // from 20, 47 to 36, 31. They are drawn after the faces to stay visible.
  p.drawLine(2, 39, 28, 39);
  p.setPen(QPen(QColor(60, 220, 90), 3));
  p.drawLine(28, 39, 28, 2);
  p.setPen(QPen(QColor(230, 230, 240), 2));
  p.drawLine(20, 47, 36, 31);
  return picture;
}

}  // namespace pelvoran
