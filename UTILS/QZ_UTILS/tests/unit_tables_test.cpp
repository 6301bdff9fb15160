// Unit conversion: scaling, interpolation, fixed-point text and the
// unit-conversion data handle.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// 7 * 1 / 2 is 3.5 and gives 4, while -3.5 gives -4. The row with three values of 2000000000 has a
// product far beyond 32 bits but a result that fits, so only the final result may be limited.
// INT32_MIN * -1 is one more than INT32_MAX and is cut to it.
TEST(ScaleInt, RoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    std::int32_t a, b, c, expected;
  } cases[] = {
      {7, 1, 2, 4},
      {-7, 1, 2, -4},
      {5, 3, 3, 5},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {-1, 1, 2, -1},
      {1, -1, -2, 1},
      {7, 1, 0, 0},  // c = 0
      {2000000000, 2000000000, 2000000000, 2000000000},
      {INT32_MAX, 2, 1, INT32_MAX},
      {INT32_MIN, 2, 1, INT32_MIN},
      {INT32_MIN, -1, 1, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " * " + std::to_string(c.b) + " / " + std::to_string(c.c));
    EXPECT_EQ(ScaleInt(c.a, c.b, c.c), c.expected);
    EXPECT_EQ(LcvScaleInt(c.a, c.b, c.c), c.expected);
  }
}

// In the descending row, x runs from 100 to 0: the step is (25 - 100) * 50 / (0 - 100) = 37.5,
// rounded to 38. For the shared row, x = 10 ends the first segment, so its 100 wins over the 500
// that starts the next. The last two rows have differences that overflow 32-bit subtraction.
TEST(Interpolation, BothInterpolatorsAgreeInsideTheTable) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> x, y;
    std::int32_t xValue, expected;
  } cases[] = {
      {"descending", {100, 0}, {0, 50}, 25, 38},
      {"ascending", {0, 10, 20}, {0, 100, 300}, 15, 200},
      {"row value", {0, 10, 20}, {0, 100, 300}, 20, 300},
      {"first row", {0, 10, 20}, {5, 100, 300}, 0, 5},
      {"shared row uses the earlier segment", {0, 10, 10, 20}, {0, 100, 500, 600}, 10, 100},
      {"zero-width segment gives its start", {5, 5}, {7, 9}, 5, 7},
      {"wide differences", {-2000000000, 2000000000}, {-2000000000, 2000000000}, 0, 0},
      {"full range", {0, 1}, {INT32_MIN, INT32_MAX}, 1, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = static_cast<std::int32_t>(c.x.size());
    // Starts at 1 so that the check for 0 proves the call cleared it.
    std::uint32_t flag = 1;
    EXPECT_EQ(LinIpolInt(rows, c.x.data(), c.y.data(), c.xValue, &flag), c.expected);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(LcvLinIpolInt(rows, c.x.data(), c.y.data(), c.xValue), c.expected);
  }
}

