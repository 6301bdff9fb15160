// Lamp (slots Lamp1 and Lamp2, type id 1): brightness in a
// unit column of the lamp's units table, converted to and from the control
// values of the hardware by the lamp's own interpolation table; the last
// control value lives in the shared state so that an emulated lamp is the
// same in every process.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

namespace {

// Converts lamp brightness between the unit a caller selected and the control value the hardware
// takes, using two columns of a table read from the lamp's data file. LmpOpn loads the table,
// derives the limits, fetches the current value and checks the lamp type; LmpSelectUnits later
// swaps the unit column. Setting goes from brightness to control value, then to the server if one
// is bound and to the shared state; reading runs the other way. The exports reset the error flag
// and then check the handle before using it, and one export calling another therefore resets the
// flag too.
constexpr std::int32_t kModule = kyr::kTypeLamp;
constexpr std::int32_t kTextSize = 30;          // 29 characters and a terminator
constexpr std::int32_t kDescriptionSize = 128;  // the type check's description read
// At this limit one column takes 400,000 bytes, which also bounds the loop that reads it row by
// row.
constexpr std::int32_t kMaxRows = 100000;       // a larger TableLength is a broken file

// Lamps open in this process; each process's first emulated lamp starts
// at brightness 0.
std::atomic<std::int32_t> g_openCount{0};

}  // namespace

// State of one open lamp: the control column stays fixed after opening, while the unit name, unit
// text, selected column, its factor and divider, and the limits belong together and change
// together in LmpSelectUnits.
struct LmpHandle : kyr::Component<qz::server::lamp::Functions> {
  char unitName[kTextSize] = {};  // selected unit column
  char unitText[kTextSize] = {};  // its unit
  bool led = false;               // global data section name contains "LED"
  // units table
  std::int32_t minCtrl = 0;
  // minCtrl and maxCtrl are control values from the data file; LmpSetBrightness does not send
  // anything outside them.
  std::int32_t maxCtrl = 0;
  // Both limits are in the selected unit and belong to minCtrl and maxCtrl in that order, so
  // lowLimit is the larger one when the column falls as the control value rises.
  std::int32_t lowLimit = 0;
  std::int32_t upperLimit = 0;
  // Factor and divider scale a control value to the numbers in controlColumn; the way back uses
  // them swapped.
  std::int32_t controlFactor = 0;
  std::int32_t selectedFactor = 0;
  std::int32_t controlDivider = 0;
  std::int32_t selectedDivider = 0;
  std::int32_t rowCount = 0;
  // controlColumn and selectedColumn have rowCount entries each, and equal indices describe the
  // same lamp setting.
  std::vector<std::int32_t> controlColumn;
  std::vector<std::int32_t> selectedColumn;
  // Kept in control values, so selecting another unit does not alter it.
  std::int32_t currentControl = 0;
};

