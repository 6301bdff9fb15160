// Stand setup data: the filter cube list and the fluorescence positions.
#include <algorithm>
#include <cstring>

#include "control/control_strings.h"
#include "control/kit_stand_change.h"
#include "control/stand_setup_data.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace pelvoran {

namespace {

constexpr std::int32_t kMakerCubes = 2;
constexpr std::int32_t kUserCubes = 3;
constexpr std::int32_t kAllCubes = 4;
constexpr std::int32_t kMakerFilterNames = 5;

using plat::Contains;

}  // namespace

int CStandSetupData::ReadNameTable(std::int32_t table, std::int32_t bufferSize, std::string& list) {
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
  std::uint32_t err = 0;
  const std::int32_t count = kyr_.FloGetAllOrviaNames(session_.fluorescence, buffer.data(), bufferSize, table, &err);
  session_.ReportIfFailed(err);
  list = count < 0 ? std::string() : std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return count;
}

std::string CStandSetupData::ReadAlias(const std::string& cube, bool report, bool* failed) {
  char alias[26] = {};  // aliases hold up to 25 characters
  std::uint32_t err = 0;
  kyr_.FloGetData(session_.fluorescence, cube.c_str(), "AliasName", alias, sizeof(alias), &err);
  if (report) session_.ReportIfFailed(err);
  if (failed != nullptr) *failed = err != 0;
  return std::string(alias, strnlen(alias, sizeof(alias)));
}

int CStandSetupData::LoadFilterCubes() { return LoadCubeList(512, false); }

int CStandSetupData::LoadFilterCubes8() { return LoadCubeList(1024, true); }

int CStandSetupData::LoadCubeList(int makerBufferSize, bool allUserCubes) {
  if (session_.fluorescence == nullptr) return 1;
  const bool advanced = session_.advancedFilterNaming != 0;
  std::string makerList;
  std::string userList;
  std::int32_t makerCount = 0;
  std::int32_t userCount = 0;
  if (advanced) {
    makerCount = ReadNameTable(kMakerFilterNames, 1024, makerList);
  } else {
    makerCount = ReadNameTable(kMakerCubes, makerBufferSize, makerList);
    // A stand that no longer answers is not asked again.
    if (makerCount >= 0 || !session_.LastErrorWasLineLost()) userCount = ReadNameTable(kUserCubes, 512, userList);
  }
  // A stand that no longer answers has no damaged file: the failure's own
  // box says what is wrong.
  if ((makerCount < 0 || userCount < 0) && !session_.LastErrorWasLineLost()) {
    qzui::MessageRequest box;
    box.text = Text(text::kFilterFileDamaged);
    box.caption = Text(text::kOpenFileErrorCaption);
    box.icon = qzui::MessageIcon::Error;
    session_.ui().messages.Show(box);
  }

  // The cubes only the positions name stay listed: a reload (after a new
  // cube, say) shows every cube the module holds.
  std::vector<std::string> heldByPositions;
  for (std::size_t i = 0; i < cubeNames.size() && i < cubeKinds.size(); ++i)
    if (cubeKinds[i] == kCubeFromPositionName) heldByPositions.push_back(cubeNames[i]);
  cubeNames.clear();
  aliasNames.clear();
  cubeKinds.clear();
  if (advanced) {
    const std::size_t slots = static_cast<std::size_t>(std::max(makerCount, 0));
    cubeNames.assign(slots, "--");
    aliasNames.assign(slots, "");
    cubeKinds.assign(slots, kCubeMaker);
  } else {
    std::vector<std::string> userCubes = SplitNames(userList, ",");
    const std::size_t taken = static_cast<std::size_t>(std::max(userCount, 0)) + 1;
    if (!allUserCubes && userCubes.size() > taken) userCubes.resize(taken);
    for (const std::string& cube : userCubes) {
      const std::string alias = ReadAlias(cube, false);
      if (Contains(alias, "-")) continue;
      cubeNames.push_back(cube);
      aliasNames.push_back(alias);
      cubeKinds.push_back(kCubeUserDefined);
    }
  }

  const char* delimiters = session_.IsGeneration2Stand() ? ", " : ",";
  std::size_t next = 0;
  for (const std::string& name : SplitNames(makerList, delimiters)) {
    if (advanced && next < cubeNames.size()) {
      cubeNames[next] = name;
    } else {
      cubeNames.push_back(name);
      aliasNames.emplace_back();
      cubeKinds.push_back(kCubeMaker);
    }
    ++next;
  }
  if (!advanced) {
    cubeNames.emplace_back();
    aliasNames.emplace_back();
    cubeKinds.push_back(kCubeEnd);
    for (const std::string& name : heldByPositions) AddCubeOfPosition(name);
  }
  return 1;
}

