// The gallery: each shared control in its states, saved as screenshots
// (build/screenshots/Gallery.*.png) for review.
#include <gmock/gmock.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;

namespace {

// The sheet owns what a test puts in the grid, since adding a widget to the layout of a parent
// widget reparents it. The grid itself is a child of the sheet, so the plain pointer is never
// deleted here.
class Gallery : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    sheet = std::make_unique<QWidget>();
    grid = new QGridLayout(sheet.get());
  }
  // A captioned control goes into a small cell with its label above it, and the cell takes the
  // grid place. Without a caption the control goes straight into the grid.
  void Add(QWidget* w, int row, int col, const QString& caption = QString()) {
    if (!caption.isEmpty()) {
      auto* cell = new QWidget;
      auto* box = new QVBoxLayout(cell);
      box->setContentsMargins(2, 2, 2, 2);
      box->addWidget(new QLabel(caption));
      box->addWidget(w);
      grid->addWidget(cell, row, col);
    } else {
      grid->addWidget(w, row, col);
    }
  }
  void Save() {
    // The sheet is not shown before this, so it has to be sized to its contents before the picture
    // is taken.
    sheet->adjustSize();
    EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.get()).isEmpty());
  }
  std::unique_ptr<QWidget> sheet;
  QGridLayout* grid;
};

TEST_F(Gallery, BitmapButtons) {
  const char* states[] = {"up", "down", "focused", "disabled"};
  int r = 0;
  // Each set of bitmaps fills one row, and s picks the state and the column.
  for (const qzres::ButtonBitmaps& ids : qzres::kMainDialogButtons) {
    for (int s = 0; s < 4; ++s) {
      auto* b = new CMappedBitmapButton;
      ASSERT_TRUE(b->LoadBitmaps(ids.up, ids.down, ids.focused, ids.disabled));
      b->setFixedSize(b->sizeHint());
      // setDown gives the pressed look without a mouse event, so no release has to follow.
      if (s == 1) b->setDown(true);
      if (s == 3) b->setEnabled(false);
      if (s == 2) b->LoadBitmaps(ids.focused);  // show the focused picture
      // Only the first row carries captions; they serve as headings for the columns.
      Add(b, r, s, r == 0 ? states[s] : QString());
    }
    ++r;
  }
  Save();
}

TEST_F(Gallery, Sliders) {
  int row = 0;
  for (TickSides t : {TickSides::BottomRight, TickSides::TopLeft, TickSides::Both, TickSides::None}) {
    auto* h = new CColorSlider(Qt::Horizontal);
    h->setFixedSize(200, 36);
    h->SetTickSides(t);
    h->setTickInterval(10);
    // The values run 30, 40, 50, 60 down the rows, so the thumbs stand at different places.
    h->setValue(30 + 10 * row);
    h->SetThumbColor(Rgb(141, 182, 3));
    // Only the second slider has a selection; its value of 40 lies inside the range 20 to 70.
    if (row == 1) {
      h->SetSelectionColor(Rgb(0, 0, 200));
      h->SetSelection(20, 70);
    }
    if (row == 3) h->setEnabled(false);
    // The first number is the row, not the name of the tick side. The second argument is empty
    // except in the last row.
    Add(h, row, 0, QString("colour slider, ticks %1%2").arg(row).arg(row == 3 ? ", disabled" : ""));
    auto* v = new CColorSlider(Qt::Vertical);
    v->setFixedSize(40, 140);
    v->SetTickSides(t);
    v->setTickInterval(20);
    v->setValue(25 * row);
    v->SetThumbColor(Rgb(182, 141, 3));
    // Each vertical slider spans the four rows of horizontal ones and takes a column of its own,
    // so the four stand side by side.
    grid->addWidget(v, 0, 1 + row, 4, 1);
    ++row;
  }
  auto* wheel = new CWheelSliderCtrl(Qt::Horizontal);
  wheel->setFixedSize(200, 30);
  wheel->setValue(60);
  // The loop leaves row at 4, the first free row; the pressed slider below takes row 5.
  Add(wheel, row, 0, "wheel slider");
  auto* pressed = new CColorSlider(Qt::Horizontal);
  pressed->setFixedSize(200, 36);
  pressed->SetThumbColor(Rgb(100, 40, 200));
  pressed->setValue(50);
  // The button is held down across Save() so that the picture shows the pressed thumb, and is
  // released only afterwards. Size and value are set first because the click is aimed at the
  // thumb's place.
  QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->ThumbRect().center());
  Add(pressed, row + 1, 0, "pressed thumb");
  Save();
  QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->ThumbRect().center());
}

