// The tube, its exits and the tube optic.
#include "wizard/tube_model.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"
#include "wizard/buffer_text.h"
#include "wizard/stand_base.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qz::KyrApi;

namespace {

// Reads the tube, its exits and the tube optic through the stand's handles into records, and
// writes changes back. CTube::Load finds the tube type from the description first, because that
// type decides which default exits are created and which visual options and tops can be chosen.
// Exits are loaded twice, into exitRecords and loadedExitRecords; CreateExit and DeleteExit change
// only the first set. The load and save methods, CreateExit and DeleteExit check for the stand and
// its handle, and the helpers behind them rely on that check.
constexpr std::int32_t kDescriptionSize = 256;
constexpr std::int32_t kListSize = 512;
constexpr std::int32_t kExitValueSize = 128;
constexpr int kMaxListedNames = 10;

struct VisualOption {
  const char* name;
  double magnification;
  const char* text;
  const char* key;
};
// SelectVisualOptions picks rows by index, so inserting or moving a row shifts its choices. The
// key does not identify a row: VIS_25 stands in rows 0 and 3, VIS_95 in rows 6 and 7.
constexpr VisualOption kVisualOptions[] = {{"8 / 25", 8.0, "8.0", "VIS_25"},      {"10 / 20", 10.0, "10.0", "VIS_20"},
                                           {"10 / 22", 10.0, "10.0", "VIS_22"},   {"10 / 25", 10.0, "10.0", "VIS_25"},
                                           {"12.5 / 16", 12.5, "12.5", "VIS_16"}, {"16 / 14", 16.0, "16.0", "VIS_14"},
                                           {"25 / 9.5", 25.0, "25.0", "VIS_95"},  {"40 / 9.5", 40.0, "40.0", "VIS_95"}};

}  // namespace

// ---------------------------------------------------------------- CTubeExit

void CTubeExit::MarkFree() {
  // A zero here is what CreateExit looks for when it needs a record. The top, adapter and camera
  // texts keep their old values.
  inUse = 0;
  name = "Undefined";
  exitType = "Undefined";
  magnification = 0.0;
}

void CTubeExit::Load(const std::string& exitName) {
  if (stand == nullptr || stand->tubeHandle == nullptr) return;
  TubHandle* tub = stand->tubeHandle;
  // Each key gets its own zeroed buffer, so nothing of the previous value can show through when a
  // call writes nothing.
  auto read = [&](const char* key) {
    char value[kExitValueSize] = {};
    stand->call()(&KyrApi::TubGetExitData, tub, exitName.c_str(), key, value, kExitValueSize);
    return BufferText(value, sizeof value);
  };
  exitType = read("TubeExitType");
  // Decided before the other keys are read: a mount exit gives its record free again and costs no
  // further calls.
  if (exitType == "MountExit" || exitName == "Undefined") {
    MarkFree();
    return;
  }
  name = exitName;
  topType = read("TopType");
  adapterType = read("AdapterType");
  magnificationText = read("Magnification");
  // An empty text leaves the number as it was, which is 0.0 after the MarkFree in CTube::Load.
  if (!magnificationText.empty()) magnification = plat::ParseDouble(magnificationText.c_str());
  constantAdapterName = read("ConstantAdapterName");
  cameraChipName = read("TVCameraChipName");
  inUse = 1;
}

// Writes all six values under the record's name. One failed write does not stop the others, but
// makes the result false.
bool CTubeExit::Save() {
  if (stand == nullptr || stand->tubeHandle == nullptr) return false;
  SaveBatch save(*stand, qz::server::kTypeTube);
  bool written = true;
  for (auto [key, value] :
       {std::pair{"TubeExitType", &exitType}, std::pair{"TopType", &topType}, std::pair{"AdapterType", &adapterType},
        std::pair{"Magnification", &magnificationText}, std::pair{"ConstantAdapterName", &constantAdapterName},
        std::pair{"TVCameraChipName", &cameraChipName}})
    if (!stand->call()(&KyrApi::TubSetExitData, stand->tubeHandle, name.c_str(), key, value->c_str())) written = false;
  // Commit stands on the left so that it runs even after a failed write; the other way round, &&
  // would skip it.
  return save.Commit() && written;
}

