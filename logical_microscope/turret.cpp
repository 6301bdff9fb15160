// The objective turret: opening "Turret", "Turret2" or the pseudo-component
// "AutoTurret", translating between the stand's control values and the
// selected position unit, and the turret functions, served by the bound
// server or kept in the shared state.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/turret_internal.h"
#include "platform/ini.h"

namespace kyr::turret {

namespace {

constexpr std::int32_t kType = kTypeTurret;

constexpr char kStereoWord[] = "XJ-SERIES";
// The names are separated by a space and match those that IsUnitName accepts; the two must be
// changed together. TurGetAllUnits takes its minimum buffer size from this array.
constexpr char kAllUnits[] = "Control HoleID";
constexpr int kStandNameSize = 30;
constexpr int kElementSize = 10;

// Counts handles with and without a server. TurOpn seeds the shared state only while it is 0, so
// the count must go up once per successful open and down once per close.
std::atomic<std::int16_t> g_openCount{0};  // turret handles open in this process

bool IsStereoStand() {
  char stand[kStandNameSize] = {};
  if (GetKyrStand(stand, sizeof stand) == 0) return false;
  return std::strstr(stand, kStereoWord) != nullptr;
}

// "AutoTurret" needs a nonzero mode because TurOpn chooses the real turret from the id that it
// reads, and only in that mode. The two plain names are accepted in any mode.
bool IsOpenName(const char* name, std::int32_t mode) {
  if (name == nullptr) return false;
  if (std::strcmp(name, "Turret") == 0 || std::strcmp(name, "Turret2") == 0) return true;
  return std::strcmp(name, "AutoTurret") == 0 && mode != 0;
}

bool IsUnitName(const char* name) {
  return name != nullptr && (std::strcmp(name, "Control") == 0 || std::strcmp(name, "HoleID") == 0);
}

// Rows count from 0 in the code and from 1 in the data file, so row 0 is read from "O1".
std::string RowKey(int row) { return "O" + std::to_string(row + 1); }

// Later steps size both column vectors from this length, so it is checked before it is stored. A
// length of 0 passes and gives a turret with no rows. A negative or too large one is reported like
// a missing entry.
bool ReadTableLength(TurHandle& h, std::uint32_t* err) {
  const std::int32_t length = GetNamedInt(h.operSection, "TableLength", h.dataFile);
  if (length < 0 || length > kMaxTableLength) {
    Fail(err, kType, kErrNoEntry, "TableLength", h.operSection, h.dataFile);
    return false;
  }
  h.tableLength = length;
  return true;
}

// Element `column` of row O<row+1>; false with the reader's error.
bool ReadElement(const TurHandle& h, int row, std::int32_t column, std::int32_t* value, std::uint32_t* err) {
  // Holds nine characters and the terminator, which bounds the text of a single table element.
  char element[kElementSize] = {};
  if (GetNamedData(h.operSection, RowKey(row).c_str(), column, element, sizeof element, h.dataFile, kType, err,
                   ErrorRec()) == 0)
    return false;
  *value = plat::ParseInt32(element);
  return true;
}

// Element `column` of rows O1 to On; false with the reader's error.
bool ReadColumn(const TurHandle& h, std::int32_t column, std::vector<std::int32_t>& values, std::uint32_t* err) {
  // The vector gets its full size before the loop, since ReadElement writes through pointers into
  // it and growing it would move the elements.
  values.assign(static_cast<std::size_t>(h.tableLength), 0);
  for (int row = 0; row < h.tableLength; ++row)
    if (!ReadElement(h, row, column, &values[static_cast<std::size_t>(row)], err)) return false;
  return true;
}

// Row by row, the control element before the unit element: the first
// element missing in that order gives the error.
bool ReadColumns(TurHandle& h, std::uint32_t* err) {
  char controlName[kSectionSize] = {};
  // The data file chooses the starting unit under "Units" and names the control column under
  // "ControlName". TurSelectUnits can later replace the unit column, but the control column stays
  // fixed for the life of the handle.
  GetNamedString(h.operSection, "Units", h.units, sizeof h.units, h.dataFile);
  GetNamedString(h.operSection, "ControlName", controlName, sizeof controlName, h.dataFile);
  const std::int32_t controlColumn = ColumnNumber(h, controlName);
  const std::int32_t unitColumn = ColumnNumber(h, h.units);
  const auto rows = static_cast<std::size_t>(h.tableLength);
  // Both vectors get the same length, so a row found in one can be used as an index into the
  // other. RowOfPosition, RowOfControl and their callers depend on this.
  h.controlColumn.assign(rows, 0);
  h.unitColumn.assign(rows, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    if (!ReadElement(h, static_cast<int>(row), controlColumn, &h.controlColumn[row], err) ||
        !ReadElement(h, static_cast<int>(row), unitColumn, &h.unitColumn[row], err))
      return false;
  }
  return true;
}

// The stand's hole count must match the table; 0 with error 28 means the
// server cannot tell.
bool CheckHoleCount(TurHandle& h, std::uint32_t* err) {
  const std::int32_t holes = h.server.GetMaxTurretHoles(kType, err, ErrorRec());
  // All three conditions are needed: another error number, or a nonzero count beside an error,
  // still fails the open. The flag and the error record are both reset, so the caller sees no
  // trace of the missing function.
  if (Failed(err) && holes == 0 && ErrorRec()->number == kErrNotImplemented) {
    ClearFlag(err);
    *ErrorRec() = ErrorRecord{};
  }
  if (Failed(err)) return false;
  if (holes == -1) {
    Fail(err, kType, kErrUnexpectedResult);
    return false;
  }
  // With a table of six rows, a server count of 7 fails the open, 6 passes, and 0 passes because
  // there is nothing to compare.
  if (holes > 0 && holes != h.tableLength) {
    Fail(err, kType, kErrHoleCount);
    return false;
  }
  return true;
}

// The first turret handle of a process without server seeds the shared
// turret id and position from the data file (a missing key keeps the
// shared value).
void SeedSharedState(TurHandle& h) {
  // The shared value serves as the default for each key, and the outcome is stored both in the
  // handle and back in the shared state so that the two start out equal.
  SharedState& s = Shared();
  h.turretId = plat::GetPrivateProfileInt(h.operSection, "TurretID", Load(s.turId), h.dataFile);
  h.currentControl = plat::GetPrivateProfileInt(h.operSection, "InitialControlValue", Load(s.turPos), h.dataFile);
  Store(s.turId, h.turretId);
  Store(s.turPos, h.currentControl);
}

// Undoes an open that failed after the server was bound; the open's error
// flag stays set.
TurHandle* FailOpen(TurHandle* h) {
  // The server is let go before the record is deleted, because the record holds what is needed to
  // do so. TurOpn also comes here when reading the server names or binding failed.
  AbandonServer(*h);
  kyr::DeleteRecord(h);
  return nullptr;
}

// If the server fails, the last shared id is returned with the flag set, so a nonzero result alone
// does not prove success. A good answer is copied to the handle and the shared state.
std::int32_t ReadTurretId(TurHandle& h, std::uint32_t* err) {
  SharedState& s = Shared();
  if (h.bound == 1) {
    const std::int32_t id = h.server.GetTurretID(kType, err, ErrorRec());
    if (Failed(err)) return Load(s.turId);
    h.turretId = id;
    Store(s.turId, id);
  }
  return Load(s.turId);
}

// The current position in the selected unit; the error stays in the flag.
std::int32_t ReadPosition(TurHandle& h, std::uint32_t* err) {
  // Obtains a control value from the server, the data file or the shared state, then turns it into
  // the selected unit by finding its row. With control values 1, 2, 3 and unit values 10, 20, 30,
  // control 2 is found in row 1 and gives position 20.
  SharedState& s = Shared();
  std::int32_t control = 0;
  if (h.bound == 1) {
    control = h.server.GetActiveLens(kType, err, ErrorRec());
    if (Failed(err)) {
      // A failed read also clears the shared position, so an outdated value is not passed on as
      // the current one.
      Store(s.turPos, 0);
      return 0;
    }
    h.currentControl = control;
    Store(s.turPos, control);
  } else if (h.stereoStand != 0) {
    // A stereo stand without a server keeps its position in the data file, under the key that
    // StoreControlValue writes, so it outlasts the process.
    control = GetNamedInt(h.operSection, "CurrentTurretPos", h.dataFile);
  } else {
    control = Load(s.turPos);
  }
  // Control 0 means that there is no current position. It returns 0 without an error and skips the
  // table, whereas a nonzero control missing from the table is an error.
  if (control == 0) {
    Store(s.turPos, 0);
    return 0;
  }
  const int row = RowOfControl(h, control);
  if (row < 0) {
    Fail(err, kType, kErrLogical);
    return 0;
  }
  h.currentPosition = h.unitColumn[static_cast<std::size_t>(row)];
  return h.currentPosition;
}

// Keeps a control value set without server; a stereo stand keeps it in
// the data file.
void StoreControlValue(TurHandle& h, std::int32_t control, std::uint32_t* err) {
  // The handle and the shared state take the new value before the file is written, so they hold it
  // even when the write then reports an error.
  h.currentControl = control;
  Store(Shared().turPos, control);
  if (h.stereoStand == 0) return;
  const std::string text = std::to_string(control);
  if (!plat::WritePrivateProfileString(h.operSection, "CurrentTurretPos", text.c_str(), h.dataFile))
    Fail(err, kType, kErrWriteFailed, h.dataFile);
}

// An optional function that a bound server lacks: error 28.
template <typename Fn>
bool Missing(Fn fn, std::uint32_t* err) {
  // A template, because the server functions have different pointer types. Callers must return
  // when this is true, since the next step calls through the pointer.
  if (fn != nullptr) return false;
  Fail(err, kType, kErrNotImplemented);
  return true;
}

bool ValidBuffer(const char* buf, std::int32_t size, std::uint32_t* err) {
  if (buf != nullptr && size >= 1) return true;
  Fail(err, kType, kErrBadParameter);
  return false;
}

}  // namespace

// Returns the first matching row, so if two rows carry the same unit value the later one cannot be
// reached by position.
int RowOfPosition(const TurHandle& h, std::int32_t position) {
  for (std::size_t row = 0; row < h.unitColumn.size(); ++row)
    if (h.unitColumn[row] == position) return static_cast<int>(row);
  return -1;
}

// The reverse direction of RowOfPosition: it finds the row for a control value, and the caller
// then reads the unit column there.
int RowOfControl(const TurHandle& h, std::int32_t control) {
  for (std::size_t row = 0; row < h.controlColumn.size(); ++row)
    if (h.controlColumn[row] == control) return static_cast<int>(row);
  return -1;
}

// Columns count from 1, so 0 is free to mean no such column. A null or empty name gives 0 without
// reading the data file.
std::int32_t ColumnNumber(const TurHandle& h, const char* columnName) {
  if (columnName == nullptr || columnName[0] == '\0') return 0;
  return GetNamedSubstringIndex(h.operSection, "ColumnName", columnName, h.dataFile);
}

}  // namespace kyr::turret

