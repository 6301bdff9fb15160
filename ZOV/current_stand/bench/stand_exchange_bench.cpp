// Reading the focus position from the simulated stand: once through the
// logical microscope and Qzh2 (KyrByPass of "71023" on a demo kit whose
// stand runs on the simulator), once with plain write and read on the
// simulator's pseudo-terminal. Both in one run; the first time over the
// second is the cost of the whole stack. BM_EventLatency measures the time
// from the simulator's "$" line to the subscriber's callback (median and
// 99th percentile). BM_InterleavedFocusRead does the
// two exchanges in turn, each on its own simulator, so that both see the
// same load of the machine, and reports the ratio of their medians and of
// their fastest tenths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ZOV/server_test_rigs/demo_kit_on_com1.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/testsupport/pty_peer.h"
#include "platform/testsupport/qz_testsupport.h"
#include "simulator/qz_simulator.h"

namespace {

constexpr char kCommand[] = "71023\r";

std::unique_ptr<qzsim::Simulator> StartStand(benchmark::State& state) {
  qzsim::SimulatorOptions options;
  options.motionScale = 0;
  std::string error;
  auto simulator = qzsim::Simulator::Start("qzkev2", options, &error);
  if (!simulator) state.SkipWithError(error.c_str());
  return simulator;
}

void BM_RawFocusRead(benchmark::State& state) {
  const auto simulator = StartStand(state);
  if (!simulator) return;
  const int fd = ::open(simulator->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char buffer[261];
  for (auto _ : state) {
    if (!qztest::RawExchange(fd, kCommand, buffer, sizeof buffer)) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(buffer);
  }
  ::close(fd);
}

// The demo kit on COM1 of a simulator, opened through the logical
// microscope.
class KitOnSimulator {
 public:
  // events: switches the kit's events on.
  explicit KitOnSimulator(const qzsim::Simulator& simulator, bool events = false)
      : root_(env_.dir().Path("kit")), com1_("QZ_COMPORT_1", simulator.slavePath().c_str()) {
    if (!qzh2test::CopyDemoKitOnCom1(QZ_SOURCE_DIR "/kit", root_) ||
        !qztest::TempKit::SetRegistry(root_.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE")) {
      return;
    }
    if (events && !SwitchEventsOn()) return;
    std::uint32_t err = 0;
    handle_ = KyrOpn(&err);
  }
  ~KitOnSimulator() {
    std::uint32_t err = 0;
    if (handle_ != nullptr) KyrClo(handle_, &err);
  }
  KyrHandle* handle() const { return handle_; }

 private:
  // The switch is in the data file of the first configured component.
  bool SwitchEventsOn() const {
    const std::string path = root_ + "/mic/lamp1_kev2.dat";
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    std::string content = text.str();
    const std::size_t at = content.find("Enabled=No");
    if (at == std::string::npos) return false;
    content.replace(at, 10, "Enabled=Yes");
    std::ofstream(path, std::ios::trunc) << content;
    return true;
  }

  qztest::TestEnv env_;
  std::string root_;
  qztest::ScopedEnv com1_;
  KyrHandle* handle_ = nullptr;
};

bool KyrFocusRead(KyrHandle* handle) {
  char answer[256];
  std::uint32_t err = 0;
  const bool answered = KyrByPass(handle, "71023", nullptr, answer, &err) == 1;
  benchmark::DoNotOptimize(answer);
  return answered;
}

void BM_KyrFocusRead(benchmark::State& state) {
  const auto simulator = StartStand(state);
  if (!simulator) return;
  const KitOnSimulator kit(*simulator);
  if (kit.handle() == nullptr) {
    state.SkipWithError("KyrOpn failed");
    return;
  }
  for (auto _ : state) {
    if (!KyrFocusRead(kit.handle())) state.SkipWithError("KyrByPass failed");
  }
}

// The value below which the given share of the values lies.
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(values.size() - 1) * share);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

void BM_InterleavedFocusRead(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto rawStand = StartStand(state);
  const auto kyrStand = StartStand(state);
  if (!rawStand || !kyrStand) return;
  const KitOnSimulator kit(*kyrStand);
  if (kit.handle() == nullptr) {
    state.SkipWithError("KyrOpn failed");
    return;
  }
  const int fd = ::open(rawStand->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char buffer[261];
  std::vector<double> raw;
  std::vector<double> kyr;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!qztest::RawExchange(fd, kCommand, buffer, sizeof buffer)) state.SkipWithError("no reply");
    const Clock::time_point between = Clock::now();
    if (!KyrFocusRead(kit.handle())) state.SkipWithError("KyrByPass failed");
    const Clock::time_point end = Clock::now();
    raw.push_back(std::chrono::duration<double, std::micro>(between - start).count());
    kyr.push_back(std::chrono::duration<double, std::micro>(end - between).count());
  }
  ::close(fd);
  const double rawMedian = Quantile(raw, 0.5);
  const double kyrMedian = Quantile(kyr, 0.5);
  state.counters["raw_us"] = rawMedian;
  state.counters["kyr_us"] = kyrMedian;
  state.counters["ratio"] = rawMedian > 0 ? kyrMedian / rawMedian : 0;
  const double rawFast = Quantile(raw, 0.1);
  state.counters["ratio_p10"] = rawFast > 0 ? Quantile(kyr, 0.1) / rawFast : 0;
}

// The latest focus position event and when it arrived.
struct LatestEvent {
  std::atomic<std::int32_t> value{-1};
  std::atomic<std::int64_t> at{0};  // steady clock, nanoseconds

  static std::int32_t Receive(std::int32_t, KyrEvtRecord* record, void* user) {
    auto* self = static_cast<LatestEvent*>(user);
    std::int32_t value = 0;
    KyrEvtGetData(record, &value);
    self->at = std::chrono::steady_clock::now().time_since_epoch().count();
    self->value = value;
    return 1;
  }
};

void BM_EventLatency(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto simulator = StartStand(state);
  if (!simulator) return;
  const KitOnSimulator kit(*simulator, true);
  std::uint32_t err = 0;
  KyrEvtObject* events = kit.handle() != nullptr ? KyrGetEventHandle(kit.handle(), &err) : nullptr;
  LatestEvent latest;
  if (events == nullptr || KyrEvtSubscribe(events, 1, &LatestEvent::Receive, &latest, 0) != 1) {
    state.SkipWithError("no events");
    return;
  }
  std::vector<double> latencies;
  std::int32_t value = 0;
  for (auto _ : state) {
    ++value;
    const std::int64_t start = Clock::now().time_since_epoch().count();
    simulator->EmitRaw("$71023 " + std::to_string(value) + "\r");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (latest.value.load() != value) {
      if (Clock::now() > deadline) {
        state.SkipWithError("event lost");
        return;
      }
      std::this_thread::yield();
    }
    latencies.push_back(static_cast<double>(latest.at.load() - start) / 1000.0);
  }
  state.counters["median_us"] = Quantile(latencies, 0.5);
  state.counters["p99_us"] = Quantile(latencies, 0.99);
}

}  // namespace

BENCHMARK(BM_EventLatency)->UseRealTime();
BENCHMARK(BM_RawFocusRead)->UseRealTime();
BENCHMARK(BM_KyrFocusRead)->UseRealTime();
BENCHMARK(BM_InterleavedFocusRead)->UseRealTime();
BENCHMARK_MAIN();
