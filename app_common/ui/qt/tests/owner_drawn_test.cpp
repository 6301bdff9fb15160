// The owner-drawn controls on Qt, with pixel checks where drawing is the
// behaviour (LED colours, seven-segment figures, the colour slider's thumb
// and selection, backgrounds showing through).
#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;

namespace {

// Tests build controls as children of a parent painted in one known colour, render them into an
// image and read single pixels back, so a pixel in kParentColor means the control left that spot
// unpainted. Other checks go through the state the controls report: texts, geometry, selected tab,
// scroll events. Most tests never show a window, because grabbing works on hidden widgets; those
// that depend on real focus or hover show it and wait first. Bitmaps come from the resources by
// id, and 9999 is used as an id that must not load.
const QColor kParentColor(10, 200, 30);

class OwnerDrawnTest : public ::testing::Test {
 protected:
  // The application object has to exist before the first QWidget, which is why the parent is made
  // here and not in a member initialiser.
  void SetUp() override {
    qzui::testing::EnsureApplication();
    parent = std::make_unique<QWidget>();
    parent->resize(220, 120);
    // palette() hands out the widget's palette as a constant, so a copy is changed and then set
    // back.
    QPalette p = parent->palette();
    p.setColor(QPalette::Window, kParentColor);
    parent->setPalette(p);
    parent->setAutoFillBackground(true);
  }
  // Every call renders the widget and its children afresh, so a state change shows without running
  // the event loop. The coordinates are relative to w: grab the parent to see what shines through
  // a control, or the control itself to see only its own drawing.
  QColor At(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }
  // Owns the controls the tests create with plain new, and deletes them after the test body has
  // ended.
  std::unique_ptr<QWidget> parent;
};

TEST_F(OwnerDrawnTest, LedShowsItsCellWithMagentaTransparent) {
  auto* led = new CLedStatic(parent.get());
  led->setGeometry(0, 0, 20, 20);  // the cell is centred at (2, 2)
  EXPECT_EQ(At(parent.get(), 10, 10), QColor(128, 0, 0)) << "a new LED is dark red";
  EXPECT_EQ(At(parent.get(), 0, 0), kParentColor);
  // With the cell at (2, 2), this is the cell's pixel (1, 1), a corner the round shape does not
  // reach.
  EXPECT_EQ(At(parent.get(), 3, 3), kParentColor) << "magenta around the round LED";
  led->SetLed(LED_GREEN, LED_ON, LED_ROUND);
  EXPECT_EQ(At(parent.get(), 10, 10), QColor(0, 255, 0));
  led->SetLed(LED_BLUE, LED_DISABLED, LED_SQUARE);
  EXPECT_EQ(At(parent.get(), 10, 10), QColor(128, 128, 128));
  EXPECT_EQ(At(parent.get(), 5, 5), QColor(64, 64, 64)) << "the square's frame";

  auto* small = new CLedStatic(parent.get());
  // This widget is smaller than the cell, so there is no room to centre it. Drawn from the
  // widget's origin, the cell has its pixel (8, 8) at x 100 + 8 = 108 of the parent.
  small->setGeometry(100, 0, 10, 10);
  small->SetLed(LED_YELLOW, LED_ON, LED_ROUND);
  EXPECT_EQ(At(parent.get(), 108, 8), QColor(255, 255, 0)) << "drawn from the top-left corner";
}

TEST_F(OwnerDrawnTest, SevenSegmentFigures) {
  QImage img(120, 40, QImage::Format_RGB32);
  img.fill(Qt::gray);
  {
    // The inner scope destroys the painter, which ends the painting before any pixel is read.
    QPainter p(&img);
    // At size 10 a figure's cell is 20 wide and 30 high, so the 8 covers x 0 to 19, the 1 starts
    // at x 20, and the box ends before x 40.
    DrawSevenSegmentNumber(p, 0, 0, 10, 2, 81, Rgb(255, 0, 0));
    DrawSevenSegmentText(p, 50, 0, 10, 2, "1 ", Rgb(0, 255, 0));
  }
  // The 8: segment A lies on row 5 from x 8 to 12; G on row 15.
  EXPECT_EQ(img.pixelColor(10, 5), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(10, 15), QColor(255, 0, 0));
  // The 1 in the second cell has no segment A: black box there.
  EXPECT_EQ(img.pixelColor(30, 5), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(35, 10), QColor(255, 0, 0)) << "segment B of the 1";
  EXPECT_EQ(img.pixelColor(38, 20), QColor(0, 0, 0)) << "inside the box";
  EXPECT_EQ(img.pixelColor(41, 20), QColor(Qt::gray)) << "right of the box (2 cells of 2 x size)";
  EXPECT_EQ(img.pixelColor(45, 35), QColor(Qt::gray)) << "below the box (3 x size high)";
  // The text starts at x 50, so this is x 15 of its first cell, the same place in segment B as x
  // 35 has for the 1 above.
  EXPECT_EQ(img.pixelColor(65, 10), QColor(0, 255, 0)) << "text figures too";
}

TEST_F(OwnerDrawnTest, ColorSliderDrawsAPressedThumbOneStepDarker) {
  auto* slider = new CColorSlider(Qt::Horizontal, parent.get());
  slider->setGeometry(0, 0, 200, 40);
  slider->SetThumbColor(Rgb(100, 40, 200));
  const QRect thumb = slider->ThumbRect();
  const QPoint body(thumb.left() + 5, thumb.bottom() - 3);  // the point's body, clear of the grip
  EXPECT_EQ(At(slider, body.x(), body.y()), QColor(100, 40, 200));
  // The press is held without a release so that the grab below sees the pressed state. It hits the
  // thumb's centre and leaves the thumb where it is, so the body point stays valid.
  QTest::mousePress(slider, Qt::LeftButton, {}, thumb.center());
  EXPECT_TRUE(slider->IsThumbPressed());
  // Red and blue each lose 51: 100 becomes 49 and 200 becomes 149. Green, at 40, is smaller than
  // the step and stays as it is; it does not drop to 0.
  EXPECT_EQ(At(slider, body.x(), body.y()), QColor(49, 40, 149));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, thumb.center());
  EXPECT_EQ(At(slider, body.x(), body.y()), QColor(100, 40, 200));
}