using namespace kyr;
using namespace kyr::turret;

// Proposes the name and mode to pass to TurOpn. Both outputs are reset first, so a return of 0
// leaves an empty name and mode 0.
QZ_EXPORT std::int32_t QZAPI TurGetOpnParams(char* name, std::int32_t size, std::int32_t* mode) {
  plat::CopyText(name, size, "");
  if (mode != nullptr) *mode = 0;
  const bool first = GetKyrServerEnabled("Turret") != 0;
  const bool second = GetKyrServerEnabled("Turret2") != 0;
  if (!first && !second) return 0;
  const char* chosen = nullptr;
  std::int32_t chosenMode = 0;
  // With only one turret enabled there is no choice to make, and that turret's own mode is passed
  // on unchanged.
  if (first != second) {
    chosen = first ? "Turret" : "Turret2";
    chosenMode = GetKyrMode(chosen);
  } else {
    // With both enabled, two nonzero modes give "AutoTurret" with mode 1, which is the nonzero
    // mode that IsOpenName demands for that name. If only the second has a nonzero mode the result
    // is "Turret2" and 1; if neither has, it is "Turret" and 0.
    const bool firstBound = GetKyrMode("Turret") != 0;
    const bool secondBound = GetKyrMode("Turret2") != 0;
    if (firstBound && secondBound) {
      chosen = "AutoTurret";
    } else {
      chosen = secondBound ? "Turret2" : "Turret";
    }
    chosenMode = (firstBound || secondBound) ? 1 : 0;
  }
  plat::CopyText(name, size, chosen);
  if (mode != nullptr) *mode = chosenMode;
  return 1;
}

