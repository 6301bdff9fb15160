// Objective data per turret position: read and written by key in the
// turret's data file (source 1) or in the stand through the turret server
// (source 2), and the contrast-method data of positions 1 to 6.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logical_microscope/turret_internal.h"
#include "platform/ini.h"

namespace kyr::turret {

namespace {

// Reads and writes per-position objective settings, held either in the turret's data file or in
// the stand behind the turret server. A call checks handle, source, key and position against the
// rule tables and the configured stand, then takes one of the two routes. For the ordinary keys
// the file route also serves "Lens", unbound turrets and servers that answer "not supported". The
// stand route packs its request into the nine fields of Settings, where several keys share a field
// and are told apart by a code. The contrast-method functions use the same record with a layout of
// their own and have no such fallback.
constexpr std::int32_t kType = kTypeTurret;

constexpr std::int32_t kSourceFile = 1;
constexpr std::int32_t kSourceStand = 2;
constexpr int kStandNameSize = 64;
// Ample for one int32 as text, which takes at most 11 characters and a terminator.
constexpr int kDatumSize = 64;
// Five int32 values need at most 5 * 11 digits and signs plus 4 commas, 59 characters in all, so
// the formatted text is not cut.
constexpr int kContrastTextSize = 256;
constexpr std::int32_t kContrastPositions = 6;

enum class StandGroup { All, MotorisedObjective, ContrastMethod };

struct Stand {
  bool motorisedObjective = false;
  bool contrastMethod = false;
};

// Derives the features from the stand's name by substring search, anew on each call. "UJO2"
// appears in both tests, so a stand with the contrast method also counts as one with a motorised
// objective; the selectors of the contrast keys depend on this. When no name is available both
// features stay off and only the keys of group All remain usable.
Stand ConfiguredStand() {
  char name[kStandNameSize] = {};
  Stand stand;
  if (GetKyrStand(name, sizeof name) == 0) return stand;
  for (const char* word : {"PGYV", "PE", "KEV2", "UJO2", "HU2"})
    if (std::strstr(name, word) != nullptr) stand.motorisedObjective = true;
  stand.contrastMethod = std::strstr(name, "UJO2") != nullptr;
  return stand;
}

bool OnStand(StandGroup group, const Stand& stand) {
  switch (group) {
    case StandGroup::All:
      return true;
    case StandGroup::MotorisedObjective:
      return stand.motorisedObjective;
    case StandGroup::ContrastMethod:
      return stand.contrastMethod;
  }
  // Reached only by a value outside the enumeration, which is then refused.
  return false;
}

// A key of the objective settings: its range on writing, the stands that
// know it, its field (1 to 9) of the objective settings record, and the
// selector (writing, motorised-objective stands) and request (reading)
// codes where it has them (0: none).
struct KeyRule {
  const char* key;
  bool (*accepts)(std::int32_t value);
  StandGroup group;
  // Counted from 1, so the array index is field - 1. The 0 of "Lens" must not reach that
  // subtraction; both callers send this key to the file first.
  int field;
  // Goes into field 1 of the record when writing. The codes are all below -1, so they collide
  // neither with the filler -1 nor with a "Mag" value of 0 to 21.
  std::int32_t selector;
  // Goes into field 4 when reading. The codes start at 2 because a key without one marks its own
  // field with 1.
  std::int32_t request;
};

// Both bounds are included. As template arguments they make each range a plain function that the
// table can point to.
template <std::int32_t Low, std::int32_t High>
bool InRange(std::int32_t value) {
  return value >= Low && value <= High;
}
bool AnyValue(std::int32_t) { return true; }
// Accepts a single one of four bits, or -1. A combination such as 5 = 1 + 4 is refused here, while
// "TLContMeth" with its range 1 to 15 accepts it.
bool OneMethodOrNone(std::int32_t value) {
  return value == -1 || value == 1 || value == 2 || value == 4 || value == 8;
}

constexpr char kLensKey[] = "Lens";

// Six keys, from "Parf" to "TLPrefContMeth", share field 4. A new key on that field needs its own
// selector and request code, distinct also from those in kContrastKeys, or the stand could not
// tell it from the others.
const KeyRule kKeys[] = {
    {kLensKey, AnyValue, StandGroup::All, 0, 0, 0},
    {"Mag", InRange<0, 21>, StandGroup::All, 1, 0, 0},
    {"Phase", InRange<0, 4>, StandGroup::All, 2, 0, 0},
    {"DIM", InRange<0, 2>, StandGroup::All, 3, 0, 0},
    {"Parf", InRange<0, 9999999>, StandGroup::All, 4, -2, 0},
    {"Step", InRange<0, 4>, StandGroup::All, 5, 0, 0},
    {"ICPrism", InRange<0, 7>, StandGroup::All, 6, 0, 0},
    {"ApertDia", InRange<0, 90>, StandGroup::All, 7, 0, 0},
    {"FieldDia", InRange<0, 97>, StandGroup::All, 8, 0, 0},
    {"ConTop", InRange<0, 1>, StandGroup::All, 9, 0, 0},
    {"LmpSet", AnyValue, StandGroup::MotorisedObjective, 4, -3, 2},
    {"FocLow", AnyValue, StandGroup::MotorisedObjective, 4, -4, 3},
    {"FocDip", AnyValue, StandGroup::MotorisedObjective, 4, -5, 4},
    {"TLContMeth", InRange<1, 15>, StandGroup::ContrastMethod, 4, -6, 5},
    {"TLPrefContMeth", OneMethodOrNone, StandGroup::ContrastMethod, 4, -7, 6},
};

// Compares case-sensitively and returns a pointer into the static table, so the result stays valid
// and is not freed. Null stands for a null or unknown key.
const KeyRule* FindKey(const char* key) {
  if (key == nullptr) return nullptr;
  for (const KeyRule& entry : kKeys)
    if (std::strcmp(entry.key, key) == 0) return &entry;
  return nullptr;
}

// Contrast-method data: five values per key and position 1 to 6.
struct ContrastKey {
  const char* key;
  const char* prefix;  // data file key: prefix + position
  std::int32_t selector;
  std::int32_t request;
};

// The codes continue those of kKeys: selectors run from -8 to -14 after -7, requests from 7 to 13
// after 6.
const ContrastKey kContrastKeys[] = {
    {"ApDiaPosTL", "Adp", -8, 7},      {"CondTurPos", "Cdp", -9, 8},  {"ICTurPosCoarse", "Itpc", -10, 9},
    {"ICTurPosPrecis", "Itpp", -11, 10}, {"FluoPos", "Fp", -12, 11}, {"PolarizerTL", "Ptl", -13, 12},
    {"LampValue", "Lmp", -14, 13},
};

const ContrastKey* FindContrastKey(const char* key) {
  if (key == nullptr) return nullptr;
  for (const ContrastKey& entry : kContrastKeys)
    if (std::strcmp(entry.key, key) == 0) return &entry;
  return nullptr;
}

// The nine fields of the objective settings record.
struct Settings {
  // Starts with all zeros, which the reading functions rely on: they set just the field that
  // carries the request.
  std::int32_t f[9] = {};
  void Fill(std::int32_t value) {
    for (std::int32_t& field : f) field = value;
  }
};

// The fields are passed by address and work in both directions: the caller places its request in
// them beforehand and finds the answer in the same record afterwards.
void AskSettings(TurHandle& h, std::int32_t turretId, std::int32_t control, Settings& s, std::uint32_t* err) {
  h.server.GetObjSettings(turretId, control, &s.f[0], &s.f[1], &s.f[2], &s.f[3], &s.f[4], &s.f[5], &s.f[6], &s.f[7],
                      &s.f[8], kType, err, ErrorRec());
}

void SendSettings(TurHandle& h, std::int32_t turretId, std::int32_t control, const Settings& s,
                  std::uint32_t* err) {
  h.server.SetObjSettings(turretId, control, s.f[0], s.f[1], s.f[2], s.f[3], s.f[4], s.f[5], s.f[6], s.f[7], s.f[8],
                      kType, err, ErrorRec());
}

// The server said "not supported": the caller is answered from the file.
bool NotSupported(const std::uint32_t* err) { return Failed(err) && ErrorRec()->number == kErrNotImplemented; }

// Built from the control value in the position's row, not from the position itself: control value
// 3 gives "O3".
std::string RowKey(std::int32_t control) { return "O" + std::to_string(control); }

// The stand knows the turret only while one is inserted.
bool TurretInserted(std::int32_t* turretId, std::uint32_t* err) {
  *turretId = Load(Shared().turId);
  if (*turretId != 0) return true;
  Fail(err, kType, kErrTurretNotInserted);
  return false;
}

bool BadArgument(std::uint32_t* err) {
  // Returns false so that the checking functions can report error 17 and leave in one statement;
  // Refused does the same for the exports, whose failure value is -1.
  Fail(err, kType, kErrBadParameter);
  return false;
}

// Error 17 and the failure value of the position data functions.
std::int32_t Refused(std::uint32_t* err, std::int32_t module = kType) {
  Fail(err, module, kErrBadParameter);
  return -1;
}

std::int32_t ColumnOf(const TurHandle& h, const char* key, std::uint32_t* err) {
  const std::int32_t column = ColumnNumber(h, key);
  if (column == 0) Fail(err, kType, kErrIndexNotFound, key, h.operSection, h.dataFile);
  return column;
}

std::int32_t WriteToFile(TurHandle& h, std::int32_t control, const char* key, std::int32_t value,
                         std::uint32_t* err) {
  // Looked up before anything is changed, so an unknown column neither marks the setup as changed
  // nor touches the file.
  const std::int32_t column = ColumnOf(h, key, err);
  if (column == 0) return -1;
  MarkChanged(Shared().standSetupChg);
  const std::string text = std::to_string(value);
  if (RplNamedData(h.operSection, RowKey(control).c_str(), column, text.c_str(), h.dataFile, kType, err,
                   ErrorRec()) == 0)
    return -1;
  return 1;
}

std::int32_t ReadFromFile(TurHandle& h, std::int32_t control, const char* key, std::int32_t* value,
                          std::uint32_t* err) {
  const std::int32_t column = ColumnOf(h, key, err);
  if (column == 0) return -1;
  // The caller's value is assigned only after a successful read; on failure it keeps its old
  // contents.
  char datum[kDatumSize] = {};
  if (GetNamedData(h.operSection, RowKey(control).c_str(), column, datum, sizeof datum, h.dataFile, kType, err,
                   ErrorRec()) == 0)
    return -1;
  *value = plat::ParseInt32(datum);
  return 1;
}

// Checks of source and key shared by reading and writing; the control
// value of the position's row goes to *control.
bool CheckSourceKeyPosition(const TurHandle& h, std::int32_t source, std::int32_t position, const KeyRule* entry,
                            const Stand& stand, std::int32_t* control, std::uint32_t* err) {
  if (source != kSourceFile && source != kSourceStand) return BadArgument(err);
  // A null entry passes: when reading, a key outside kKeys may still name a column of the data
  // file.
  if (entry != nullptr && !OnStand(entry->group, stand)) return BadArgument(err);
  const int row = RowOfPosition(h, position);
  if (row < 0) return BadArgument(err);
  *control = h.controlColumn[static_cast<std::size_t>(row)];
  return true;
}

// Checks of the contrast-method functions: 3/28 on other stands.
bool CheckContrastCall(std::int32_t source, std::int32_t position, const ContrastKey* entry, std::uint32_t* err) {
  // Tested first, so on a stand without the contrast method the answer is "not implemented"
  // whatever the other arguments are.
  if (!ConfiguredStand().contrastMethod) {
    Fail(err, kType, kErrNotImplemented);
    return false;
  }
  if (position < 1 || position > kContrastPositions || source < kSourceFile || source > kSourceStand)
    return BadArgument(err);
  if (entry == nullptr) return BadArgument(err);
  return true;
}

// For example, "ApDiaPosTL" at position 3 is stored under "Adp3". Unlike RowKey, this uses the
// position directly.
std::string ContrastFileKey(const ContrastKey& entry, std::int32_t position) {
  return entry.prefix + std::to_string(position);
}

// Scans "%ld,%ld,%ld,%ld,%ld": values the text lacks keep their contents.
void ScanFiveValues(const char* text, std::int32_t* const values[5]) {
  const char* p = text;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      if (*p != ',') return;
      ++p;
    }
    const char* end = nullptr;
    const std::int32_t value = plat::ParseInt32(p, &end);
    if (end == p) return;
    *values[i] = value;
    p = end;
  }
}

}  // namespace

}  // namespace kyr::turret

