// XY stage: open and close, positions, limits and units, speeds, modes and
// the other motion functions, each forwarded to the bound server or kept in
// the shared state without one.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/stage_internal.h"

namespace {

using kyr::ErrorRec;
using kyr::Fail;
using kyr::kTypeStage;
using kyr::Load;
using kyr::SharedState;
using kyr::Store;
using kyr::stage::Axis;

// ReadInitialPosition forgives an error only when this number and the class below both match, so
// either one alone still reaches the caller.
constexpr std::int32_t kNotInitialized = 816;  // hardware error "Stage was not yet initialized."
constexpr std::int32_t kHardwareClass = 2;

// Stage handles open in this process.
std::int16_t g_openStages = 0;

// Picks between the two paths most functions here have. When bound, the call goes to a function
// pointer in h->server and the shared state mirrors what came of it. Otherwise the shared state
// itself supplies and keeps the values.
bool Bound(const StgHandle* h) { return h->bound == 1; }

// ---------------------------------------------------------------- open

// Splits the operational section name "X$Y" (the base record's field holds
// both names) into the two axis sections (each up to 29 characters); error
// 12 without a Y part.
bool SplitAxisSections(StgHandle& h, std::uint32_t* err) {
  const char* combined = h.operSection;
  const char* dollar = std::strchr(combined, '$');
  // A '$' followed directly by a space, a line break or the end of the text counts as having no Y
  // part.
  if (dollar == nullptr || dollar[1] == '\0' || std::strchr(" \r\n", dollar[1]) != nullptr) {
    Fail(err, kTypeStage, kyr::kErrNoOperData, h.name);
    return false;
  }
  // The X name is everything before the first '$', taken unchanged, while the Y name stops at the
  // first space or line break: "AxisA$AxisB more" gives "AxisA" and "AxisB".
  const std::string x(combined, static_cast<std::size_t>(dollar - combined));
  const std::string y(dollar + 1, std::strcspn(dollar + 1, " \r\n"));
  plat::CopyText(h.x.section, sizeof(h.x.section), x.c_str());
  plat::CopyText(h.y.section, sizeof(h.y.section), y.c_str());
  // Both axes read the same data file. Each keeps its own copy of the name so that the reading
  // helpers below need only an Axis and not the whole handle.
  plat::CopyText(h.x.dataFile, sizeof(h.x.dataFile), h.dataFile);
  plat::CopyText(h.y.dataFile, sizeof(h.y.dataFile), h.dataFile);
  return true;
}

// Token n of key in the axis's section as a number; error 13 naming
// entryText when missing.
bool ReadCalibrationToken(const Axis& axis, const char* key, std::int32_t n, const char* entryText, double& value,
                          std::uint32_t* err) {
  char token[64] = {};
  if (GetNamedSubstringString(axis.section, key, n, token, sizeof(token), axis.dataFile) == nullptr) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, entryText, axis.section, axis.dataFile);
    return false;
  }
  value = plat::ParseDouble(token);
  return true;
}

// Microns per count from Pos1, Pos2, ColumnFactor and ColumnDivider.
bool ReadCalibration(Axis& axis, std::uint32_t* err) {
  double pos1Control = 0, pos2Control = 0, pos1Microns = 0, pos2Microns = 0, factor = 0, divider = 0;
  // Pos1 and Pos2 are two points on a straight line: token 1 is the control count and token 2 the
  // position in microns at that count. Reading stops at the first missing token, so the error
  // names exactly that entry.
  if (!ReadCalibrationToken(axis, "Pos1", 1, "Pos1 Index1", pos1Control, err) ||
      !ReadCalibrationToken(axis, "Pos2", 1, "Pos2 Index1", pos2Control, err) ||
      !ReadCalibrationToken(axis, "Pos1", 2, "Pos1 Index2", pos1Microns, err) ||
      !ReadCalibrationToken(axis, "Pos2", 2, "Pos2 Index2", pos2Microns, err)) {
    return false;
  }
  // Equal control values would divide by zero below, and equal micron values would give a scale of
  // 0, by which StgControlFromMicrons would then divide.
  if (pos2Control == pos1Control || pos2Microns == pos1Microns) {
    Fail(err, kTypeStage, kyr::kErrUnexpectedResult);
    return false;
  }
  if (!ReadCalibrationToken(axis, "ColumnFactor", 2, "ColumnFactor Index2", factor, err) ||
      !ReadCalibrationToken(axis, "ColumnDivider", 2, "ColumnDivider Index2", divider, err)) {
    return false;
  }
  // Slope of the line through the two points, scaled by divider over factor. With Pos1 = 0, 0,
  // Pos2 = 1000, 500, a factor of 10 and a divider of 1 this is 1 * 500 / 1000 / 10 = 0.05 microns
  // per count. The sign survives, so an axis whose microns fall as counts rise gets a negative
  // scale.
  axis.micronsPerCount = divider * (pos2Microns - pos1Microns) / (pos2Control - pos1Control) / factor;
  // A factor or divider of 0 would make every later conversion meaningless.
  if (!std::isfinite(axis.micronsPerCount) || axis.micronsPerCount == 0.0) {
    // A factor of 0 arrives here as infinity, or as NaN when the divider is 0 too; a divider of 0
    // alone arrives as 0.
    Fail(err, kTypeStage, kyr::kErrUnexpectedResult);
    return false;
  }
  return true;
}