TEST_F(OwnerDrawnTest, ColorSliderSelectionAndEmptyRange) {
  auto* slider = new CColorSlider(Qt::Horizontal, parent.get());
  slider->setGeometry(0, 0, 200, 40);
  slider->SetSelectionColor(Rgb(0, 0, 255));
  slider->SetChannelColor(Rgb(255, 255, 0));
  // Sends the thumb to the right end, clear of the points sampled at 40 and 80 percent of the
  // channel.
  slider->setValue(100);
  slider->SetSelection(20, 60);
  const TrackbarLayout l = slider->Layout();
  const int y = (l.channel.top + l.channel.bottom) / 2;
  // 40 percent lies in the middle of the selection from 20 to 60, while the 80 percent used below
  // lies outside it.
  const int x = l.channel.left + l.channel.Width() * 40 / 100;
  EXPECT_EQ(At(slider, x, y), QColor(0, 0, 255));
  EXPECT_EQ(At(slider, l.channel.left + l.channel.Width() * 80 / 100, y), QColor(255, 255, 0)) << "channel colour";
  // Minimum and maximum are equal, so the selection has no length to be placed on. The same x that
  // was blue before must now show the plain channel.
  slider->setRange(5, 5);
  EXPECT_EQ(At(slider, x, y), QColor(255, 255, 0)) << "no selection over an empty range";
  slider->setEnabled(false);
  // A disabled slider drops its own channel colour for the system's button face.
  EXPECT_EQ(At(slider, x, y), ToQColor(SystemColorsFromPalette(slider->palette()).btnFace));
}