void CStandSetupData::AddCubeOfPosition(const std::string& name) {
  if (name.empty() || FindFilterCube(name) != -1) return;
  cubeNames.push_back(name);
  aliasNames.emplace_back();
  cubeKinds.push_back(kCubeFromPositionName);
}

int CStandSetupData::FindFilterCube(const std::string& name) const {
  for (std::size_t i = cubeNames.size(); i-- > 0;)
    if (cubeNames[i] == name) return static_cast<int>(i);
  return -1;
}

int CStandSetupData::IsFilterCubeNameFree(const std::string& name) {
  if (std::find(cubeNames.begin(), cubeNames.end(), name) != cubeNames.end()) return 0;
  if (session_.advancedFilterNaming != 0 || session_.fluorescence == nullptr) return 1;
  std::string userList;
  if (ReadNameTable(kUserCubes, 1024, userList) < 0) return -1;
  for (const std::string& cube : SplitNames(userList, ",")) {
    bool failed = false;
    if (ReadAlias(cube, true, &failed) == name) return 0;
    if (failed && session_.LastErrorWasLineLost()) return -1;
  }
  return 1;
}

int CStandSetupData::FindFreeUserCubeSlot() const {
  for (std::size_t i = 1; i < cubeNames.size(); ++i)
    if (cubeNames[i] == "--") return static_cast<int>(i) + 1;
  return -1;
}

std::optional<std::string> CStandSetupData::GetFreeUserCubeName() {
  if (session_.fluorescence == nullptr) return std::string();
  std::string userList;
  if (ReadNameTable(kUserCubes, 256, userList) < 0) return std::nullopt;
  for (const std::string& cube : SplitNames(userList, ","))
    if (Contains(ReadAlias(cube, false), "-") && FindFilterCube(cube) == -1) return cube;
  return std::string();
}

int CStandSetupData::DeleteUserFilterCube(const std::string& name) {
  FloHandle* flo = session_.fluorescence;
  if (name == "--" || flo == nullptr) return 0;
  for (std::size_t i = 1; i < cubeNames.size(); ++i) {
    if (cubeNames[i] != name) continue;
    const std::int32_t slot = static_cast<std::int32_t>(i) + 1;
    std::uint32_t err = 0;
    // The stand keeps the name: the change is marked in the kit while both
    // are written (the file first), and put back when it fails.
    KitStandChange change(session_, "the filter cube " + name + " (slot " + std::to_string(slot) + ")");
    if (kyr_.FloGetHardwareMode(flo, &err) != 0 && err == 0) {
      char held[8] = {};
      std::int32_t type = 0;
      kyr_.FloGetOrviaFilterNameAndType(flo, slot, held, sizeof held, &type, &err);
      if (err != 0) session_.DiscardLastError();
      change.PutBackWith("FloSetOrviaFilterNameAndType", "Fluomod",
                         {std::to_string(slot), name, type == 1 ? "1" : "0"});
      std::string why;
      if (!change.KeepDataFile("Fluomod", &why) || !change.Begin(&why)) {
        ShowNotMarked("the filter cube " + name, why);
        return 0;
      }
    } else if (err != 0) {
      session_.DiscardLastError();
    }
    err = 0;
    kyr_.FloSetOrviaFilterNameAndType(flo, slot, "--", 0, &err);
    // A failed write leaves the file and the stand as they were.
    change.End();
    if (session_.ReportIfFailed(err)) return 0;
    return 1;
  }
  return 0;
}

void CStandSetupData::ShowNotMarked(const std::string& what, const std::string& why) {
  qzui::MessageRequest box;
  box.text = "Nothing of " + what + " was written: the change could not be marked in the kit (" + why + ").";
  box.caption = Text(ModuleCaptionId(qz::server::kTypeFluomod));
  box.icon = qzui::MessageIcon::Error;
  session_.ui().messages.Show(box);
}

int CStandSetupData::ResetUserFilterCube(const std::string& name) {
  FloHandle* flo = session_.fluorescence;
  if (flo == nullptr) return 0;
  std::uint32_t err = 0;
  if (kyr_.FloSetUserDefinedData(flo, name.c_str(), "OrderName", "-", &err) == 0 || err != 0) return 0;
  for (const char* key : {"ExcitationRange", "ExcitationFilters", "DichromaticMirror", "SuppressionFilter"})
    kyr_.FloSetUserDefinedData(flo, name.c_str(), key, "-", &err);
  kyr_.FloSetUserDefinedData(flo, name.c_str(), "DazzleProtection", "0", &err);
  return kyr_.FloSetUserDefinedData(flo, name.c_str(), "AliasName", "-", &err);
}