// A result of 0 is ambiguous by itself, so the flag carries the failure. One row is no segment: x
// = 0 equals the first table entry and is still refused. Zero and negative row counts must end
// before any entry is read.
TEST(Interpolation, OutsideTheTable) {
  const std::int32_t x[] = {0, 10, 20};
  const std::int32_t y[] = {1, 2, 3};
  struct Case {
    std::int32_t rows, xValue;
  } cases[] = {{3, 21}, {3, -1}, {1, 0}, {0, 0}, {-4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, x " + std::to_string(c.xValue));
    // Starts at 0, the opposite of the test above, so that the 1 must come from the call.
    std::uint32_t flag = 0;
    EXPECT_EQ(LinIpolInt(c.rows, x, y, c.xValue, &flag), 0);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(LcvLinIpolInt(c.rows, x, y, c.xValue), 0);
  }
}

// The number shown is value * multiplier / divisor, rounded at the last decimal: 125 / 100 with
// one decimal is 12.5 tenths, hence 13 and "1.3". The two formatters differ in one row only, a
// zero without decimals, where BinToAsc prints no digit and leaves just the blank and the unit.
TEST(FixedPointText, FormatsDigitsPointAndUnit) {
  struct Case {
    std::int32_t multiplier, divisor, value;
    const char* unit;
    std::int32_t decimals;
    const char* lcv;  // LcvBinToAsc
    const char* bin;  // BinToAsc
  } cases[] = {
      {1, 100, 12345, "V", 2, "123.45 V", "123.45 V"},
      {1, 100, -12345, "V", 2, "-123.45 V", "-123.45 V"},
      {1, 10, 5, "mm", 1, ".5 mm", ".5 mm"},
      {1, 100, 125, "V", 1, "1.3 V", "1.3 V"},
      {1, 100, -125, "V", 1, "-1.3 V", "-1.3 V"},
      {3, 1, 7, "%", 0, "21 %", "21 %"},
      {1, 1, 0, "V", 0, "0 V", " V"},
      {1, 1, 0, "V", 2, ".00 V", ".00 V"},
      {1, 100, 5, "V", 2, ".05 V", ".05 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcv);
    char buf[32];
    ASSERT_EQ(LcvBinToAsc(buf, sizeof buf, c.multiplier, c.divisor, c.value, c.unit, c.decimals), buf);
    EXPECT_STREQ(buf, c.lcv);
    ASSERT_EQ(BinToAsc(buf, sizeof buf, c.multiplier, c.divisor, c.value, c.unit, c.decimals), buf);
    EXPECT_STREQ(buf, c.bin);
  }
}

TEST(FixedPointText, RefusesBuffersWithoutRoom) {
  // Digits 12345, unit V: 5 + 1 + 3 = 9 bytes are refused, 10 suffice.
  char buf[10];
  // The fill makes a write by a refused call visible; both refusals must leave the first byte as
  // it was.
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(LcvBinToAsc(buf, 9, 1, 100, 12345, "V", 2), nullptr);
  EXPECT_EQ(BinToAsc(buf, 9, 1, 100, 12345, "V", 2), nullptr);
  EXPECT_EQ(buf[0], 'z');
  // "123.45 V" with its terminator takes 9 bytes, yet 10 are needed, because the room test also
  // counts a place for a sign.
  ASSERT_EQ(LcvBinToAsc(buf, 10, 1, 100, 12345, "V", 2), buf);
  EXPECT_STREQ(buf, "123.45 V");
  // A divisor of 0 and a null buffer are refused like a short buffer, with a null result.
  EXPECT_EQ(LcvBinToAsc(buf, 10, 1, 0, 12345, "V", 2), nullptr);
  EXPECT_EQ(LcvBinToAsc(nullptr, 10, 1, 1, 1, "V", 0), nullptr);
}

// The room test counts the digits of the converted value: a zero has one
// digit per decimal ("00" for two), so ".00 V" needs 2 + 1 + 3 + 1 bytes.
TEST(FixedPointText, RoomOfAZeroCountsItsDecimals) {
  struct Case {
    std::int32_t value, decimals, size;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {0, 2, 6, nullptr}, {0, 2, 7, ".00 V"}, {0, 1, 5, nullptr}, {0, 1, 6, ".0 V"},
      {5, 1, 5, nullptr}, {5, 1, 6, ".5 V"},  {-5, 1, 6, "-.5 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.decimals) + " decimals, size " +
                 std::to_string(c.size));
    char buf[16];
    // Both formatters share one signature, so a single loop can check that their room rules agree.
    for (auto format : {LcvBinToAsc, BinToAsc}) {
      char* result = format(buf, c.size, 1, 10, c.value, "V", c.decimals);
      if (c.expected == nullptr) {
        EXPECT_EQ(result, nullptr);
      } else {
        ASSERT_EQ(result, buf);
        EXPECT_STREQ(buf, c.expected);
      }
    }
  }
}

// Each Pos row holds one value per column, in the order of ColumnName. In Lamp, Volts rises with
// the control value while Percent falls, which covers both table directions. In Odd the name room
// of 3 is shorter than "Millimetre", so the stored name has to be cut.
constexpr const char* kLampData =
    "[Lamp]\n"
    "TableLength=3\n"
    "MaxNameLen=10\n"
    "MaxUnitLen=5\n"
    "ControlName=Control\n"
    "ColumnName=Control Volts Percent\n"
    "ColumnUnit=cts V %\n"
    "ColumnFactor=1 100 1\n"
    "ColumnDivider=1 1 1\n"
    "MinPhyData=0\n"
    "MaxPhyData=255\n"
    "Pos1=0 0 100\n"
    "Pos2=128 600 50\n"
    "Pos3=255 1200 0\n"
    "[Odd]\n"
    "TableLength=2\n"
    "MaxNameLen=3\n"
    "MaxUnitLen=2\n"
    "ControlName=Ctl\n"
    "ColumnName=Ctl Millimetre\n"
    "ColumnUnit=c mm\n"
    "ColumnFactor=1 1\n"
    "ColumnDivider=1 1\n"
    "MinPhyData=0\n"
    "MaxPhyData=10\n"
    "Pos1=0 0\n"
    "Pos2=10 1000\n";

// Tests call Allocate first and then initialise the returned block themselves. The block belongs
// to the fixture, so the handle must not be deleted.
class UnitHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = env_.dir().Path("lamp.dat");
    std::ofstream(path_, std::ios::binary) << kLampData;
  }
  // A block of exactly the handle size followed by guard bytes.
  LcvDataHandle* Allocate(const char* section) {
    // Refills the one shared block, so a handle from an earlier call must not be used afterwards.
    size_ = LcvGetDataHandleSize(section, path_.c_str());
    block_.assign(static_cast<std::size_t>(size_) + kGuard, kGuardByte);
    return reinterpret_cast<LcvDataHandle*>(block_.data());
  }
  // Looks at the bytes from size_ onwards; a write past the promised size shows up as a changed
  // guard byte.
  bool GuardIntact() const {
    for (std::size_t i = static_cast<std::size_t>(size_); i < block_.size(); ++i) {
      if (block_[i] != kGuardByte) return false;
    }
    return true;
  }
  // The offset counts bytes from the start of the handle, and the text there must be
  // zero-terminated.
  std::string Text(const LcvDataHandle* h, std::int32_t offset) const {
    return reinterpret_cast<const char*>(h) + offset;
  }

  static constexpr std::size_t kGuard = 64;
  static constexpr unsigned char kGuardByte = 0xA5;
  qztest::TestEnv env_;
  std::string path_;
  std::int32_t size_ = 0;
  std::vector<unsigned char> block_;
};