// The value of key in the axis's section; error 13 when missing.
bool ReadAxisValue(const Axis& axis, const char* key, char* buf, std::int32_t size, std::uint32_t* err) {
  if (GetNamedString(axis.section, key, buf, size, axis.dataFile) == nullptr) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, key, axis.section, axis.dataFile);
    return false;
  }
  return true;
}

// Reads both speeds before both count limits, so when several entries are missing the error names
// the first in the order X speed, Y speed, X limit, Y limit.
bool ReadSpeedData(StgHandle& h, std::uint32_t* err) {
  char text[64] = {};
  for (Axis* axis : {&h.x, &h.y}) {
    if (!ReadAxisValue(*axis, "SpeedOfOneCount", text, sizeof(text), err)) return false;
    // A speed of 0 is accepted here, which is why StgCountsFromSpeed tests for it before dividing.
    axis->speedOfOneCount = plat::ParseDouble(text);
  }
  for (Axis* axis : {&h.x, &h.y}) {
    if (!ReadAxisValue(*axis, "MaxCountNo", text, sizeof(text), err)) return false;
    // StgSetSpeed compares magnitudes with this limit, so a limit of 0 admits only speed 0 and a
    // negative limit rejects every speed.
    axis->maxCountNo = plat::ParseInt32(text);
  }
  return true;
}

// The axis's conversion table for the selected unit. The block is never
// smaller than its header, so a table that could not be built reads as
// inconsistent instead of overrunning.
bool LoadConversionTable(Axis& axis, const char* units, std::uint32_t* err) {
  const std::int32_t size = LcvGetDataHandleSize(axis.section, axis.dataFile);
  // A size of 0, a negative size or one no larger than the header falls back to the bare header.
  // The test is made on the signed value, before the cast could turn a negative size into a huge
  // one.
  const std::size_t bytes = size > static_cast<std::int32_t>(sizeof(LcvDataHandle))
                                ? static_cast<std::size_t>(size)
                                : sizeof(LcvDataHandle);
  // Zeroed memory gives the header defined contents even where the initialisation below writes
  // nothing. FreeStage releases the block with free, so it has to come from the C allocator.
  axis.table = static_cast<LcvDataHandle*>(std::calloc(1, bytes));
  if (axis.table == nullptr) {
    Fail(err, kTypeStage, kyr::kErrNoMemory);
    return false;
  }
  LcvInitDataHandle(axis.section, axis.dataFile, units, axis.table);
  return true;
}

// Fills the handle in order of need: the section names first, because the later reads look inside
// those sections, and the conversion tables last, because they need the units text. On false the
// handle may be partly filled, and StgOpn hands it to FreeStage.
bool ReadStageData(StgHandle& h, std::uint32_t* err) {
  if (!SplitAxisSections(h, err) || !ReadCalibration(h.x, err) || !ReadCalibration(h.y, err) ||
      !ReadSpeedData(h, err)) {
    return false;
  }
  // A missing Units entry is no error and leaves an empty name. The X section's entry serves both
  // axes, so both tables start from the same unit.
  if (GetNamedString(h.x.section, "Units", h.units, sizeof(h.units), h.x.dataFile) == nullptr) h.units[0] = '\0';
  h.footswitchCount = GetNamedInt(h.x.section, "FootswitchNo", h.x.dataFile);
  return LoadConversionTable(h.x, h.units, err) && LoadConversionTable(h.y, h.units, err);
}

// Releases what LoadConversionTable allocated and then the record, in that order because the table
// pointers live in the record. It serves both a failed open and StgClo; free ignores a null
// pointer, so a table pointer that is null needs no test.
void FreeStage(StgHandle* h) {
  std::free(h->x.table);
  std::free(h->y.table);
  kyr::DeleteRecord(h);
}

// ---------------------------------------------------------------- helpers

std::int64_t PositionPair(StgHandle* h, std::uint32_t* err) {
  // The shared positions are control counts, not logical units. With a server they are refreshed
  // first; the conversion then runs the same way on both paths.
  SharedState& s = kyr::Shared();
  if (Bound(h)) {
    const std::int64_t pair = h->server.StgGetPosition(kTypeStage, err, ErrorRec());
    Store(s.stgPosX, qz::ValuePairFirst(pair));
    Store(s.stgPosY, qz::ValuePairSecond(pair));
  }
  // The handle's own tables convert, so two handles with different units selected can report
  // different numbers for the same counts.
  const std::int32_t x = LcvPhyToLog(Load(s.stgPosX), h->x.table);
  const std::int32_t y = LcvPhyToLog(Load(s.stgPosY), h->y.table);
  return qz::MakeValuePair(x, y);
}