bool CStandSetupData::LoadFluoPositionNames() {
  FloHandle* flo = session_.fluorescence;
  if (flo == nullptr) return true;
  const int positions = session_.fluorescencePositions;
  if (positionNames.size() < static_cast<std::size_t>(std::max(positions, 0)))
    positionNames.resize(static_cast<std::size_t>(positions));
  bool whole = true;
  for (int p = 1; p <= positions; ++p) {
    std::uint32_t err = 0;
    const bool hardware = kyr_.FloGetHardwareMode(flo, &err) != 0;
    const int source = hardware && (positions == 4 || session_.advancedFilterNaming != 0) ? 2 : 1;
    char buffer[128] = {};
    kyr_.FloGetPosName(flo, source, p, buffer, sizeof(buffer), &err);
    if (session_.ReportIfFailed(err)) {
      whole = false;
      // A stand that no longer answers is not asked for the other positions.
      if (session_.LastErrorWasLineLost()) return false;
    }
    std::string name(buffer, strnlen(buffer, sizeof(buffer)));
    if (name == "--" || name == "-") name.clear();
    positionNames[static_cast<std::size_t>(p - 1)] = name;
    if (session_.advancedFilterNaming == 0) AddCubeOfPosition(name);
  }
  return whole;
}

// The library takes a position name only when its name list holds it; an
// unnamed position's placeholder is left unwritten when the list lacks it.
// False when the write failed (shown).
bool CStandSetupData::WritePositionName(int source, int position, const std::string& name, SaveWrites& writes) {
  if (name == "--" || name == "-") {
    std::vector<char> list(4096, '\0');
    std::uint32_t listErr = 0;
    const std::int32_t table = session_.advancedFilterNaming != 0 ? kMakerFilterNames : kAllCubes;
    if (kyr_.FloGetAllOrviaNames(session_.fluorescence, list.data(), static_cast<std::int32_t>(list.size()), table,
                                 &listErr) < 0 ||
        std::strstr(list.data(), name.c_str()) == nullptr)
      return true;
  }
  std::uint32_t err = 0;
  kyr_.FloSetPosName(session_.fluorescence, source, position, name.c_str(), &err);
  return !writes.Failed(err);
}

bool CStandSetupData::SaveFluoPositionNames() {
  const int positions = std::min<int>(session_.fluorescencePositions, static_cast<int>(positionNames.size()));
  std::vector<int> all;
  for (int p = 1; p <= positions; ++p) all.push_back(p);
  return SaveFluoPositions(all, {});
}

std::string CStandSetupData::StoredPositionName(int p) const {
  std::string name = positionNames[static_cast<std::size_t>(p - 1)];
  if (session_.advancedFilterNaming != 0) {
    if (name.empty() || name == "Undefined" || name == " ") name = "--";
  } else if (name.empty() || name == "Undefined") {
    name = "-";
  }
  return name;
}

bool CStandSetupData::StandKeepsPositionNames() {
  std::uint32_t err = 0;
  return kyr_.FloGetHardwareMode(session_.fluorescence, &err) != 0 &&
         (session_.fluorescencePositions == 4 || session_.advancedFilterNaming != 0);
}

bool CStandSetupData::IsSavedPosition(int p, const std::vector<std::string>& list) const {
  return p >= 1 && p <= session_.fluorescencePositions && p <= static_cast<int>(list.size());
}

void CStandSetupData::LoadFluoPositionDescriptions() {
  FloHandle* flo = session_.fluorescence;
  if (flo == nullptr) return;
  const int source = session_.IsGeneration2Stand() && session_.advancedFilterNaming != 0 ? 2 : 1;
  const int positions = session_.fluorescencePositions;
  if (positionDescriptions.size() < static_cast<std::size_t>(std::max(positions, 0)))
    positionDescriptions.resize(static_cast<std::size_t>(positions));
  for (int p = 1; p <= positions; ++p) {
    std::uint32_t err = 0;
    char description[128] = {};
    kyr_.FloGetPosDescription(flo, p, description, sizeof(description), &err);
    char shortName[5] = {};
    kyr_.FloGetPosName(flo, source, p, shortName, sizeof(shortName), &err);
    const std::string stored =
        static_cast<std::size_t>(p - 1) < positionNames.size() ? positionNames[static_cast<std::size_t>(p - 1)] : "";
    positionDescriptions[static_cast<std::size_t>(p - 1)] =
        std::string(shortName, strnlen(shortName, sizeof(shortName))) == stored
            ? std::string(description, strnlen(description, sizeof(description)))
            : std::string();
  }
}

bool CStandSetupData::SaveFluoPositionDescriptions() {
  const int positions = std::min<int>(session_.fluorescencePositions, static_cast<int>(positionDescriptions.size()));
  std::vector<int> all;
  for (int p = 1; p <= positions; ++p) all.push_back(p);
  return SaveFluoPositions({}, all);
}

