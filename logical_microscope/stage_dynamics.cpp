// XY stage data kept in its data file: numbered and named dynamics curves,
// saved travel ranges and saved points.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/named_list.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/stage_internal.h"
#include "platform/ini.h"

namespace {

using kyr::ErrorRec;
using kyr::Fail;
using kyr::kTypeStage;

// The numbered curve setter and getter both use this section, so a rename here makes curves
// already stored in data files unreachable.
constexpr const char* kByNoSection = "StageDynamicsByNo";
constexpr const char* kPointsSection = "StagePoints";
// This has to stay below the 511 characters that kValuesRead leaves for text, so that every entry
// written here fits the read buffer whole.
constexpr std::size_t kValuesTextRoom = 510;  // longest curve value text written
constexpr std::int32_t kValuesRead = 512;     // 511 characters and terminator
constexpr std::int32_t kMaxNamedCurves = 30;

// The flag is cleared before the handle is checked, so a result left from an earlier call can't be
// taken for this one. Callers touch the fields of h only after this returns true.
bool Usable(const StgHandle* h, std::uint32_t* err) {
  kyr::ClearFlag(err);
  return kyr::CheckHandle(h, kTypeStage, err);
}

// Builds the list description anew from the handle on each call. All named curve functions go
// through it, which keeps them agreed on section, key names and the limit of 30 curves.
kyr::NamedList NamedCurves(const StgHandle* h) {
  return {"StageDynamicsByName", h->dataFile, "CurveNo", "Curve", kMaxNamedCurves, kTypeStage};
}

// The values as decimal integers separated by single blanks, appending a
// number only while the text stays within 510 characters.
std::string FormatValues(const std::int32_t* values, std::int32_t count) {
  std::string text;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(values[i]);
    // Counts the blank before every number but the first. With three-digit values, 127 of them
    // take 3 + 126 * 4 = 507 characters; another would make 511, so it is left out.
    const std::size_t added = (text.empty() ? 0 : 1) + number.size();
    // Stops at the first number that doesn't fit, so a number is never cut in half and no later,
    // shorter one slips in out of order.
    if (text.size() + added > kValuesTextRoom) break;
    if (!text.empty()) text += ' ';
    text += number;
  }
  return text;
}

// Splits text at blanks and apostrophes into count values; missing ones
// are 0.
void SplitValues(const char* text, std::int32_t* values, std::int32_t count) {
  const std::string_view all = text;
  std::size_t pos = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // The token is copied into a string because ParseInt32 takes a terminated C string. When the
    // text runs out, the remaining values are still written: "10 20" read with count 3 gives 10,
    // 20, 0.
    const std::string token(plat::NextToken(all, pos, " '"));
    values[i] = plat::ParseInt32(token.c_str());
  }
}

// Null is accepted only together with a count of 0. A failure is reported here, so callers just
// return.
bool ValuesUsable(const std::int32_t* values, std::int32_t count, std::uint32_t* err) {
  if (count >= 0 && (values != nullptr || count == 0)) return true;
  Fail(err, kTypeStage, kyr::kErrBadParameter);
  return false;
}

bool NumberedCurveArgumentsValid(std::int32_t curve, std::int32_t part, std::int32_t target, std::uint32_t* err) {
  if (target >= 1 && target <= 2 && curve >= 1 && curve <= 3 && part >= 0 && part <= 1) return true;
  Fail(err, kTypeStage, kyr::kErrBadParameter);
  return false;
}

// Curve 2, part 0 becomes "Curve20". Two digits without a separator stay unambiguous only because
// the argument check holds curve to 1..3 and part to 0..1.
std::string NumberedCurveKey(std::int32_t curve, std::int32_t part) {
  return "Curve" + std::to_string(curve) + std::to_string(part);
}

// Element of a named curve's entry that a field name selects, 0 for none.
std::int32_t CurveFieldElement(const char* field) {
  // strcmp must not be given null, so a null field name is treated like an unknown one. The
  // comparison is case-sensitive.
  if (field == nullptr) return 0;
  if (std::strcmp(field, "Control") == 0) return 2;
  if (std::strcmp(field, "Mode") == 0) return 3;
  if (std::strcmp(field, "Values") == 0) return 4;
  return 0;
}

// Checks the first value only: 1..3 for element 2, 0..1 for element 3. The count is tested before
// values[0] is read, but a null pointer with a positive count must already have been ruled out by
// the caller.
bool CurveFieldValueValid(std::int32_t element, const std::int32_t* values, std::int32_t count) {
  if (element == 2) return count >= 1 && values[0] >= 1 && values[0] <= 3;
  if (element == 3) return count >= 1 && values[0] >= 0 && values[0] <= 1;
  return true;
}

