// The Wendrix tests: the library fresh as after loading, driving a fake
// board, with helpers for the wait hook and conversions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZOV/devices/Wendrix/tests/fake_board.h"
#include "ZOV/devices/Wendrix/wendrix.h"
#include "ZOV/devices/Wendrix/wendrix_internal.h"

namespace wendrixtest {

constexpr double kXyFactor = 0.078125;
constexpr double kZFactor = 0.0015625;
constexpr std::int32_t kZero = 8000000;

// Counts of a user position at the factors in force at load.
constexpr std::int32_t XyCounts(double user) { return static_cast<std::int32_t>(user / kXyFactor + kZero); }
constexpr std::int32_t ZCounts(double user) { return static_cast<std::int32_t>(user / kZFactor + kZero); }

// A wait hook that asks to abort from its n-th call on (0: never).
struct AbortingHook {
  int abortFrom = 0;
  int calls = 0;
  static std::int32_t Call(void* context) {
    auto* hook = static_cast<AbortingHook*>(context);
    ++hook->calls;
    return hook->abortFrom != 0 && hook->calls >= hook->abortFrom ? 1 : 0;
  }
};

class WendrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Forget();
    WendrixSetBoardDriver(&board);
    WendrixSetWaitHook(AbortingHook::Call, &hook);
  }

  void TearDown() override { Forget(); }

  // The library as a fresh load leaves it.
  static void Forget() {
    WendrixSetBoardDriver(nullptr);
    wendrix::M() = wendrix::Module{};
  }

  // Opens the fake board and forgets what the open sent.
  void OpenBoard() {
    ASSERT_EQ(PCXYZ_openlib(), 0);
    board.ClearLog();
    board.transfers.clear();
  }

  FakeBoard board;
  AbortingHook hook;
};

}  // namespace wendrixtest