TEST_F(Gallery, LabelsAndLeds) {
  int col = 0;
  for (int shape : {LED_ROUND, LED_SQUARE}) {
    for (int colour : {LED_RED, LED_GREEN, LED_YELLOW, LED_BLUE}) {
      for (int state : {LED_ON, LED_OFF, LED_DISABLED}) {
        auto* led = new CLedStatic;
        led->setFixedSize(20, 20);
        led->SetLed(colour, state, shape);
        // Four colours in three states make 12 LEDs per shape. The counter runs on to 23 for the
        // square ones, and the remainder brings it back to columns 0 to 11 in the second row.
        grid->addWidget(led, shape == LED_ROUND ? 0 : 1, col++ % 12);
      }
    }
  }
  // No SetLed() call here: this shows how an LED looks as constructed.
  grid->addWidget(new CLedStatic, 2, 0);
  grid->addWidget(new QLabel("a new LED"), 2, 1, 1, 4);
  auto* ok = new CColorLabel;
  ok->SetText("Successfully changed").SetTextColor(Rgb(0, 127, 0));
  grid->addWidget(ok, 3, 0, 1, 6);
  auto* bad = new CColorLabel;
  bad->SetText("Not changed!").SetTextColor(Rgb(127, 0, 0));
  grid->addWidget(bad, 3, 6, 1, 6);
  auto* fixed = new CColorLabel;
  fixed->SetText("FIXED").SetTextColor(Rgb(200, 0, 0));
  grid->addWidget(fixed, 4, 0, 1, 6);
  auto* picture = new CTransparentBitmap;
  picture->setFixedSize(48, 128);
  picture->SetBitmap(LoadBitmapImage(kLedBitmapId));
  // Column 12 is the first one right of the LEDs; the picture spans six rows so that its height
  // does not stretch one of them.
  grid->addWidget(picture, 0, 12, 6, 1);
  Save();
}

// Seven-segment figures as the lamp page, the focus page and the stage map draw them.
class SevenSegmentPanel : public QWidget {
 protected:
  // Qt allows painting on a widget only inside its paint event, so the figures are drawn here and
  // not in the test.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    DrawSevenSegmentText(p, 20, 23, 8, 5, "12.5 ", Rgb(0, 255, 0));
    DrawSevenSegmentText(p, 20, 60, 8, 8, "-1234.5 ", Rgb(255, 255, 0));
    DrawSevenSegmentNumber(p, 20, 100, 7, 7, 1234567, Rgb(255, 0, 0));
    DrawSevenSegmentNumber(p, 20, 130, 7, 7, -42, Rgb(255, 0, 0));
    DrawSevenSegmentNumber(p, 20, 160, 7, 3, 1234, Rgb(0, 200, 255));  // the first cell stays empty
    // The extreme case: the value has 19 digits and a sign, and its magnitude does not fit in a
    // signed 64-bit integer, so simply negating it would overflow.
    DrawSevenSegmentNumber(p, 5, 190, 5, 19, INT64_MIN, Rgb(255, 128, 0));
  }
};

TEST_F(Gallery, SevenSegment) {
  auto* panel = new SevenSegmentPanel;
  // The panel has no layout or size hint to claim room for its drawing. The height of 210 leaves
  // space for the last figure, drawn at y 190.
  panel->setFixedSize(200, 210);
  grid->addWidget(panel, 0, 0);
  Save();
}

TEST_F(Gallery, TabsAndSheets) {
  auto* tabs = new CHotTabCtrl;
  QList<QPixmap> images;
  for (int id : {352, 344, 377, 356}) images << QPixmap::fromImage(LoadBitmapImage(id).scaled(16, 16));
  tabs->SetImageList(images);
  int i = 0;
  for (const char* name : {"Brightfield", "Darkfield", "Phasecontrast", "DIC"}) {
    auto* child = new QLabel(QString("%1 settings").arg(name));
    child->resize(300, 100);
    // The counter runs from 0 to 3 in step with the four images, so the order of names and images
    // must match.
    tabs->AddTab(child, name, i++);
  }
  tabs->SetSelectedTextColor(Rgb(0, 128, 0));
  tabs->SetHoverColor(Rgb(255, 0, 0));
  // Tabs count from 0: 3 is DIC, and 1 below is Darkfield.
  tabs->EnableTab(3, false);
  tabs->SelectTab(1);
  tabs->setFixedSize(420, 140);
  Add(tabs, 0, 0, "hot-tracking tabs (DIC disabled)");

  ControlView view;
  auto* row = new TabRow;
  ControlBinding binding(view);
  // The row is tied to number 9 first; its strings, disabled item and selection are then set
  // through the view under that number, not on the row.
  binding.Bind(9, row);
  for (const char* s : {"Manual", "Auto", "Off"}) view.AddString(9, s);
  view.EnableItem(9, 2, false);
  view.SetCurSel(9, 1);
  Add(row, 1, 0, "button row");
  auto* cleared = new TabRow;
  // The same view serves a second row under its own number. No SetCurSel() follows, so this row
  // shows the state without a selection.
  binding.Bind(10, cleared);
  for (const char* s : {"1", "2", "3"}) view.AddString(10, s);
  Add(cleared, 2, 0, "button row, no selection");
  auto* spin = new SpinButton;
  spin->setFixedSize(20, 30);
  Add(spin, 3, 0, "spin");
  Save();
}