// A plain vertical QSlider has its minimum at the bottom; this one runs the other way, so a larger
// value must give a larger y.
TEST_F(OwnerDrawnTest, VerticalColorSliderHasItsMinimumAtTheTop) {
  auto* slider = new CColorSlider(Qt::Vertical, parent.get());
  slider->setGeometry(0, 0, 40, 110);
  slider->SetTickSides(TickSides::Both);
  slider->setValue(0);
  const int top = slider->ThumbRect().top();
  slider->setValue(100);
  EXPECT_GT(slider->ThumbRect().top(), top);
  EXPECT_GT(slider->ThumbRect().width(), slider->ThumbRect().height()) << "a lying thumb";
}

TEST_F(OwnerDrawnTest, WheelSliderTakesTheFocusOnHoverAndMovesAQuarterPage) {
  auto* slider = new CWheelSliderCtrl(Qt::Horizontal, parent.get());
  slider->setGeometry(0, 0, 200, 30);
  auto* other = new QPushButton("x", parent.get());
  other->setGeometry(0, 40, 50, 30);
  parent->show();
  parent->activateWindow();
  // Qt gives the keyboard focus only within the active window, so the focus checks mean nothing
  // before this wait succeeds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
  // Puts the focus elsewhere first, so that the hover has something to take it from.
  other->setFocus();
  std::vector<ScrollEvent> got;
  QObject::connect(slider, &Trackbar::userScroll, [&](int code, int pos) { got.push_back({code, pos}); });
  // Changes a copy of the current state, so the fields not set here keep their values.
  ScrollState s = slider->State();
  s.pos = 50;
  s.page = 20;
  slider->SetState(s);

  QTest::mouseMove(slider, QPoint(20, 15));
  EXPECT_TRUE(slider->hasFocus()) << "hovering takes the focus without a click";

  // A delta of -360 is three ordinary wheel notches of 120. The slider still moves once, by 20 / 4
  // = 5, from 50 to 45; scaling by notches would give 35.
  QWheelEvent down(QPointF(20, 15), slider->mapToGlobal(QPointF(20, 15)), QPoint(), QPoint(0, -360), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider, &down);
  EXPECT_EQ(slider->value(), 45) << "a quarter page whatever the delta's size";
  ASSERT_EQ(got.size(), 2u);
  // One wheel event reports the line step with the new position first, then the end of scrolling.
  EXPECT_EQ(got[0], (ScrollEvent{kSbLineUp, 45}));
  EXPECT_EQ(got[1].code, kSbEndScroll);
}

TEST_F(OwnerDrawnTest, MappedBitmapButtonLoadsByIdAndFollowsTheButtonColours) {
  CMappedBitmapButton button;
  // The ids go in the order up, down, focused, disabled, so 354 is the disabled picture checked
  // below.
  EXPECT_TRUE(button.LoadBitmaps(352, 353, 355, 354));
  EXPECT_EQ(button.sizeHint(), QSize(40, 40));
  const QColor face = button.palette().color(QPalette::Button);
  // The palette colour is rebuilt from its 8 bit channels because QColor's comparison also looks
  // at the colour model and the finer 16 bit values.
  EXPECT_EQ(button.CurrentBitmap().pixelColor(3, 30), QColor(face.red(), face.green(), face.blue()));
  const QImage up = button.CurrentBitmap();
  button.setDown(true);
  EXPECT_NE(button.CurrentBitmap(), up);
  button.setDown(false);
  button.setEnabled(false);
  EXPECT_EQ(button.CurrentBitmap(), MapButtonBitmap(LoadBitmapImage(354), SystemColorsFromPalette(button.palette())));

  // The result speaks for all requested bitmaps together, so false does not mean that the button
  // has nothing to draw.
  EXPECT_FALSE(button.LoadBitmaps(352, 9999)) << "a requested bitmap is missing";
  EXPECT_FALSE(button.CurrentBitmap().isNull()) << "the up bitmap loaded all the same";
  EXPECT_FALSE(button.LoadBitmaps(9999));
}