// The data file keeps every position's name and description; a module the
// stand serves keeps the names too (where the program reads them from). The
// positions go to the file first, in their order, each whole: a write the
// library refuses stops the save there. Then their names go to the stand; a
// stand that refuses one gets that position and the later ones back in the
// file as they were. So the kit and the stand hold the same cube at every
// position, with its description. A save that could not be written is
// shown once and leaves the positions as the kit holds them.
bool CStandSetupData::SaveFluoPositions(const std::vector<int>& names, const std::vector<int>& descriptions) {
  FloHandle* flo = session_.fluorescence;
  if (flo == nullptr) return false;
  const auto has = [](const std::vector<int>& list, int p) { return std::find(list.begin(), list.end(), p) != list.end(); };
  const auto named = [&](int p) { return has(names, p) && IsSavedPosition(p, positionNames); };
  const auto described = [&](int p) { return has(descriptions, p) && IsSavedPosition(p, positionDescriptions); };
  const bool stand = !names.empty() && StandKeepsPositionNames();
  struct FilePosition {
    int p;
    std::string name, description;
  };
  std::vector<FilePosition> before;  // in the file, of the positions the stand is to take
  // The stand takes names too: the change is marked in the kit first, with
  // the names the stand holds now.
  std::string where;
  for (int p : names)
    if (named(p)) where += (where.empty() ? "" : ", ") + std::to_string(p);
  const std::string what = "the filter cube at position " + where;
  KitStandChange change(session_, what);
  if (stand) {
    for (int p : names) {
      if (!named(p)) continue;
      std::string held = ReadPositionName(2, p);
      if (held.empty()) held = session_.advancedFilterNaming != 0 ? "--" : "-";
      change.PutBackWith("FloSetPosName", "Fluomod", {"2", std::to_string(p), held});
    }
    std::string why;
    if (!change.KeepDataFile("Fluomod", &why) || !change.Begin(&why)) {
      ShowNotMarked(what, why);
      LoadFluoPositionNames();
      LoadFluoPositionDescriptions();
      return false;
    }
  }
  bool written = true;
  {
    SaveWrites writes(*this, qz::server::kTypeFluomod, stand);
    for (int p = 1; p <= session_.fluorescencePositions && written; ++p) {
      if (named(p)) {
        if (stand) before.push_back(FilePosition{p, ReadPositionName(1, p), ReadPositionDescription(p)});
        written = WritePositionName(1, p, StoredPositionName(p), writes);
      }
      if (written && described(p)) written = WritePositionDescription(p, writes);
    }
    written = writes.Finish() && written;
    // Nothing was written: the mark goes before the failure is shown.
    if (!written) {
      change.End();
      writes.ShowHeld();
    }
  }
  if (written && stand) {
    std::size_t refused = before.size();
    SaveWrites writes(*this, qz::server::kTypeFluomod, true);
    for (std::size_t i = 0; i < before.size() && refused == before.size(); ++i)
      if (!WritePositionName(2, before[i].p, StoredPositionName(before[i].p), writes)) refused = i;
    if (refused < before.size()) {
      written = false;
      // The file's positions and the stand's names as they were (the kit's
      // file whole where it was kept), then the failure shown.
      {
        plat::ProfileWriteBatch batch;
        for (const FilePosition& kept : before) {
          std::uint32_t err = 0;
          if (!kept.name.empty()) kyr_.FloSetPosName(flo, 1, kept.p, kept.name.c_str(), &err);
          kyr_.FloSetPosDescription(flo, kept.p, kept.description.c_str(), &err);
        }
        batch.Commit();
      }
      change.PutBack();
      writes.ShowHeld();
    }
  }
  if (!written) {
    if (!names.empty()) LoadFluoPositionNames();
    LoadFluoPositionDescriptions();
  }
  return written;
}

std::string CStandSetupData::ReadPositionName(int source, int p) {
  char name[128] = {};
  std::uint32_t err = 0;
  kyr_.FloGetPosName(session_.fluorescence, source, p, name, sizeof name, &err);
  return std::string(name, strnlen(name, sizeof name));
}

std::string CStandSetupData::ReadPositionDescription(int p) {
  char description[128] = {};
  std::uint32_t err = 0;
  kyr_.FloGetPosDescription(session_.fluorescence, p, description, sizeof description, &err);
  return std::string(description, strnlen(description, sizeof description));
}

bool CStandSetupData::WritePositionDescription(int p, SaveWrites& writes) {
  std::uint32_t err = 0;
  kyr_.FloSetPosDescription(session_.fluorescence, p, positionDescriptions[static_cast<std::size_t>(p - 1)].c_str(),
                            &err);
  return !writes.Failed(err);
}


}  // namespace pelvoran