namespace {

using kyr::ClearFlag;
using kyr::ErrorRec;
using kyr::Fail;
using kyr::Failed;
using kyr::Shared;

const char* Oper(const LmpHandle* l) { return l->operSection; }
const char* File(const LmpHandle* l) { return l->dataFile; }

// Column values of rows L1 ... LN at column position.
std::vector<std::int32_t> ReadColumn(const LmpHandle* l, std::int32_t position) {
  // The vector starts at index 0 and the rows at 1, so row 3 lands in element 2. A rowCount of 0
  // gives an empty column.
  std::vector<std::int32_t> column(static_cast<std::size_t>(l->rowCount));
  for (std::int32_t row = 1; row <= l->rowCount; ++row) {
    column[static_cast<std::size_t>(row - 1)] = LcvGetNamedArrayElement(Oper(l), "%L", row, position, File(l));
  }
  return column;
}

// x column -> y column; error 25 (going on with 0) when x lies outside.
std::int32_t Interpolate(const LmpHandle* l, const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                         std::int32_t value, std::uint32_t* err) {
  std::uint32_t outside = 0;
  // The shorter column sets the number of points, so the interpolation does not read past the end
  // of either.
  const std::int32_t rows = static_cast<std::int32_t>(std::min(x.size(), y.size()));
  const std::int32_t result = LinIpolInt(rows, x.data(), y.data(), value, &outside);
  // The local flag turns a value outside the column into the lamp's own error, and the result is
  // still handed back.
  if (outside != 0) Fail(err, kModule, kyr::kErrInterpolation);
  return result;
}

// Brightness in the selected unit of a control value.
std::int32_t ControlToSelected(const LmpHandle* l, const std::vector<std::int32_t>& selected, std::int32_t control,
                               std::uint32_t* err) {
  // The raw control value is first scaled to the numbers of the control column, since only those
  // can be looked up there.
  return Interpolate(l, l->controlColumn, selected, ScaleInt(control, l->controlFactor, l->controlDivider), err);
}

// Lower and upper limit of a selected column.
void ComputeLimits(const LmpHandle* l, const std::vector<std::int32_t>& selected, std::int32_t* low,
                   std::int32_t* upper, std::uint32_t* err) {
  *low = ControlToSelected(l, selected, l->minCtrl, err);
  *upper = ControlToSelected(l, selected, l->maxCtrl, err);
}

// Units, TableLength and the units table of the operational section.
bool ReadUnitsTable(LmpHandle* l, std::uint32_t* err) {
  // Without a unit name no column can be chosen, so this missing entry ends the open.
  if (GetNamedString(Oper(l), "Units", l->unitName, sizeof(l->unitName), File(l)) == nullptr) {
    Fail(err, kModule, kyr::kErrNoEntry, "Units", Oper(l), File(l));
    return false;
  }
  const std::int32_t rows = GetNamedInt(Oper(l), "TableLength", File(l));
  // A negative count has to be stopped here: cast to size_t in ReadColumn it would become a huge
  // size. Zero passes and leaves both columns empty.
  if (rows < 0 || rows > kMaxRows) {
    Fail(err, kModule, kyr::kErrUnexpectedResult);
    return false;
  }
  l->rowCount = rows;
  char controlName[kTextSize] = {};
  GetNamedString(Oper(l), "ControlName", controlName, sizeof(controlName), File(l));
  l->minCtrl = GetNamedInt(Oper(l), "MinCtrl", File(l));
  l->maxCtrl = GetNamedInt(Oper(l), "MaxCtrl", File(l));
  // Columns are found by name and addressed by position from then on; the position picks the
  // column's unit, factor, divider and values alike.
  const std::int32_t controlPos = GetNamedSubstringIndex(Oper(l), "ColumnName", controlName, File(l));
  const std::int32_t selectedPos = GetNamedSubstringIndex(Oper(l), "ColumnName", l->unitName, File(l));
  l->unitText[0] = '\0';
  // Positions count from 1, so anything below means the name was not found, and the unit text
  // stays empty.
  if (selectedPos > 0) {
    GetNamedSubstringString(Oper(l), "ColumnUnit", selectedPos, l->unitText, sizeof(l->unitText), File(l));
  }
  l->controlFactor = LcvGetNamedArrayElement(Oper(l), "ColumnFactor", 0, controlPos, File(l));
  l->selectedFactor = LcvGetNamedArrayElement(Oper(l), "ColumnFactor", 0, selectedPos, File(l));
  l->controlDivider = LcvGetNamedArrayElement(Oper(l), "ColumnDivider", 0, controlPos, File(l));
  l->selectedDivider = LcvGetNamedArrayElement(Oper(l), "ColumnDivider", 0, selectedPos, File(l));
  try {
    // Only the allocation in ReadColumn can throw here; the exception is caught so that it does
    // not leave through the exported function.
    l->controlColumn = ReadColumn(l, controlPos);
    l->selectedColumn = ReadColumn(l, selectedPos);
  } catch (const std::bad_alloc&) {
    Fail(err, kModule, kyr::kErrNoMemory);
    return false;
  }
  return true;
}

bool Bound(const LmpHandle* l) { return l->bound == 1; }

}  // namespace

