// How much of the serial line the control program's polling takes: the
// program's main dialog with its real sheets, on the kit of a simulated
// stand (simulator/simulated_kit.sh) whose bytes take their time on the
// line, idle for a while with one set of windows shown after another: the
// main window alone, each sheet or dialog alone, and every one of them
// together. Per set it prints the line's seconds per second (both ways, 10
// bits a byte at the line's rate, over the main timer's 250 ms periods that
// ran) and the longest tick of the 250 ms timer (its line time and its
// wall time).
//
//   polling_line_bench [--seconds N] [--baud RATE] [stand ...]
//
// Stands default to qzkev2 and qz5000, 10 s per set; --baud sets the kit's
// operating rate (ServerOprBaudrate), the stand being switched to it when
// the program opens it. Offscreen unless QT_QPA_PLATFORM says otherwise;
// kit, registry and shared state are private to the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/bench/kit_line.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using pelvoran::bench::OperatingRate;
using pelvoran::bench::SetOperatingRate;
using pelvoran::bench::TranscriptTail;

constexpr double kTickSeconds = 0.25;

// Window timers that measure every tick of the polling timer.
class MeasuringTimers : public qzui::Timers {
 public:
  MeasuringTimers(qzui::Timers& real, TranscriptTail& tail) : real_(real), tail_(tail) {}
  void Set(qzui::WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) override {
    if (owner != pelvoran::kMainDialogWindow || id != pelvoran::kPollTimerId) {
      real_.Set(owner, id, intervalMs, std::move(onTick));
      return;
    }
    real_.Set(owner, id, intervalMs, [this, onTick = std::move(onTick)] {
      if (!measuring) return onTick();
      bytes += tail_.TakeBytes();
      QElapsedTimer wall;
      wall.start();
      onTick();
      const double ms = static_cast<double>(wall.nsecsElapsed()) / 1e6;
      // The stand records its last reply a moment after the program read it.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      const std::size_t tickBytes = tail_.TakeBytes();
      bytes += tickBytes;
      ++ticks;
      longestTickBytes = std::max(longestTickBytes, tickBytes);
      longestTickMs = std::max(longestTickMs, ms);
    });
  }
  void Kill(qzui::WindowId owner, std::int32_t id) override { real_.Kill(owner, id); }

  void Start() {
    tail_.TakeBytes();
    measuring = true;
    ticks = 0;
    bytes = 0;
    longestTickBytes = 0;
    longestTickMs = 0;
  }
  void Stop() {
    bytes += tail_.TakeBytes();
    measuring = false;
  }

  bool measuring = false;
  int ticks = 0;
  std::size_t bytes = 0;
  std::size_t longestTickBytes = 0;
  double longestTickMs = 0;

 private:
  qzui::Timers& real_;
  TranscriptTail& tail_;
};

void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Window {
  qzui::ControlId button;
  const char* name;
};

// The main dialog's buttons of the windows the polling refreshes.
const std::vector<Window>& PolledWindows() {
  using namespace pelvoran::mainids;
  static const std::vector<Window> windows{
      {kFocusButton, "Focus"},           {kLampButton, "Lamp"},
      {kNosepieceButton, "Nosepiece"},   {kFluorescenceButton, "Fluorescence"},
      {kStageButton, "Stage"},           {kTubeOpticButton, "Tube optic"},
      {kTransmittedLightButton, "Transmitted light"},
      {kTubeButton, "Tube"},             {kAutofocusButton, "Autofocus"},
      {kInformation, "Information"},
  };
  return windows;
}

struct Options {
  int seconds = 10;
  std::uint32_t baud = 0;  // 0: the kit's own
  std::vector<std::string> stands;
};

bool RunStand(const std::string& stand, const Options& options) {
  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
  qztest::ScopedEnv lineTime("QZ_SIM_LINE_TIME", "1");
  qztest::ScriptedKit simulated(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                stand);
  if (!simulated.ok()) {
    std::fprintf(stderr, "%s: %s\n", stand.c_str(), simulated.error().c_str());
    return false;
  }
  if (options.baud != 0) SetOperatingRate(kit, options.baud);
  const std::string rate = OperatingRate(kit);
  const double secondsPerByte = 10.0 / std::atof(rate.c_str());

  qz::ProductionKyrApi kyr;
  pelvoran::ControlStringTable strings;
  qzui::QtServices services(strings);
  TranscriptTail tail(kit + "/LOG/qzstandsim.transcript");
  MeasuringTimers timers(services.timers, tail);
  qzui::testing::RecordingMessageBoxes boxes;
  qzui::Services ui = services.view();
  qzui::Services measured{boxes, ui.beeper, ui.help, ui.waitCursor, ui.processes, ui.clock, ui.strings, timers};
  pelvoran::CTest1App app(kyr, services.processes, services.messages);
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);
  pelvoran::MainDialogWindow window(kyr, measured, services.windows, app, sheets, invertedStand.Objects(),
                                    env.dir().Path("micini.dat"));
  pelvoran::CTest1Dlg& model = window.model();
  if (model.OnInitDialog() != 1) {
    std::fprintf(stderr, "%s: the main dialog did not start\n", stand.c_str());
    return false;
  }
  window.show();
  std::vector<Window> enabled;
  for (const Window& w : PolledWindows())
    if (model.view().IsEnabled(w.button)) enabled.push_back(w);

  std::printf("\n%s at %s baud, %d s a set, the stand taking the line's time\n", stand.c_str(), rate.c_str(),
              options.seconds);
  std::printf("  %-28s %10s %16s %14s %6s\n", "shown", "line s/s", "longest tick", "(wall)", "boxes");
  const auto measure = [&](const std::string& name, const std::vector<Window>& shown) {
    for (const Window& w : shown) model.view().UserClick(w.button);
    RunEvents(1500);  // what showing a window reads is not the polling
    const std::size_t boxesBefore = boxes.shown.size();
    timers.Start();
    RunEvents(options.seconds * 1000);
    timers.Stop();
    const double periods = std::max(1, timers.ticks) * kTickSeconds;
    std::printf("  %-28s %10.2f %13.0f ms %11.0f ms %6zu\n", name.c_str(),
                static_cast<double>(timers.bytes) * secondsPerByte / periods,
                static_cast<double>(timers.longestTickBytes) * secondsPerByte * 1000, timers.longestTickMs,
                boxes.shown.size() - boxesBefore);
    std::fflush(stdout);
    for (const Window& w : shown) model.view().UserClick(w.button);
    RunEvents(500);
  };
  measure("the main window only", {});
  for (const Window& w : enabled) measure(w.name, {w});
  measure("every sheet and Information", enabled);
  for (std::size_t i = 0; i < boxes.shown.size(); ++i)
    std::printf("  box: %s: %s\n", boxes.shown[i].caption.c_str(), boxes.shown[i].text.c_str());
  model.OnCancel();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--baud" && i + 1 < argc) {
      options.baud = static_cast<std::uint32_t>(std::atol(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      options.stands.push_back(arg);
    } else {
      std::fprintf(stderr, "usage: polling_line_bench [--seconds N] [--baud RATE] [stand ...]\n");
      return 2;
    }
  }
  if (options.stands.empty()) options.stands = {"qzkev2", "qz5000"};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  qzres::InitToolkitResources();
  bool ok = true;
  for (const std::string& stand : options.stands) ok = RunStand(stand, options) && ok;
  return ok ? 0 : 1;
}