using namespace kyr;
using namespace kyr::turret;

// Returns 1 when the value went to the file, 2 when it went to the stand and -1 on failure, so a
// caller can see that a request for the stand ended in the file.
QZ_EXPORT std::int32_t QZAPI TurSetLensPosData(TurHandle* h, std::int32_t source, std::int32_t position,
                                               const char* key, std::int32_t value, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  if (source != kSourceFile && source != kSourceStand) return Refused(err);
  const Stand stand = ConfiguredStand();
  const KeyRule* entry = FindKey(key);
  if (entry == nullptr || !OnStand(entry->group, stand)) return Refused(err);
  // The range is checked for both sources, before the position. A bad value for a contrast-method
  // key is reported under the stand's type id, for the other keys under the turret's.
  if (!entry->accepts(value)) 
    return Refused(err, entry->group == StandGroup::ContrastMethod ? kTypeStand : kType);
  std::int32_t control = 0;
  if (!CheckSourceKeyPosition(*h, source, position, entry, stand, &control, err)) return -1;

  const bool lens = std::strcmp(entry->key, kLensKey) == 0;
  if (source == kSourceFile || lens || h->bound != 1) return WriteToFile(*h, control, entry->key, value, err);

  std::int32_t turretId = 0;
  if (!TurretInserted(&turretId, err)) return -1;
  Settings settings;
  // The server call always carries nine fields. Stands with a motorised objective get -1 in those
  // not meant; for the others the current settings are read first, so that the eight remaining
  // fields go back as they were.
  if (stand.motorisedObjective) {
    settings.Fill(-1);
  } else {
    AskSettings(*h, turretId, control, settings, err);
    // An unsupported read does not end the call; the write below decides whether the stand or the
    // file takes the value.
    if (NotSupported(err)) ClearFlag(err);
    // With any other error the remaining fields are unknown, so nothing is sent.
    if (Failed(err)) return -1;
  }
  settings.f[entry->field - 1] = value;
  // Keys with a selector all use field 4, so this does not overwrite the value. "FocLow" with 120
  // sends field 1 = -4, field 4 = 120 and -1 elsewhere; "Mag" with 12 has no selector and sends 12
  // in field 1.
  if (stand.motorisedObjective && entry->selector != 0) settings.f[0] = entry->selector;
  SendSettings(*h, turretId, control, settings, err);
  if (NotSupported(err)) {
    ClearFlag(err);
    // The file takes the value instead; the flag is cleared first so that a successful write does
    // not return with the server's error.
    return WriteToFile(*h, control, entry->key, value, err);
  }
  return Failed(err) ? -1 : 2;
}

