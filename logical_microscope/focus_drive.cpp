// Focus drive (slot "Focus", type id 2): Z positions in a unit
// column of the drive's conversion table, forwarded to the server or, in
// demo mode, kept in the shared state. Position type 1
// (ZDR_POS_RELATIVE_TO_UPPER) is relative to the upper threshold (the zero
// position), type 2 (ZDR_POS_ABSOLUTE) absolute; thresholds are in control
// units.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/objective_data.h"
#include "logical_microscope/qz_kyr.h"

namespace {

// Names this component in each handle check, error report and server call below, so that an error
// record can be traced to the focus drive.
constexpr std::int32_t kModule = kyr::kTypeFocus;
constexpr std::int32_t kTextSize = 30;        // section and unit names: 29 characters and a terminator
constexpr std::int32_t kReadSize = 200;       // one value of the data file
constexpr std::int32_t kUnitNamesSize = 128;  // ZdrSelectUnits' read of all unit names

// Per process: open focus-drive handles, and the ramp and maximum speed of
// a drive without server.
std::atomic<std::int32_t> g_openCount{0};
// Neither opening nor closing a drive resets these two, so a value set through one handle without
// server is read back through another, even one opened later.
std::atomic<std::int32_t> g_ramp{30000};
// The start value comes from here and not from the data file, while ZdrSetMaxSpeed holds later
// values to the handle's MaxCountNo.
std::atomic<std::int32_t> g_maxSpeed{100000};

}  // namespace

// One open focus drive. Calibration, control limits and conversion data belong to the handle and
// are filled by ReadDriveData during the open; position, thresholds and step width live in
// Shared() and are common to the handles. Selecting a unit or setting a limit therefore affects
// one handle, while a move or a new threshold is seen by the others too.
struct ZdrHandle : kyr::Component<qz::server::focus::Functions> {
  // Name of the selected column of the conversion table. It stays empty when the data file has no
  // Units entry, until ZdrSelectUnits sets it.
  char units[kTextSize] = {};
  // Microns per control unit. ReadDriveData refuses the open unless it is finite and not zero.
  double micronsPerCount = 0.0;
  // Taken from the data file as parsed, without a range check at open, which is why
  // ZdrCountsFromSpeed tests it before dividing.
  double speedOfOneCount = 0.0;
  // Largest speed magnitude, in counts, that ZdrSetMaxSpeed accepts.
  std::int32_t maxCountNo = 0;
  // Lowest control value to which ZdrSetLowLimit may move the lower limit; it is a fixed bound,
  // while the limit in use is in the conversion data.
  std::int32_t minPhyData = 0;
  // Highest control value for ZdrSetUpperLimit, the counterpart of minPhyData.
  std::int32_t maxPhyData = 0;
  // conversion data (an LcvDataHandle block of convSize bytes)
  std::unique_ptr<std::int32_t[]> convBlock;
  // The size reported by LcvGetDataHandleSize, not the allocation, which is rounded up to whole
  // 32-bit words. Column checks use this smaller figure.
  std::int32_t convSize = 0;

  // A view into convBlock, which keeps ownership: the pointer is good only as long as the handle
  // lives and the block is not replaced. Before ReadDriveData has allocated the block it is null.
  LcvDataHandle* conv() { return reinterpret_cast<LcvDataHandle*>(convBlock.get()); }
};