// The open's first position read; "not yet initialized" is no failure.
void ReadInitialPosition(StgHandle* h, std::uint32_t* err) {
  // The returned pair is dropped; the call is made to bring the shared position up to date and to
  // see which error, if any, it raises.
  PositionPair(h, err);
  ErrorRecord* rec = ErrorRec();
  if (kyr::Failed(err) && rec->errClass == kHardwareClass && rec->number == kNotInitialized) {
    *err = 0;
    // The record is emptied along with the flag, so that no leftover class, number or text
    // suggests a failed open.
    rec->errClass = 0;
    rec->number = 0;
    rec->text[0] = '\0';
  }
}

// Absolute move in logical units. Both targets are converted to counts before the server is
// called, so the server and the shared state get the same numbers.
std::int64_t SetPositionPair(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  SharedState& s = kyr::Shared();
  const std::int32_t targetX = LcvLogToPhy(x, h->x.table);
  const std::int32_t targetY = LcvLogToPhy(y, h->y.table);
  if (Bound(h)) h->server.StgSetPosition(targetX, targetY, kTypeStage, err, ErrorRec());
  // Kept with or without a server. With one, this is the requested target, and it stands until the
  // next position read replaces it with the server's answer.
  Store(s.stgPosX, targetX);
  Store(s.stgPosY, targetY);
  // Both axes are marked even when a target equals the old position, unlike StgSetPosXYOffs, which
  // marks only the axes that were given an offset.
  kyr::MarkChanged(s.stgChgX);
  kyr::MarkChanged(s.stgChgY);
  // The answer comes from the tables' currentLogical after the conversions above, not from x and
  // y, and the server is not asked again.
  return qz::MakeValuePair(h->x.table->currentLogical, h->y.table->currentLogical);
}

// An offset passed through the axis's table by its magnitude; 0 moves nothing.
std::int32_t OffsetCounts(std::int32_t offset, LcvDataHandle* table) {
  // Leaving before the table is used keeps an axis still even if its table gives a nonzero count
  // for logical 0.
  if (offset == 0) return 0;
  // The widening matters for -2147483648, whose magnitude does not fit 32 bits; it is then capped
  // at 2147483647 before the table sees it. The sign is put back at the end: if the table gives 10
  // counts for 5 units, an offset of -5 becomes -10.
  const long long magnitude = offset < 0 ? -static_cast<long long>(offset) : offset;
  const long long counts = LcvLogToPhy(plat::SaturateToInt32(magnitude), table);
  return plat::SaturateToInt32(offset < 0 ? -counts : counts);
}

// Setter of a pair of control values: the server's result, the values kept
// when it is nonzero; without a server kept and 1.
std::int32_t SetPair(StgHandle* h, qz::server::TwoIntArgs* fn, std::int32_t& fieldX, std::int32_t& fieldY,
                     std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (Bound(h)) {
    // fn is called only on the bound path. The exported setters pass the server's pointer in
    // either case, and without a server it is never called.
    const std::int32_t result = fn(x, y, kTypeStage, err, ErrorRec());
    if (result != 0) {
      Store(fieldX, x);
      Store(fieldY, y);
    }
    return result;
  }
  Store(fieldX, x);
  Store(fieldY, y);
  return 1;
}

// Getter of a pair: the server's answers kept when its result is nonzero;
// without a server the kept values and 1.
std::int32_t GetPair(StgHandle* h, qz::server::TwoIntOuts* fn, std::int32_t& fieldX, std::int32_t& fieldY,
                     std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  // Checked ahead of both paths, so the server is never handed a null output pointer.
  if (x == nullptr || y == nullptr) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  if (Bound(h)) {
    const std::int32_t result = fn(x, y, kTypeStage, err, ErrorRec());
    // On a result of 0 the shared pair keeps its earlier values, while the caller's variables hold
    // whatever the server left in them.
    if (result != 0) {
      Store(fieldX, *x);
      Store(fieldY, *y);
    }
    return result;
  }
  *x = Load(fieldX);
  *y = Load(fieldY);
  return 1;
}

// Getter of a mode: the server's answer kept unless negative.
std::int32_t GetMode(StgHandle* h, qz::server::NoArgs* fn, std::int32_t& field, std::uint32_t* err) {
  if (!Bound(h)) return Load(field);
  const std::int32_t result = fn(kTypeStage, err, ErrorRec());
  // A negative answer goes back to the caller but does not overwrite the last known mode.
  if (result >= 0) Store(field, result);
  return result;
}