TEST_F(OwnerDrawnTest, MappedBitmapButtonTakesThePlaceOfTheDialogsButton) {
  auto* item = new QPushButton("ZDR", parent.get());
  item->setGeometry(10, 10, 80, 30);
  SetControlId(item, 342);
  auto* missing = new QPushButton("AF", parent.get());
  missing->setGeometry(10, 50, 80, 30);
  SetControlId(missing, 376);

  // Becomes a child of the parent although it lives on the stack. That works because it is
  // destroyed at the end of the test body, before the parent, and a QWidget's destructor takes it
  // off its parent's list.
  CMappedBitmapButton zdr;
  EXPECT_TRUE(zdr.SubclassAndLoad(342, parent.get(), 352, 353, 355, 354));
  EXPECT_EQ(zdr.parentWidget(), parent.get());
  // The position is taken from the replaced button, the size from the 40 x 40 bitmap instead of
  // the old 80 x 30.
  EXPECT_EQ(zdr.geometry(), QRect(10, 10, 40, 40)) << "sized to its bitmap";
  EXPECT_EQ(zdr.text(), "ZDR");
  // The id moves to the new button too, so a lookup must find it and no longer the one it
  // replaced.
  EXPECT_EQ(FindControl(parent.get(), 342), &zdr);

  CMappedBitmapButton af;
  EXPECT_FALSE(af.SubclassAndLoad(376, parent.get(), 9999, 0, 0, 0));
  EXPECT_EQ(af.size(), QSize(80, 30)) << "no up bitmap: the size stays";
  CMappedBitmapButton none;
  // No control has the id 4711, so there is nothing to replace and the call fails even though
  // bitmap 352 exists.
  EXPECT_FALSE(none.SubclassAndLoad(4711, parent.get(), 352));
  // Runs what the replacing may have left in the event queue while the three buttons are still in
  // scope.
  qzui::testing::ProcessEvents();
}

TEST_F(OwnerDrawnTest, ColorLabelTexts) {
  CColorLabel label;
  // A null text counts as an empty one. SetText returns the label, which lets the calls be
  // chained.
  EXPECT_EQ(label.SetText(nullptr).GetText(), "");
  EXPECT_EQ(label.SetText("Successfully changed").GetText(), "Successfully changed");
  label.SetTextColor(Rgb(0, 127, 0));
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 127, 0));
  label.SetTextColor(kDefaultColor);
  // TextColor gives the resolved colour, not the kDefaultColor marker that was set.
  EXPECT_EQ(label.TextColor(), SystemColorsFromPalette(label.palette()).btnText);
}

TEST_F(OwnerDrawnTest, TransparentBitmapShowsTheParentThroughMagenta) {
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 255));
  for (int y = 4; y < 6; ++y) {
    for (int x = 4; x < 6; ++x) picture.setPixelColor(x, y, Qt::blue);
  }
  auto* bitmap = new CTransparentBitmap(parent.get());
  bitmap->setGeometry(20, 20, 30, 30);
  bitmap->SetBitmap(picture);
  EXPECT_EQ(At(parent.get(), 20, 20), kParentColor);
  // The parent's (25, 25) is the picture's (5, 5), in the blue square. Stretched to the 30 x 30
  // widget, the picture would have magenta here.
  EXPECT_EQ(At(parent.get(), 25, 25), QColor(Qt::blue));
  EXPECT_EQ(At(parent.get(), 40, 40), kParentColor) << "unscaled";
}

TEST_F(OwnerDrawnTest, HotTabControlSwapsChildrenAndRefusesDisabledTabs) {
  CHotTabCtrl tabs;
  tabs.resize(320, 160);
  std::vector<QWidget*> children;
  for (const char* name : {"Brightfield", "Darkfield", "Phasecontrast"}) {
    auto* child = new QLabel(QString(name) + " settings", &tabs);
    children.push_back(child);
    tabs.AddTab(child, name, -1);
  }
  // The control is never shown, so isVisible() would be false for every child; isVisibleTo() tells
  // whether a child would appear along with the tabs.
  EXPECT_TRUE(children[0]->isVisibleTo(&tabs));
  EXPECT_FALSE(children[1]->isVisibleTo(&tabs));
  EXPECT_FALSE(children[2]->isVisibleTo(&tabs));
  EXPECT_EQ(children[1]->pos(), QPoint(CHotTabCtrl::kChildX, CHotTabCtrl::kChildY));

  // Selecting the tab that is already current succeeds as well.
  EXPECT_TRUE(tabs.SelectTab(0));
  EXPECT_TRUE(tabs.SelectTab(2));
  EXPECT_FALSE(children[0]->isVisibleTo(&tabs));
  EXPECT_TRUE(children[2]->isVisibleTo(&tabs));

  tabs.EnableTab(1, false);
  EXPECT_FALSE(tabs.SelectTab(1));
  // The click takes the mouse's way to a selection, which has to refuse the disabled tab just as
  // SelectTab does; the selection stays at 2.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(1).center());
  EXPECT_EQ(tabs.GetCurSel(), 2) << "the user cannot pick a disabled tab either";
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(0).center());
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_TRUE(children[0]->isVisibleTo(&tabs));
  EXPECT_FALSE(children[2]->isVisibleTo(&tabs));
}