namespace {

using kyr::ClearFlag;
using kyr::ErrorRec;
using kyr::Fail;
using kyr::Failed;
using kyr::Shared;

// Only the value 1 counts as bound; with any other value the functions below take the demo path.
bool Bound(const ZdrHandle* z) { return z->bound == 1; }
const char* Oper(const ZdrHandle* z) { return z->operSection; }
const char* File(const ZdrHandle* z) { return z->dataFile; }

// Token n of key in the operational section, as an integer; false with
// error 13 naming entryText when the key or token is missing.
bool ReadToken(ZdrHandle* z, const char* key, std::int32_t n, const char* entryText, std::int32_t* value,
               std::uint32_t* err) {
  char token[kReadSize] = {};
  if (GetNamedSubstringString(Oper(z), key, n, token, sizeof(token), File(z)) == nullptr) {
    // The error names entryText and not key, because one key holds several tokens and the text
    // tells which of them is missing.
    Fail(err, kModule, kyr::kErrNoEntry, entryText, Oper(z), File(z));
    return false;
  }
  *value = plat::ParseInt32(token, nullptr, 0);  // "%li": 0x hexadecimal, leading 0 octal
  return true;
}

// A whole value of the operational section; false with error 13 when missing.
bool ReadValue(ZdrHandle* z, const char* key, char* text, std::int32_t size, std::uint32_t* err) {
  if (GetNamedString(Oper(z), key, text, size, File(z)) == nullptr) {
    Fail(err, kModule, kyr::kErrNoEntry, key, Oper(z), File(z));
    return false;
  }
  return true;
}

// Calibration, limits of the control values, the
// selected unit and the conversion data.
bool ReadDriveData(ZdrHandle* z, std::uint32_t* err) {
  // The suffix a marks the first token of Pos1 and Pos2, a control value, and b the second token,
  // the matching value of the other scale. The two points define a straight line.
  std::int32_t pos1a = 0, pos2a = 0, pos1b = 0, pos2b = 0, factor = 0, divider = 0;
  // The chain stops at the first token that is missing, so the error record names that one and is
  // not overwritten by a later failure.
  if (!ReadToken(z, "Pos1", 1, "Pos1 Index1", &pos1a, err) || !ReadToken(z, "Pos2", 1, "Pos2 Index1", &pos2a, err) ||
      !ReadToken(z, "Pos1", 2, "Pos1 Index2", &pos1b, err) || !ReadToken(z, "Pos2", 2, "Pos2 Index2", &pos2b, err) ||
      !ReadToken(z, "ColumnFactor", 2, "ColumnFactor Index2", &factor, err) ||
      !ReadToken(z, "ColumnDivider", 2, "ColumnDivider Index2", &divider, err)) {
    return false;
  }
  char text[kReadSize] = {};
  if (!ReadValue(z, "SpeedOfOneCount", text, sizeof(text), err)) return false;
  z->speedOfOneCount = plat::ParseDouble(text);
  if (!ReadValue(z, "MaxCountNo", text, sizeof(text), err)) return false;
  z->maxCountNo = plat::ParseInt32(text);
  if (!ReadValue(z, "MinPhyData", text, sizeof(text), err)) return false;
  z->minPhyData = plat::ParseInt32(text);
  if (!ReadValue(z, "MaxPhyData", text, sizeof(text), err)) return false;
  z->maxPhyData = plat::ParseInt32(text);
  // Equal first tokens would make the divisor below zero, and equal second tokens would give a
  // calibration of zero, with which microns could not be turned back into counts.
  if (pos2a == pos1a || pos2b == pos1b) {
    Fail(err, kModule, kyr::kErrUnexpectedResult);
    return false;
  }
  // Slope of the line through both points, scaled by divider over factor. With Pos1 at 0 and 0,
  // Pos2 at 1000 and 500, factor 10 and divider 1 this is 1 * 500 / 1000 / 10 = 0.05 microns per
  // count. Each difference is taken in double, so that far apart positions cannot overflow an
  // integer.
  z->micronsPerCount = static_cast<double>(divider) * (static_cast<double>(pos2b) - pos1b) /
                       (static_cast<double>(pos2a) - pos1a) / static_cast<double>(factor);
  // A zero factor or divider gives no usable calibration.
  if (!std::isfinite(z->micronsPerCount) || z->micronsPerCount == 0.0) {
    Fail(err, kModule, kyr::kErrUnexpectedResult);
    return false;
  }

  // Has to come before LcvInitDataHandle, which is given this name to choose the selected column.
  GetNamedString(Oper(z), "Units", z->units, sizeof(z->units), File(z));  // a missing Units is not reported
  const std::int32_t size = LcvGetDataHandleSize(Oper(z), File(z));
  // Zero and negative sizes end here as well, before the value is used for the allocation.
  if (size < static_cast<std::int32_t>(sizeof(LcvDataHandle)) + 2) {  // a table of impossible dimensions
    Fail(err, kModule, kyr::kErrUnexpectedResult);
    return false;
  }
  // Rounds up to whole 32-bit words: a size of 101 bytes gives 26 words, or 104 bytes. The words
  // start at zero, and an array of this type gives the header and its integer fields their
  // alignment. The nothrow form lets a lack of memory be reported through err instead of as an
  // exception crossing the exported function.
  z->convBlock.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(size + 3) / 4]());
  if (!z->convBlock) {
    Fail(err, kModule, kyr::kErrNoMemory);
    return false;
  }
  z->convSize = size;
  // The header is only read once initialisation has succeeded. The end of the selected column, its
  // offset plus four bytes per row, must then lie within the block; 4LL makes the sum 64 bits
  // wide, so a huge row count cannot wrap round and pass.
  if (LcvInitDataHandle(Oper(z), File(z), z->units, z->conv()) == 0 ||
      z->conv()->selectedColumnOffset + 4LL * z->conv()->rowCount > size) {
    Fail(err, kModule, kyr::kErrUnexpectedResult);
    return false;
  }
  return true;
}

// Errors that the initial reads of an open with a server forgive.
void ForgiveWaitErrors(std::uint32_t* err) {
  if (!Failed(err)) return;
  const ErrorRecord& rec = *ErrorRec();
  // Only these three numbers of class 1 are forgiven; every other error stays in flag and record
  // for the caller of the open.
  if (rec.errClass == 1 && (rec.number == 509 || rec.number == 510 || rec.number == 511)) {
    // Flag and record are cleared together, since later steps decide by the flag while a caller
    // may still look at the record.
    ClearFlag(err);
    *ErrorRec() = ErrorRecord{};
  }
}

