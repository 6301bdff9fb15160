// The stereo control window with its real timer and message boxes, through
// the production logical microscope and Boq.so, on the simulated stereo
// line whose focus takes its time to move.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ZOV/devices/boq/tests/boq_unit.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "stereo_control/qt/sarvik_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The stereo line with motions in real time: the focus sweeps from
// 20000 to its lower end 0 in 16 s.
qzh2test::StandOptions SlowMotions() {
  qzh2test::StandOptions options([](qzsim::Profile& profile) { profile.stand.Set("MoveMs", "10000"); });
  options.motionScale = 1.0;
  return options;
}

class SarvikWindowOnBoqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    ASSERT_TRUE(stand.running());
    const qztest::TempKit& kit = stand.kit();
    kit.WriteFile("kyr.ini", boqtest::KyrIni({}));
    kit.WriteFile("phys.ini", boqtest::PhysIni("Boq.dll"));
    kit.WriteFile("mic/boq.api", qzh2test::SourceFile("kit/mic/boq.api"));
    kit.WriteFile("mic/boq.dat", boqtest::kComponentData);
    kit.WriteFile("mic/boq.i&i", boqtest::Settings("Timeout=50\n"));
    ErrorRecord ignored{};
    KyrGetLastError(&ignored);
  }
  bool HostSent(const std::string& line) const {
    const std::vector<std::string> lines = stand.HostLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  qzh2test::SimulatedStand stand{"boq", SlowMotions()};
  qz::ProductionKyrApi kyr;
  qzui::BuiltInStringTable strings{};
  qzui::QtServices services{strings};
  qzui::Services ui = services.view();
};

// Focus "-" held, the line stops, the button is let go, the line answers
// again 4 s later while the error box is still open: the stop goes out at
// once, and again as soon as the line answers, with the box still waiting;
// the focus stops short of its end.
TEST_F(SarvikWindowOnBoqTest, LettingGoStopsTheFocusAtOnceAndAgainWhenTheLineIsBackWhateverBoxIsOpen) {
  sarvik::SarvikWindow window(kyr, ui, services.windows);
  window.show();
  auto* minus = qobject_cast<QPushButton*>(qzui::FindControl(&window, sarvik::ctl::kFocusMinus));
  ASSERT_NE(minus, nullptr);
  ASSERT_TRUE(minus->isEnabled()) << "the focus names itself ORVIA BOQ 31/34";

  QTest::mousePress(minus, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return HostSent("70 11"); }, 5000)) << "the move starts";
  stand.sim().SetSilent(true);
  stand.sim().ClearTranscript();

  bool boxUpAtResume = false;
  std::optional<Clock::time_point> resumed;
  std::optional<Clock::time_point> stoppedAgain;
  bool boxUpAtStop = false;
  std::optional<std::int64_t> positionAtStop;
  // The line answers again 4 s after the release, the box left open.
  QTimer::singleShot(4000, [&] {
    boxUpAtResume = QApplication::activeModalWidget() != nullptr;
    stand.sim().ClearTranscript();
    stand.sim().SetSilent(false);
    resumed = Clock::now();
  });
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!resumed || stoppedAgain || !HostSent("70 12")) return;
    stoppedAgain = Clock::now();
    boxUpAtStop = QApplication::activeModalWidget() != nullptr;
    stand.sim().WaitHandled("70 12\r", std::chrono::seconds(2));
    positionAtStop = stand.sim().Value(70, "pos");
  });
  watch.start(20);
  // Then the box is closed, and any box after it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  QTimer::singleShot(8000, [&] { closer.start(100); });

  const Clock::time_point released = Clock::now();
  QTest::mouseRelease(minus, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return HostSent("70 12"); }, 2000)) << "sent when let go";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - released).count(), 300)
      << "at once, though the line does not answer";
  QTest::qWait(static_cast<int>(9000 - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - released).count()));
  watch.stop();

  EXPECT_TRUE(boxUpAtResume) << "the error box of the silent line";
  ASSERT_TRUE(resumed.has_value());
  ASSERT_TRUE(stoppedAgain.has_value()) << "no stop went out while the box was open";
  EXPECT_TRUE(boxUpAtStop);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*stoppedAgain - *resumed).count(), 2500)
      << "the stop goes out once the line answers";
  ASSERT_TRUE(positionAtStop.has_value());
  EXPECT_GT(*positionAtStop, 0) << "stopped short of the lower end";
  EXPECT_EQ(stand.sim().Value(70, "pos"), positionAtStop) << "and it stays there";
  window.reject();
  closer.stop();
}

}  // namespace