// Setter whose server gives the value in force (-1 on failure).
std::int32_t SetInForce(StgHandle* h, qz::server::IntArg* fn, std::int32_t& field, std::int32_t value,
                        std::uint32_t* err) {
  if (!Bound(h)) {
    Store(field, value);
    return value;
  }
  const std::int32_t result = fn(value, kTypeStage, err, ErrorRec());
  // The server's answer is kept, not the requested value: asking for 120 and being granted 100
  // stores and returns 100. Only -1 counts as failure, so any other negative answer is stored,
  // whereas GetMode rejects all negatives.
  if (result != -1) Store(field, result);
  return result;
}

// Reading counterpart of SetInForce with the same rule for -1; the time-out and the ramp use this
// pair of helpers.
std::int32_t GetInForce(StgHandle* h, qz::server::NoArgs* fn, std::int32_t& field, std::uint32_t* err) {
  if (!Bound(h)) return Load(field);
  const std::int32_t result = fn(kTypeStage, err, ErrorRec());
  if (result != -1) Store(field, result);
  return result;
}

// Axis 1 is X, 2 is Y; another axis is error 17 and nullptr.
const Axis* AxisOf(const StgHandle* h, std::int32_t axis, std::uint32_t* err) {
  if (axis == 1) return &h->x;
  if (axis == 2) return &h->y;
  Fail(err, kTypeStage, kyr::kErrBadParameter);
  return nullptr;
}

// A size of 1 is enough, since it holds the terminator of an empty text. Callers run this after
// Usable, because Usable clears the flag and would wipe an error set here.
bool BufferUsable(const char* buf, std::int32_t size, std::uint32_t* err) {
  if (buf != nullptr && size >= 1) return true;
  Fail(err, kTypeStage, kyr::kErrBadParameter);
  return false;
}

// The exported functions other than StgOpn and StgClo begin with this. Clearing the flag first
// means that err afterwards tells of the current call and not of an earlier one.
bool Usable(const StgHandle* h, std::uint32_t* err) {
  kyr::ClearFlag(err);
  return kyr::CheckHandle(h, kTypeStage, err);
}

// The selected column's name from the table block (nameRoom characters).
void CopySelectedColumnName(const LcvDataHandle* table, char* units, std::size_t unitsSize) {
  // nameOffset counts bytes from the start of the block, so the table has to be addressed as plain
  // characters.
  const auto* block = reinterpret_cast<const char*>(table);
  const std::size_t room = static_cast<std::size_t>(table->nameRoom);
  // The length search is bounded by the room for the name, so a name without a terminator cannot
  // lead the read through the rest of the block.
  const std::size_t length = strnlen(block + table->nameOffset, room + 1);
  // Leaves one character for the terminator: a 12-character name going into an 8-character buffer
  // is cut to 7.
  const std::size_t n = length < unitsSize - 1 ? length : unitsSize - 1;
  std::memcpy(units, block + table->nameOffset, n);
  units[n] = '\0';
}

}  // namespace

// ==================================================================== open

QZ_EXPORT StgHandle* QZAPI StgOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  kyr::ClearFlag(err);
  auto* h = kyr::NewRecord<StgHandle>(kTypeStage, err);
  if (h == nullptr) return nullptr;
  // The stage's own reading is passed to the common open as a callback. If the open fails, the
  // tables that callback may already have allocated are released together with the record.
  if (!kyr::OpenComponent(*h, name, mode, {kTypeStage}, err, [h](std::uint32_t* e) { return ReadStageData(*h, e); })) {
    FreeStage(h);
    return nullptr;
  }
  // Without a server the position starts at count 0, 0, but only when no other stage handle is
  // open in this process. Otherwise the shared position is in use, and a second open must not
  // reset it.
  if (!Bound(h) && g_openStages == 0) {
    SharedState& s = kyr::Shared();
    Store(s.stgPosX, 0);
    Store(s.stgPosY, 0);
  }
  // Any error other than "not yet initialized" stays in err, yet the handle is still returned and
  // counted. A caller therefore has to close a non-null handle even when err is set.
  ReadInitialPosition(h, err);
  // Counted only once nothing can fail any more, so the early returns above need no matching
  // decrement.
  ++g_openStages;
  return h;
}

QZ_EXPORT void QZAPI StgClo(StgHandle* h, std::uint32_t* err) {
  // A handle that fails the check is left alone: nothing is closed, counted down or freed. Unlike
  // the other functions, this one does not clear err itself beforehand.
  if (!kyr::CheckHandle(h, kTypeStage, err)) return;
  // The server has to be closed before FreeStage, because its function pointers are part of the
  // record.
  kyr::CloseComponentServer(*h, err);
  // Stopping at 0 keeps the count from turning negative, which would defeat the test for 0 in
  // StgOpn.
  if (g_openStages > 0) --g_openStages;
  FreeStage(h);
}