// Opens in a fixed order: bind the server, read the turret id, choose the data sections by that
// id, then read and check the table. Each step uses the one before. A failure after allocation
// goes through FailOpen, so no half-open handle reaches the caller.
QZ_EXPORT TurHandle* QZAPI TurOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  if (!IsOpenName(name, mode)) {
    Fail(err, kType, kErrBadParameter);
    return nullptr;
  }
  TurHandle* h = NewRecord<TurHandle>(kType, err);
  if (h == nullptr) return nullptr;
  h->mode = mode;
  h->typeId = kType;
  h->stereoStand = IsStereoStand() ? 1 : 0;

  const bool autoTurret = std::strcmp(name, "AutoTurret") == 0;
  // The server is described under "Turret" for an automatic open, because the id that tells the
  // turrets apart can be asked only after binding.
  const char* serverComponent = autoTurret ? "Turret" : name;
  if (!ReadServerNames(*h, serverComponent, true, name, ErrorSink{kType, err})) return FailOpen(h);
  plat::CopyText(h->name, sizeof h->name, serverComponent);
  if (!BindComponentServer(*h, {kType}, err)) return FailOpen(h);

  // The flag is tested before the id, since ReadTurretId returns the shared id when the server
  // fails. Without a server the shared id itself must be nonzero here, as seeding comes later.
  const std::int32_t id = ReadTurretId(*h, err);
  if (Failed(err)) return FailOpen(h);
  if (id == 0) {
    Fail(err, kType, kErrTurretNotInserted);
    return FailOpen(h);
  }
  const char* dataComponent = name;
  // In a nonzero mode the id decides. "AutoTurret" takes the data of "Turret" for id 1 and of
  // "Turret2" for any other id. A plain name must agree with the id, so opening "Turret" while id
  // 2 is in place fails as a mismatch.
  if (mode != 0) {
    if (autoTurret) {
      dataComponent = id == 1 ? "Turret" : "Turret2";
    } else if (id != (std::strcmp(name, "Turret") == 0 ? 1 : 2)) {
      Fail(err, kType, kErrTurretMismatch);
      return FailOpen(h);
    }
  }
  if (!ReadDataSections(*h, dataComponent, name, ErrorSink{kType, err}) || !ReadTableLength(*h, err))
    return FailOpen(h);
  // Needs the table length read just above. Without a server there is no count to compare with.
  if (h->bound == 1 && !CheckHoleCount(*h, err)) return FailOpen(h);
  if (!ReadColumns(*h, err)) return FailOpen(h);
  // Only the first open handle seeds. A later one must not, or it would put the position back to
  // the initial value while other handles are in use. It has to come before ReadPosition, which
  // reads the seeded value.
  if (h->bound == 0 && g_openCount == 0) SeedSharedState(*h);

  ReadPosition(*h, err);  // its error stays; the handle is returned anyway
  // Counted only once the open has succeeded; the failure paths above never reach it.
  ++g_openCount;
  return h;
}

