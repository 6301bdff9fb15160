// The transmitted-light module (slot "Trdiamod"): field and aperture
// diaphragms, condenser top lens, position data, numerical aperture, and on
// the inverted research stand the condenser disk and the polarizer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/optic_module_common.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/ini.h"
#include "platform/text.h"

// Implements the exported functions of the transmitted-light module. TrdOpn builds a handle by
// finding the stand kind, reading the component files and binding the server, and the other
// functions rely on what it stored. They clear err, check the handle and, where it matters, the
// stand, and then ask the server if bound is 1. Without a server they answer from the shared
// state, from per-process variables or from the data file. The inverted research stand has its own
// functions for disk and polarizer and refuses those for field diaphragm, top lens and position
// data.
struct TrdHandle : kyr::Component<qz::server::transmitted_light::Functions> {
  std::int32_t invertedResearchStand = 0;  // configured stand name contains "UJO2"
};

namespace kyr::trd {

namespace {

constexpr std::int32_t kType = kTypeTrdiamod;
constexpr std::int32_t kStateCount = 7;
constexpr std::int32_t kDiskPositions = 6;
// Positions are counted from 1 in both ranges, so data positions run from 1 to 7 and disk
// positions from 1 to 6.
constexpr std::int32_t kDataPositions = 7;

// Per process: the condenser disk and polarizer positions.
std::int32_t g_condDiskPos = 3;
// Both variables belong to the process and not to a handle. A position set through one handle is
// seen through another and outlives TrdClo.
std::int32_t g_polarizerPos = 0;

SharedState& S() { return Shared(); }

bool Ujo2(const TrdHandle& h) { return h.invertedResearchStand != 0; }

// Error 28 and false on the inverted research stand.
bool RefuseOnUjo2(const TrdHandle& h, std::uint32_t* err) {
  // The callers place this after CheckHandle in an || chain, so a refused handle is never
  // dereferenced. True means that the call may go on.
  if (!Ujo2(h)) return true;
  Fail(err, kType, kErrNotImplemented);
  return false;
}

// Error 28 and false on every other stand.
bool OnlyOnUjo2(const TrdHandle& h, std::uint32_t* err) {
  // The flag set at open decides, not the mode, so these functions also work without a server on
  // that stand.
  if (Ujo2(h)) return true;
  Fail(err, kType, kErrNotImplemented);
  return false;
}

// The condition of the server contract that holds on this stand.
qz::server::Conditions ServerConditions(const TrdHandle& h) {
  namespace contract = qz::server::transmitted_light;
  // The answer depends on invertedResearchStand, so the flag must be set before the server is
  // bound.
  return Ujo2(h) ? contract::kInvertedResearchStand : contract::kOtherStands;
}

// On the inverted research stand a "Manual" condenser runs without a server.
bool CheckManualCondenser(TrdHandle& h, std::uint32_t* err) {
  // Other stands leave at once, so an unreadable description can fail the open here on the
  // inverted research stand alone.
  if (!Ujo2(h)) return true;
  char description[30] = {};
  if (!ReadDescriptionFromFile(h, description, sizeof(description), err)) return false;
  // The mode is changed in the handle alone, and the configuration stays as it is. This has to
  // happen before BindComponentServer.
  if (plat::ContainsNullSafe(description, "Manual")) h.mode = 0;
  return true;
}

bool OpenTransmittedLight(TrdHandle& h, const char* name, std::int32_t mode, std::uint32_t* err) {
  // The buffer starts zeroed, so a stand name that is not filled in counts as one of the other
  // stands.
  char stand[30] = {};
  GetKyrStand(stand, sizeof(stand));
  // The text may stand anywhere in the name. The flag comes first because both the condenser check
  // and the server conditions below depend on it.
  h.invertedResearchStand = plat::ContainsNullSafe(stand, "UJO2") ? 1 : 0;
  if (!ReadComponentFiles(h, name, mode, kType, err)) return false;
  // The server names are read before the description.
  if (!ReadServerNames(h, true, ErrorSink{kType, err})) return false;
  if (!CheckManualCondenser(h, err)) return false;
  return BindComponentServer(h, {kType, CallsForServerModeOne, true, ServerConditions(h)}, err);
}

// A getter of a shared position: the server's answer is kept when it came
// without an error.
std::int32_t GetSharedPos(const TrdHandle& h, qz::server::NoArgs* serverGet, std::int32_t& field, std::uint32_t* err) {
  // Without a server the shared field itself is the position.
  if (h.bound != 1) return Load(field);
  const std::int32_t pos = serverGet(kType, err, ErrorRec());
  // This test relies on the caller having cleared err; a flag left from an earlier call would look
  // like a failure. On a real failure the server's answer is returned as it came, and the shared
  // field keeps its old value.
  if (Failed(err)) return pos;
  Store(field, pos);
  return Load(field);
}

// A setter of a shared position within lo..hi (-1 without an error outside).
std::int32_t SetSharedPos(const TrdHandle& h, qz::server::IntArg* serverSet, std::int32_t pos, std::int32_t lo,
                          std::int32_t hi, std::int32_t& field, std::int32_t& changeFlag, std::uint32_t* err) {
  // The range is checked first, so a value outside it never reaches the server. A top lens
  // position of 3, for example, is outside 1 to 2 and returns -1 while err stays clear.
  if (pos < lo || pos > hi) return -1;
  // Here a negative return value marks the failure, not err. Leaving at this point keeps the old
  // position and sets no change flag.
  if (h.bound == 1 && serverSet(pos, kType, err, ErrorRec()) < 0) return -1;
  Store(field, pos);
  MarkChanged(changeFlag);
  return pos;
}

// A per-process position of the inverted research stand.
std::int32_t GetLocalPos(const TrdHandle& h, qz::server::NoArgs* serverGet, std::int32_t& kept, std::uint32_t* err) {
  // This differs from GetSharedPos in one point: a server error gives -1 instead of the server's
  // answer. In both cases the kept position is not overwritten.
  if (h.bound != 1) return kept;
  const std::int32_t pos = serverGet(kType, err, ErrorRec());
  if (Failed(err)) return -1;
  kept = pos;
  return pos;
}

std::int32_t SetLocalPos(const TrdHandle& h, qz::server::IntArg* serverSet, std::int32_t pos, std::int32_t& kept,
                         std::uint32_t* err) {
  // A refusal by the server leaves the kept position alone. No change flag is set, since TrdGetChg
  // reports on aperture, field and top lens but not on these positions.
  if (h.bound == 1 && serverSet(pos, kType, err, ErrorRec()) < 0) return -1;
  kept = pos;
  return pos;
}

// The ranges match those of the setters for top lens (1 to 2), field diaphragm (0 to 97) and
// aperture diaphragm (0 to 90), each with -1 added. The value 95 is therefore valid for element 2
// and refused for element 3. A changed limit in a setter needs the same change here.
bool ValidDataValue(std::int32_t element, std::int32_t value) {
  switch (element) {
    case 1:
      return value == -1 || value == 1 || value == 2;
    case 2:
      return value >= -1 && value <= 97;
    case 3:
      return value >= -1 && value <= 90;
    default:
      return false;
  }
}

// This set is not the one NumericalAperture accepts: 4 is refused here but is a valid condenser
// type there, and 100 is the other way round.
bool ValidTopLensType(std::int32_t type) { return (type >= 0 && type <= 3) || type == 100 || type == 101; }

// ---- numerical aperture of the condenser

constexpr double kTableA[37] = {0.05, 0.06, 0.08, 0.12, 0.16, 0.19, 0.23, 0.26, 0.3,  0.33, 0.37, 0.4,  0.44,
                                0.47, 0.5,  0.54, 0.58, 0.61, 0.65, 0.68, 0.72, 0.75, 0.79, 0.82, 0.86, 0.89,
                                0.9,  0.9,  0.9,  0.9,  0.9,  0.9,  0.9,  0.9,  0.9,  0.9,  0.9};
// The values equal those of kTableA up to index 25. From index 26 on kTableA stays at 0.9, while
// this table climbs to 1.25 at index 34.
constexpr double kTableB[37] = {0.05, 0.06, 0.08, 0.12, 0.16, 0.19, 0.23, 0.26, 0.3,  0.33, 0.37, 0.4,  0.44,
                                0.47, 0.5,  0.54, 0.58, 0.61, 0.65, 0.68, 0.72, 0.75, 0.79, 0.82, 0.86, 0.89,
                                0.92, 0.96, 1.0,  1.03, 1.07, 1.1,  1.14, 1.19, 1.25, 1.25, 1.25};
// The last index is 40, and NumericalAperture has that bound written out. A table of another
// length needs the bound changed with it.
constexpr double kTableC[41] = {0.07, 0.07, 0.08, 0.09, 0.11, 0.12, 0.13, 0.14, 0.16, 0.17, 0.18, 0.19, 0.2,  0.22,
                                0.23, 0.24, 0.25, 0.26, 0.27, 0.28, 0.3,  0.31, 0.32, 0.33, 0.34, 0.35, 0.36, 0.37,
                                0.39, 0.4,  0.41, 0.42, 0.43, 0.45, 0.46, 0.47, 0.48, 0.5,  0.51, 0.52, 0.53};

// Below the index full the aperture falls by step for each index; from full upwards it stays at
// maximum.
struct LinearCondenser {
  std::int32_t full;  // index from which the full aperture holds
  double maximum;
  double step;
};
// The row number is the condenser type. Each row must stay above zero down to index 0, because a
// negative result means an error: type 0 ends at 0.248 - 75 * 0.0031 = 0.0155.
constexpr LinearCondenser kLinear[4] = {{75, 0.248, 0.0031}, {65, 0.9, 0.0128}, {65, 1.4, 0.0205}, {65, 0.5, 0.0067}};

// -1.0 for an index outside its range or an unknown type.
double NumericalAperture(std::int32_t index, std::int32_t type) {
  // The type is used as an index into kLinear, so it is limited to its four rows before the
  // access.
  if (type >= 0 && type <= 3) {
    if (index < 0 || index > 90) return -1.0;
    const LinearCondenser& c = kLinear[type];
    // For type 1 and index 55 this gives 0.9 - 10 * 0.0128 = 0.772; index 65 and above give 0.9.
    return index >= c.full ? c.maximum : c.maximum - static_cast<double>(c.full - index) * c.step;
  }
  // The limits are the last elements of the tables. An index of 37 is refused for types 4 and 5
  // but is valid for type 6.
  if ((type == 4 || type == 5) && index >= 0 && index <= 36) return type == 4 ? kTableA[index] : kTableB[index];
  if (type == 6 && index >= 0 && index <= 40) return kTableC[index];
  return -1.0;
}

}  // namespace

}  // namespace kyr::trd

