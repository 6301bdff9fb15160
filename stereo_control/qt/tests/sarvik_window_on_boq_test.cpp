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
// 20000 to its lower end 0 in 32 s.
qzh2test::StandOptions SlowMotions() {
  qzh2test::StandOptions options([](qzsim::Profile& profile) { profile.stand.Set("MoveMs", "20000"); });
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
// again once the error box of the silent line is up (after the reads that
// found it silent), the box left open: the stop goes out at once, and again
// as soon as the line answers, with the box still waiting; the focus stops
// short of its end.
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
  std::optional<Clock::time_point> boxShown;
  std::optional<Clock::time_point> resumed;
  std::optional<Clock::time_point> stoppedAgain;
  bool boxUpAtStop = false;
  std::optional<std::int64_t> positionAtStop;
  // The box is closed a second after the stop went out again (or after
  // 25 s at the latest), and any box after it: from a timer, as the box's
  // own loop runs it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  QTimer closeLater;
  closeLater.setSingleShot(true);
  QObject::connect(&closeLater, &QTimer::timeout, [&] { closer.start(100); });
  closeLater.start(25000);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // The line answers again half a second after the box came, the box
    // left open.
    if (!resumed) {
      if (QApplication::activeModalWidget() == nullptr) return;
      if (!boxShown) boxShown = Clock::now();
      if (Clock::now() - *boxShown < std::chrono::milliseconds(500)) return;
      boxUpAtResume = QApplication::activeModalWidget() != nullptr;
      stand.sim().ClearTranscript();
      stand.sim().SetSilent(false);
      resumed = Clock::now();
      return;
    }
    if (stoppedAgain || !HostSent("70 12")) return;
    stoppedAgain = Clock::now();
    boxUpAtStop = QApplication::activeModalWidget() != nullptr;
    closeLater.start(1000);
    stand.sim().WaitHandled("70 12\r", std::chrono::seconds(2));
    positionAtStop = stand.sim().Value(70, "pos");
  });
  watch.start(20);

  const Clock::time_point released = Clock::now();
  QTest::mouseRelease(minus, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return HostSent("70 12"); }, 2000)) << "sent when let go";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - released).count(), 300)
      << "at once, though the line does not answer";
  EXPECT_TRUE(QTest::qWaitFor([&] { return stoppedAgain && QApplication::activeModalWidget() == nullptr; }, 30000));
  watch.stop();

  ASSERT_TRUE(resumed.has_value()) << "the error box of the silent line";
  EXPECT_TRUE(boxUpAtResume);
  ASSERT_TRUE(stoppedAgain.has_value()) << "no stop went out while the box was open";
  EXPECT_TRUE(boxUpAtStop);
  // Within two ticks: a read under way when the line came back still fails,
  // and the next one waits out the reply the silence left owed (each read
  // of the silent line took the whole time-out of a long reply, 1 s).
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*stoppedAgain - *resumed).count(), 4500)
      << "the stop goes out once the line answers";
  ASSERT_TRUE(positionAtStop.has_value());
  EXPECT_GT(*positionAtStop, 0) << "stopped short of the lower end";
  EXPECT_EQ(stand.sim().Value(70, "pos"), positionAtStop) << "and it stays there";
  window.reject();
}

}  // namespace