// The drive's position in control units from the server (-1 on error).
std::int32_t ReadServerPos(ZdrHandle* z, std::int32_t type, std::uint32_t* err) {
  // The number of modes decides who computes a relative position, the server or the code below.
  const std::int32_t modes = z->server.GetZDriveModes(kModule, err, ErrorRec());
  if (Failed(err)) return -1;
  // With fewer than two modes the server is asked in the caller's own type and its answer is
  // cached as it comes. Otherwise the absolute position is read and cached, and a relative one is
  // worked out from it.
  if (modes < 2) {
    const std::int32_t pos = z->server.GetZDrivePos(type, kModule, err, ErrorRec());
    if (Failed(err)) return -1;
    kyr::Store(Shared().zdrPos, pos);
    return pos;
  }
  const std::int32_t pos = z->server.GetZDrivePos(ZDR_POS_ABSOLUTE, kModule, err, ErrorRec());
  if (Failed(err)) return -1;
  kyr::Store(Shared().zdrPos, pos);
  if (type != ZDR_POS_RELATIVE_TO_UPPER) return pos;
  // Read afresh for each relative request; the store below also renews the cached threshold with
  // which ZdrSetPos computes relative moves.
  const std::int32_t upper = z->server.GetZDriveUpperThreshold(kModule, err, ErrorRec());
  if (Failed(err)) return -1;
  kyr::Store(Shared().zdrUpperThreshold, upper);
  // The difference is formed in 64 bits and then saturated, so extreme values clamp instead of
  // wrapping. A position of 12000 with the threshold at 10000 gives 2000.
  return plat::SaturateToInt32(static_cast<std::int64_t>(pos) - upper);
}

// ZdrGetPos without resetting the error flag.
std::int32_t GetPos(ZdrHandle* z, std::int32_t type, std::uint32_t* err) {
  std::int32_t control = 0;
  if (Bound(z)) {
    control = ReadServerPos(z, type, err);
  } else {
    // Widened to 64 bits so that the subtraction below cannot overflow.
    const std::int64_t absolute = kyr::Load(Shared().zdrPos);
    // Without a server any type other than the relative one is read as absolute, with no error. In
    // the state after a first open, position and threshold are both 10000, so the relative
    // position is 0.
    const bool relative = type == ZDR_POS_RELATIVE_TO_UPPER;
    control = plat::SaturateToInt32(relative ? absolute - kyr::Load(Shared().zdrUpperThreshold) : absolute);
  }
  // After a server error control is -1 and is converted all the same, so callers have to judge by
  // err and not by the value returned.
  return LcvPhyToLog(control, z->conv());
}

// The initial state read from the server at open.
void ReadInitialServerState(ZdrHandle* z, std::uint32_t* err) {
  // The modes are needed first, as they decide how the position is read. An error that is not
  // forgiven ends the reading and stays in err.
  const std::int32_t modes = z->server.GetZDriveModes(kModule, err, ErrorRec());
  ForgiveWaitErrors(err);
  if (Failed(err)) return;
  // With a single mode the position is read relative to the upper threshold, and the threshold
  // itself is not fetched.
  if (modes == 1) {
    // Zero goes in before the read, so that it remains as the position when the read fails with a
    // forgiven error.
    kyr::Store(Shared().zdrPos, 0);
    z->conv()->currentControl = 0;
    // The result is dropped; the call is made for the position that ReadServerPos stores on the
    // way.
    GetPos(z, ZDR_POS_RELATIVE_TO_UPPER, err);
    ForgiveWaitErrors(err);
    return;
  }
  // The number of modes is passed on as the position type: 2 modes give type 2, the absolute
  // position.
  GetPos(z, modes, err);
  ForgiveWaitErrors(err);
  if (Failed(err)) return;
  const std::int32_t upper = z->server.GetZDriveUpperThreshold(kModule, err, ErrorRec());
  // Stored before errors are forgiven, because afterwards the answer of a failed call could no
  // longer be told from a good one.
  if (!Failed(err)) kyr::Store(Shared().zdrUpperThreshold, upper);
  ForgiveWaitErrors(err);
}

// The two columns of the conversion data, copied out of the block after a
// check that they lie inside it.
bool ConversionColumns(ZdrHandle* z, std::vector<std::int32_t>* control, std::vector<std::int32_t>* selected) {
  const LcvDataHandle* c = z->conv();
  const std::int64_t rows = c->rowCount;
  // Held in 64 bits, as four times a large 32-bit row count would overflow.
  const std::int64_t bytes = 4 * rows;
  // Each column has to begin behind the header and end within convSize. A negative row count is
  // refused first, since it would make the end checks pass.
  if (rows < 0 || c->controlColumnOffset < static_cast<std::int32_t>(sizeof(LcvDataHandle)) ||
      c->selectedColumnOffset < static_cast<std::int32_t>(sizeof(LcvDataHandle)) ||
      c->controlColumnOffset + bytes > z->convSize || c->selectedColumnOffset + bytes > z->convSize) {
    return false;
  }
  // The column offsets count bytes from the start of the header, hence the byte pointer.
  const auto* base = reinterpret_cast<const unsigned char*>(c);
  control->resize(static_cast<std::size_t>(rows));
  selected->resize(static_cast<std::size_t>(rows));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (rows > 0) {
    std::memcpy(control->data(), base + c->controlColumnOffset, static_cast<std::size_t>(bytes));
    std::memcpy(selected->data(), base + c->selectedColumnOffset, static_cast<std::size_t>(bytes));
  }
  return true;
}

