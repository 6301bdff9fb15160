// Unit conversion tables: scaling and interpolation in integer arithmetic,
// the unit-conversion data handle and the text form of fixed-point values.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/qz_utils_internal.h"
#include "platform/text.h"

namespace {

// The fixed header plus the terminators of the two texts make the 70 bytes
// of the block size formula.
static_assert(sizeof(LcvDataHandle) + 2 == 70, "handle header and size formula disagree");

// Table dimensions beyond these are taken as a broken data file.
constexpr std::int32_t kMaxRows = 100000;
// Together with kMaxRows this keeps the offset sums in LayoutOf small: at most 68 + 1025 + 1025 +
// 800000 = 802118 bytes, far within 32 bits.
constexpr std::int32_t kMaxTextRoom = 1024;
constexpr std::int32_t kControlNameSize = 30;  // 29 characters and a terminator
constexpr std::int32_t kMaxDecimals = 15;

// The range is compared before the cast, because converting a floating-point value that does not
// fit the integer type is undefined behaviour.
std::int32_t Saturate(long double value) {
  if (value >= static_cast<long double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<long double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// a * b / c in extended floating point, rounded half away from zero;
// 0 when c is 0.
long double ScaledRounded(long double a, long double b, long double c) {
  if (c == 0) return 0;
  return std::roundl(a * b / c);
}

// A column stored at an even (not necessarily 4-byte aligned) offset.
struct PackedColumn {
  // Points into the handle's block without owning it, so a column is usable only while that block
  // lives.
  const unsigned char* bytes;
  // Copies the bytes because an offset such as 86 is no multiple of 4 and a direct 32-bit read
  // there would be misaligned. The index operator lets Interpolate take this type and plain arrays
  // alike.
  std::int32_t operator[](std::int64_t i) const {
    std::int32_t value;
    std::memcpy(&value, bytes + 4 * i, sizeof value);
    return value;
  }
};

// The first segment (rows i-1, i) whose x range holds xValue, either
// order, gives y by linear interpolation; a zero-width segment gives its
// start value. nullopt when no segment holds xValue.
template <class Column>
std::optional<std::int32_t> Interpolate(std::int32_t rows, const Column& x, const Column& y, std::int32_t xValue) {
  // Starts at 1 because a segment needs two rows; with 1, 0 or a negative count the loop does not
  // run and no entry is read.
  for (std::int32_t i = 1; i < rows; ++i) {
    // 64-bit copies keep the differences below from overflowing, as 2000000000 - (-2000000000)
    // would in 32 bits.
    std::int64_t x0 = x[i - 1];
    std::int64_t x1 = x[i];
    if (xValue < std::min(x0, x1) || xValue > std::max(x0, x1)) continue;
    std::int64_t y0 = y[i - 1];
    if (x0 == x1) return static_cast<std::int32_t>(y0);
    // The step is rounded, not the sum, so halves round away from the start value y0. With y
    // falling from 100 to 50, three quarters along, the step -37.5 becomes -38 and the result is
    // 62, whereas rounding 62.5 would give 63.
    long double step = ScaledRounded(static_cast<long double>(xValue - x0), static_cast<long double>(y[i] - y0),
                                     static_cast<long double>(x1 - x0));
    return Saturate(static_cast<long double>(y0) + step);
  }
  return std::nullopt;
}

// The dimensions that fix the layout of a block. Both rooms count characters without the
// terminator, so code that fills the texts adds 1.
struct TableShape {
  std::int32_t rows;
  std::int32_t nameRoom;
  std::int32_t unitRoom;
};

// Positions in bytes from the start of the handle. Because they are relative, a block can be
// copied or moved as a whole.
struct BlockLayout {
  std::int32_t nameOffset;
  std::int32_t unitOffset;
  std::int32_t controlColumnOffset;
  std::int32_t selectedColumnOffset;
  std::int32_t size;
};

// An odd n has its lowest bit set and goes up by one: 85 becomes 86, while 86 stays.
constexpr std::int32_t RoundUpEven(std::int32_t n) { return n + (n & 1); }

// Header, name, unit, control column and selected column follow one another. For 3 rows with rooms
// 10 and 5 the name is at 68, the unit at 79, the columns at 86 (rounded up from 85) and 98, and
// the size is 110. The shape must have passed ShapeAcceptable, or the 32-bit sums could overflow.
BlockLayout LayoutOf(const TableShape& shape) {
  BlockLayout layout{};
  layout.nameOffset = static_cast<std::int32_t>(sizeof(LcvDataHandle));
  layout.unitOffset = layout.nameOffset + shape.nameRoom + 1;
  layout.controlColumnOffset = RoundUpEven(layout.unitOffset + shape.unitRoom + 1);
  layout.selectedColumnOffset = layout.controlColumnOffset + 4 * shape.rows;
  layout.size = layout.selectedColumnOffset + 4 * shape.rows;
  return layout;
}

// Zero is accepted for all three dimensions; an empty table is valid and its lookups give 0.
bool ShapeAcceptable(const TableShape& shape) {
  return shape.rows >= 0 && shape.rows <= kMaxRows && shape.nameRoom >= 0 && shape.nameRoom <= kMaxTextRoom &&
         shape.unitRoom >= 0 && shape.unitRoom <= kMaxTextRoom;
}

// TableLength, MaxNameLen and MaxUnitLen of a data section; nullopt when one
// is negative or absurd.
std::optional<TableShape> ReadShape(const char* section, const char* path) {
  // The size query and the initialisation both read the shape here, so they agree on the block
  // size as long as the file does not change in between.
  TableShape shape{GetNamedInt(section, "TableLength", path), GetNamedInt(section, "MaxNameLen", path),
                   GetNamedInt(section, "MaxUnitLen", path)};
  if (!ShapeAcceptable(shape)) return std::nullopt;
  return shape;
}

// A handle whose offsets agree with its own dimensions.
bool HandleConsistent(const LcvDataHandle* handle) {
  // Recomputes the layout from the dimensions in the header and compares it with the stored
  // offsets, so that later column accesses use offsets that fit the row count. A zeroed block
  // fails, since its name offset is 0 instead of 68. The shape is tested first to keep LayoutOf
  // within range.
  if (handle == nullptr) return false;
  TableShape shape{handle->rowCount, handle->nameRoom, handle->unitRoom};
  if (!ShapeAcceptable(shape)) return false;
  BlockLayout layout = LayoutOf(shape);
  return handle->nameOffset == layout.nameOffset && handle->unitOffset == layout.unitOffset &&
         handle->controlColumnOffset == layout.controlColumnOffset &&
         handle->selectedColumnOffset == layout.selectedColumnOffset;
}

unsigned char* BlockAt(LcvDataHandle* handle, std::int32_t offset) {
  return reinterpret_cast<unsigned char*>(handle) + offset;
}
const unsigned char* BlockAt(const LcvDataHandle* handle, std::int32_t offset) {
  return reinterpret_cast<const unsigned char*>(handle) + offset;
}

// The offsets are used unchecked here, so a handle from outside must pass HandleConsistent first.
PackedColumn ControlColumn(const LcvDataHandle* handle) { return {BlockAt(handle, handle->controlColumnOffset)}; }
PackedColumn SelectedColumn(const LcvDataHandle* handle) { return {BlockAt(handle, handle->selectedColumnOffset)}; }

// Writes bytewise for the same alignment reason as the read in PackedColumn. The row is not
// checked against rowCount.
void StoreColumnValue(LcvDataHandle* handle, std::int32_t columnOffset, std::int32_t row, std::int32_t value) {
  std::memcpy(BlockAt(handle, columnOffset) + 4 * static_cast<std::int64_t>(row), &value, sizeof value);
}

// Reads column number position (from 1) of rows Pos1..PosN into a column.
void LoadColumn(LcvDataHandle* handle, std::int32_t columnOffset, const char* section, const char* path,
                std::int32_t position) {
  // Rows count from 0 in the block but from 1 in the file, so row 0 comes from Pos1. With position
  // 2, a line "Pos2=128 600 50" puts 600 into row 1.
  for (std::int32_t row = 0; row < handle->rowCount; ++row) {
    StoreColumnValue(handle, columnOffset, row, LcvGetNamedArrayElement(section, "%Pos", row + 1, position, path));
  }
}

// The control column is in scaled units, so the control value is multiplied by its factor and
// divided by its divider before the lookup. A value outside the table gives 0, not the nearest
// end.
std::int32_t ControlToLogical(const LcvDataHandle* handle, std::int32_t control) {
  std::int32_t scaled = ScaleInt(control, handle->controlFactor, handle->controlDivider);
  return Interpolate(handle->rowCount, ControlColumn(handle), SelectedColumn(handle), scaled).value_or(0);
}

// Needs both columns, the control scaling and the control limits in place. A falling column gives
// its larger value at minControl, hence the swap; Clamp relies on the lower limit coming first.
void ComputeLogicalLimits(LcvDataHandle* handle) {
  handle->minLogical = ControlToLogical(handle, handle->minControl);
  handle->maxLogical = ControlToLogical(handle, handle->maxControl);
  if (handle->maxLogical < handle->minLogical) std::swap(handle->minLogical, handle->maxLogical);
}

// Name, unit, factor, divider and values of the selected column, then the
// logical limits.
void LoadSelectedColumn(LcvDataHandle* handle, const char* section, const char* path, const char* column) {
  // The position found here selects the unit, factor, divider and column values alike, so these
  // lists must name the columns in the same order as ColumnName.
  std::int32_t position = GetNamedSubstringIndex(section, "ColumnName", column, path);
  char* unit = reinterpret_cast<char*>(BlockAt(handle, handle->unitOffset));
  // Ends the old unit first, so that it does not linger if the lookup below writes nothing.
  unit[0] = '\0';
  GetNamedSubstringString(section, "ColumnUnit", position, unit, handle->unitRoom + 1, path);
  handle->selectedFactor = LcvGetNamedArrayElement(section, "ColumnFactor", 0, position, path);
  handle->selectedDivider = LcvGetNamedArrayElement(section, "ColumnDivider", 0, position, path);
  LoadColumn(handle, handle->selectedColumnOffset, section, path, position);
  // Has to follow the column load, because the limits are interpolated from the new values.
  ComputeLogicalLimits(handle);
  char* name = reinterpret_cast<char*>(BlockAt(handle, handle->nameOffset));
  // Cuts the name to its room; the lookup above has already used the full one.
  plat::CopyText(name, handle->nameRoom + 1, column != nullptr ? column : "");
}

// Works like LoadSelectedColumn, but the column name comes from the file's ControlName instead of
// the caller. It runs only at initialisation; a change of unit keeps this column.
void LoadControlColumn(LcvDataHandle* handle, const char* section, const char* path) {
  char controlName[kControlNameSize] = "";
  GetNamedString(section, "ControlName", controlName, sizeof controlName, path);
  std::int32_t position = GetNamedSubstringIndex(section, "ColumnName", controlName, path);
  handle->controlFactor = LcvGetNamedArrayElement(section, "ColumnFactor", 0, position, path);
  handle->controlDivider = LcvGetNamedArrayElement(section, "ColumnDivider", 0, position, path);
  LoadColumn(handle, handle->controlColumnOffset, section, path, position);
}

// The upper limit is applied last, so with low above high the result is high. This matters because
// the limit setters store any value.
std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

// The fixed-point text: sign, digits before the point, point and decimals,
// a blank and the unit. A value below 1 has no digit before the point; a
// zero without decimals is "0" when zeroAsDigit, else no digit at all.
char* FormatFixedPoint(char* buf, std::int32_t size, std::int32_t multiplier, std::int32_t divisor,
                       std::int32_t value, const char* unit, std::int32_t decimals, bool zeroAsDigit) {
  // Limiting decimals also bounds the digit count: two 32-bit factors times 10^15 stay below
  // 10^34, which fits the 64-byte text further down.
  if (buf == nullptr || size < 1 || divisor == 0 || decimals < 0 || decimals > kMaxDecimals) return nullptr;
  if (unit == nullptr) unit = "";
  // Scales by the power of ten before rounding, so the result is a whole number of last-place
  // units: 12345 / 100 with two decimals gives 12345 again, whose last two digits are the
  // decimals.
  long double scaled = static_cast<long double>(value) * multiplier * std::pow(10.0L, decimals) / divisor;
  long double magnitude = std::roundl(std::fabs(scaled));
  // A zero has one "0" digit per decimal and none before the point.
  std::string digits(static_cast<std::size_t>(decimals), '0');
  if (magnitude != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0Lf", magnitude);
    digits = text;
  }
  // The 3 covers sign, point and blank, and the comparison with >= leaves a byte for the
  // terminator. Sign and point are counted even if absent, so a text that would just fit can be
  // refused.
  if (static_cast<std::int64_t>(digits.size() + std::strlen(unit)) + 3 >= size) return nullptr;

  // 12345 with two decimals has 3 digits before the point. A 5 with two decimals gives -1, meaning
  // one zero is missing after the point.
  std::int64_t before = static_cast<std::int64_t>(digits.size()) - decimals;  // digits before the point
  std::string text;
  // A negative value that rounds to zero gets no sign: -4 / 100 with one decimal is ".0".
  if (scaled < 0 && magnitude != 0) text += '-';
  if (before > 0) {
    text += digits.substr(0, static_cast<std::size_t>(before));
  } else if (digits.empty() && decimals == 0 && zeroAsDigit) {
    text += '0';
  }
  if (decimals > 0) {
    text += '.';
    // Fills the places between the point and the first digit, turning 5 with two decimals into
    // ".05".
    if (before < 0) text.append(static_cast<std::size_t>(-before), '0');
    text += digits.substr(static_cast<std::size_t>(std::max<std::int64_t>(before, 0)));
  }
  text += ' ';
  text += unit;
  // The earlier test does not count the filled-in zeros. For 5 / 1000 with three decimals and unit
  // V it passes size 6, but ".005 V" needs 7 bytes with its terminator.
  if (static_cast<std::int64_t>(text.size()) >= size) return nullptr;
  // The first write to buf, so a refused call leaves the caller's buffer as it was.
  plat::CopyText(buf, size, text.c_str());
  return buf;
}

}  // namespace

// The operands are widened before multiplying, so only a final result outside the 32-bit range is
// limited.
QZ_EXPORT std::int32_t QZAPI ScaleInt(std::int32_t a, std::int32_t b, std::int32_t c) {
  return Saturate(ScaledRounded(a, b, c));
}

QZ_EXPORT std::int32_t QZAPI LcvScaleInt(std::int32_t a, std::int32_t b, std::int32_t c) { return ScaleInt(a, b, c); }

// Returns 0 both for a failed lookup and for a genuine 0; LinIpolInt can tell them apart through
// its flag.
QZ_EXPORT std::int32_t QZAPI LcvLinIpolInt(std::int32_t rows, const std::int32_t* x, const std::int32_t* y,
                                           std::int32_t xValue) {
  if (x == nullptr || y == nullptr) return 0;
  return Interpolate(rows, x, y, xValue).value_or(0);
}

QZ_EXPORT std::int32_t QZAPI LinIpolInt(std::int32_t rows, const std::int32_t* x, const std::int32_t* y,
                                        std::int32_t xValue, std::uint32_t* errFlag) {
  std::optional<std::int32_t> result;
  if (x != nullptr && y != nullptr) result = Interpolate(rows, x, y, xValue);
  // Null arrays set the flag just like a value outside the table. The flag itself is optional.
  if (errFlag != nullptr) *errFlag = result ? 0 : 1;
  return result.value_or(0);
}

// Differs from LcvBinToAsc only for a value that rounds to zero with no decimals: " V" here, "0 V"
// there.
QZ_EXPORT char* QZAPI BinToAsc(char* buf, std::int32_t size, std::int32_t multiplier, std::int32_t divisor,
                               std::int32_t value, const char* unit, std::int32_t decimals) {
  return FormatFixedPoint(buf, size, multiplier, divisor, value, unit, decimals, false);
}

QZ_EXPORT char* QZAPI LcvBinToAsc(char* buf, std::int32_t size, std::int32_t multiplier, std::int32_t divisor,
                                  std::int32_t value, const char* unit, std::int32_t decimals) {
  return FormatFixedPoint(buf, size, multiplier, divisor, value, unit, decimals, true);
}

// Gives the bytes a caller must provide before LcvInitDataHandle; 0 means the dimensions were
// refused.
QZ_EXPORT std::int32_t QZAPI LcvGetDataHandleSize(const char* section, const char* path) {
  std::optional<TableShape> shape = ReadShape(section, path);
  if (!shape) return 0;
  return LayoutOf(*shape).size;
}

// The block must hold at least the size LcvGetDataHandleSize gives for the same section and path.
// A result of 1 says that the dimensions were accepted, not that the column was found.
QZ_EXPORT std::int32_t QZAPI LcvInitDataHandle(const char* section, const char* path, const char* column,
                                               LcvDataHandle* handle) {
  if (handle == nullptr) return 0;
  std::optional<TableShape> shape = ReadShape(section, path);
  if (!shape) return 0;
  BlockLayout layout = LayoutOf(*shape);
  *handle = LcvDataHandle{};
  // Dimensions and offsets have to be set before the load functions run, since those take the row
  // count and all positions from the handle.
  handle->nameRoom = shape->nameRoom;
  handle->nameOffset = layout.nameOffset;
  handle->unitRoom = shape->unitRoom;
  handle->unitOffset = layout.unitOffset;
  handle->rowCount = shape->rows;
  handle->controlColumnOffset = layout.controlColumnOffset;
  handle->selectedColumnOffset = layout.selectedColumnOffset;
  // Read ahead of the columns because the logical limits are derived from these two values.
  handle->minControl = LcvGetNamedInt(section, "MinPhyData", path);
  handle->maxControl = LcvGetNamedInt(section, "MaxPhyData", path);
  // Must precede the selected column, whose limits are interpolated over the control column and
  // its scaling.
  LoadControlColumn(handle, section, path);
  LoadSelectedColumn(handle, section, path, column);
  return 1;
}

// Keeps the dimensions, control column and control limits of the block, so section and path should
// be those it was initialised with. The logical limits are computed anew, which discards values
// set through the limit setters.
QZ_EXPORT std::int32_t QZAPI LcvNewLogDataUnit(const char* section, const char* path, const char* column,
                                               LcvDataHandle* handle) {
  if (!HandleConsistent(handle)) return 0;
  LoadSelectedColumn(handle, section, path, column);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI LcvLogToPhy(std::int32_t logical, LcvDataHandle* handle) {
  if (!HandleConsistent(handle)) return 0;
  // Clamping first makes values beyond the limits convert like the limits; otherwise a value
  // outside the table would give 0. The handle records the clamped value, not the input.
  logical = Clamp(logical, handle->minLogical, handle->maxLogical);
  handle->currentLogical = logical;
  std::int32_t c =
      Interpolate(handle->rowCount, SelectedColumn(handle), ControlColumn(handle), logical).value_or(0);
  // Undoes the scaling of ControlToLogical, so factor and divider change places. A factor of 0
  // gives 0, which is then clamped to the control limits.
  std::int32_t control = ScaleInt(c, handle->controlDivider, handle->controlFactor);
  control = Clamp(control, handle->minControl, handle->maxControl);
  handle->currentControl = control;
  return control;
}

// Unlike LcvLogToPhy this does not clamp. With a table ending at 255, an input of 300 is recorded
// as it is and converts to 0.
QZ_EXPORT std::int32_t QZAPI LcvPhyToLog(std::int32_t control, LcvDataHandle* handle) {
  if (!HandleConsistent(handle)) return 0;
  handle->currentControl = control;
  handle->currentLogical = ControlToLogical(handle, control);
  return handle->currentLogical;
}

// Reads a header field only, so a null test replaces the full layout check.
QZ_EXPORT std::int32_t QZAPI LcvGetMinLogDataValue(LcvDataHandle* handle) {
  return handle != nullptr ? handle->minLogical : 0;
}

QZ_EXPORT std::int32_t QZAPI LcvGetMaxLogDataValue(LcvDataHandle* handle) {
  return handle != nullptr ? handle->maxLogical : 0;
}

// Stores the value without comparing it with the other limit or the table. It takes effect in the
// clamp of LcvLogToPhy and leaves LcvPhyToLog unchanged. The value is returned even for a null
// handle.
QZ_EXPORT std::int32_t QZAPI LcvSetMinLogDataValue(std::int32_t value, LcvDataHandle* handle) {
  if (handle != nullptr) handle->minLogical = value;
  return value;
}

QZ_EXPORT std::int32_t QZAPI LcvSetMaxLogDataValue(std::int32_t value, LcvDataHandle* handle) {
  if (handle != nullptr) handle->maxLogical = value;
  return value;
}

// Reads the names straight from the data section, so no handle is needed and the control column is
// listed too.
QZ_EXPORT char* QZAPI LcvGetLogDataNames(const char* section, const char* path, char* buf, std::int32_t size) {
  return GetNamedString(section, "ColumnName", buf, size, path);
}

QZ_EXPORT char* QZAPI LcvToAsc(char* buf, std::int32_t size, std::int32_t logical, std::int32_t decimals,
                               const char* unit, LcvDataHandle* handle) {
  if (!HandleConsistent(handle)) return nullptr;
  if (unit == nullptr) unit = reinterpret_cast<const char*>(BlockAt(handle, handle->unitOffset));
  // Divider and factor take the multiplier and divisor places, because the stored value carries
  // the factor: with factor 100 and divider 1, 300 becomes "3.00". A factor of 0 is refused there
  // as a zero divisor.
  return LcvBinToAsc(buf, size, handle->selectedDivider, handle->selectedFactor, logical, unit, decimals);
}