using namespace kyr;
using namespace kyr::trd;

// ---------------------------------------------------------------- open, close

QZ_EXPORT TrdHandle* QZAPI TrdOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  TrdHandle* h = NewRecord<TrdHandle>(kType, err);
  if (h == nullptr) return nullptr;
  // A null name is passed on as an empty one, so the steps of the open always get a string.
  if (!OpenTransmittedLight(*h, name != nullptr ? name : "", mode, err)) {
    // The caller receives no handle after a failed open and could not free the record, so it is
    // deleted here.
    kyr::DeleteRecord(h);
    return nullptr;
  }
  return h;
}

QZ_EXPORT std::int32_t QZAPI TrdClo(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // The server is closed while the record still exists, because the call works on the record.
  // Afterwards the handle must not be used again. The result is 0 with or without an error, so err
  // has to be looked at.
  CloseComponentServer(*h, err);
  kyr::DeleteRecord(h);
  return 0;
}

QZ_EXPORT char* QZAPI TrdGetDescription(TrdHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  return optics::Description(*h, h->server.GetTrdDescription, buf, size, err);
}

// ---------------------------------------------------------------- diaphragms and top lens

QZ_EXPORT std::int32_t QZAPI TrdGetFieldDiaPos(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  return GetSharedPos(*h, h->server.GetFldDiaPos, S().trdFieldDiaPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdSetFieldDiaPos(TrdHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  // The limits 0 and 97 belong to the field diaphragm; the aperture diaphragm ends at 90.
  return SetSharedPos(*h, h->server.SetFldDiaPos, pos, 0, 97, S().trdFieldDiaPos, S().trdFieldChg, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetApertureDiaPos(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  // There is no stand check here, since the aperture diaphragm exists on both kinds of stand.
  if (!CheckHandle(h, kType, err)) return -1;
  return GetSharedPos(*h, h->server.GetApeDiaPos, S().trdApertureDiaPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdSetApertureDiaPos(TrdHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return SetSharedPos(*h, h->server.SetApeDiaPos, pos, 0, 90, S().trdApertureDiaPos, S().trdApertureChg, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetTopLensPos(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  return GetSharedPos(*h, h->server.GetTopLens, S().trdTopLensPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdSetTopLensPos(TrdHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  return SetSharedPos(*h, h->server.SetTopLens, pos, 1, 2, S().trdTopLensPos, S().trdTopLensChg, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetChg(TrdHandle* h, std::int32_t* apertureChg, std::int32_t* fieldChg,
                                       std::int32_t* topLensChg, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // A bound server keeps its own record of changes. The flags that SetSharedPos marks in the
  // shared state are neither reported nor cleared on this path.
  if (h->bound == 1) return h->server.GetTrdChng(apertureChg, fieldChg, topLensChg, kType, err, ErrorRec());
  // All three flags are taken before the pointers are looked at, so a change is cleared even when
  // the caller passes null for it.
  const std::int32_t aperture = TakeChange(S().trdApertureChg);
  const std::int32_t field = TakeChange(S().trdFieldChg);
  const std::int32_t topLens = TakeChange(S().trdTopLensChg);
  if (apertureChg != nullptr) *apertureChg = aperture;
  if (fieldChg != nullptr) *fieldChg = field;
  if (topLensChg != nullptr) *topLensChg = topLens;
  return 1;
}

// ---------------------------------------------------------------- data file

QZ_EXPORT std::int32_t QZAPI TrdGetTopLensType(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // A missing entry gives -1 through the default and sets no error.
  return plat::GetPrivateProfileInt(h->operSection, "TopLensType", -1, h->dataFile);
}

QZ_EXPORT std::int32_t QZAPI TrdSetTopLensType(TrdHandle* h, std::int32_t type, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // A refused type is never written, so the entry keeps its earlier value.
  if (!ValidTopLensType(type)) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  plat::WritePrivateProfileString(h->operSection, "TopLensType", std::to_string(type).c_str(), h->dataFile);
  // The value is read back from the file, so the caller gets what is stored there rather than the
  // number passed in.
  return TrdGetTopLensType(h, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetData(TrdHandle* h, std::int32_t pos, std::int32_t element, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  // A position or element outside its range gives -1 without an error. Since -1 may also be stored
  // as a value, the result alone does not tell the two apart.
  if (pos < 1 || pos > kDataPositions || element < 1 || element > 3) return -1;
  char key[16];
  optics::PositionKey(pos, key, sizeof(key));
  char value[kPathSize] = {};
  // The value is fetched as text, and a result of 0 means that there was none to convert.
  if (GetNamedData(h->operSection, key, element, value, sizeof(value), h->dataFile, kType, err, ErrorRec()) == 0) {
    return -1;
  }
  return plat::ParseInt32(value);  // saturated, never out of range
}

QZ_EXPORT std::int32_t QZAPI TrdSetData(TrdHandle* h, std::int32_t pos, std::int32_t element, std::int32_t value,
                                        std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // The position is checked before the stand, so position 0 on the inverted research stand returns
  // -1 without an error. TrdGetData checks in the other order and reports error 28 there.
  if (pos < 1 || pos > kDataPositions) return -1;
  if (!RefuseOnUjo2(*h, err)) return -1;
  // Nothing is written for a value outside the element's range; the call returns -1 and err stays
  // clear.
  if (!ValidDataValue(element, value)) return -1;
  char key[16];
  optics::PositionKey(pos, key, sizeof(key));
  RplNamedData(h->operSection, key, element, std::to_string(value).c_str(), h->dataFile, kType, err, ErrorRec());
  return 1;
}

QZ_EXPORT double QZAPI TrdGetNumAp(TrdHandle* h, std::int32_t index, std::int32_t condenserType, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1.0;
  const double aperture = NumericalAperture(index, condenserType);
  // A valid aperture is above zero for every type, so the sign is enough to recognise the refusal.
  if (aperture < 0.0) Fail(err, kType, kErrBadParameter);
  return aperture;
}

// ---------------------------------------------------------------- other functions

QZ_EXPORT std::int32_t QZAPI TrdGetHrdwError(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  return optics::HardwareError(*h, h->server.GetTrdError, err);
}

QZ_EXPORT void QZAPI TrdGetVersion(TrdHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  optics::Version(*h, h->server.GetTrdVersion, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI TrdSetManualControl(TrdHandle* h, std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return SetManualControl(*h, h->server.SetTrdManualControl, on, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetManualControl(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return GetManualControl(*h, h->server.GetTrdManualControl, err);
}

QZ_EXPORT void QZAPI TrdGetState(TrdHandle* h, std::int32_t* v1, std::int32_t* v2, std::int32_t* v3, std::int32_t* v4,
                                 std::int32_t* v5, std::int32_t* v6, std::int32_t* v7, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  // The zeros are the answer when no server is bound.
  std::int32_t values[kStateCount] = {};
  if (h->bound == 1) h->server.GetTrdState(values, kStateCount, kType, err, ErrorRec());
  std::int32_t* const outs[kStateCount] = {v1, v2, v3, v4, v5, v6, v7};
  // Each output is optional, so a caller can pass null for the values it does not need.
  for (int i = 0; i < kStateCount; ++i) {
    if (outs[i] != nullptr) *outs[i] = values[i];
  }
}

QZ_EXPORT std::int32_t QZAPI TrdInitFieldDia(TrdHandle* h, std::int32_t value, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  // Without a server the value is handed back as if it had been accepted.
  return h->bound == 1 ? h->server.TrdInitFieldDia(value, kType, err, ErrorRec()) : value;
}

QZ_EXPORT std::int32_t QZAPI TrdStoreOffsetFieldDia(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !RefuseOnUjo2(*h, err)) return -1;
  // With no server there is no offset to store, and 1 reports success.
  return h->bound == 1 ? h->server.TrdStoreOffsetFieldDia(kType, err, ErrorRec()) : 1;
}

QZ_EXPORT std::int32_t QZAPI TrdInitApertureDia(TrdHandle* h, std::int32_t value, std::uint32_t* err) {
  ClearFlag(err);
  // Unlike TrdInitFieldDia this works on every stand, as the other aperture functions do.
  if (!CheckHandle(h, kType, err)) return -1;
  return h->bound == 1 ? h->server.TrdInitApertureDia(value, kType, err, ErrorRec()) : value;
}

QZ_EXPORT std::int32_t QZAPI TrdStoreOffsetApertureDia(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return h->bound == 1 ? h->server.TrdStoreOffsetApertureDia(kType, err, ErrorRec()) : 1;
}

// ---------------------------------------------------------------- condenser disk and polarizer

QZ_EXPORT std::int32_t QZAPI TrdGetApertureDiaMinMaxPos(TrdHandle* h, std::int32_t* first, std::int32_t* second,
                                                        std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  // One server function serves both range queries: the leading 1 asks for the aperture diaphragm,
  // and TrdGetCondDiskMinMaxPos passes 2 for the disk.
  if (h->bound == 1) return h->server.GetTrdMinMax(1, first, second, kType, err, ErrorRec());
  // Without a server the first output gets the larger value, 100, and the second gets 1. The disk
  // query below fills the lower limit first, so the two cannot be read alike.
  if (first != nullptr) *first = 100;
  if (second != nullptr) *second = 1;
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TrdGetCondDiskMinMaxPos(TrdHandle* h, std::int32_t* lower, std::int32_t* upper,
                                                     std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  if (h->bound == 1) return h->server.GetTrdMinMax(2, lower, upper, kType, err, ErrorRec());
  if (lower != nullptr) *lower = 1;
  // The upper limit is the same constant that the filter name functions use to check a position.
  if (upper != nullptr) *upper = kDiskPositions;
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TrdGetCondDiskPos(TrdHandle* h, std::int32_t, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  // The integer parameter has no name and no effect. Without a server the answer is 3 until a
  // position has been set in this process.
  return GetLocalPos(*h, h->server.GetTrdCondDiskPos, g_condDiskPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdSetCondDiskPos(TrdHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  return SetLocalPos(*h, h->server.SetTrdCondDiskPos, pos, g_condDiskPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetPolarizerPos(TrdHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  // Without a server the answer is 0 until a position has been set in this process.
  return GetLocalPos(*h, h->server.GetTrdPolarizerPos, g_polarizerPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdSetPolarizerPos(TrdHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  return SetLocalPos(*h, h->server.SetTrdPolarizerPos, pos, g_polarizerPos, err);
}

QZ_EXPORT std::int32_t QZAPI TrdGetCondDiskPosFiltername(TrdHandle* h, std::int32_t source, std::int32_t pos, char* buf,
                                                         std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  // From here on a failure returns 0, whereas a refused handle or stand returned -1 above.
  if ((source != 1 && source != 2) || pos < 1 || pos > kDiskPositions || !optics::HasBuffer(buf, size)) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // Source 2 means the server if one is bound. Without one it falls through to the data file, just
  // as source 1 does.
  if (source == 2 && h->bound == 1) {
    h->server.GetTrdCondDiskPosFiltername(pos, buf, size, kType, err, ErrorRec());
    // The buffer is closed at its end even if the server filled it to the last byte, so the caller
    // gets a terminated string.
    optics::TerminateLast(buf, size);
    return Failed(err) ? 0 : 1;
  }
  char key[16];
  // The entry has the same section and key that TrdGetData reads on the other stands. On this
  // stand it holds a filter name, and TrdGetData is refused.
  optics::PositionKey(pos, key, sizeof(key));
  plat::GetPrivateProfileString(h->operSection, key, "??", buf, static_cast<std::uint32_t>(size), h->dataFile);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TrdSetCondDiskPosFiltername(TrdHandle* h, std::int32_t source, std::int32_t pos,
                                                         const char* name, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !OnlyOnUjo2(*h, err)) return -1;
  if ((source != 1 && source != 2) || pos < 1 || pos > kDiskPositions || name == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // On this path the name goes to the server and the data file is not touched. A later read with
  // source 1 still returns the name in the file.
  if (source == 2 && h->bound == 1) {
    h->server.SetTrdCondDiskPosFiltername(pos, name, kType, err, ErrorRec());
    return Failed(err) ? 0 : 1;
  }
  char key[16];
  optics::PositionKey(pos, key, sizeof(key));
  // Without a server both sources write the same entry, so a name set with source 2 is also found
  // with source 1.
  plat::WritePrivateProfileString(h->operSection, key, name, h->dataFile);
  return 1;
}