// The control value of a logical value, as LcvLogToPhy without clamping.
bool UnclampedControl(ZdrHandle* z, std::int32_t logical, std::int32_t* control) {
  std::vector<std::int32_t> controlColumn, selectedColumn;
  // Works on copies of the columns, so a failed bounds check leaves both the conversion data and
  // the output untouched.
  if (!ConversionColumns(z, &controlColumn, &selectedColumn)) return false;
  // Finds the logical value in the selected column and interpolates the matching value of the
  // control column. The current position and the limits in the conversion data are not changed, in
  // contrast to the calls that set a position.
  const std::int32_t c = LcvLinIpolInt(static_cast<std::int32_t>(controlColumn.size()), selectedColumn.data(),
                                       controlColumn.data(), logical);
  *control = LcvScaleInt(c, z->conv()->controlDivider, z->conv()->controlFactor);
  return true;
}

}  // namespace

QZ_EXPORT ZdrHandle* QZAPI ZdrOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  ZdrHandle* z = kyr::NewRecord<ZdrHandle>(kModule, err);
  if (z == nullptr) return nullptr;
  // ReadDriveData runs as a callback within the open, so after success the conversion data is in
  // place for the code below. On failure the record is freed here and the caller gets NULL with
  // the reason in err.
  if (!kyr::OpenComponent(*z, name, mode, {kModule}, err, [z](std::uint32_t* e) { return ReadDriveData(z, e); })) {
    kyr::DeleteRecord(z);
    return nullptr;
  }
  if (Bound(z)) {
    ReadInitialServerState(z, err);  // any other error stays; the handle is returned all the same
  } else if (g_openCount.load() == 0) {
    // The first handle of the process starts the demo drive with position and upper threshold both
    // at 10000, which makes the relative position 0.
    kyr::Store(Shared().zdrPos, 10000);
    kyr::Store(Shared().zdrUpperThreshold, 10000);
    // The handle's conversion data keeps its own current control value, which has to agree with
    // the shared position.
    z->conv()->currentControl = 10000;
  } else {
    // With other handles open, with or without server, the shared position is taken over and not
    // reset, so a second open does not move the drive under the first.
    z->conv()->currentControl = kyr::Load(Shared().zdrPos);
  }
  // Counted only once the open has succeeded, and after the test above, which must still see 0 for
  // the first handle.
  g_openCount.fetch_add(1);
  return z;
}

QZ_EXPORT void QZAPI ZdrClo(ZdrHandle* zdr, std::uint32_t* err) {
  // The error flag is not cleared first. NULL closes nothing; any other
  // pointer that is no open focus drive is error 17.
  if (zdr == nullptr || !kyr::CheckHandle(zdr, kModule, err)) return;
  // The server is closed while the record still exists, because the call works on the handle; once
  // the record is deleted the caller's pointer must not be used again.
  kyr::CloseComponentServer(*zdr, err);
  // When the count returns to 0, the next open without server starts again at 10000.
  g_openCount.fetch_sub(1);
  kyr::DeleteRecord(zdr);
}

