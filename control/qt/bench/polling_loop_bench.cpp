// The main dialog's 250 ms polling loop on the demo kit with every
// component sheet and dialog shown, run by the real window timers for a
// while (60 s; QZ_POLLING_BENCH_SECONDS sets another time): the counter
// cpu_percent is the process's CPU time over the wall time, in percent of
// one core. Offscreen unless QT_QPA_PLATFORM says otherwise; the kit copy,
// registry and shared state are private to the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Window timers that count the ticks they deliver.
class CountingTimers : public qzui::Timers {
 public:
  explicit CountingTimers(qzui::Timers& real) : real_(real) {}
  void Set(qzui::WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) override {
    real_.Set(owner, id, intervalMs, [this, onTick = std::move(onTick)] {
      ++ticks;
      onTick();
    });
  }
  void Kill(qzui::WindowId owner, std::int32_t id) override { real_.Kill(owner, id); }
  int ticks = 0;

 private:
  qzui::Timers& real_;
};

int BenchSeconds() {
  const char* text = std::getenv("QZ_POLLING_BENCH_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 60;
  return seconds > 0 ? seconds : 60;
}

void BM_PollingLoopWithEverySheetShown(benchmark::State& state) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "qz_pelvoran_polling_bench";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  qzres::InitToolkitResources();

  pelvoran::testing::DemoKitCopy kit(QZ_DEMO_KIT_DIR);
  if (!kit.registered()) {
    state.SkipWithError("cannot register the demo kit");
    return;
  }
  qz::ProductionKyrApi kyr;
  pelvoran::ControlStringTable strings;
  qzui::QtServices services(strings);
  CountingTimers timers(services.timers);
  qzui::Services ui = services.view();
  qzui::Services counted{ui.messages, ui.beeper, ui.help, ui.waitCursor, ui.processes, ui.clock, ui.strings, timers};
  pelvoran::CTest1App app(kyr, services.processes, services.messages);
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);
  pelvoran::MainDialogWindow window(
      kyr, counted, services.windows, app, sheets,
      invertedStand.Objects(),
      kit.env.dir().Path("micini.dat"));
  pelvoran::CTest1Dlg& model = window.model();
  if (model.OnInitDialog() != 1) {
    state.SkipWithError("the main dialog did not start on the demo kit");
    return;
  }
  window.show();
  using namespace pelvoran::mainids;
  for (qzui::ControlId id : {kFocusButton, kLampButton, kNosepieceButton, kFluorescenceButton, kStageButton,
                             kTubeOpticButton, kTransmittedLightButton, kTubeButton, kAutofocusButton,
                             kInformation})
    model.view().UserClick(id);

  // The sheets' first painting is not the polling loop: let it happen first.
  {
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
  }
  const int seconds = BenchSeconds();
  double cpuPercent = 0.0;
  for (auto _ : state) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    timers.ticks = 0;
    const double cpuBefore = ProcessCpuSeconds();
    wall.start();
    loop.exec();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    cpuPercent = 100.0 * cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
  }
  state.counters["cpu_percent"] = cpuPercent;
  state.counters["seconds"] = seconds;
  state.counters["ticks"] = timers.ticks;
  model.OnCancel();
}

BENCHMARK(BM_PollingLoopWithEverySheetShown)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