// ---------------------------------------------------------------- CTube

CTube::CTube() { LinkExits(); }

// The first match wins, so the order of the tests matters: a description with both "WUK" and "HO"
// is a WUK 28. The name may be null when only the type is wanted.
int CTube::TubeTypeOf(const std::string& d, bool automaticFunctions, bool ujo2Stand, std::string* name) {
  auto named = [&](int type, std::string text) {
    if (name != nullptr) *name = std::move(text);
    return type;
  };
  if (automaticFunctions) {
    if (plat::Contains(d, "WUK")) return named(kTubeWuk28, "WUK 28");
    if (plat::Contains(d, "HO")) return named(kTubeQzho, "QZHO");
    if (plat::Contains(d, "GYVmot") || plat::Contains(d, "UJO PRISM-CHANGER")) {
      // WOX goes before the stand: such a tube gets its own type even on a UJO2.
      if (plat::Contains(d, "WOX")) return named(kTubeGyvMotWox, "GYVmot.");
      return named(ujo2Stand ? kTubeGyvMotUjo2 : kTubeGyvMot, "GYVmot.");
    }
    return named(kTubeOther, "");
  }
  if (plat::Contains(d, "GYV")) return named(kTubeGyv, "GYV");
  if (plat::Contains(d, "Y3KJ")) return named(kTubeY3kj, "Y3KJ");
  if (plat::Contains(d, "binocular")) return named(kTubeBinocular, d);
  if (plat::Contains(d, "XJ-series")) return named(kTubeXjSeries, d);
  // Same type as GYV above, but the whole description becomes the name.
  if (plat::Contains(d, "trinocular")) return named(kTubeGyv, d);
  if (plat::Contains(d, "NUQ")) return named(kTubeNuq, d);
  return named(kTubeOther, "???");
}

bool CTube::Load() {
  if (stand == nullptr || stand->tubeHandle == nullptr) return false;
  const qz::KyrCaller& call = stand->call();
  TubHandle* tub = stand->tubeHandle;
  maxExits = kMaxTubeExits;
  hardwareMode = call(&KyrApi::TubGetHardwareMode, tub).value;
  char text[kDescriptionSize] = {};
  call(&KyrApi::TubGetDescription, tub, text, kDescriptionSize);
  description = BufferText(text, sizeof text);
  // The exits and lists of an earlier load are still untouched at this point.
  if (plat::Contains(description, "FAILURE")) return false;

  const std::int32_t automatic = call(&KyrApi::TubExistsAutoFuncs, tub).value;
  // Must come before LoadExits, as CreateDefaultExits switches on the type; the hardware mode read
  // above is needed there too, by IsSecondPortValid.
  tubeType = TubeTypeOf(description, automatic != 0, stand->IsUjo2Stand(), &tubeName);

  // LoadExits fills only as many records as the stand lists, so all are freed first. They also
  // need the stand pointer before their own Load can read anything.
  for (std::size_t i = 0; i < kMaxTubeExits; ++i) {
    for (CTubeExit* record : {&exitRecords[i], &loadedExitRecords[i]}) {
      record->stand = stand;
      record->MarkFree();
    }
  }
  BuildVisualOptions();
  LoadExits();
  LinkExits();
  SelectVisualOptions();
  SelectTopChoices();
  LoadNameList(false);
  LoadNameList(true);
  return true;
}

void CTube::BuildVisualOptions() {
  // Load may run again, and the options must not pile up.
  visualOptions.clear();
  for (std::size_t i = 0; i < std::size(kVisualOptions); ++i) {
    auto option = std::make_unique<CVisOption>();
    option->index = static_cast<int>(i);
    option->name = kVisualOptions[i].name;
    option->magnification = kVisualOptions[i].magnification;
    option->magnificationText = kVisualOptions[i].text;
    option->key = kVisualOptions[i].key;
    visualOptions.push_back(std::move(option));
  }
}

