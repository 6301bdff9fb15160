// The condenser sheet's window on the offscreen platform against the
// recording fake; screenshots in build/screenshots.
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "app_common/procedure_pages/qt/procedure_pages_qt.h"
#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"
#include "app_common/ui/qt/testing/qt_test_support.h"

namespace {

using namespace pagetest;

// Adds a running QApplication and a scripted stand to the sheet fixture, so that real widgets can
// be driven against the fake.
class CondenserSheetWindowTest : public CondenserSheetTest {
 protected:
  // The stand reports hole 4, top lens 1 (the dry head) and a name for each of the six holes.
  void SetUp() override {
    qzui::testing::EnsureApplication();
    StandHole(" 4");
    kyr.On("TrdGetTopLensType").Returns(1);
    const char* names[] = {"BF", "PH1", "PH2", "K3", "DFS", "-E-"};
    // The disc positions count from 1, so position 2 answers "PH1". The lambda copies the array,
    // because the handler is called after SetUp has returned.
    kyr.On("TrdGetCondDiskPosFiltername").Handle([names](const FakeCall& call) {
      return Result(1).Text("buf", names[call.IntArg("pos") - 1]);
    });
  }
  template <class W>
  static W* Control(QWidget* parent, qzui::ControlId id) {
    // Gives null when the control is missing or of another class.
    return qobject_cast<W*>(qzui::FindControl(parent, id));
  }
};

TEST_F(CondenserSheetWindowTest, PagesShowTheTableAndTheCheckPageMovesTheDisc) {
  qz::qt::CondenserSheetWindow window(sheet);
  sheet.SetupSheet();
  model.Create();
  // Reads the head and the hole names into the table; the Poll below brings them to the visible
  // page.
  table.LoadFromMicroscope();
  model.Show();
  Poll();
  EXPECT_EQ(window.windowTitle(), "UJO2 Condensor Settings");
  QWidget* headPage = window.PageWidget(&sheet.headPage());
  ASSERT_NE(headPage, nullptr);
  EXPECT_TRUE(Control<QPushButton>(headPage, qz::headctl::kDry)->isChecked());
  EXPECT_FALSE(Control<QPushButton>(headPage, qz::headctl::kR15)->isEnabled());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "CondenserSheet.Head").isEmpty());

  window.Tabs()->setCurrentIndex(1);
  QWidget* turretPage = window.PageWidget(&sheet.turretPage());
  ASSERT_NE(turretPage, nullptr);
  auto* hole2 = Control<QComboBox>(turretPage, qz::TurretCombo(2));
  // Hole 2 under the dry head offers the 16 standard names; "PH1" is one of them, so no entry is
  // added for it.
  ASSERT_EQ(hole2->count(), 16);
  EXPECT_EQ(hole2->currentText(), "PH1") << "the stand's name of the hole";
  hole2->setFocus();
  // One key step goes from "PH1" to the next entry. The choice must reach the table and the label
  // of hole 2, while hole 4 keeps its "K3".
  QTest::keyClick(hole2, Qt::Key_Down);  // "PH2"
  EXPECT_EQ(table.GetDescription(1, 2), "PH2");
  EXPECT_EQ(Control<QLabel>(turretPage, qz::TurretLabel(2))->text(), "PH2");
  EXPECT_EQ(Control<QLabel>(turretPage, qz::TurretLabel(4))->text(), "K3");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "CondenserSheet.Turret").isEmpty());

  window.Tabs()->setCurrentIndex(2);
  QWidget* checkPage = window.PageWidget(&sheet.checkPage());
  ASSERT_NE(checkPage, nullptr);
  EXPECT_TRUE(Control<QRadioButton>(checkPage, qz::HoleButton(4))->isChecked()) << "the stand's hole";
  // Drops the calls made while opening the page, so the comparison below sees what the click
  // sends.
  kyr.ClearCalls();
  QTest::mouseClick(Control<QRadioButton>(checkPage, qz::HoleButton(6)), Qt::LeftButton);
  EXPECT_EQ(CallsAmong(kyr, {"TrdSetCondDiskPos"}), (std::vector<std::string>{"TrdSetCondDiskPos 6"}));
  auto pictures = checkPage->findChildren<qzui::CTransparentBitmap*>();
  ASSERT_FALSE(pictures.isEmpty());
  EXPECT_EQ(pictures.first()->Bitmap(), qzui::WithMagentaTransparent(qzui::LoadBitmapImage(411)))
      << "the disc with hole 6 marked";
  QTest::mouseClick(Control<QPushButton>(checkPage, qz::checkctl::kPolariserOn), Qt::LeftButton);
  // The click on hole 6 made it the current hole, so the polariser is stored for head 1, hole 6.
  EXPECT_TRUE(table.GetPolarisator(1, 6));
  EXPECT_EQ(Control<QLabel>(checkPage, qz::checkctl::kHeadLabel)->text(), "R1 (Dry) selected");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "CondenserSheet.Check").isEmpty());

  // Closing asks whether to save; the answer must be queued before close. "No" still hides the
  // window and clears the host's flag.
  services.messages.answers = {qzui::MessageResult::No};
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(host.shownFlag, 0);
  EXPECT_EQ(services.messages.shown.size(), 1u);
}

}  // namespace
