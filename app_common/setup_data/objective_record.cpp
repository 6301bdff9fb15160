/*
 * Writes the objective settings of one turret hole key by key, leaving out keys the stand type
 * does not take and values marked as unset by a negative number. The caller's record is changed
 * where a value is forced to 0. A failed write ends the work with false, except for Parf, and keys
 * written before it stay written.
 */
#include "app_common/setup_data/objective_record.h"

#include <algorithm>
#include <cstring>

#include "app_common/setup_data/stand_types.h"

namespace qzsetup {

namespace {

// Write ranges of the logical microscope's objective data.
struct WriteRange {
  const char* key;
  int low;
  int high;
};
constexpr WriteRange kWriteRanges[] = {
    {"Mag", 0, 21},    {"Phase", 0, 4},     {"DIM", 0, 2},       {"Parf", 0, 9999999}, {"Step", 0, 4},
    {"ICPrism", 0, 7}, {"ApertDia", 0, 90}, {"FieldDia", 0, 97}, {"ConTop", 0, 1},
};

// A key missing from the table, such as "Lens", passes unchanged; "Mag" 30 is sent as 21.
int ClampToWriteRange(const char* key, int value) {
  for (const WriteRange& r : kWriteRanges)
    if (std::strcmp(r.key, key) == 0) return std::clamp(value, r.low, r.high);
  return value;
}

}  // namespace

bool StoresMotorisedObjectiveData(const std::string& standName) {
  for (const char* word : {"PGYV", "PE", "KEV2", "UJO2", "HU2"})
    if (standName.find(word) != std::string::npos) return true;
  return false;
}

int ObjectiveDataSource(const ObjectiveStand& stand) {
  const int t = stand.standType;
  // The whole || chain is the condition, so any one match selects 2.
  return t == kStandKev || t == kStandNewerOska || t == kStandHu || stand.motorised ? 2 : 1;
}

bool WriteObjectiveRecord(const qz::KyrCaller& call, TurHandle* turret, int source, int hole,
                          ObjectiveSettings& r, const ObjectiveStand& stand) {
  if (turret == nullptr) return false;
  const int type = stand.standType;
  const auto write = [&](const char* key, int value) {
    return static_cast<bool>(
        call(&qz::KyrApi::TurSetLensPosData, turret, source, hole, key, ClampToWriteRange(key, value)));
  };
  // lensChanged lets a lens of 0 through, which the first test alone would hold back.
  if ((r.lens > 0 || r.lensChanged) && !write("Lens", r.lens)) return false;
  if (r.mag != -1 && !write("Mag", r.mag)) return false;
  // An unset mag of -1 does not count as empty; only 0 does.
  const bool empty = stand.clearsEmptyHole && r.mag == 0;
  if (type != kStandGyv && r.phase != -1 && !write("Phase", r.phase)) return false;
  // Replaces even an unset -1, so this stand type always gets DIM 0.
  if (type == kStandGyv) r.dim = 0;
  if (r.dim != -1 && !write("DIM", r.dim)) return false;
  if (empty && stand.motorised) r.parf = 0;
  if (r.parf >= 0) write("Parf", r.parf);
  if (type != kStandGyv && r.step != -1 && !write("Step", r.step)) return false;
  if ((type == kStandNewerOska || type == kStandUjo2) && r.icPrism != -1 && !write("ICPrism", r.icPrism))
    return false;
  if (empty) r.apertDia = 0;
  if (r.apertDia != -1 && !write("ApertDia", r.apertDia)) return false;
  if (empty) r.fieldDia = 0;
  if (r.fieldDia != -1 && !write("FieldDia", r.fieldDia)) return false;
  if (r.conTop >= 0 && !write("ConTop", r.conTop)) return false;
  if (stand.motorised) {
    // An empty hole zeroes the field even if the stand does not store it; a skipped write counts
    // as success.
    const auto motorisedKey = [&](const char* key, int& field) {
      if (empty) field = 0;
      return field < 0 || !stand.storesMotorisedData || write(key, field);
    };
    if (!motorisedKey("LmpSet", r.lmpSet)) return false;
    if (!motorisedKey("FocLow", r.focLow)) return false;
    if (type == kStandGyv && !motorisedKey("FocDip", r.focDip)) return false;
  }
  return true;
}

}  // namespace qzsetup