QZ_EXPORT std::int32_t QZAPI TurGetLensPosData(TurHandle* h, std::int32_t source, std::int32_t position,
                                               const char* key, std::int32_t* value, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  if (key == nullptr || value == nullptr) return Refused(err);
  const Stand stand = ConfiguredStand();
  const KeyRule* entry = FindKey(key);
  std::int32_t control = 0;
  if (!CheckSourceKeyPosition(*h, source, position, entry, stand, &control, err)) return -1;

  const bool lens = std::strcmp(key, kLensKey) == 0;
  // The key itself is passed on instead of the table entry, which may be null here.
  if (source == kSourceFile || lens || h->bound != 1) return ReadFromFile(*h, control, key, value, err);

  std::int32_t turretId = 0;
  if (!TurretInserted(&turretId, err)) return -1;
  Settings settings;
  if (entry != nullptr) {
    // "FocDip" puts its request 4 into field 4 and gets its answer there, while "Phase" has no
    // request code and marks field 2 with 1.
    if (entry->request != 0) {
      settings.f[3] = entry->request;
    } else {
      settings.f[entry->field - 1] = 1;
    }
  }
  AskSettings(*h, turretId, control, settings, err);
  if (NotSupported(err)) {
    ClearFlag(err);
    return ReadFromFile(*h, control, key, value, err);
  }
  if (Failed(err)) return -1;
  // The answer stands in the key's own field, where it has replaced the request code or the mark.
  if (entry != nullptr) *value = settings.f[entry->field - 1];
  return 2;
}