QZ_EXPORT char* QZAPI StgGetDescription(StgHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err) || !BufferUsable(buf, size, err)) return nullptr;
  if (GetNamedString(h->globalSection, "Description", buf, size, h->dataFile) == nullptr) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, "Description", h->globalSection, h->dataFile);
    return nullptr;
  }
  // The server's description is optional: without a server, or with one lacking this function, the
  // text from the data file is the whole answer.
  if (!Bound(h) || h->server.StgGetDescription == nullptr) return buf;
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(buf));
  // The 2 stands for the separating space and the terminator. With size 20 and a text of 5
  // characters, 7 fit; the space goes to index 5 and the server gets the 14 characters from index
  // 6 on.
  if (length + 2 > size) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return nullptr;
  }
  buf[length] = ' ';
  // Ending the text here keeps buf a valid string even if the server writes nothing.
  buf[length + 1] = '\0';
  h->server.StgGetDescription(buf + length + 1, size - length - 1, kTypeStage, err, ErrorRec());
  return kyr::Failed(err) ? nullptr : buf;
}

// ==================================================================== positions

QZ_EXPORT std::int64_t QZAPI StgGetPos(StgHandle* h, std::uint32_t* err) {
  // The 0 for an unusable handle looks the same as the position 0, 0, so only err tells the two
  // apart.
  if (!Usable(h, err)) return 0;
  return PositionPair(h, err);
}

// Reads both axes although only one is returned, so with a server the shared Y position is
// refreshed as well.
QZ_EXPORT std::int32_t QZAPI StgGetPosX(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return qz::ValuePairFirst(PositionPair(h, err));
}

// Calling this after StgGetPosX asks the server a second time, and the two values may belong to
// different moments during a move. StgGetPos gives both from one read.
QZ_EXPORT std::int32_t QZAPI StgGetPosY(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return qz::ValuePairSecond(PositionPair(h, err));
}

QZ_EXPORT std::int64_t QZAPI StgSetPos(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return SetPositionPair(h, x, y, err);
}

// Same path as StgSetPos, so a change in SetPositionPair affects both.
QZ_EXPORT std::int64_t QZAPI StgSetPosXY(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return SetPositionPair(h, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgSetPosXYOffs(StgHandle* h, std::int32_t dx, std::int32_t dy, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // With nothing to move, the server is not called, no change is marked and the result is 0
  // instead of 2.
  if (dx == 0 && dy == 0) return 0;
  const std::int32_t countsX = OffsetCounts(dx, h->x.table);
  const std::int32_t countsY = OffsetCounts(dy, h->y.table);
  if (Bound(h)) h->server.StgSetPositionXYOffs(countsX, countsY, kTypeStage, err, ErrorRec());
  SharedState& s = kyr::Shared();
  // Adds the counts to the last known position, which with a server is an estimate until the next
  // position read. The sum is made in 64 bits and capped: 2147483000 plus 1000 stays at 2147483647
  // instead of wrapping.
  Store(s.stgPosX, plat::SaturateToInt32(static_cast<long long>(Load(s.stgPosX)) + countsX));
  Store(s.stgPosY, plat::SaturateToInt32(static_cast<long long>(Load(s.stgPosY)) + countsY));
  if (dx != 0) kyr::MarkChanged(s.stgChgX);
  if (dy != 0) kyr::MarkChanged(s.stgChgY);
  return 2;
}

// ==================================================================== limits and units

QZ_EXPORT std::int64_t QZAPI StgGetLowLimit(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return qz::MakeValuePair(LcvGetMinLogDataValue(h->x.table), LcvGetMinLogDataValue(h->y.table));
}

// Changes only this handle's tables. Neither the server nor the shared state learns of the limit,
// so other open handles keep their own.
QZ_EXPORT std::int64_t QZAPI StgSetLowLimit(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  LcvSetMinLogDataValue(x, h->x.table);
  LcvSetMinLogDataValue(y, h->y.table);
  // The same limit is also held in counts, so the logical and the control value have to be updated
  // together.
  h->x.table->minControl = LcvLogToPhy(x, h->x.table);
  h->y.table->minControl = LcvLogToPhy(y, h->y.table);
  return qz::MakeValuePair(x, y);
}

QZ_EXPORT std::int64_t QZAPI StgGetUpperLimit(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return qz::MakeValuePair(LcvGetMaxLogDataValue(h->x.table), LcvGetMaxLogDataValue(h->y.table));
}

// Counterpart of StgSetLowLimit and equally local to the handle. The returned pair is what the
// caller passed, not a value read back from the tables.
QZ_EXPORT std::int64_t QZAPI StgSetUpperLimit(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  LcvSetMaxLogDataValue(x, h->x.table);
  LcvSetMaxLogDataValue(y, h->y.table);
  h->x.table->maxControl = LcvLogToPhy(x, h->x.table);
  h->y.table->maxControl = LcvLogToPhy(y, h->y.table);
  return qz::MakeValuePair(x, y);
}

QZ_EXPORT char* QZAPI StgGetAllUnits(StgHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err) || !BufferUsable(buf, size, err)) return nullptr;
  LcvGetLogDataNames(h->x.section, h->x.dataFile, buf, size);
  char* result = LcvGetLogDataNames(h->y.section, h->y.dataFile, buf, size);
  if (result == nullptr) Fail(err, kTypeStage, kyr::kErrNoEntry, "ColumnName", h->y.section, h->y.dataFile);
  return result;
}

