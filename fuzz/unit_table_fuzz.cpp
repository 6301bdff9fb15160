// Unit-conversion tables from a random data file: the handle block is
// allocated with exactly LcvGetDataHandleSize bytes, so a write past it is
// caught, then filled and used for a few conversions.
//
// Input: "section|column|column2|logical|control|decimals|size" then the
// data file.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "fuzz/fuzz_support.h"

namespace {

// Larger tables take the same paths, only slower.
constexpr std::int32_t kMaxBlock = 16384;

// The offset counts from the start of the handle block. Room does not include the terminator, so
// one more byte is searched: a room of 8 allows the NUL in any of 9 bytes.
bool TerminatedWithin(const LcvDataHandle* h, std::int32_t offset, std::int32_t room) {
  return std::memchr(reinterpret_cast<const char*>(h) + offset, '\0', static_cast<std::size_t>(room) + 1) != nullptr;
}

void CheckTexts(const LcvDataHandle* h) {
  FUZZ_CHECK(TerminatedWithin(h, h->nameOffset, h->nameRoom));
  FUZZ_CHECK(TerminatedWithin(h, h->unitOffset, h->unitRoom));
}

// The range is checked only when the limits are in order, as no value could lie between crossed
// ones. The result must also be left in currentControl.
void CheckLogToPhy(std::int32_t logical, LcvDataHandle* h) {
  const std::int32_t control = LcvLogToPhy(logical, h);
  if (h->minControl <= h->maxControl) FUZZ_CHECK(control >= h->minControl && control <= h->maxControl);
  FUZZ_CHECK(h->currentControl == control);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::string& section = params.Text(0);
  const std::string& column = params.Text(1);
  const std::string& column2 = params.Text(2);
  const auto logical = static_cast<std::int32_t>(params.Number(3, INT32_MIN, INT32_MAX, 0));
  const auto control = static_cast<std::int32_t>(params.Number(4, INT32_MIN, INT32_MAX, 0));
  const auto decimals = static_cast<std::int32_t>(params.Number(5, -1, 16, 2));
  const std::int64_t textSize = params.Number(6, 0, 200, 40);

  const std::string file = qzfuzz::ScratchPath("units.dat");
  // The file must be written before the first Lcv call, since each of them that takes the path
  // reads the table from it.
  qzfuzz::WriteFile(file, input);
  const char* path = file.c_str();
  const char* s = section.c_str();

  {
    qzfuzz::ExactBuffer names(textSize);
    if (LcvGetLogDataNames(s, path, names.data(), names.size()) != nullptr) FUZZ_CHECK(names.Terminated());
  }

  const std::int32_t blockSize = LcvGetDataHandleSize(s, path);
  FUZZ_CHECK(blockSize >= 0);
  // A size of 0 means there is no block to fill, so the run ends here.
  if (blockSize == 0 || blockSize > kMaxBlock) return 0;
  // TableLength * 8 + MaxNameLen + MaxUnitLen + 70, rounded up to even.
  const std::int64_t formula = std::int64_t{GetNamedInt(s, "TableLength", path)} * 8 +
                               GetNamedInt(s, "MaxNameLen", path) + GetNamedInt(s, "MaxUnitLen", path) + 70;
  // Adding the lowest bit rounds up to even. With a table length of 3, a name length of 8 and a
  // unit length of 5, 24 + 8 + 5 + 70 gives 107, so 108 is expected.
  FUZZ_CHECK(blockSize == formula + (formula & 1));

  qzfuzz::ExactBuffer block(blockSize);
  auto* h = reinterpret_cast<LcvDataHandle*>(block.data());
  FUZZ_CHECK(LcvInitDataHandle(s, path, column.c_str(), h) == 1);
  CheckTexts(h);
  FUZZ_CHECK(LcvGetMinLogDataValue(h) <= LcvGetMaxLogDataValue(h));

  CheckLogToPhy(logical, h);
  FUZZ_CHECK(LcvPhyToLog(control, h) == h->currentLogical);
  {
    qzfuzz::ExactBuffer text(textSize);
    // Odd decimals, -1 included, pass no unit text; even ones pass "mm".
    if (LcvToAsc(text.data(), text.size(), logical, decimals, (decimals & 1) ? nullptr : "mm", h) != nullptr) {
      FUZZ_CHECK(text.Terminated());
    }
  }

  // Another column of the same table.
  FUZZ_CHECK(LcvNewLogDataUnit(s, path, column2.c_str(), h) == 1);
  // The block keeps the size computed before the column changed, so the new texts have to fit the
  // same rooms.
  CheckTexts(h);
  CheckLogToPhy(logical, h);
  // Control can be any 32-bit value. If this leaves minControl above maxControl, the next check
  // compares only currentControl.
  LcvSetMinLogDataValue(control, h);
  CheckLogToPhy(logical, h);
  return 0;
}