TEST_F(Gallery, PropertySheet) {
  struct Blank : PropertyPage {};
  // Pages and model are declared before the window and so are destroyed after it; the window is
  // given their addresses or a reference.
  Blank a, b, c;
  PropertySheetModel model("Focus Drive - Demo Mode");
  PropertySheetWindow window(model);
  for (auto [page, name] : {std::pair{&a, "Control"}, std::pair{&b, "Setup"}, std::pair{&c, "Expert"}}) {
    // The capture makes its own string from the name, so the function does not depend on the loop
    // variable. C++17 also does not allow capturing a structured binding directly in the standard
    // way.
    window.AddPage(page, name, [name = std::string(name)](PropertyPage&) {
      auto* w = new QLabel(QString::fromStdString(name + " page"));
      w->setMinimumSize(260, 140);
      return w;
    });
  }
  model.Create();
  model.SetActivePage(1);
  window.adjustSize();
  // The property sheet is a window of its own, so it is saved directly and the fixture's sheet
  // stays unused.
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
}

TEST_F(Gallery, Backgrounds) {
  int col = 0;
  for (auto [mode, id] : {std::pair{kBackgroundTile, 170}, std::pair{kBackgroundCentre, 385},
                          std::pair{kBackgroundStretch, 755}}) {
    auto* dialog = new CBackgroundDialog;
    dialog->setFixedSize(200, 160);
    ASSERT_TRUE(dialog->SetBackground(id, mode));
    // Label and slider are placed by hand on the dialog, without a layout, so the picture shows
    // how controls look over the background. The label therefore has to size itself to its text.
    auto* text = new QLabel("Microscope control application", dialog);
    text->move(10, 10);
    text->adjustSize();
    auto* slider = new QSlider(Qt::Horizontal, dialog);
    slider->setGeometry(10, 120, 180, 24);
    grid->addWidget(dialog, 0, col++);
  }
  Save();
}

TEST_F(Gallery, ScrollingText) {
  for (bool picture : {false, true}) {
    auto* credits = new CAnimatedText;
    credits->setFixedSize(220, 160);
    // The bar splits the text into six lines. Four end in a mark of their own (tab, newline,
    // carriage return, caret) and two have none, so marked and plain lines appear together.
    credits->SetText("Pelvoran\t|Microscope control\n|Stands\r|normal text line|MICMAIN^|the end", '|');
    // Colour 0 is white over the picture and black without it; colours 1 to 4 are set only for the
    // copy with the picture.
    credits->SetColor(0, picture ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    if (picture) {
      credits->SetColor(1, Rgb(214, 4, 0));
      credits->SetColor(2, Rgb(0, 20, 214));
      credits->SetColor(3, Rgb(0, 0, 0));
      credits->SetColor(4, Rgb(0, 0, 0));
      ASSERT_TRUE(credits->SetBackgroundImage(385));
    }
    ASSERT_TRUE(credits->Start());
    // Stepping by hand brings the text to a fixed point of its run, so the test need not wait for
    // the animation.
    for (int i = 0; i < 230; ++i) credits->Step();
    grid->addWidget(credits, 0, picture ? 1 : 0);
  }
  // This one is never started or stepped, so it shows the control at rest beside the two moving
  // ones.
  auto* still = new CAnimatedText;
  still->setFixedSize(220, 160);
  still->SetText("Pelvoran\t|Microscope control\n|MICMAIN^|normal text", '|');
  grid->addWidget(still, 0, 2);
  Save();
}

}  // namespace
