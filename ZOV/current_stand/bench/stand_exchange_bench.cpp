// Reading the focus position from the simulated stand: once through the
// logical microscope and Qzh2 (KyrByPass of "71023" on a demo kit whose
// stand runs on the simulator), once with plain write and read on the
// simulator's pseudo-terminal. Both in one run; the first time over the
// second is the cost of the whole stack.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "demo_kit_on_com1.h"
#include "qz_kyr.h"
#include "qz_simulator.h"
#include "pty_peer.h"
#include "qz_testsupport.h"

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

void BM_KyrFocusRead(benchmark::State& state) {
  const auto simulator = StartStand(state);
  if (!simulator) return;
  qztest::TestEnv env;
  const std::string root = env.dir().Path("kit");
  qztest::ScopedEnv com1("QZ_COMPORT_1", simulator->slavePath().c_str());
  if (!qzh2test::CopyDemoKitOnCom1(QZ_SOURCE_DIR "/kit", root) ||
      !qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE")) {
    state.SkipWithError("no kit");
    return;
  }
  std::uint32_t err = 0;
  KyrHandle* handle = KyrOpn(&err);
  if (handle == nullptr) {
    state.SkipWithError("KyrOpn failed");
    return;
  }
  char answer[256];
  for (auto _ : state) {
    if (KyrByPass(handle, "71023", nullptr, answer, &err) != 1) state.SkipWithError("KyrByPass failed");
    benchmark::DoNotOptimize(answer);
  }
  KyrClo(handle, &err);
}

}  // namespace

BENCHMARK(BM_RawFocusRead)->UseRealTime();
BENCHMARK(BM_KyrFocusRead)->UseRealTime();
BENCHMARK_MAIN();