// Range of one axis; error 13 when the entry is missing (read as -1).
bool LoadAxisRange(const kyr::stage::Axis& axis, std::int32_t* out, std::uint32_t* err) {
  char text[30] = {};
  plat::GetPrivateProfileString(axis.section, "Range", "-1", text, sizeof(text), axis.dataFile);
  const char* end = nullptr;
  *out = plat::ParseInt32(text, &end);
  // The default and a stored -1 look the same here, so both count as missing. On failure the
  // caller's output has already been set to -1.
  if (*out == -1) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, "Range", axis.section, axis.dataFile);
    return false;
  }
  return true;
}

bool SaveAxisRange(const kyr::stage::Axis& axis, std::int32_t range, std::uint32_t* err) {
  if (!plat::WritePrivateProfileString(axis.section, "Range", std::to_string(range).c_str(), axis.dataFile)) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, "Range", axis.section, axis.dataFile);
    return false;
  }
  return true;
}

// "%ld;%ld" with range-checked 32-bit results; an output keeps -1 when its
// number is missing.
void ParsePoint(const char* text, std::int32_t* x, std::int32_t* y) {
  *x = -1;
  *y = -1;
  const char* end = nullptr;
  const std::int32_t first = plat::ParseInt32(text, &end);
  // An unmoved end pointer means no number was found, so ";34" leaves both outputs at -1. "12"
  // alone gives 12 and -1, while "12;34" gives both numbers.
  if (end == text) return;
  *x = first;
  if (*end != ';') return;
  const char* second = end + 1;
  const std::int32_t value = plat::ParseInt32(second, &end);
  if (end != second) *y = value;
}

}  // namespace

// ==================================================================== numbered curves

QZ_EXPORT std::int32_t QZAPI StgSetDynamics(StgHandle* h, std::int32_t curve, std::int32_t part,
                                            std::int32_t* values, std::int32_t count, std::int32_t target,
                                            std::uint32_t* err) {
  // The order matters: the handle check comes first because the code below reads h, and each check
  // reports its own error before the chain stops.
  if (!Usable(h, err) || !NumberedCurveArgumentsValid(curve, part, target, err) ||
      !ValuesUsable(values, count, err)) {
    return 0;
  }
  // Target 2 goes to the server only while the handle is bound. Otherwise it falls through to the
  // data file, where the key doesn't include the target, so targets 1 and 2 share one entry.
  if (target == 2 && h->bound == 1) {
    return h->server.StgSetDynamics(curve, part, values, count, kTypeStage, err, ErrorRec());
  }
  const std::string text = FormatValues(values, count);
  if (!plat::WritePrivateProfileString(kByNoSection, NumberedCurveKey(curve, part).c_str(), text.c_str(),
                                       h->dataFile)) {
    Fail(err, kTypeStage, kyr::kErrWriteFailed, h->dataFile);
    return 0;
  }
  return 1;
}

QZ_EXPORT std::int32_t QZAPI StgGetDynamics(StgHandle* h, std::int32_t curve, std::int32_t part,
                                            std::int32_t* values, std::int32_t count, std::int32_t target,
                                            std::uint32_t* err) {
  if (!Usable(h, err) || !NumberedCurveArgumentsValid(curve, part, target, err) ||
      !ValuesUsable(values, count, err)) {
    return 0;
  }
  if (target == 2 && h->bound == 1) {
    return h->server.StgGetDynamics(curve, part, values, count, kTypeStage, err, ErrorRec());
  }
  const std::string key = NumberedCurveKey(curve, part);
  char text[kValuesRead] = {};
  // A missing entry is an error here, unlike an entry with too few numbers, which SplitValues
  // fills up with zeros.
  if (GetNamedString(kByNoSection, key.c_str(), text, sizeof(text), h->dataFile) == nullptr) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, key.c_str(), kByNoSection, h->dataFile);
    return 0;
  }
  SplitValues(text, values, count);
  return 1;
}

// ==================================================================== named curves

QZ_EXPORT std::int32_t QZAPI StgCreateNewDynCurve(StgHandle* h, const char* name, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return kyr::CreateListObject(NamedCurves(h), name, err);
}

QZ_EXPORT std::int32_t QZAPI StgDeleteDynCurve(StgHandle* h, const char* name, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return kyr::DeleteListObject(NamedCurves(h), name, err);
}

