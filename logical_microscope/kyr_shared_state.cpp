// The machine-wide state block, in the platform's shared memory.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "platform/sharedmem.h"

namespace kyr {

static_assert(std::is_standard_layout_v<SharedState>, "shared state layout");
static_assert(offsetof(SharedState, tubBeamSplitterPos) == 42 * 4, "shared state layout");
static_assert(offsetof(SharedState, tubMagFactor) == 44 * 4, "shared state layout");
static_assert(offsetof(SharedState, turPosChg) == 46 * 4, "shared state layout");
static_assert(offsetof(SharedState, zdrStepWidth) + 4 == 61 * 4, "58 words, one double and its alignment word");
static_assert(sizeof(SharedState) == 62 * 4, "tail padding of the 8-byte alignment");
static_assert(alignof(SharedState) == 8, "shared state alignment");

namespace {

constexpr const char* kBlockName = "QZ_KYR";

void InitialValues(void* data, std::size_t) {
  auto* s = static_cast<SharedState*>(data);
  *s = SharedState{};
  s->fluoCubePos = 1;
  s->fluoShutterPos = 2;
  s->fluoMakerNames = 1;
  s->ictPos = 1;
  s->standAckMode = 1;
  s->standTimeout = 10000;
  s->standManualControl = 1;
  s->standUserSetting = 1;
  s->stgSpeedX = 20000;
  s->stgSpeedY = 20000;
  s->stgUpThresholdX = 10000000;
  s->stgUpThresholdY = 10000000;
  s->stgRangeX = 10000000;
  s->stgRangeY = 10000000;
  s->stgFactorY = 1;
  s->stgFactorX = 2;
  s->stgManualControl = 1;
  s->stgAckMode = 1;
  s->stgTimeout = 10000;
  s->stgRamp = 200000;
  s->trdFieldDiaPos = 50;
  s->trdApertureDiaPos = 50;
  s->trdTopLensPos = 1;
  s->tubZoomPos = 100;
  s->tubMagFactor = 1.0;
  s->turImmDryMode = 1;
  s->turOperMode = 1;
  s->turId = 1;
  s->zdrLowThreshold = -2;
  s->zdrStepWidth = 1;
}

// The blocks this process attached to; they stay mapped for the process's
// life so references handed out never dangle.
struct Blocks {
  std::mutex mutex;
  std::vector<std::unique_ptr<plat::SharedBlock>> open;
  std::vector<std::unique_ptr<SharedState>> local;  // when shared memory is unavailable
  // Why the block could not be shared, until the next open reports it.
  std::string unreported;
};

Blocks& TheBlocks() {
  static Blocks* blocks = new Blocks();  // never destroyed: shared by late users
  return *blocks;
}

std::atomic<SharedState*> g_current{nullptr};

// When the library is unloaded this process stops using its blocks, so the
// last process to go removes them; the mappings stay for late users.
__attribute__((destructor)) void LeaveSharedBlocks() {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  for (const auto& block : b.open) block->Leave();
}

SharedState* Attach(Blocks& b) {
  std::string problem;
  if (auto block = plat::SharedBlock::Open(kBlockName, sizeof(SharedState), InitialValues, &problem)) {
    b.open.push_back(std::move(block));
    return static_cast<SharedState*>(b.open.back()->data());
  }
  b.unreported = std::move(problem);
  // No shared memory: this process keeps the state alone.
  b.local.push_back(std::make_unique<SharedState>());
  InitialValues(b.local.back().get(), sizeof(SharedState));
  return b.local.back().get();
}

}  // namespace

SharedState& Shared() {
  if (SharedState* current = g_current.load(std::memory_order_acquire)) return *current;
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (g_current.load(std::memory_order_relaxed) == nullptr) g_current.store(Attach(b), std::memory_order_release);
  return *g_current.load(std::memory_order_relaxed);
}

std::string TakeSharedStateProblem() {
  Shared();
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  return std::exchange(TheBlocks().unreported, std::string());
}

void DetachSharedState() {
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  g_current.store(nullptr, std::memory_order_release);
}

std::int32_t Load(std::int32_t& field) { return std::atomic_ref<std::int32_t>(field).load(); }
void Store(std::int32_t& field, std::int32_t value) { std::atomic_ref<std::int32_t>(field).store(value); }
double Load(double& field) { return std::atomic_ref<double>(field).load(); }
void Store(double& field, double value) { std::atomic_ref<double>(field).store(value); }
std::int32_t TakeChange(std::int32_t& flag) { return std::atomic_ref<std::int32_t>(flag).exchange(0); }
void MarkChanged(std::int32_t& flag) { Store(flag, 2); }

}  // namespace kyr