QZ_EXPORT std::int32_t QZAPI TurSetLensPosDataCM(TurHandle* h, std::int32_t source, std::int32_t position,
                                                 const char* key, std::int32_t value1, std::int32_t value2,
                                                 std::int32_t value3, std::int32_t value4, std::int32_t value5,
                                                 std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  const ContrastKey* entry = FindContrastKey(key);
  if (!CheckContrastCall(source, position, entry, err)) return -1;

  if (source == kSourceFile || h->bound != 1) {
    char text[kContrastTextSize];
    // All five values form one entry that is written whole, so a single value cannot be changed
    // without supplying the other four.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", value1, value2, value3, value4, value5);
    if (!plat::WritePrivateProfileString(h->operSection, ContrastFileKey(*entry, position).c_str(), text,
                                         h->dataFile)) {
      Fail(err, kType, kErrWriteFailed, h->dataFile);
      return -1;
    }
    // Marked only after the write has succeeded.
    MarkChanged(Shared().standSetupChg);
    return 1;
  }
  Settings settings;
  // The selector names the key and the five values follow in fields 3 to 7; the fields not used
  // carry -1.
  settings.f[0] = entry->selector;
  settings.f[1] = -1;
  settings.f[2] = value1;
  settings.f[3] = value2;
  settings.f[4] = value3;
  settings.f[5] = value4;
  settings.f[6] = value5;
  settings.f[7] = -1;
  settings.f[8] = -1;
  SendSettings(*h, Load(Shared().turId), position, settings, err);
  // A "not supported" answer counts as a failure here; the values are not written to the file
  // instead.
  return Failed(err) ? -1 : 2;
}