QZ_EXPORT void QZAPI TurClo(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  CloseComponentServer(*h, err);
  // When the last handle closes the count is back at 0, so the next open without a server seeds
  // the shared state from the data file again.
  if (g_openCount > 0) --g_openCount;
  kyr::DeleteRecord(h);
}

QZ_EXPORT char* QZAPI TurGetDescription(TurHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  return DescriptionOf(*h, h->server.GetTurretDescription, buf, size, err);
}

// Reads the position in the selected unit, looks up the "Lens" column for it, and returns the
// number as text.
QZ_EXPORT char* QZAPI TurGetLens(TurHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !ValidBuffer(buf, size, err)) return nullptr;
  const std::int32_t position = ReadPosition(*h, err);
  if (Failed(err)) return nullptr;
  std::int32_t lens = 0;
  if (TurGetLensPosData(h, 1, position, "Lens", &lens, err) < 0) return nullptr;
  const std::string text = std::to_string(lens);
  // The text must fit with its terminator, so lens 12 needs three bytes. A shorter buffer is
  // refused instead of receiving a cut number, which would name another lens.
  if (text.size() + 1 > static_cast<std::size_t>(size)) {
    Fail(err, kType, kErrBufferTooSmall);
    return nullptr;
  }
  plat::CopyText(buf, size, text.c_str());
  return buf;
}