TEST_F(OwnerDrawnTest, HotTabHoverFollowsTheMouseAndTheTimer) {
  CHotTabCtrl tabs;
  tabs.resize(320, 100);
  for (const char* name : {"BF", "DF", "PH"}) tabs.AddTab(new QWidget(&tabs), name, -1);
  tabs.SetHoverColor(Rgb(255, 0, 0));
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  qzui::testing::ProcessEvents();
  // The redraw that the move asks for marks the tab under the mouse.
  QTest::mouseMove(&tabs, tabs.TabRect(1).center());
  // The hover is marked by a later redraw and not by the move itself, so it has to be waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs.Model().Hovered() == 1; }, 2000));
  QTest::mouseMove(&tabs, tabs.TabRect(2).center());
  EXPECT_EQ(tabs.Model().Hovered(), -1) << "leaving the tab clears it at once";
  // Tracking goes on for a while after the hover is cleared. Only when it has stopped can a new
  // move mark another tab.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tabs.Model().Tracking(); }, 2000));
  EXPECT_EQ(tabs.Model().Hovered(), -1) << "the second tab waits for the next move";
  // The pointer already rests on this tab, so it is shifted by one pixel to make a further move.
  QTest::mouseMove(&tabs, tabs.TabRect(2).center() + QPoint(1, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs.Model().Hovered() == 2; }, 2000));
  qzui::testing::SaveScreenshot(&tabs);
}

TEST_F(OwnerDrawnTest, BackgroundDialogTilesItsBitmapBehindTextsButNotBehindTrackbars) {
  CBackgroundDialog dialog;
  dialog.resize(200, 150);
  auto* label = new QLabel("Version", &dialog);
  label->setGeometry(0, 100, 200, 20);
  auto* slider = new QSlider(Qt::Horizontal, &dialog);
  slider->setGeometry(100, 0, 100, 40);
  ASSERT_TRUE(dialog.SetBackground(385, kBackgroundTile));
  // Both images are brought to the same format so that their raw pixel values can be compared.
  const QImage tile = LoadBitmapImage(385).convertToFormat(QImage::Format_RGB32);
  const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixel(1, 1), tile.pixel(1, 1));
  EXPECT_EQ(shown.pixel(65, 33), tile.pixel(1, 33)) << "tiled every 64 pixels";
  // 190 % 64 is 62 and 110 % 64 is 46. The point lies near the label's right end, away from its
  // left-aligned text.
  EXPECT_EQ(shown.pixel(190, 110), tile.pixel(190 % 64, 110 % 64)) << "the label shows the background";
  EXPECT_EQ(QColor(shown.pixel(101, 1)), slider->palette().color(QPalette::Window)) << "the trackbar keeps its own";
  EXPECT_EQ(dialog.Image().Width(), 64);

  CBackgroundDialog plain;
  EXPECT_FALSE(plain.SetBackground(9999, kBackgroundStretch));
  // A failed load leaves the dialog without a picture.
  EXPECT_FALSE(plain.Image().IsLoaded());
}

