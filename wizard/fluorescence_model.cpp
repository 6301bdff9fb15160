// The fluorescence module's filter cubes and the IC turret's prism codes.
#include "wizard/fluorescence_model.h"

#include <cstring>

#include "wizard/buffer_text.h"
#include "wizard/stand_base.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

namespace {

constexpr std::int32_t kCubeTextSize = 50;
constexpr std::int32_t kAliasSize = 10;
constexpr std::int32_t kNameListSize = 4096;

bool IsUndefinedMark(const std::string& name) { return name == "--" || name == "-"; }

}  // namespace

// ---------------------------------------------------------------- CFiltercube

void CFiltercube::Load(int position) {
  if (stand == nullptr || stand->fluomodHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  FloHandle* flo = stand->fluomodHandle;
  const int source = module != nullptr ? module->NameSource() : 1;
  char text[kCubeTextSize] = {};
  std::uint32_t err = 0;
  kyr.FloGetPosName(flo, source, position, text, kCubeTextSize, &err);
  nameRead = !stand->ReportIfFailed(err);
  descriptionRead = nameRead;
  name = nameRead ? BufferText(text, sizeof text) : std::string();
  if (IsUndefinedMark(name)) name = "Undefined";
  hasAlias = 0;
  aliasName.clear();
  if (!nameRead) {
    // Without the name the file's description may be another cube's.
    description.clear();
    return;
  }
  if (name == "Undefined") {
    description = "Undefined";
    return;
  }
  // Only a filter entry of the lists has an alias: for any other name the
  // look-up finds none, which is no fault.
  char alias[kAliasSize] = {};
  if (!stand->call().Quiet(&qz::KyrApi::FloGetData, flo, name.c_str(), "AliasName", alias, kAliasSize)) {
    ErrorRecord ignored{};
    kyr.KyrGetLastError(&ignored);
  } else {
    const std::string aliasText = BufferText(alias, sizeof alias);
    if (!aliasText.empty() && aliasText != "-") {
      aliasName = aliasText;
      hasAlias = 1;
    }
  }
  std::memset(text, 0, sizeof text);
  err = 0;
  kyr.FloGetPosDescription(flo, position, text, kCubeTextSize, &err);
  descriptionRead = !stand->ReportIfFailed(err);
  description = descriptionRead ? BufferText(text, sizeof text) : std::string();
  if (source == 2) {
    // The data file's description is this cube's only when the file names
    // the same cube at the position.
    char fileName[kCubeTextSize] = {};
    const bool read =
        static_cast<bool>(stand->call().Quiet(&qz::KyrApi::FloGetPosName, flo, 1, position, fileName, kCubeTextSize));
    if (!read || BufferText(fileName, sizeof fileName) != name) description = "Undefined";
  }
}

// A name the library takes only when its name list holds it: an undefined
// mark the list lacks is not written (as the control program leaves it), and
// that is no failure of the save.
bool CFiltercube::WriteName(int source, const std::string& written) {
  qz::KyrApi& kyr = stand->kyr();
  FloHandle* flo = stand->fluomodHandle;
  if (IsUndefinedMark(written)) {
    std::vector<char> list(kNameListSize, '\0');
    const std::int32_t table = module != nullptr && module->advancedNaming != 0 ? 5 : 4;
    const qz::Called<std::int32_t> listed = stand->call().Quiet(&qz::KyrApi::FloGetAllOrviaNames, flo, list.data(),
                                                                 static_cast<std::int32_t>(list.size()), table);
    if (!listed || listed.value < 0) {
      ErrorRecord ignored{};
      kyr.KyrGetLastError(&ignored);
      return true;
    }
    bool held = false;
    for (const std::string& entry : stand->SplitNames(BufferText(list.data(), list.size()), ","))
      if (entry == written) held = true;
    if (!held) return true;
  }
  std::uint32_t err = 0;
  kyr.FloSetPosName(flo, source, position_, written.c_str(), &err);
  return !stand->ReportIfFailed(err);
}

bool CFiltercube::Save(int position) {
  if (stand == nullptr || stand->fluomodHandle == nullptr) return false;
  qz::KyrApi& kyr = stand->kyr();
  FloHandle* flo = stand->fluomodHandle;
  SaveBatch save(*stand, qz::server::kTypeFluomod);
  position_ = position;
  // An unnamed position gets the mark of the stand's own names.
  const bool undefined = name == "Undefined" || IsUndefinedMark(name) || name.empty();
  const bool standNames = (module != nullptr && module->advancedNaming != 0) || stand->IsGeneration2Stand();
  const std::string written = undefined ? std::string(standNames ? "--" : "-") : name;
  const bool onStand = module != nullptr && module->NameSource() == 2;
  bool done = true;
  if (nameRead) {
    done = !onStand || WriteName(2, written);
    if (done) done = WriteName(1, written);
  }
  if (descriptionRead) {
    const std::string text = description.find("Undefined") != std::string::npos ? std::string() : description;
    std::uint32_t err = 0;
    kyr.FloSetPosDescription(flo, position, text.c_str(), &err);
    if (stand->ReportIfFailed(err)) done = false;
  }
  return save.Commit() && done;
}

// ---------------------------------------------------------------- CFluoModule

CFluoModule::CFluoModule() = default;

int CFluoModule::NameSource() const {
  return hardwareMode != 0 && (positionCount == 4 || advancedNaming != 0) ? 2 : 1;
}

void CFluoModule::Load() {
  if (stand == nullptr || stand->fluomodHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  std::uint32_t err = 0;
  hardwareMode = kyr.FloGetHardwareMode(stand->fluomodHandle, &err);
  stand->ReportIfFailed(err);
  positionCount = kyr.FloGetMaxFiltercubes(stand->fluomodHandle, &err);
  stand->ReportIfFailed(err);
  LoadCubes();
}

// Positions 1..4 with four or more positions, 5..8 with exactly eight; the
// list entries of other positions have no record. The records as loaded
// are a copy: each position is read once.
void CFluoModule::LoadCubes() {
  const std::size_t count = static_cast<std::size_t>(std::max(positionCount, 0));
  currentCubes.assign(count, nullptr);
  loadedCubes.assign(count, nullptr);
  const int loaded = positionCount == 8 ? 8 : positionCount >= 4 ? 4 : 0;
  for (int i = 0; i < loaded; ++i) {
    CFiltercube& record = cubeRecords[static_cast<std::size_t>(i)];
    record.stand = stand;
    record.module = this;
    record.Load(i + 1);
    currentCubes[static_cast<std::size_t>(i)] = &record;
    loadedCubeRecords[static_cast<std::size_t>(i)] = record;
    loadedCubes[static_cast<std::size_t>(i)] = &loadedCubeRecords[static_cast<std::size_t>(i)];
  }
}

CFiltercube* CFluoModule::Cube(int index) const {
  if (index < 0 || index >= static_cast<int>(currentCubes.size())) return nullptr;
  return currentCubes[static_cast<std::size_t>(index)];
}

CFiltercube* CFluoModule::LoadedCube(int index) const {
  if (index < 0 || index >= static_cast<int>(loadedCubes.size())) return nullptr;
  return loadedCubes[static_cast<std::size_t>(index)];
}

std::string CFluoModule::CubeName(int index) const {
  const CFiltercube* cube = Cube(index);
  return cube != nullptr ? cube->name : std::string("Undefined");
}

// ---------------------------------------------------------------- CICTurret

CICTurret::CICTurret() : prismNames{"--", "H", "A", "B", "C", "D", "E", "F"} {}

const std::string* CICTurret::PrismName(int code) const {
  if (code < 0 || code >= static_cast<int>(prismNames.size())) return nullptr;
  return &prismNames[static_cast<std::size_t>(code)];
}

void CICTurret::Load() {
  if (stand == nullptr || stand->icTurretHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  IctHandle* ict = stand->icTurretHandle;
  std::uint32_t err = 0;
  hardwareMode = kyr.IctGetHardwareMode(ict, &err);
  prismNames = {"--", "H", "A", "B", "C", "D", "E", "F"};
  positionCount = kyr.IctGetMaxPos(ict, &err);
  const std::size_t n = static_cast<std::size_t>(std::max(positionCount, 0));
  codes.assign(n, 0);
  loadedCodes.assign(n, 0);
  read.assign(n, false);
  const int source = hardwareMode != 0 ? 2 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t code = 0;
    err = 0;
    kyr.IctGetPosData(ict, source, static_cast<std::int32_t>(i + 1), &code, &err);
    read[i] = err == 0;
    codes[i] = loadedCodes[i] = read[i] ? static_cast<std::uint16_t>(code) : 0;
  }
  loadedRead = read;
}

void CICTurret::Choose(std::size_t index, std::uint16_t code) {
  if (codes.size() <= index) codes.resize(index + 1, 0);
  // Codes the model holds without a load are its own.
  if (read.size() < codes.size()) read.resize(codes.size(), true);
  codes[index] = code;
  read[index] = true;
}

bool CICTurret::Save() { return Write(codes, read); }

void CICTurret::RestoreOriginal() { Write(loadedCodes, loadedRead); }

// Every position the turret reports and the model holds a code for, but
// none whose code a load could not read.
bool CICTurret::Write(const std::vector<std::uint16_t>& values, const std::vector<bool>& which) {
  if (stand == nullptr || stand->icTurretHandle == nullptr) return false;
  qz::KyrApi& kyr = stand->kyr();
  IctHandle* ict = stand->icTurretHandle;
  SaveBatch save(*stand, qz::server::kTypeICTurret);
  bool written = true;
  std::uint32_t err = 0;
  const std::int32_t positions = kyr.IctGetMaxPos(ict, &err);
  if (stand->ReportIfFailed(err)) written = false;
  const int source = hardwareMode != 0 ? 2 : 1;
  for (std::int32_t p = 1; p <= positions && p <= static_cast<std::int32_t>(values.size()); ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    if (i < which.size() && !which[i]) continue;
    kyr.IctSetPosData(ict, source, p, values[static_cast<std::size_t>(p - 1)], &err);
    if (stand->ReportIfFailed(err)) written = false;
  }
  return save.Commit() && written;
}

}  // namespace sundrell