// Returns the count the server reports, which is not taken from the names in the list; LoadExits
// uses both.
int CTube::ListExits(std::string& list) {
  char text[kListSize] = {};
  const std::int32_t count = stand->call()(&KyrApi::TubGetAllExits, stand->tubeHandle, text, kListSize).value;
  list = BufferText(text, sizeof text);
  return count;
}

void CTube::LoadExits() {
  std::string list;
  int count = ListExits(list);
  // With no exits at all, the visual exit and the tube's camera exits are created. A count of one,
  // read now or after that, gets the camera exits alone. For kTubeOther the first step leads from
  // 0 to 1 and the second has nothing to add.
  if (count == 0) {
    CreateDefaultExits(true);
    count = ListExits(list);
  }
  if (count == 1) {
    CreateDefaultExits(false);
    count = ListExits(list);
  }
  exitCount = count;
  int index = 1;
  for (const std::string& token : stand->SplitNames(list, ",")) {
    if (index > exitCount) break;
    // Lowers the count but does not advance the index, so the records stay without gaps: a count
    // of 4 with "A,Undefined,B,C" fills records 0 to 2 and ends with exitCount and loadedExits at
    // 3.
    if (token == "Undefined") {
      --exitCount;
      continue;
    }
    // Names beyond the table are still counted, but not stored.
    if (index <= kMaxTubeExits) {
      exitRecords[static_cast<std::size_t>(index - 1)].Load(token);
      loadedExitRecords[static_cast<std::size_t>(index - 1)].Load(token);
    }
    ++index;
  }
  loadedExits = index - 1;
}

void CTube::CreateExitWithData(const char* exitName, const char* topType) {
  const qz::KyrCaller& call = stand->call();
  TubHandle* tub = stand->tubeHandle;
  // The exit has to exist before its data can be set under its name. A null topType leaves the top
  // unset.
  call(&KyrApi::TubCreateNewExit, tub, exitName);
  call(&KyrApi::TubSetExitData, tub, exitName, "TubeExitType", "StandardTvExit");
  if (topType != nullptr) call(&KyrApi::TubSetExitData, tub, exitName, "TopType", topType);
}

void CTube::DeleteExitQuietly(const char* exitName) {
  // Uses Quiet instead of the plain call, since the exit may not be there.
  stand->call().Quiet(&KyrApi::TubDeleteExit, stand->tubeHandle, exitName);
}

void CTube::CreateDefaultExits(bool withVisualExit) {
  const qz::KyrCaller& call = stand->call();
  TubHandle* tub = stand->tubeHandle;
  if (withVisualExit) {
    call(&KyrApi::TubCreateNewExit, tub, "VIS_EXIT");
    call(&KyrApi::TubSetExitData, tub, "VIS_EXIT", "TubeExitType", "VisualExit");
    call(&KyrApi::TubSetExitData, tub, "VIS_EXIT", "Magnification", "10.0");
  }
  switch (tubeType) {
    case kTubeWuk28:
      CreateExitWithData("WUK_LEFT_EXIT", "SwitchableEyepieceTube");
      CreateExitWithData("WUK_TOP_EXIT", "SwitchableEyepieceTube");
      break;
    case kTubeQzho:
      CreateExitWithData("HO_LEFT_EXIT", nullptr);
      break;
    case kTubeGyvMotUjo2: {
      const bool secondPort = IsSecondPortValid();
      // Removes a port the tube does not have, so that the list read next in LoadExits no longer
      // names it.
      if (!secondPort) DeleteExitQuietly("GYVMOT_PORT2");
      CreateExitWithData("GYVMOT_PORT1", nullptr);
      if (secondPort) CreateExitWithData("GYVMOT_PORT2", nullptr);
      break;
    }
    case kTubeGyvMot:
      CreateExitWithData("GYVMOT_PORT1", nullptr);
      CreateExitWithData("GYVMOT_PORT2", nullptr);
      break;
    case kTubeGyvMotWox:
      CreateExitWithData("GYVMOT_PORT1", nullptr);
      DeleteExitQuietly("GYVMOT_PORT2");
      break;
    case kTubeXjSeries:
      CreateExitWithData("GYV_TOP_EXIT", "VerticalEyepieceTube");
      break;
    default:
      break;
  }
}