// Gives the name held in the handle, set at open and replaced by StgSelectUnits. It is empty when
// the data file has no Units entry.
QZ_EXPORT char* QZAPI StgGetUnits(StgHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err) || !BufferUsable(buf, size, err)) return nullptr;
  plat::CopyText(buf, size, h->units);
  return buf;
}

// The pair here is not X and Y: the first half is the factor and the second the divider, both from
// the X table.
QZ_EXPORT std::int64_t QZAPI StgGetCal(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return qz::MakeValuePair(h->x.table->selectedFactor, h->x.table->selectedDivider);
}

QZ_EXPORT std::int32_t QZAPI StgSelectUnits(StgHandle* h, const char* name, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  const bool selected = LcvNewLogDataUnit(h->x.section, h->x.dataFile, name, h->x.table) != 0;
  LcvNewLogDataUnit(h->y.section, h->y.dataFile, name, h->y.table);
  // The name comes from the table after the switch, not from the caller's text. If the X table did
  // not take the unit, the old name stays.
  if (selected) CopySelectedColumnName(h->x.table, h->units, sizeof(h->units));
  return 1;
}

// Formats the value the caller passes and does not read the stage position. A null from the
// table's formatter is reported as a buffer that is too small.
QZ_EXPORT char* QZAPI StgLogPosToAscX(StgHandle* h, char* buf, std::int32_t size, std::int32_t value,
                                      std::int32_t decimals, const char* unit, std::uint32_t* err) {
  if (!Usable(h, err) || !BufferUsable(buf, size, err)) return nullptr;
  char* text = LcvToAsc(buf, size, value, decimals, unit, h->x.table);
  if (text == nullptr) Fail(err, kTypeStage, kyr::kErrBufferTooSmall);
  return text;
}

// Same as StgLogPosToAscX but through the Y table, which may scale differently.
QZ_EXPORT char* QZAPI StgLogPosToAscY(StgHandle* h, char* buf, std::int32_t size, std::int32_t value,
                                      std::int32_t decimals, const char* unit, std::uint32_t* err) {
  if (!Usable(h, err) || !BufferUsable(buf, size, err)) return nullptr;
  char* text = LcvToAsc(buf, size, value, decimals, unit, h->y.table);
  if (text == nullptr) Fail(err, kTypeStage, kyr::kErrBufferTooSmall);
  return text;
}

// ==================================================================== conversions

QZ_EXPORT double QZAPI StgMicronsFromControl(StgHandle* h, std::int32_t axis, std::int32_t value,
                                             std::uint32_t* err) {
  // -1.0 is also a valid result for a position below 0, so a caller has to look at err to
  // recognise a failure.
  if (!Usable(h, err)) return -1.0;
  const Axis* a = AxisOf(h, axis, err);
  // Purely a scale without an offset, so 0 counts are 0 microns whatever Pos1 says. At 0.05
  // microns per count, 200 counts give 10 microns.
  return a != nullptr ? value * a->micronsPerCount : -1.0;
}

QZ_EXPORT std::int32_t QZAPI StgControlFromMicrons(StgHandle* h, std::int32_t axis, double microns,
                                                   std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  const Axis* a = AxisOf(h, axis, err);
  // Truncation goes toward zero: at 0.05 microns per count, 0.12 microns is 2.4 and becomes 2, and
  // -0.12 becomes -2. The divisor cannot be 0, because ReadCalibration refuses such a scale and
  // the open fails.
  return a != nullptr ? plat::TruncToInt32(microns / a->micronsPerCount) : -1;
}

QZ_EXPORT double QZAPI StgSpeedFromCounts(StgHandle* h, std::int32_t axis, std::int32_t counts, std::uint32_t* err) {
  if (!Usable(h, err)) return -1.0;
  const Axis* a = AxisOf(h, axis, err);
  return a != nullptr ? counts * a->speedOfOneCount : -1.0;
}

QZ_EXPORT std::int32_t QZAPI StgCountsFromSpeed(StgHandle* h, std::int32_t axis, double speed, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  const Axis* a = AxisOf(h, axis, err);
  if (a == nullptr) return -1;
  // A speed of 0 per count is let through at open, so it yields 0 counts here instead of a
  // division by zero.
  return a->speedOfOneCount == 0.0 ? 0 : plat::TruncToInt32(speed / a->speedOfOneCount);
}

// The maxima are counts, the same ones StgSetSpeed checks against; StgSpeedFromCounts turns them
// into speeds. They come from the data file, so the server is not asked.
QZ_EXPORT std::int32_t QZAPI StgGetMaximumAdmissableSpeed(StgHandle* h, std::int32_t* x, std::int32_t* y,
                                                          std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (x == nullptr || y == nullptr) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  *x = h->x.maxCountNo;
  *y = h->y.maxCountNo;
  return 1;
}

