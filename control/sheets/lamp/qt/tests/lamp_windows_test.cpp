// The lamp sheet's windows on the demo kit (offscreen): the setup page's two
// radio groups act apart, and the control page's mode tabs show their whole
// texts inside their group.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "control/sheets/lamp/qt/lamp_windows.h"
#include "control/sheets/testing/demo_kit_window_test.h"
#include "control/user_settings.h"

namespace {

using namespace pelvoran;

// Opens the sheet through the main window's lamp button, so the tests run on real widgets bound to
// the models.
class LampWindows : public pelvoran::testing::DemoKitWindowTest {
 protected:
  // Returns null when no lamp sheet of this type came up, so each test asserts the result before
  // using it. Events are processed first so that layout and painting have happened.
  QtLampSheet* OpenSheet() {
    Click(mainids::kLampButton);
    auto* lamp = dynamic_cast<QtLampSheet*>(window->model().lampSheet());
    if (lamp != nullptr) qzui::testing::ProcessEvents();
    return lamp;
  }
  // A failed assertion here ends only this helper and the calling test carries on. The click lands
  // near the left edge, on the button's indicator, rather than in the middle, which a short text
  // may not reach.
  static void ClickRadio(QWidget* page, qzui::ControlId id) {
    auto* radio = qobject_cast<QRadioButton*>(qzui::FindControl(page, id));
    ASSERT_NE(radio, nullptr) << id;
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
  }
};

TEST_F(LampWindows, UnitsAndColourAreTwoGroups) {
  QtLampSheet* lamp = OpenSheet();
  ASSERT_NE(lamp, nullptr);
  ASSERT_TRUE(lamp->sheet().SetActivePage(&lamp->setupPage()));
  qzui::testing::ProcessEvents();
  QWidget* page = lamp->window()->PageWidget(&lamp->setupPage());
  ASSERT_NE(page, nullptr);

  // Intensity first and then green: in a single shared group the second click would clear the
  // first.
  ClickRadio(page, lampctl::kIntensity);
  ClickRadio(page, lampctl::kGreen);
  for (auto [id, checked] : {std::pair{lampctl::kVoltage, false}, {lampctl::kIntensity, true},
                             {lampctl::kDigits, false}, {lampctl::kCurrent, false}, {lampctl::kRed, false},
                             {lampctl::kYellow, false}, {lampctl::kGreen, true}}) {
    // Widget and model are both compared, so a click that changed only one side is caught.
    EXPECT_EQ(qobject_cast<QRadioButton*>(qzui::FindControl(page, id))->isChecked(), checked) << id;
    EXPECT_EQ(lamp->setupPage().view().Check(id), checked ? 1 : 0) << id;
  }
  qzui::testing::SaveScreenshot(lamp->window(), "Pelvoran.LampSheet.SetupTwoGroups");

  // Back on the control page the unit is the one the library now uses.
  lamp->window()->Tabs()->setCurrentIndex(0);
  qzui::testing::ProcessEvents();
  EXPECT_EQ(window->model().userSettings().lamp1UnitIndex, 1);
  EXPECT_EQ(lamp->controlPage().view().Text(lampctl::kUnitGroup), kLampUnitButtonTexts[1]);
  EXPECT_EQ(window->model().userSettings().lamp1ColourIndex, 2);
}

TEST_F(LampWindows, ModeTabsShowTheirWholeTexts) {
  QtLampSheet* lamp = OpenSheet();
  ASSERT_NE(lamp, nullptr);
  QWidget* page = lamp->window()->PageWidget(&lamp->controlPage());
  ASSERT_NE(page, nullptr);
  auto* tabs = qobject_cast<qzui::TabRow*>(qzui::FindControl(page, lampctl::kModeTabs));
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(tabs->isVisibleTo(page)) << "the demo stand is motorised";
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(tabs->Button(0)->text(), "Transmitted Light");
  // A button narrower than its size hint would cut its text.
  for (int i = 0; i < tabs->Count(); ++i)
    EXPECT_GE(tabs->Button(i)->width(), tabs->Button(i)->sizeHint().width()) << i;
  const QRect group = qzui::FindControl(page, lampctl::kModeGroup)->geometry();
  // contains() demands that the whole tab row lies inside the group; the message gives both right
  // edges.
  EXPECT_TRUE(group.contains(tabs->geometry())) << tabs->geometry().right() << " > " << group.right();
  const QRect slider = qzui::FindControl(page, lampctl::kSlider)->geometry();
  // The group, grown or not, must end to the left of the slider.
  EXPECT_LT(group.right(), slider.left());
  qzui::testing::SaveScreenshot(lamp->window(), "Pelvoran.LampSheet.ModeTabs");
}

}  // namespace