// The pointers aim into this object's own arrays and hold only while it stays in place. The
// constructor calls this too, so the lists are usable before any Load.
void CTube::LinkExits() {
  for (std::size_t i = 0; i < kMaxTubeExits; ++i) {
    currentExits[i] = &exitRecords[i];
    loadedExitList[i] = &loadedExitRecords[i];
  }
}

void CTube::SelectVisualOptions() {
  // The numbers are rows of kVisualOptions: {1, 2} for the Y3KJ offers "10 / 20" and "10 / 22".
  switch (tubeType) {
    case kTubeGyvMotUjo2:
      visualOptionSelection = {1, 2, 4, 5, 6};
      break;
    case kTubeY3kj:
      visualOptionSelection = {1, 2};
      break;
    case kTubeXjSeries:
      visualOptionSelection = {2, 5, 6, 7};
      break;
    default:
      visualOptionSelection = {0, 1, 2, 4, 5};
      break;
  }
}

void CTube::SelectTopChoices() {
  switch (tubeType) {
    case kTubeOther:
      topChoiceSelection = {0};
      break;
    case kTubeWuk28:
    case kTubeQzho:
    case kTubeGyvMotUjo2:
      topChoiceSelection = {0, 1, 2};
      break;
    case kTubeGyv:
      topChoiceSelection = stand->IsPeStand() ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1, 2, 3};
      break;
    case kTubeY3kj:
      topChoiceSelection = {0, 1, 4};
      break;
    case kTubeXjSeries:
      topChoiceSelection = {1};
      break;
    // Reached by the GYVmot. types other than the UJO2's, by binocular tubes and by the NUQ: they
    // offer no top.
    default:
      topChoiceSelection.clear();
      break;
  }
}

void CTube::LoadNameList(bool chips) {
  char text[kListSize] = {};
  const auto list = chips ? &KyrApi::TubGetAllChips : &KyrApi::TubGetAllConstAdapters;
  const std::int32_t count = stand->call()(list, stand->tubeHandle, text, kListSize).value;
  // With no names, or more than ten, the list keeps what it had.
  if (count < 1 || count > kMaxListedNames) return;
  std::vector<std::string>& names = chips ? cameraChips : constAdapters;
  // The undefined entry takes index 0, so the size runs one ahead of the names: with a count of 2,
  // the loop stops at size 3.
  names.assign(1, stand->Text(text::kUndefined));
  for (std::string& name : stand->SplitNames(BufferText(text, sizeof text), ",")) {
    if (static_cast<int>(names.size()) > count) break;
    names.push_back(std::move(name));
  }
}

void CTube::CreateExit(const std::string& exitName, const std::string& topType) {
  if (stand == nullptr || stand->tubeHandle == nullptr) return;
  // Looked for before the stand is touched, so a full table creates nothing there either.
  auto slot = std::find_if(exitRecords.begin(), exitRecords.end(), [](const CTubeExit& e) { return e.inUse == 0; });
  if (slot == exitRecords.end()) return;
  // "NoTop" is kept in the record but not sent: the stand's exit then gets no TopType.
  CreateExitWithData(exitName.c_str(), topType == "NoTop" ? nullptr : topType.c_str());
  slot->inUse = 1;
  slot->name = exitName;
  slot->exitType = "StandardTvExit";
  slot->adapterType = "NoAdapter";
  slot->topType = topType;
  slot->constantAdapterName = "Undefined";
  slot->cameraChipName = "Undefined";
  slot->magnificationText = "0.";
  slot->magnification = 0.0;
  ++exitCount;
}