// The sizes are two 4-byte columns per row, the two text rooms, 70 bytes for header and
// terminators, and 1 byte of rounding. For Lamp that is 24 + 10 + 5 + 70 + 1 = 110. Each section
// lacks one of the two column names asked for, and the calls still return 1.
TEST_F(UnitHandle, SizeFormulaHoldsAndTheBlockIsNotOverrun) {
  struct Case {
    const char* section;
    std::int32_t size;
  } cases[] = {{"Lamp", 3 * 8 + 10 + 5 + 70 + 1}, {"Odd", 2 * 8 + 3 + 2 + 70 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    LcvDataHandle* h = Allocate(c.section);
    EXPECT_EQ(size_, c.size);
    ASSERT_EQ(LcvInitDataHandle(c.section, path_.c_str(), "Millimetre", h), 1);
    ASSERT_EQ(LcvNewLogDataUnit(c.section, path_.c_str(), "Percent", h), 1);
    EXPECT_TRUE(GuardIntact());
    // The selected column is the last part of the block and must end exactly at its size.
    EXPECT_EQ(h->selectedColumnOffset + 4 * h->rowCount, size_);
    EXPECT_EQ(h->controlColumnOffset % 2, 0);
  }
}

// The limits are the logical values at MinPhyData 0 and MaxPhyData 255, which are 0 and 1200.
TEST_F(UnitHandle, ConvertsBetweenControlAndSelectedColumn) {
  LcvDataHandle* h = Allocate("Lamp");
  ASSERT_EQ(LcvInitDataHandle("Lamp", path_.c_str(), "Volts", h), 1);
  EXPECT_EQ(Text(h, h->nameOffset), "Volts");
  EXPECT_EQ(Text(h, h->unitOffset), "V");
  EXPECT_EQ(LcvGetMinLogDataValue(h), 0);
  EXPECT_EQ(LcvGetMaxLogDataValue(h), 1200);

  // 64 lies halfway between the rows 0 and 128, so the result is halfway between 0 and 600. The
  // call also records both values in the handle.
  EXPECT_EQ(LcvPhyToLog(64, h), 300);
  EXPECT_EQ(h->currentControl, 64);
  EXPECT_EQ(h->currentLogical, 300);
  EXPECT_EQ(LcvLogToPhy(300, h), 64);
  // Logical values beyond the limits convert like the limits.
  EXPECT_EQ(LcvLogToPhy(5000, h), 255);
  EXPECT_EQ(h->currentLogical, 1200);
  EXPECT_EQ(LcvLogToPhy(-10, h), 0);

  char buf[32];
  // Volts has factor 100 and divider 1, so the stored 300 is shown as 300 * 1 / 100. A null unit
  // takes the one in the handle; the next call overrides it.
  ASSERT_EQ(LcvToAsc(buf, sizeof buf, 300, 2, nullptr, h), buf);
  EXPECT_STREQ(buf, "3.00 V");
  ASSERT_EQ(LcvToAsc(buf, sizeof buf, 300, 1, "Volt", h), buf);
  EXPECT_STREQ(buf, "3.0 Volt");

  ASSERT_EQ(LcvGetLogDataNames("Lamp", path_.c_str(), buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "Control Volts Percent");
}

// Percent is 100 at control 0 and 0 at control 255, so the limits come out reversed and are
// swapped to 0 and 100. Control 64 gives 100 - 64 * 50 / 128 = 75.
TEST_F(UnitHandle, NewUnitReloadsColumnAndSwapsDescendingLimits) {
  LcvDataHandle* h = Allocate("Lamp");
  ASSERT_EQ(LcvInitDataHandle("Lamp", path_.c_str(), "Volts", h), 1);
  ASSERT_EQ(LcvNewLogDataUnit("Lamp", path_.c_str(), "Percent", h), 1);
  EXPECT_EQ(Text(h, h->nameOffset), "Percent");
  EXPECT_EQ(Text(h, h->unitOffset), "%");
  EXPECT_EQ(LcvGetMinLogDataValue(h), 0);
  EXPECT_EQ(LcvGetMaxLogDataValue(h), 100);
  EXPECT_EQ(LcvPhyToLog(64, h), 75);
  EXPECT_EQ(LcvLogToPhy(75, h), 64);

  EXPECT_EQ(LcvSetMinLogDataValue(20, h), 20);
  EXPECT_EQ(LcvSetMaxLogDataValue(80, h), 80);
  EXPECT_EQ(LcvGetMinLogDataValue(h), 20);
  EXPECT_EQ(LcvGetMaxLogDataValue(h), 80);
  // With the upper limit at 80, an input of 100 is clamped before the lookup; without that, the
  // results would be 0 and 51.
  EXPECT_EQ(LcvLogToPhy(100, h), LcvLogToPhy(80, h));
}

// Only the stored name is cut. The column is searched by the full name, which the correct
// conversion of 5 to 500 confirms.
TEST_F(UnitHandle, TextsAreCutToTheirRoom) {
  LcvDataHandle* h = Allocate("Odd");
  ASSERT_EQ(LcvInitDataHandle("Odd", path_.c_str(), "Millimetre", h), 1);
  EXPECT_EQ(Text(h, h->nameOffset), "Mil");
  EXPECT_EQ(Text(h, h->unitOffset), "mm");
  EXPECT_EQ(LcvPhyToLog(5, h), 500);
  EXPECT_TRUE(GuardIntact());
}

// The block holds offsets instead of pointers, so a bytewise copy works at another address.
TEST_F(UnitHandle, ACopiedBlockStillConverts) {
  LcvDataHandle* h = Allocate("Lamp");
  ASSERT_EQ(LcvInitDataHandle("Lamp", path_.c_str(), "Volts", h), 1);
  // A vector of 32-bit integers gives the copy suitable alignment for the header; the extra
  // element covers a size that is no multiple of 4.
  std::vector<std::int32_t> copy(static_cast<std::size_t>(size_) / 4 + 1);
  std::memcpy(copy.data(), h, static_cast<std::size_t>(size_));
  // Wiping the original would make any remaining use of it change the results below.
  std::memset(block_.data(), 0, static_cast<std::size_t>(size_));
  auto* moved = reinterpret_cast<LcvDataHandle*>(copy.data());
  EXPECT_EQ(LcvPhyToLog(64, moved), 300);
  char buf[16];
  ASSERT_EQ(LcvToAsc(buf, sizeof buf, 300, 2, nullptr, moved), buf);
  EXPECT_STREQ(buf, "3.00 V");
}

// Each row breaks one limit and keeps the other dimensions valid. The size query answers 0, and
// the initialisation must fail before its first write, so the whole block still holds the fill
// byte.
TEST_F(UnitHandle, AbsurdDimensionsAreRefused) {
  struct Case {
    const char* name;
    const char* dimensions;
  } cases[] = {
      {"negative rows", "TableLength=-1\nMaxNameLen=10\nMaxUnitLen=5\n"},
      {"huge rows", "TableLength=100000000\nMaxNameLen=10\nMaxUnitLen=5\n"},
      {"negative name room", "TableLength=3\nMaxNameLen=-20\nMaxUnitLen=5\n"},
      {"huge unit room", "TableLength=3\nMaxNameLen=10\nMaxUnitLen=2000000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = env_.dir().Path("bad.dat");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "[Bad]\n" << c.dimensions << "ColumnName=A B\nPos1=1 2\n";
    EXPECT_EQ(LcvGetDataHandleSize("Bad", path.c_str()), 0);
    std::vector<unsigned char> block(256, kGuardByte);
    EXPECT_EQ(LcvInitDataHandle("Bad", path.c_str(), "B", reinterpret_cast<LcvDataHandle*>(block.data())), 0);
    EXPECT_EQ(block, std::vector<unsigned char>(256, kGuardByte));
  }
}

}  // namespace