QZ_EXPORT char* QZAPI ZdrGetDescription(ZdrHandle* zdr, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return nullptr;
  return kyr::DescriptionOf(*zdr, zdr->server.GetZDriveDescription, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI ZdrGetAllPosModes(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // The demo drive answers 2 because GetPos and ZdrSetPos emulate both the relative and the
  // absolute type.
  return Bound(zdr) ? zdr->server.GetZDriveModes(kModule, err, ErrorRec()) : 2;
}

QZ_EXPORT std::int32_t QZAPI ZdrGetPos(ZdrHandle* zdr, std::int32_t type, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // The result is in the selected unit. As 0 is also what a bad handle returns, only err tells the
  // two apart.
  return GetPos(zdr, type, err);
}

QZ_EXPORT std::int32_t QZAPI ZdrSetPos(ZdrHandle* zdr, std::int32_t position, std::int32_t type, std::uint32_t* err) {
  ClearFlag(err);
  // A refused call hands the requested position back unchanged, here and for an unknown type, so
  // success shows in err alone.
  if (!kyr::CheckHandle(zdr, kModule, err)) return position;
  LcvDataHandle* conv = zdr->conv();
  std::int32_t target = 0;
  std::int32_t sent = 0;
  if (type == ZDR_POS_ABSOLUTE) {
    // An absolute position needs one conversion, and the server gets the same control value that
    // is stored.
    target = LcvLogToPhy(position, conv);
    sent = target;
  } else if (type == ZDR_POS_RELATIVE_TO_UPPER) {
    // The cached threshold is used; the server is not asked. Reads that fetch the threshold
    // therefore store it, and a stale copy would shift relative moves.
    const std::int32_t upper = kyr::Load(Shared().zdrUpperThreshold);
    // The zero position is converted to the selected unit, the request is added there, and the sum
    // goes back to control units. If one unit is 10 counts and the threshold is 10000, a request
    // of 50 becomes 1000 + 50 = 1050, a target of 10500 and a value sent of 500.
    const std::int64_t logical = static_cast<std::int64_t>(position) + LcvPhyToLog(upper, conv);
    target = LcvLogToPhy(plat::SaturateToInt32(logical), conv);
    // The server expects a relative move as a distance from the threshold in control units. It is
    // taken from the converted target, so it includes any clamping.
    sent = plat::SaturateToInt32(static_cast<std::int64_t>(target) - upper);
  } else {
    Fail(err, kModule, kyr::kErrBadParameter);
    return position;
  }
  // The absolute target is stored for a relative move too, since GetPos subtracts the threshold
  // itself.
  kyr::Store(Shared().zdrPos, target);
  if (Bound(zdr)) zdr->server.SetZDrivePos(sent, type, kModule, err, ErrorRec());
  kyr::MarkChanged(Shared().zdrPosChg);
  // The logical value that the conversion data holds after the move, which can differ from the
  // request when the target was clamped to the limits.
  return conv->currentLogical;
}

QZ_EXPORT std::int32_t QZAPI ZdrSetOffs(ZdrHandle* zdr, std::int32_t offset, std::int32_t passThrough,
                                        std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  LcvDataHandle* conv = zdr->conv();
  // The offset starts from the cached position, not from a fresh server read.
  const std::int32_t old = kyr::Load(Shared().zdrPos);
  // The offset is in the selected unit, so it is added to the converted position and not to the
  // control value. The 64-bit sum is saturated before it is converted back.
  const std::int64_t logical = static_cast<std::int64_t>(offset) + LcvPhyToLog(old, conv);
  const std::int32_t target = LcvLogToPhy(plat::SaturateToInt32(logical), conv);
  kyr::Store(Shared().zdrPos, target);
  if (Bound(zdr)) {
    // Sends the distance left after clamping and not the requested one: from 10000, a target
    // clamped at 10200 sends 200 even if the offset asked for 500 counts.
    zdr->server.SetZDriveOffs(plat::SaturateToInt32(static_cast<std::int64_t>(target) - old), passThrough, kModule, err,
                              ErrorRec());
  }
  kyr::MarkChanged(Shared().zdrPosChg);
  // This result is in control units, whereas ZdrSetPos returns a logical value.
  return kyr::Load(Shared().zdrPos);
}

QZ_EXPORT std::int32_t QZAPI ZdrIsMoving(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // Without a server a move is finished as soon as the shared position is stored, so the drive is
  // never seen moving.
  return Bound(zdr) ? zdr->server.IsZDriveMoving(kModule, err, ErrorRec()) : 0;
}

QZ_EXPORT std::int32_t QZAPI ZdrGetLowLimit(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  return LcvGetMinLogDataValue(zdr->conv());
}

QZ_EXPORT std::int32_t QZAPI ZdrGetUpperLimit(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  return LcvGetMaxLogDataValue(zdr->conv());
}

QZ_EXPORT std::int32_t QZAPI ZdrSetLowLimit(ZdrHandle* zdr, std::int32_t limit, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  LcvDataHandle* conv = zdr->conv();
  std::int32_t control = 0;
  // The ordinary conversion clamps to the limits now in force, so a limit could not be widened
  // with it. The unclamped value is held against the drive's fixed bound instead: with MinPhyData
  // at 1000, a limit that converts to 999 is refused and 1000 is accepted.
  if (!UnclampedControl(zdr, limit, &control) || control < zdr->minPhyData) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return 0;
  }
  // Logical and control values are set as pairs so that both describe the same point. The current
  // position in the conversion data goes to the limit as well, but neither the shared position nor
  // the server's drive is moved.
  conv->minLogical = limit;
  conv->currentLogical = limit;
  conv->minControl = control;
  conv->currentControl = control;
  return limit;
}

QZ_EXPORT std::int32_t QZAPI ZdrSetUpperLimit(ZdrHandle* zdr, std::int32_t limit, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  LcvDataHandle* conv = zdr->conv();
  std::int32_t control = 0;
  // Mirrors ZdrSetLowLimit: a control value equal to MaxPhyData is still accepted. The new limit
  // is not compared with the lower one.
  if (!UnclampedControl(zdr, limit, &control) || control > zdr->maxPhyData) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return 0;
  }
  // As for the lower limit, the handle's current position is put on the new limit without a move.
  conv->maxLogical = limit;
  conv->currentLogical = limit;
  conv->maxControl = control;
  conv->currentControl = control;
  return limit;
}