void CTube::DeleteExit(const std::string& exitName) {
  if (stand == nullptr || stand->tubeHandle == nullptr) return;
  for (CTubeExit& record : exitRecords) {
    if (record.name != exitName) continue;
    record.magnificationText = "0.";
    record.magnification = 0.0;
    record.exitType = "StandardTvExit";
    record.adapterType = "NoAdapter";
    record.constantAdapterName = "Undefined";
    record.cameraChipName = "Undefined";
    record.topType = "NoTop";
    record.inUse = 0;
    // Save finds the stand's exit by the record's name, so the name may become "Undefined" only
    // afterwards.
    record.Save();
    record.name = "Undefined";
    --exitCount;
  }
  // Stands outside the loop, so the stand is asked to delete the exit even if no record carries
  // the name.
  stand->call()(&KyrApi::TubDeleteExit, stand->tubeHandle, exitName.c_str());
}

// Takes the visual exit off the loaded exits, and the motorised tube's own ports as well: five
// exits on a kTubeGyvMot leave 5 - 3 = 2. On the UJO2 the second port is taken off only if it is
// valid. Two exits on a kTubeGyvMot would give -1, hence the lower bound of 0.
int CTube::GetNumberOfCameraExits() {
  const int n = loadedExits;
  if (n <= 1) return 0;
  int cameraExits = n - 1;
  if (tubeType == kTubeGyvMot || tubeType == kTubeGyvMotWox) cameraExits = n - 3;
  if (tubeType == kTubeGyvMotUjo2) cameraExits = IsSecondPortValid() ? n - 3 : n - 2;
  return std::max(cameraExits, 0);
}

bool CTube::IsSecondPortValid() {
  // In hardware mode 0 the port counts as valid without asking the server.
  if (hardwareMode == 0) return true;
  return stand->call()(&KyrApi::TubIsValidPortNo, stand->tubeHandle, 1, 2).value != 0;
}

// The index counts from 0; one out of range gives the same "NoTop" as an exit without a top.
std::string CTube::GetExitTop(int index) const {
  if (index < 0 || index >= kMaxTubeExits || currentExits[static_cast<std::size_t>(index)] == nullptr) return "NoTop";
  return currentExits[static_cast<std::size_t>(index)]->topType;
}

// ---------------------------------------------------------------- CTop

void CTop::Load() {
  if (stand == nullptr || stand->tubeOpticHandle == nullptr) return;
  const qz::KyrCaller& call = stand->call();
  TopHandle* top = stand->tubeOpticHandle;
  hardwareMode = call(&KyrApi::TopGetHardwareMode, top).value;
  positionCount = call(&KyrApi::TopGetNoOfPositions, top).value;
  positionNames.clear();
  // The server counts positions from 1, the name list from 0, so position 1 is found at index 0 of
  // GetPositionName.
  for (std::int32_t position = 1; position <= positionCount; ++position) {
    const double magnification = call(&KyrApi::TopGetMag, top, position).value;
    const std::int32_t type = call(&KyrApi::TopGetPositionType, top, position).value;
    if (type == 2) {
      positionNames.emplace_back("Bertrand");
    } else if (type == 3) {
      positionNames.emplace_back("UV");
    } else {
      char text[64];
      // Two decimals always, so 1.6 is listed as "1.60".
      std::snprintf(text, sizeof text, "%0.2f", magnification);
      positionNames.emplace_back(text);
    }
  }
  currentPosition = call(&KyrApi::TopGetCurrentPos, top).value;
}

// The pointer holds only until the next Load, which clears the list. An index out of range gives
// null.
const std::string* CTop::GetPositionName(int index) const {
  if (index < 0 || index >= static_cast<int>(positionNames.size())) return nullptr;
  return &positionNames[static_cast<std::size_t>(index)];
}

// Writes the current position alone; magnifications and position types are only read.
bool CTop::Save() {
  if (stand == nullptr || stand->tubeOpticHandle == nullptr) return false;
  return static_cast<bool>(stand->call()(&KyrApi::TopSetCurrentPos, stand->tubeOpticHandle, currentPosition));
}

}  // namespace sundrell