TEST_F(OwnerDrawnTest, DibImagePaletteUpTo8BitsPerPixel) {
  CDibImage dib;
  QImage sixteen(8, 8, QImage::Format_Indexed8);
  sixteen.setColorCount(16);
  // Entry 3 gets red 3 * 16 = 48, the value looked up in the palette below.
  for (int i = 0; i < 16; ++i) sixteen.setColor(i, qRgb(i * 16, 0, 0));
  sixteen.fill(3);
  ASSERT_TRUE(dib.CreateFromImage(sixteen));
  // The depth follows the number of colours and not the source format: both indexed images store 8
  // bits per pixel, yet 16 colours give 4 bits and 2 colours give 1.
  EXPECT_EQ(dib.BitCount(), 4);
  EXPECT_EQ(dib.ColorCount(), 16);
  EXPECT_EQ(dib.Palette()[3], Rgb(48, 0, 0));

  QImage two(8, 8, QImage::Format_Indexed8);
  two.setColorCount(2);
  two.fill(0);
  ASSERT_TRUE(dib.CreateFromImage(two));
  EXPECT_EQ(dib.BitCount(), 1);
  EXPECT_EQ(dib.ColorCount(), 2);

  // The pixels are left unset, as only the format matters here.
  ASSERT_TRUE(dib.CreateFromImage(QImage(8, 8, QImage::Format_RGB32)));
  EXPECT_EQ(dib.BitCount(), 24);
  EXPECT_EQ(dib.ColorCount(), 0) << "no palette";

  ASSERT_TRUE(dib.LoadResource(kLedBitmapId));
  EXPECT_EQ(dib.BitCount(), 4) << "the LED bitmap has 16 colours at most";
  EXPECT_FALSE(dib.LoadResource(9999));
  // The LED bitmap was loaded just before, so a failed load also drops the earlier image.
  EXPECT_FALSE(dib.IsLoaded());
}

TEST_F(OwnerDrawnTest, ScrollingTextShowsTheBackgroundWhereTheLayerHasTheBackgroundColour) {
  CAnimatedText text;
  text.resize(200, 80);
  text.SetText("MMMMMMMM\t|next", '|');
  text.SetColor(0, Rgb(255, 255, 255));
  // Colour 0 is the layer's background, which gives way to the picture; colour 1 draws the text.
  text.SetColor(1, Rgb(0, 0, 0));
  ASSERT_TRUE(text.SetBackgroundImage(385));
  ASSERT_TRUE(text.Start());
  // Steps are made by hand, so the position reached does not depend on timing.
  for (int i = 0; i < 15 + 20; ++i) text.Step();
  const QImage shown = text.Shown();
  const QImage tile = LoadBitmapImage(385).convertToFormat(QImage::Format_RGB32);
  const int column = text.Model().ColumnWidth();
  ASSERT_GT(column, 0);
  // The column is centred in the 200 pixels of width, and this is one pixel inside its left edge.
  const int x = (200 - column) / 2 + 1;
  EXPECT_EQ(shown.pixel(x, 2), tile.pixel(x % 64, 2)) << "the white layer shows the picture";
  EXPECT_EQ(shown.pixel(2, 70), tile.pixel(2, 70 % 64)) << "outside the column: only the picture";
  int dark = 0;
  for (int y = 40; y < 80; ++y) {
    // Each comparison adds 1 for a pixel darker than grey 60, so the text is found without knowing
    // its exact shape or font.
    for (int cx = (200 - column) / 2; cx < (200 + column) / 2; ++cx) dark += qGray(shown.pixel(cx, y)) < 60;
  }
  EXPECT_GT(dark, 10) << "the text itself is drawn over the picture";

  CAnimatedText plain;
  plain.resize(200, 80);
  plain.SetText("MMMM", '|');
  plain.SetColor(0, Rgb(255, 255, 255));
  ASSERT_TRUE(plain.Start());
  for (int i = 0; i < 20; ++i) plain.Step();
  // Without a picture, colour 0 itself fills the background.
  EXPECT_EQ(QColor(plain.Shown().pixel(2, 2)), QColor(255, 255, 255));
}

TEST_F(OwnerDrawnTest, ScrollingTextWithNothingToScrollDoesNotStart) {
  CAnimatedText text;
  // No text has been set, so Start reports failure.
  EXPECT_FALSE(text.Start());
}

}  // namespace