QZ_EXPORT char* QZAPI ZdrGetAllUnits(ZdrHandle* zdr, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return nullptr;
  // A useless buffer and a missing entry share one error, which names ColumnName as the entry.
  if (buf == nullptr || size < 1 || LcvGetLogDataNames(Oper(zdr), File(zdr), buf, size) == nullptr) {
    Fail(err, kModule, kyr::kErrNoEntry, "ColumnName", Oper(zdr), File(zdr));
    return nullptr;
  }
  return buf;
}

QZ_EXPORT char* QZAPI ZdrGetUnits(ZdrHandle* zdr, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return nullptr;
  return kyr::CopyTextOut(kModule, buf, size, zdr->units, err);
}

QZ_EXPORT std::int64_t QZAPI ZdrGetCal(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // Packs factor and divider of the selected unit column into one 64-bit value. They change with
  // ZdrSelectUnits and are separate from micronsPerCount.
  return qz::MakeValuePair(zdr->conv()->selectedFactor, zdr->conv()->selectedDivider);
}

QZ_EXPORT std::int32_t QZAPI ZdrSelectUnits(ZdrHandle* zdr, const char* unit, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  char names[kUnitNamesSize] = {};
  bool found = false;
  if (unit != nullptr && LcvGetLogDataNames(Oper(zdr), File(zdr), names, sizeof(names)) != nullptr) {
    // The names are split at blanks and line ends and compared whole and with regard to case, so
    // "um" does not match "UM" or the start of a longer name.
    for (const std::string_view name : plat::Tokens(names, " \r\n\t")) found = found || name == unit;
  }
  // An unknown unit is turned away before anything is changed, so the previous column and unit
  // name remain in use.
  if (!found) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return 0;
  }
  // The new column goes into the existing block, which is neither enlarged nor replaced, so
  // pointers from conv() remain usable.
  const std::int32_t result = LcvNewLogDataUnit(Oper(zdr), File(zdr), unit, zdr->conv());
  plat::CopyText(zdr->units, sizeof(zdr->units), unit);
  return result;
}

QZ_EXPORT std::int32_t QZAPI ZdrGetHrdwError(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  return kyr::HardwareErrorOf(*zdr, zdr->server.GetZdriveErr, err);
}

QZ_EXPORT std::int32_t QZAPI ZdrGetChg(ZdrHandle* zdr, std::int32_t* position, std::int32_t* upperThreshold,
                                       std::int32_t* lowerThreshold, std::int32_t* stepWidth, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // All four outputs are required and are checked before the change flags are touched, so a
  // refused call loses no pending change.
  if (position == nullptr || upperThreshold == nullptr || lowerThreshold == nullptr || stepWidth == nullptr) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return 0;
  }
  if (Bound(zdr)) {
    const std::int32_t result = zdr->server.GetZdriveChng(position, upperThreshold, lowerThreshold, stepWidth, kModule, err,
                                             ErrorRec());
    // A reported change of the upper threshold makes the cached copy stale, and ZdrSetPos computes
    // with that copy, so the new value is fetched at once. An error of this second call shows in
    // err, while the result is still that of the first.
    if (!Failed(err) && *upperThreshold != 0) {
      const std::int32_t upper = zdr->server.GetZDriveUpperThreshold(kModule, err, ErrorRec());
      if (!Failed(err)) kyr::Store(Shared().zdrUpperThreshold, upper);
    }
    return result;
  }
  // The flags belong to the shared state and not to a handle, so handles without server draw on
  // the same set.
  kyr::SharedState& s = Shared();
  *position = kyr::TakeChange(s.zdrPosChg);
  *upperThreshold = kyr::TakeChange(s.zdrSecondChg);
  *lowerThreshold = kyr::TakeChange(s.zdrThirdChg);
  *stepWidth = kyr::TakeChange(s.zdrStepWidthChg);
  return 1;
}

QZ_EXPORT char* QZAPI ZdrLogPosToAsc(ZdrHandle* zdr, char* buf, std::int32_t size, std::int32_t value,
                                     std::int32_t decimals, const char* unit, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return nullptr;
  // A zero factor (the divisor) gives NULL, never a division by zero.
  return LcvToAsc(buf, size, value, decimals, unit, zdr->conv());
}

QZ_EXPORT std::int32_t QZAPI ZdrMoveConst(ZdrHandle* zdr, std::int32_t speed, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // Without a server there is no motion at constant speed: the shared position stays as it is and
  // the result is 0.
  return Bound(zdr) ? zdr->server.MoveZdrive(speed, kModule, err, ErrorRec()) : 0;
}