QZ_EXPORT LmpHandle* QZAPI LmpOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  LmpHandle* l = kyr::NewRecord<LmpHandle>(kModule, err);
  if (l == nullptr) return nullptr;
  // The table is read in a callback during the open, when the record already has its section and
  // file names. If the open fails, the record is deleted and the caller gets null.
  if (!kyr::OpenComponent(*l, name, mode, {kModule}, err, [l](std::uint32_t* e) { return ReadUnitsTable(l, e); })) {
    kyr::DeleteRecord(l);
    return nullptr;
  }
  // Has to follow OpenComponent, since the section name is not known before.
  l->led = std::strstr(l->globalSection, "LED") != nullptr;

  // The limits (an interpolation failure is reported and the open goes on).
  ComputeLimits(l, l->selectedColumn, &l->lowLimit, &l->upperLimit, err);

  // The current value.
  if (Bound(l)) {
    // Used for its side effect: it stores the server's control value in the handle and the shared
    // state, and the returned brightness is dropped.
    LmpGetBrightness(l, err);
  } else if (g_openCount.load() == 0) {
    // Taken whenever no lamp is open in this process, so also after the last one was closed. Lamps
    // with a server count too: with one open, a new emulated lamp takes the shared value instead.
    l->currentControl = 0;
    kyr::Store(Shared().lampBrightness, 0);
  } else {
    // Another lamp is already open here, so its value is taken over and not reset under it.
    l->currentControl = kyr::Load(Shared().lampBrightness);
  }

  // The configured lamp type must match the stand's lamp.
  char description[kDescriptionSize] = {};
  if (LmpGetDescription(l, description, sizeof(description), err) != nullptr && !Failed(err)) {
    const bool describedLed = std::strstr(description, "LED") != nullptr;
    // Either disagreement is an error: a section named for LED with a description lacking the
    // word, or the reverse.
    if (describedLed != l->led) {
      Fail(err, kModule, kyr::kErrLampMismatch);
      // The open count has not been raised yet, so this exit has nothing to take back there.
      kyr::AbandonServer(*l);
      kyr::DeleteRecord(l);
      return nullptr;
    }
  }
  // A failed description read returns the record with its error set.
  g_openCount.fetch_add(1);
  return l;
}

QZ_EXPORT void QZAPI LmpClo(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  // NULL closes nothing; any other pointer that is no open lamp is error 17.
  if (lamp == nullptr || !kyr::CheckHandle(lamp, kModule, err)) return;
  // The server is closed while the record still exists, because its function table is part of the
  // record. The lamp is removed even if the server reports an error.
  kyr::CloseComponentServer(*lamp, err);
  g_openCount.fetch_sub(1);
  kyr::DeleteRecord(lamp);
}