// Walks the table from the first row and moves to the first position whose lens number matches. If
// no row matches, the result is 0 with the error flag clear.
QZ_EXPORT std::int32_t QZAPI TurSetLens(TurHandle* h, const char* lens, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (lens == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // Checked before the loop so that a table without lens numbers gives an error naming the column,
  // even when it has no rows.
  if (ColumnNumber(*h, "Lens") == 0) {
    Fail(err, kType, kErrIndexNotFound, "Lens", h->operSection, h->dataFile);
    return 0;
  }
  for (std::size_t row = 0; row < h->unitColumn.size(); ++row) {
    const std::int32_t position = h->unitColumn[row];
    std::int32_t number = 0;
    if (TurGetLensPosData(h, 1, position, "Lens", &number, err) < 0) return 0;
    // Compares text, not numbers, so "7" finds lens 7 but "007" does not. A 32-bit number never
    // has 30 characters, so the limit does not shorten the comparison.
    if (std::strncmp(std::to_string(number).c_str(), lens, 30) == 0) return TurSetPos(h, position, err) == 1 ? 1 : 0;
  }
  return 0;
}

QZ_EXPORT std::int32_t QZAPI TurGetPos(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  return ReadPosition(*h, err);
}

// Takes a position in the selected unit and translates it to a control value through the shared
// row index. An unknown position fails before anything moves.
QZ_EXPORT std::int32_t QZAPI TurSetPos(TurHandle* h, std::int32_t position, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  const int row = RowOfPosition(*h, position);
  if (row < 0) {
    Fail(err, kType, kErrLogical);
    return 0;
  }
  const std::int32_t control = h->controlColumn[static_cast<std::size_t>(row)];
  if (h->bound == 1) {
    // The server receives the control value, not the caller's unit. The shared position is not
    // changed on this path; ReadPosition refreshes it from the server.
    h->server.SetActiveLens(control, kType, err, ErrorRec());
  } else {
    StoreControlValue(*h, control, err);
  }
  if (Failed(err)) return 0;
  MarkChanged(Shared().turPosChg);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TurSetPosRel(TurHandle* h, std::int32_t count, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // Widened to 64 bits because the smallest 32-bit value has no positive counterpart in 32 bits,
  // which would spoil the absolute value taken next.
  const std::int64_t steps = count;
  // A full turn is still allowed: with six rows, 6 and -6 pass and 7 does not. With an empty table
  // no step count passes.
  if (steps == 0 || std::llabs(steps) > h->tableLength) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  SharedState& s = Shared();
  if (h->bound == 1) {
    h->server.SetTurretPosRel(count, kType, err, ErrorRec());
    if (Failed(err)) return 0;
  } else {
    MarkChanged(s.turPosChg);
  }
  // The new position is worked out from the last shared one, not asked from the server. If that
  // control value is not in the table, as with 0, the call fails.
  const int row = RowOfControl(*h, Load(s.turPos));
  if (row < 0) {
    Fail(err, kType, kErrLogical);
    return 0;
  }
  std::int64_t target = row + steps;  // |steps| <= table length: one wrap suffices
  // With six rows, row 4 and 3 steps give 7, which wraps to row 1. Row 1 and -3 steps give -2,
  // which wraps to row 4.
  if (target >= h->tableLength) target -= h->tableLength;
  if (target < 0) target += h->tableLength;
  const std::int32_t control = h->controlColumn[static_cast<std::size_t>(target)];
  Store(s.turPos, control);
  h->currentControl = control;
  return 1;
}

// The handle is ignored, so the answer is 1 even for a null handle.
QZ_EXPORT std::int32_t QZAPI TurGetLowLimit(TurHandle*, std::uint32_t* err) {
  ClearFlag(err);
  return 1;
}

// Gives the number of table rows, whichever unit is selected, so it is not the largest "HoleID" or
// "Control" value.
QZ_EXPORT std::int32_t QZAPI TurGetUpperLimit(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  return h->tableLength;
}

QZ_EXPORT char* QZAPI TurGetUnits(TurHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !ValidBuffer(buf, size, err)) return nullptr;
  plat::CopyText(buf, size, h->units);
  return buf;
}

QZ_EXPORT std::int32_t QZAPI TurSelectUnits(TurHandle* h, const char* units, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (!IsUnitName(units)) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // An accepted name may still be absent from this turret's table, so the column is looked up
  // before anything changes.
  const std::int32_t column = ColumnNumber(*h, units);
  if (column == 0) {
    Fail(err, kType, kErrIndexNotFound, "ColumnName", h->operSection, h->dataFile);
    return 0;
  }
  // The new column is read into a temporary vector. If an element is missing, the handle keeps its
  // old unit name and old values, and the two still belong together.
  std::vector<std::int32_t> values;
  if (!ReadColumn(*h, column, values, err)) return 0;
  plat::CopyText(h->units, sizeof h->units, units);
  h->unitColumn = std::move(values);
  return 1;
}

QZ_EXPORT char* QZAPI TurGetAllUnits(TurHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  // The array size includes the terminator, so 15 bytes are needed for the 14 characters. A null
  // buffer is reported with the same error.
  if (buf == nullptr || size < static_cast<std::int32_t>(sizeof kAllUnits)) {
    Fail(err, kType, kErrBufferTooSmall);
    return nullptr;
  }
  plat::CopyText(buf, size, kAllUnits);
  return buf;
}

QZ_EXPORT std::int32_t QZAPI TurGetID(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  return ReadTurretId(*h, err);
}

QZ_EXPORT std::int32_t QZAPI TurGetHrdwError(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  return HardwareErrorOf(*h, h->server.GetTurretErr, err);
}

// With a server the three outputs and the result come straight from it. Without one they are taken
// from the shared change marks, so the last output is a mark and not a turret id.
QZ_EXPORT std::int32_t QZAPI TurGetChg(TurHandle* h, std::int32_t* position, std::int32_t* immDry,
                                       std::int32_t* turretId, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (position == nullptr || immDry == nullptr || turretId == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  if (h->bound == 1) return h->server.GetTurretChng(position, immDry, turretId, kType, err, ErrorRec());
  SharedState& s = Shared();
  *position = TakeChange(s.turPosChg);
  *immDry = TakeChange(s.turImmDryChg);
  *turretId = TakeChange(s.turThirdChg);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TurGetOperMode(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  SharedState& s = Shared();
  if (h->bound == 1) {
    const std::int32_t mode = h->server.GetTurretMode(kType, err, ErrorRec());
    // The shared mode is replaced only after a good answer, so a failed read leaves the last known
    // one.
    if (Failed(err)) return -1;
    Store(s.turOperMode, mode);
  }
  return Load(s.turOperMode);
}

QZ_EXPORT std::int32_t QZAPI TurSetOperMode(TurHandle* h, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (mode < 0 || mode > 2) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // The server is asked first and the shared mode follows only if it accepted, so the two do not
  // drift apart on a refusal.
  if (h->bound == 1) {
    h->server.SetTurretMode(mode, kType, err, ErrorRec());
    if (Failed(err)) return 0;
  }
  Store(Shared().turOperMode, mode);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TurSetImmDryMode(TurHandle* h, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  if (mode < 0 || mode > 1) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  if (h->bound == 1) {
    h->server.SetTurretImmDryMode(mode, kType, err, ErrorRec());
    if (Failed(err)) return -1;
  }
  SharedState& s = Shared();
  Store(s.turImmDryMode, mode);
  // The change is marked on each successful call, even if the mode is the one already set.
  MarkChanged(s.turImmDryChg);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TurGetImmDryMode(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  SharedState& s = Shared();
  if (h->bound == 1) {
    const std::int32_t mode = h->server.GetTurretImmDryMode(kType, err, ErrorRec());
    if (Failed(err)) return -1;
    Store(s.turImmDryMode, mode);
    return mode;
  }
  return Load(s.turImmDryMode);
}

QZ_EXPORT void QZAPI TurGetVersion(TurHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !ValidBuffer(buf, size, err)) return;
  VersionOf(*h, h->server.GetTurretVersion, buf, size, err);
}

QZ_EXPORT void QZAPI TurGetState(TurHandle* h, std::int32_t* state1, std::int32_t* state2, std::int32_t* state3,
                                 std::int32_t* state4, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  if (state1 == nullptr || state2 == nullptr || state3 == nullptr || state4 == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return;
  }
  // These values are the answer when no server is bound. The caller's four outputs are written
  // only at the end, so an error leaves them untouched.
  std::int32_t words[4] = {1, 0, 1, 0};
  if (h->bound == 1) {
    if (Missing(h->server.GetTurretState, err)) return;
    h->server.GetTurretState(words, 4, kType, err, ErrorRec());
    if (Failed(err)) return;
  }
  *state1 = words[0];
  *state2 = words[1];
  *state3 = words[2];
  *state4 = words[3];
}

QZ_EXPORT std::int32_t QZAPI TurSetManualControl(TurHandle* h, std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return kyr::SetManualControl(*h, h->server.SetTurretManualControl, on, err);
}

QZ_EXPORT std::int32_t QZAPI TurGetManualControl(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return kyr::GetManualControl(*h, h->server.GetTurretManualControl, err);
}

// Without a server there is nothing to initialize, and the call succeeds with 1. With one, the
// function is optional and its own result is returned.
QZ_EXPORT std::int32_t QZAPI TurInitialize(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound != 1) return 1;
  if (Missing(h->server.InitializeTurret, err)) return 0;
  return h->server.InitializeTurret(kType, err, ErrorRec());
}

// Follows the same pattern as TurInitialize: 1 without a server, 0 with an error if the server
// lacks the function.
QZ_EXPORT std::int32_t QZAPI TurBreak(TurHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound != 1) return 1;
  if (Missing(h->server.BreakTurret, err)) return 0;
  return h->server.BreakTurret(kType, err, ErrorRec());
}