QZ_EXPORT void QZAPI ZdrStopMoveConst(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return;
  if (Bound(zdr)) zdr->server.StopZdriveMove(kModule, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI ZdrGetLowThreshold(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // Thresholds are passed in control units and are not converted to the selected unit, unlike
  // positions.
  if (!Bound(zdr)) return kyr::Load(Shared().zdrLowThreshold);
  const std::int32_t answer = zdr->server.GetZDriveLowerThreshold(kModule, err, ErrorRec());
  // A failed answer is returned but not cached, so the last good threshold survives.
  if (!Failed(err)) kyr::Store(Shared().zdrLowThreshold, answer);
  return answer;
}

QZ_EXPORT std::int32_t QZAPI ZdrGetUpperThreshold(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  if (!Bound(zdr)) return kyr::Load(Shared().zdrUpperThreshold);
  const std::int32_t answer = zdr->server.GetZDriveUpperThreshold(kModule, err, ErrorRec());
  // Keeps the zero position for relative moves in step with the server.
  if (!Failed(err)) kyr::Store(Shared().zdrUpperThreshold, answer);
  return answer;
}

QZ_EXPORT std::int32_t QZAPI ZdrSetLowThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // The demo drive accepts any value and reports 1; it makes no comparison with the upper
  // threshold or the limits.
  const std::int32_t result = Bound(zdr) ? zdr->server.SetZDriveLowerThreshold(threshold, kModule, err, ErrorRec()) : 1;
  if (!Failed(err)) kyr::Store(Shared().zdrLowThreshold, threshold);
  return result;
}

QZ_EXPORT std::int32_t QZAPI ZdrSetUpperThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  const std::int32_t result = Bound(zdr) ? zdr->server.SetZDriveUpperThreshold(threshold, kModule, err, ErrorRec()) : 1;
  // A new upper threshold shifts the zero of relative positions without moving the drive: at
  // 12000, raising it from 10000 to 11000 changes the relative position from 2000 to 1000.
  if (!Failed(err)) kyr::Store(Shared().zdrUpperThreshold, threshold);
  return result;
}

QZ_EXPORT std::int32_t QZAPI ZdrSetStepWidth(ZdrHandle* zdr, std::int32_t width, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  // The widths 0 to 4 are valid. This is tested before the choice of server or demo mode, so both
  // refuse the same values.
  if (width < 0 || width > 4) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return -1;
  }
  if (Bound(zdr)) {
    zdr->server.SetZDriveStep(width, kModule, err, ErrorRec());
    if (Failed(err)) return -1;
    // Stored only after the server has accepted the width. No change is marked here, because
    // ZdrGetChg asks the server when one is bound.
    kyr::Store(Shared().zdrStepWidth, width);
  } else {
    kyr::Store(Shared().zdrStepWidth, width);
    kyr::MarkChanged(Shared().zdrStepWidthChg);
  }
  return width;
}

QZ_EXPORT std::int32_t QZAPI ZdrGetStepWidth(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  if (!Bound(zdr)) return kyr::Load(Shared().zdrStepWidth);
  const std::int32_t answer = zdr->server.GetZDriveStep(kModule, err, ErrorRec());
  // An answer of -1 is not cached even when the error flag is clear, since it is no valid width.
  if (answer != -1 && !Failed(err)) kyr::Store(Shared().zdrStepWidth, answer);
  return answer;
}

QZ_EXPORT void QZAPI ZdrGetVersion(ZdrHandle* zdr, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return;
  kyr::VersionOf(*zdr, zdr->server.GetZDriveVersion, buf, size, err);
}

QZ_EXPORT void QZAPI ZdrGetState(ZdrHandle* zdr, std::int32_t* s1, std::int32_t* s2, std::int32_t* s3,
                                 std::int32_t* s4, std::int32_t* s5, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return;
  // Without a server the five values are reported as zeros.
  std::int32_t state[5] = {};
  if (Bound(zdr)) {
    // This entry may be absent from a server, and a call through a null pointer would crash, so it
    // is reported as not implemented.
    if (zdr->server.GetZDriveState == nullptr) {
      Fail(err, kModule, kyr::kErrNotImplemented);
      return;
    }
    zdr->server.GetZDriveState(state, 5, kModule, err, ErrorRec());
  }
  std::int32_t* outputs[5] = {s1, s2, s3, s4, s5};
  for (int i = 0; i < 5; ++i) {
    // Each output may be NULL on its own, so a caller can ask for just the values it needs.
    if (outputs[i] != nullptr) *outputs[i] = state[i];
  }
}

QZ_EXPORT std::int32_t QZAPI ZdrSetManualControl(ZdrHandle* zdr, std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  return kyr::SetManualControl(*zdr, zdr->server.SetZDriveManualControl, on, err);
}

QZ_EXPORT std::int32_t QZAPI ZdrGetManualControl(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  return kyr::GetManualControl(*zdr, zdr->server.GetZDriveManualControl, err);
}

