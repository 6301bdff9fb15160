// The procedure change-over sheet's window on the offscreen platform
// against the recording fake: user actions reach the models, the models'
// state reaches the widgets; screenshots in build/screenshots.
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "app_common/procedure_pages/qt/procedure_pages_qt.h"
#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"
#include "app_common/ui/qt/testing/qt_test_support.h"

namespace {

using namespace pagetest;
using qz::qt::ProcedureSheetWindow;

class ProcedureSheetWindowTest : public ProcedureSheetTest {
 protected:
  void SetUp() override { qzui::testing::EnsureApplication(); }
  template <class W>
  static W* Control(QWidget* parent, qzui::ControlId id) {
    return qobject_cast<W*>(qzui::FindControl(parent, id));
  }
  // The colour at the centre of a widget as drawn.
  static QColor CentreColour(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }
};

TEST_F(ProcedureSheetWindowTest, TabsLedsAndPagesFollowTheModels) {
  Hardware();
  ReadNames();
  e().SetMethodAllowed(3, kMethodDF, true);
  e().SetCondensorData(3, kMethodDF, "K3", 5, 100, 1);
  ProcedureSheetWindow window(sheet);
  Build();
  ShowAsTheProcedureButtonDoes();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "UJO2 Procedure Change Over");
  Poll();

  qz::qt::ProcedureSelectionPageWidget* page = window.page1Widget();
  ASSERT_NE(page, nullptr);
  qz::qt::MethodTabCtrl* tabs = page->tabCtrl();
  ASSERT_EQ(tabs->Model().Count(), 4);
  EXPECT_EQ(Control<QComboBox>(page, qz::page1ctl::kObjectiveCombo)->currentText(), "20x");

  // The user picks the darkfield tab: the model shows it, the stand follows.
  kyr().ClearCalls();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->TabRect(1).center());
  EXPECT_EQ(page1().tabControl().Selection(), 1);
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(page->tabWidget(2)->isVisibleTo(page));
  EXPECT_FALSE(page->tabWidget(1)->isVisibleTo(page));
  EXPECT_EQ(CommandsStarting(kyr(), "82035"), (std::vector<std::string>{"82035 2"}));
  auto* picture = page->tabWidget(2)->findChildren<qzui::CTransparentBitmap*>().first();
  EXPECT_EQ(picture->Bitmap(), qzui::WithMagentaTransparent(qzui::LoadBitmapImage(446))) << "hole 5, polariser in";

  // The stand reports darkfield: its LED turns green on the next tick.
  kyr().On("KyrGetCurrentTLMethod").Default(Result(1).Out("method", 4));
  ASSERT_TRUE(Tick());
  auto leds = page->findChildren<qzui::CLedStatic*>();
  ASSERT_EQ(leds.size(), 4);
  EXPECT_EQ(qzui::FromQColor(CentreColour(leds[1])), qzui::LedColor(qzui::LED_GREEN, qzui::LED_ON));
  EXPECT_EQ(qzui::FromQColor(CentreColour(leds[2])), qzui::LedColor(qzui::LED_YELLOW, qzui::LED_OFF));
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "ProcedureSheet.Darkfield").isEmpty());

  // The lamp slider moved with the keyboard writes the engine and the stand.
  auto* lamp = Control<qzui::CColorSlider>(page->tabWidget(2), qz::tabctl::kLampSlider);
  kyr().ClearCalls();
  lamp->setFocus();
  QTest::keyClick(lamp, Qt::Key_End);
  EXPECT_EQ(e().GetLampValue(3, kMethodDF), 1000);
  EXPECT_GE(kyr().CallCount("LmpSetBrightness"), 1);

  page1().tabControl().SelectTab(3);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "ProcedureSheet.DIC").isEmpty());
  page1().tabControl().SelectTab(0);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "ProcedureSheet.Brightfield").isEmpty());

  // The second page through the sheet's tab bar.
  window.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(sheet.activePage(), 2);
  ASSERT_NE(window.page2Widget(), nullptr);
  auto* dfCombo = Control<QComboBox>(window.page2Widget(), qz::PreferredCombo(kMethodDF));
  EXPECT_EQ(dfCombo->currentText(), "No action if procedure selected !");
  EXPECT_FALSE(Control<QPushButton>(window.page2Widget(), qz::page2ctl::kTestDF)->isEnabled());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "ProcedureSheet.PreferredObjectives").isEmpty());

  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(host.shownFlag, 0);
}

TEST(QtFileDialogs, ProcedureFilterBecomesQtNameFilters) {
  EXPECT_EQ(qz::qt::QtFileDialogs::NameFilters("UJO2 Procedure (*.ver)|*.ver|"), "UJO2 Procedure (*.ver)");
  EXPECT_EQ(qz::qt::QtFileDialogs::NameFilters("Text|*.txt;*.log|All (*.*)|*.*|"), "Text (*.txt *.log);;All (*.*)");
  EXPECT_EQ(qz::qt::QtFileDialogs::NameFilters(""), "");
}

}  // namespace
