// The drawn bitmaps and icons the controls and the control program's shell
// name, at their sizes.
#include <gmock/gmock.h>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;

namespace {

// Loads pictures by number or by name and checks their sizes, with pixel checks for the LED
// bitmap, so that a missing or wrongly laid out resource fails here and not in a control. The
// fixture only makes sure that the application object exists.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { qzui::testing::EnsureApplication(); }
};

TEST_F(ResourcesTest, LedBitmapHasItsCellsOnMagenta) {
  const QImage led = LoadBitmapImage(kLedBitmapId);
  ASSERT_EQ(led.size(), QSize(kLedBitmapWidth, kLedBitmapHeight));
  EXPECT_LE(led.colorCount(), 16);
  for (int shape : {LED_ROUND, LED_SQUARE}) {
    for (int colour : {LED_RED, LED_GREEN, LED_YELLOW, LED_BLUE}) {
      for (int state : {LED_ON, LED_OFF, LED_DISABLED}) {
        // Runs through 2 shapes, 4 colours and 3 states, 24 cells in all. The point 8 pixels in
        // from the cell's corner must have the colour LedColor names.
        const Rect cell = LedCell({colour, state, shape});
        EXPECT_EQ(FromQColor(led.pixelColor(cell.left + 8, cell.top + 8)), LedColor(colour, state))
            << colour << " " << state << " " << shape;
        // The corner is magenta for square LEDs too, as the controls draw that colour as
        // transparent.
        EXPECT_EQ(led.pixelColor(cell.left, cell.top), QColor(255, 0, 255));
      }
    }
  }
}

TEST_F(ResourcesTest, EveryMainDialogButtonHasItsFourBitmaps) {
  for (const qzres::ButtonBitmaps& b : qzres::kMainDialogButtons) {
    for (int id : {b.up, b.down, b.focused, b.disabled}) EXPECT_EQ(LoadBitmapImage(id).size(), QSize(40, 40)) << id;
  }
  // Up and down differ, so the pressed state shows.
  EXPECT_NE(LoadBitmapImage(352), LoadBitmapImage(353));
}

TEST_F(ResourcesTest, BackgroundsProgramIconAndPicture) {
  EXPECT_EQ(LoadBitmapImage(755).size(), QSize(378, 300)) << "1.26 times as wide as high, like the window";
  EXPECT_FALSE(LoadBitmapImage(385).isNull());
  EXPECT_FALSE(LoadBitmapImage(170).isNull());
  EXPECT_FALSE(LoadBitmapImage(QStringLiteral("MICMAIN")).isNull());
  const QIcon icon = ProgramIcon();
  EXPECT_EQ(icon.availableSizes().size(), 2);
  EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  // An unknown id gives a null image.
  EXPECT_TRUE(LoadBitmapImage(1).isNull());
}

}  // namespace