QZ_EXPORT std::int32_t QZAPI ZdrSetRamp(ZdrHandle* zdr, std::int32_t ramp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  // Both ends are allowed, and the range holds with and without a server.
  if (ramp < 0 || ramp > 65535) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return -1;
  }
  if (!Bound(zdr)) {
    g_ramp.store(ramp);
    return ramp;
  }
  if (zdr->server.SetZDriveRamp == nullptr) {
    Fail(err, kModule, kyr::kErrNotImplemented);
    return -1;
  }
  // The server's own result is returned, and g_ramp keeps the value of the demo drive.
  return zdr->server.SetZDriveRamp(ramp, kModule, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI ZdrGetRamp(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  if (!Bound(zdr)) return g_ramp.load();
  if (zdr->server.GetZDriveRamp == nullptr) {
    Fail(err, kModule, kyr::kErrNotImplemented);
    return -1;
  }
  return zdr->server.GetZDriveRamp(kModule, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI ZdrSetMaxSpeed(ZdrHandle* zdr, std::int32_t speed, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  // Negative speeds are allowed up to the same magnitude: with MaxCountNo at 100000, -100000
  // passes and 100001 fails. The value is widened first because the magnitude of the smallest
  // 32-bit integer does not fit in 32 bits.
  if (std::llabs(static_cast<long long>(speed)) > static_cast<long long>(zdr->maxCountNo)) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return -1;
  }
  if (!Bound(zdr)) {
    g_maxSpeed.store(speed);
    return speed;
  }
  if (zdr->server.SetZDriveMaxSpeed == nullptr) {
    Fail(err, kModule, kyr::kErrNotImplemented);
    return -1;
  }
  return zdr->server.SetZDriveMaxSpeed(speed, kModule, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI ZdrGetMaxSpeed(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return -1;
  if (!Bound(zdr)) return g_maxSpeed.load();
  if (zdr->server.GetZDriveMaxSpeed == nullptr) {
    Fail(err, kModule, kyr::kErrNotImplemented);
    return -1;
  }
  return zdr->server.GetZDriveMaxSpeed(kModule, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI ZdrInitialize(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // The demo drive has nothing to initialise and reports success.
  if (!Bound(zdr)) return 1;
  if (zdr->server.InitializeZDrive == nullptr) {
    Fail(err, kModule, kyr::kErrNotImplemented);
    return 0;
  }
  return zdr->server.InitializeZDrive(kModule, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI ZdrBreak(ZdrHandle* zdr, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  if (!Bound(zdr)) return 1;
  if (zdr->server.BreakZDrive == nullptr) {
    Fail(err, kModule, kyr::kErrNotImplemented);
    return 0;
  }
  return zdr->server.BreakZDrive(kModule, err, ErrorRec());
}

QZ_EXPORT double QZAPI ZdrMicronsFromControl(ZdrHandle* zdr, std::int32_t control, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0.0;
  // Only the slope of the calibration is applied, no offset, so control value 0 is 0 microns
  // whatever Pos1 says. At 0.05 microns per count, 2000 counts are 100 microns.
  const double microns = static_cast<double>(control) * zdr->micronsPerCount;
  return std::isfinite(microns) ? microns : 0.0;
}

QZ_EXPORT std::int32_t QZAPI ZdrControlFromMicrons(ZdrHandle* zdr, double microns, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // Infinite or undefined input gives 0 without an error, so a caller cannot tell it from a true
  // 0.
  if (zdr->micronsPerCount == 0.0 || !std::isfinite(zdr->micronsPerCount) || !std::isfinite(microns)) return 0;
  // The fraction is cut off: at 0.05 microns per count, 0.99 microns are 19.8 counts and give 19.
  return plat::TruncToInt32(microns / zdr->micronsPerCount);  // an overflow clamps
}

QZ_EXPORT double QZAPI ZdrSpeedFromCounts(ZdrHandle* zdr, std::int32_t counts, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0.0;
  const double speed = static_cast<double>(counts) * zdr->speedOfOneCount;
  // A product that is not finite is reported as 0, with the error flag left clear.
  return std::isfinite(speed) ? speed : 0.0;
}

QZ_EXPORT std::int32_t QZAPI ZdrCountsFromSpeed(ZdrHandle* zdr, double speed, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // SpeedOfOneCount is not checked at open, so a zero from the data file is caught here before the
  // division.
  if (zdr->speedOfOneCount == 0.0 || !std::isfinite(zdr->speedOfOneCount) || !std::isfinite(speed)) return 0;
  return plat::TruncToInt32(speed / zdr->speedOfOneCount);  // an overflow clamps
}

QZ_EXPORT std::int32_t QZAPI ZdrGetMaximumAdmissableSpeed(ZdrHandle* zdr, std::int32_t* maxCounts,
                                                          std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(zdr, kModule, err)) return 0;
  // The answer is the handle's MaxCountNo, the same bound that ZdrSetMaxSpeed enforces; the server
  // is not asked.
  if (maxCounts == nullptr) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return 0;
  }
  *maxCounts = zdr->maxCountNo;
  return 1;
}