QZ_EXPORT char* QZAPI LmpGetDescription(LmpHandle* lamp, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return nullptr;
  return kyr::DescriptionOf(*lamp, lamp->server.GetLampDescription, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI LmpGetBrightness(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  // Loaded first as the fallback; a successful server answer below replaces it.
  std::int32_t control = kyr::Load(Shared().lampBrightness);
  if (Bound(lamp)) {
    const std::int32_t answer = lamp->server.GetLamp(kModule, err, ErrorRec());
    if (!Failed(err)) {
      control = answer;
      lamp->currentControl = answer;
      kyr::Store(Shared().lampBrightness, answer);
    }
  } else {
    lamp->currentControl = control;
  }
  // A server error stands; the brightness then comes from the shared value.
  std::uint32_t ipol = 0;
  // The separate flag keeps an interpolation failure from overwriting a server error already in
  // err, which takes precedence.
  const std::int32_t brightness = ControlToSelected(lamp, lamp->selectedColumn, control, &ipol);
  if (ipol != 0 && !Failed(err)) Fail(err, kModule, kyr::kErrInterpolation);
  return brightness;
}

// Clamps the request, converts it to a control value, sends and publishes it, and returns the
// clamped brightness in the selected unit without reading the lamp back.
QZ_EXPORT std::int32_t QZAPI LmpSetBrightness(LmpHandle* lamp, std::int32_t brightness, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  // std::clamp needs its lower bound not above the upper one, and a falling column reverses the
  // limits. With limits 100 and 0 the range becomes 0 to 100, and a request of 150 gives 100.
  const std::int32_t low = std::min(lamp->lowLimit, lamp->upperLimit);
  const std::int32_t high = std::max(lamp->lowLimit, lamp->upperLimit);
  const std::int32_t clamped = std::clamp(brightness, low, high);
  // The columns change places compared with reading: the selected column is searched and the
  // control column supplies the result.
  const std::int32_t c = Interpolate(lamp, lamp->selectedColumn, lamp->controlColumn, clamped, err);
  std::int32_t control = ScaleInt(c, lamp->controlDivider, lamp->controlFactor);
  // Clamped a second time, now in control values, so that whatever interpolation and scaling yield
  // stays within the lamp's range before it goes out.
  control = std::clamp(control, std::min(lamp->minCtrl, lamp->maxCtrl), std::max(lamp->minCtrl, lamp->maxCtrl));
  if (Bound(lamp)) lamp->server.SetLamp(control, kModule, err, ErrorRec());
  lamp->currentControl = control;
  kyr::Store(Shared().lampBrightness, control);
  // Marked after the value is stored; the other way round, a reader could take the change and
  // still load the old value.
  kyr::MarkChanged(Shared().lampChg);
  return clamped;
}

// 0 can be a real limit as well as the answer for a bad handle, so only the error flag tells them
// apart.
QZ_EXPORT std::int32_t QZAPI LmpGetLowLimit(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  return lamp->lowLimit;
}

QZ_EXPORT std::int32_t QZAPI LmpGetUpperLimit(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  return lamp->upperLimit;
}

// Copies the whole ColumnName entry, the same list in which LmpSelectUnits looks up its unit. An
// unusable buffer is reported with the same error as a missing entry.
QZ_EXPORT char* QZAPI LmpGetAllUnits(LmpHandle* lamp, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return nullptr;
  if (buf == nullptr || size < 1 || GetNamedString(Oper(lamp), "ColumnName", buf, size, File(lamp)) == nullptr) {
    Fail(err, kModule, kyr::kErrNoEntry, "ColumnName", Oper(lamp), File(lamp));
    return nullptr;
  }
  return buf;
}

QZ_EXPORT char* QZAPI LmpGetUnits(LmpHandle* lamp, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return nullptr;
  return kyr::CopyTextOut(kModule, buf, size, lamp->unitName, err);
}

// Returns factor and divider of the selected unit packed into one 64-bit value, factor first.
QZ_EXPORT std::int64_t QZAPI LmpGetCal(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  return qz::MakeValuePair(lamp->selectedFactor, lamp->selectedDivider);
}

// Switches the lamp to another unit column without touching the lamp's output. Everything that can
// fail the call is read into locals first, so a return of 0 leaves the previous unit fully in
// place.
QZ_EXPORT std::int32_t QZAPI LmpSelectUnits(LmpHandle* lamp, const char* unit, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  const std::int32_t position =
      unit != nullptr && unit[0] != '\0' ? GetNamedSubstringIndex(Oper(lamp), "ColumnName", unit, File(lamp)) : 0;
  // A null or empty unit was given position 0 and ends here together with an unknown name.
  if (position < 1) {
    Fail(err, kModule, kyr::kErrIndexNotFound, unit != nullptr ? unit : "", Oper(lamp), File(lamp));
    return 0;
  }
  char unitText[kTextSize] = {};
  if (GetNamedSubstringString(Oper(lamp), "ColumnUnit", position, unitText, sizeof(unitText), File(lamp)) ==
      nullptr) {
    Fail(err, kModule, kyr::kErrNoUnitText);
    return 0;
  }
  std::vector<std::int32_t> selected;
  try {
    selected = ReadColumn(lamp, position);
  } catch (const std::bad_alloc&) {
    Fail(err, kModule, kyr::kErrNoMemory);
    return 0;
  }
  lamp->selectedFactor = LcvGetNamedArrayElement(Oper(lamp), "ColumnFactor", 0, position, File(lamp));
  lamp->selectedDivider = LcvGetNamedArrayElement(Oper(lamp), "ColumnDivider", 0, position, File(lamp));
  // Recomputed from the new column while the control column and the control range stay the same. A
  // value outside the table sets an error, but the unit is still switched and 1 returned.
  ComputeLimits(lamp, selected, &lamp->lowLimit, &lamp->upperLimit, err);
  lamp->selectedColumn = std::move(selected);
  plat::CopyText(lamp->unitText, sizeof(lamp->unitText), unitText);
  plat::CopyText(lamp->unitName, sizeof(lamp->unitName), unit);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI LmpGetHrdwError(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  return kyr::HardwareErrorOf(*lamp, lamp->server.GetLampErr, err);
}

QZ_EXPORT std::int32_t QZAPI LmpGetChg(LmpHandle* lamp, std::int32_t* flag, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return 0;
  // Checked ahead of both paths, so neither the server nor the shared-state branch gets a null
  // flag.
  if (flag == nullptr) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return 0;
  }
  if (Bound(lamp)) return lamp->server.GetLampChng(flag, kModule, err, ErrorRec());
  *flag = kyr::TakeChange(Shared().lampChg);
  return 1;
}

// Formats the brightness passed in, not the lamp's current one, with the scale and unit text of
// the selected column.
QZ_EXPORT char* QZAPI LmpBinToAsc(LmpHandle* lamp, char* buf, std::int32_t size, std::int32_t brightness,
                                  std::int32_t decimals, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return nullptr;
  // A zero factor (the divisor here) gives NULL, never a division by zero.
  return BinToAsc(buf, size, lamp->selectedDivider, lamp->selectedFactor, brightness, lamp->unitText, decimals);
}

QZ_EXPORT void QZAPI LmpGetVersion(LmpHandle* lamp, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return;
  kyr::VersionOf(*lamp, lamp->server.GetLampVersion, buf, size, err);
}

QZ_EXPORT void QZAPI LmpGetState(LmpHandle* lamp, std::int32_t* state, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return;
  if (state == nullptr) {
    Fail(err, kModule, kyr::kErrBadParameter);
    return;
  }
  if (Bound(lamp)) {
    // A server need not offer this entry, and its absence is reported as an error, not as a state.
    if (lamp->server.GetLampState == nullptr) {
      Fail(err, kModule, kyr::kErrNotImplemented);
      return;
    }
    lamp->server.GetLampState(state, 1, kModule, err, ErrorRec());
    return;
  }
  *state = 1;
}

// A bad handle gives -1 here and in LmpGetManualControl, where the other calls with a number as
// result give 0.
QZ_EXPORT std::int32_t QZAPI LmpSetManualControl(LmpHandle* lamp, std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return -1;
  return kyr::SetManualControl(*lamp, lamp->server.SetLampManualControl, on, err);
}

QZ_EXPORT std::int32_t QZAPI LmpGetManualControl(LmpHandle* lamp, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lamp, kModule, err)) return -1;
  return kyr::GetManualControl(*lamp, lamp->server.GetLampManualControl, err);
}