QZ_EXPORT std::int32_t QZAPI StgGetAllDynCurves(StgHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  // A bad handle gives -1 here, whereas the create and delete calls give 0.
  if (!Usable(h, err)) return -1;
  return kyr::GetAllListObjects(NamedCurves(h), buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI StgSetDynCurveData(StgHandle* h, const char* name, const char* field,
                                                const std::int32_t* values, std::int32_t count,
                                                std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  const std::int32_t element = CurveFieldElement(field);
  // The null test has to precede CurveFieldValueValid, which reads values[0] without checking the
  // pointer.
  if (element == 0 || count < 0 || (values == nullptr && count > 0) ||
      !CurveFieldValueValid(element, values, count)) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  const std::string text = FormatValues(values, count);
  return kyr::SetListObjectElement(NamedCurves(h), name, element, text.c_str(), err);
}

QZ_EXPORT std::int32_t QZAPI StgGetDynCurveData(StgHandle* h, const char* name, const char* field,
                                                std::int32_t* values, std::int32_t count, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  const std::int32_t element = CurveFieldElement(field);
  if (element == 0 || !ValuesUsable(values, count, err)) {
    // ValuesUsable reports its own failure, but it is skipped when the field is unknown, so only
    // that case needs reporting here.
    if (element == 0) Fail(err, kTypeStage, kyr::kErrBadParameter);
    return -1;
  }
  const kyr::NamedList curves = NamedCurves(h);
  // Index 0 means that no curve was found. Failures return -1 throughout, because the success
  // result is count, which may itself be 0.
  const std::int32_t index = kyr::FindListObject(curves, name, err);
  if (index == 0) return -1;
  char text[kValuesRead] = {};
  if (kyr::ReadListElement(curves, index, element, text, sizeof(text), err) < 0) return -1;
  SplitValues(text, values, count);
  return count;
}

// ==================================================================== saved ranges

QZ_EXPORT std::int32_t QZAPI StgLoadRange(StgHandle* h, std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (x == nullptr || y == nullptr) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  // The y axis is read only if x succeeded. After a failure on x, *y is untouched; after a failure
  // on y, *x already holds the loaded range.
  return LoadAxisRange(h->x, x, err) && LoadAxisRange(h->y, y, err) ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI StgSaveRange(StgHandle* h, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // The two writes are separate: if y fails, the new x range stays in the file.
  return SaveAxisRange(h->x, x, err) && SaveAxisRange(h->y, y, err) ? 1 : 0;
}

// ==================================================================== saved points

QZ_EXPORT std::int32_t QZAPI StgGetSavedPoint(StgHandle* h, std::int32_t n, std::int32_t* x, std::int32_t* y,
                                              std::uint32_t* err) {
  // Null outputs are handled like a dead handle: the flag is set to 1 directly, without going
  // through Fail.
  if (!kyr::IsLiveHandle(h, kTypeStage) || x == nullptr || y == nullptr) {
    if (err != nullptr) *err = 1;
    return 0;
  }
  kyr::ClearFlag(err);
  if (n < 0) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  const std::string key = "Point" + std::to_string(n);
  char text[128] = {};
  // A point that was never saved reads as "-1;-1" and still returns 1, so callers recognise it by
  // both coordinates being -1. Only a zero result from the read is an error.
  if (plat::GetPrivateProfileString(kPointsSection, key.c_str(), "-1;-1", text, sizeof(text), h->dataFile) == 0) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, key.c_str(), kPointsSection, h->dataFile);
    return 0;
  }
  ParsePoint(text, x, y);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI StgSavePoint(StgHandle* h, std::int32_t n, std::int32_t x, std::int32_t y,
                                          std::uint32_t* err) {
  if (!kyr::IsLiveHandle(h, kTypeStage)) {
    if (err != nullptr) *err = 1;
    return 0;
  }
  kyr::ClearFlag(err);
  if (n < 0) {
    Fail(err, kTypeStage, kyr::kErrBadParameter);
    return 0;
  }
  const std::string key = "Point" + std::to_string(n);
  // Must match what ParsePoint reads: 100 and -250 are stored as "100;-250". A point saved as -1,
  // -1 can't be told from one never saved.
  const std::string text = std::to_string(x) + ";" + std::to_string(y);
  if (!plat::WritePrivateProfileString(kPointsSection, key.c_str(), text.c_str(), h->dataFile)) {
    Fail(err, kTypeStage, kyr::kErrNoEntry, key.c_str(), kPointsSection, h->dataFile);
    return 0;
  }
  return 1;
}