QZ_EXPORT std::int32_t QZAPI TurGetLensPosDataCM(TurHandle* h, std::int32_t source, std::int32_t position,
                                                 const char* key, std::int32_t* value1, std::int32_t* value2,
                                                 std::int32_t* value3, std::int32_t* value4, std::int32_t* value5,
                                                 std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  const ContrastKey* entry = FindContrastKey(key);
  if (!CheckContrastCall(source, position, entry, err)) return -1;
  std::int32_t* const values[5] = {value1, value2, value3, value4, value5};
  // All five pointers are checked before any reading, so no value is stored when one of them is
  // null.
  for (std::int32_t* v : values)
    if (v == nullptr) return Refused(err);

  if (source == kSourceFile || h->bound != 1) {
    char text[kContrastTextSize] = {};
    // The default text makes a missing entry read as five times -1, which is a success and not an
    // error.
    plat::GetPrivateProfileString(h->operSection, ContrastFileKey(*entry, position).c_str(), "-1,-1,-1,-1,-1", text,
                                  sizeof text, h->dataFile);
    ScanFiveValues(text, values);
    return 1;
  }
  Settings settings;
  // Field 4 carries the request and is then overwritten by the answer, whose five values occupy
  // fields 3 to 7; value2 therefore comes from the field that held the request.
  settings.f[3] = entry->request;
  AskSettings(*h, Load(Shared().turId), position, settings, err);
  if (Failed(err)) return -1;
  for (int i = 0; i < 5; ++i) *values[i] = settings.f[2 + i];
  return 1;
}