// ==================================================================== speed, thresholds, range, factor

QZ_EXPORT std::int32_t QZAPI StgSetSpeed(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  // Negative speeds are allowed up to the same magnitude. With a limit of 100 on both axes, -100
  // and 100 pass, while 101 and 0 are refused together and neither axis changes. The 64-bit
  // magnitude keeps -2147483648 from overflowing.
  if (std::llabs(x) > h->x.maxCountNo || std::llabs(y) > h->y.maxCountNo) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return -1;
  }
  SharedState& s = kyr::Shared();
  return SetPair(h, h->server.StgSetSpeed, s.stgSpeedX, s.stgSpeedY, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetSpeed(StgHandle* h, std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return GetPair(h, h->server.StgGetSpeed, s.stgSpeedX, s.stgSpeedY, x, y, err);
}

// The values go on as given, without the limit check StgSetSpeed makes and without unit
// conversion.
QZ_EXPORT std::int32_t QZAPI StgSetLowerThresholdXY(StgHandle* h, std::int32_t x, std::int32_t y,
                                                    std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return SetPair(h, h->server.StgSetLowerThresholdXY, s.stgLowThresholdX, s.stgLowThresholdY, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgSetUpperThresholdXY(StgHandle* h, std::int32_t x, std::int32_t y,
                                                    std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return SetPair(h, h->server.StgSetUpperThresholdXY, s.stgUpThresholdX, s.stgUpThresholdY, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetLowerThresholdXY(StgHandle* h, std::int32_t* x, std::int32_t* y,
                                                    std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return GetPair(h, h->server.StgGetLowerThresholdXY, s.stgLowThresholdX, s.stgLowThresholdY, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetUpperThresholdXY(StgHandle* h, std::int32_t* x, std::int32_t* y,
                                                    std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return GetPair(h, h->server.StgGetUpperThresholdXY, s.stgUpThresholdX, s.stgUpThresholdY, x, y, err);
}

// Taken as control values: neither the conversion tables nor the selected unit play a part.
QZ_EXPORT std::int32_t QZAPI StgSetRange(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return SetPair(h, h->server.StgSetRange, s.stgRangeX, s.stgRangeY, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetRange(StgHandle* h, std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return GetPair(h, h->server.StgGetRange, s.stgRangeX, s.stgRangeY, x, y, err);
}

// This pair lives in the server or the shared state and has nothing to do with the factor
// StgGetCal reports from the X table.
QZ_EXPORT std::int32_t QZAPI StgSetFactor(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return SetPair(h, h->server.StgSetFactor, s.stgFactorX, s.stgFactorY, x, y, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetFactor(StgHandle* h, std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  return GetPair(h, h->server.StgGetFactor, s.stgFactorX, s.stgFactorY, x, y, err);
}

// ==================================================================== modes, time-out, ramp

QZ_EXPORT std::int32_t QZAPI StgSetManualControl(StgHandle* h, std::int32_t value, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  // This refusal sets no error, so a caller has to test the result and not only err.
  if (value != 0 && value != 1) return -1;
  SharedState& s = kyr::Shared();
  if (!Bound(h)) {
    Store(s.stgManualControl, value);
    return value;
  }
  const std::int32_t result = h->server.StgSetControlMode(value, kTypeStage, err, ErrorRec());
  // Stores the requested value, not the server's answer, which only signals success by not being
  // negative. SetInForce does the opposite.
  if (result >= 0) Store(s.stgManualControl, value);
  return result;
}

QZ_EXPORT std::int32_t QZAPI StgGetManualControl(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return GetMode(h, h->server.StgGetControlMode, kyr::Shared().stgManualControl, err);
}

// Unlike StgSetManualControl this accepts any mode; without a server the number is simply kept and
// returned.
QZ_EXPORT std::int32_t QZAPI StgSetAckMode(StgHandle* h, std::int32_t mode, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  SharedState& s = kyr::Shared();
  if (!Bound(h)) {
    Store(s.stgAckMode, mode);
    return mode;
  }
  const std::int32_t result = h->server.StgSetAckMode(mode, kTypeStage, err, ErrorRec());
  if (result >= 0) Store(s.stgAckMode, mode);
  return result;
}

QZ_EXPORT std::int32_t QZAPI StgGetAckMode(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return GetMode(h, h->server.StgGetAckMode, kyr::Shared().stgAckMode, err);
}

// There is no setter for this value here: the kept one changes only when a server answers this
// call.
QZ_EXPORT std::int32_t QZAPI StgGetControlUnit(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return GetMode(h, h->server.StgGetControlUnit, kyr::Shared().stgControlUnit, err);
}

// The return value is the time-out in force, which can differ from the requested one when a server
// is bound.
QZ_EXPORT std::int32_t QZAPI StgSetTimeout(StgHandle* h, std::int32_t timeout, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return SetInForce(h, h->server.StgSetTimeout, kyr::Shared().stgTimeout, timeout, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetTimeout(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return GetInForce(h, h->server.StgGetTimeout, kyr::Shared().stgTimeout, err);
}

QZ_EXPORT std::int32_t QZAPI StgSetRamp(StgHandle* h, std::int32_t ramp, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return SetInForce(h, h->server.StgSetRamp, kyr::Shared().stgRamp, ramp, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetRamp(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return GetInForce(h, h->server.StgGetRamp, kyr::Shared().stgRamp, err);
}

// ==================================================================== other server functions

QZ_EXPORT std::int32_t QZAPI StgGetChg(StgHandle* h, std::int32_t* x, std::int32_t* y, std::int32_t* third,
                                       std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (x == nullptr || y == nullptr || third == nullptr) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  // With a server its own answer is used, and the shared change flags that moves through this
  // library raise are not touched.
  if (Bound(h)) return h->server.StgGetChng(x, y, third, kTypeStage, err, ErrorRec());
  // Without a server the flags marked by the position setters answer for X and Y, and third is 0
  // because nothing here records a change for it.
  SharedState& s = kyr::Shared();
  *x = kyr::TakeChange(s.stgChgX);
  *y = kyr::TakeChange(s.stgChgY);
  *third = 0;
  return 1;
}

QZ_EXPORT std::int32_t QZAPI StgGetHrdwError(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return kyr::HardwareErrorOf(*h, h->server.StgGetErr, err);
}

QZ_EXPORT std::int32_t QZAPI StgBreak(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // Without a server a move is complete as soon as its target is stored, so there is nothing to
  // interrupt and 1 is returned.
  return Bound(h) ? h->server.StgBreak(kTypeStage, err, ErrorRec()) : 1;
}

QZ_EXPORT std::int32_t QZAPI StgInit(StgHandle* h, std::int32_t value, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // Without a server this has no effect; in particular the shared position is not reset.
  return Bound(h) ? h->server.StgInit(value, kTypeStage, err, ErrorRec()) : 1;
}

QZ_EXPORT std::int32_t QZAPI StgGetOrigin(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return Bound(h) ? h->server.StgGetOrigin(kTypeStage, err, ErrorRec()) : 1;
}

QZ_EXPORT std::int32_t QZAPI StgGetVersion(StgHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err) || !BufferUsable(buf, size, err)) return 0;
  if (Bound(h)) return h->server.StgGetVersion(buf, size, kTypeStage, err, ErrorRec());
  // "0.00" needs 5 characters with its terminator. A smaller buffer gets an empty text rather than
  // a cut number, and the result is still 1.
  plat::CopyText(buf, size, size < 5 ? "" : "0.00");
  return 1;
}

QZ_EXPORT void QZAPI StgGetState(StgHandle* h, std::int32_t* v1, std::int32_t* v2, std::int32_t* v3,
                                 std::int32_t* v4, std::int32_t* v5, std::int32_t* v6, std::int32_t* v7,
                                 std::int32_t* v8, std::int32_t* v9, std::int32_t* v10, std::uint32_t* err) {
  if (!Usable(h, err)) return;
  // Gathering the ten outputs in an array lets one loop check them and another fill them; v3, for
  // instance, receives values[2].
  std::int32_t* outputs[10] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10};
  // All pointers are checked before the server is called or anything is written, so a bad call
  // leaves every output untouched.
  for (std::int32_t* out : outputs) {
    if (out == nullptr) {
      Fail(err, kTypeStage, kyr::kErrBadParameter);
      return;
    }
  }
  // The zeros are the answer without a server, and they remain in any entry the server does not
  // fill.
  std::int32_t values[10] = {};
  if (Bound(h)) {
    // A bound server without this function is an error here, whereas StgGetDescription simply does
    // without the server's part.
    if (h->server.StgGetState == nullptr) {
      Fail(err, kTypeStage, kyr::kErrNotImplemented);
      return;
    }
    h->server.StgGetState(values, 10, kTypeStage, err, ErrorRec());
  }
  for (int i = 0; i < 10; ++i) *outputs[i] = values[i];
}

QZ_EXPORT std::int32_t QZAPI StgGetNoOfFootswitches(StgHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // Read once from the X section at open, so neither the server nor the shared state can change it
  // afterwards.
  return h->footswitchCount;
}

QZ_EXPORT std::int32_t QZAPI StgGetFootswitchState(StgHandle* h, std::int32_t n, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // n is passed on without comparing it with footswitchCount, so judging an unknown number is left
  // to the server. Without a server the state is 0.
  return Bound(h) ? h->server.StgGetFootswitchState(n, kTypeStage, err, ErrorRec()) : 0;
}

QZ_EXPORT std::int32_t QZAPI StgResetFootswitch(StgHandle* h, std::int32_t n, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (Bound(h)) return h->server.StgResetFootswitch(n, kTypeStage, err, ErrorRec());
  return qz::ValuePairFirst(PositionPair(h, err));
}
