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

// Where position names are read from and written to: 2 the stand, 1 the
// data file.
int LoadSource(StandBase& stand) {
  const int positions = stand.FilterCubePositionCount();
  return positions == 4 || (positions == 8 && stand.IsKev2OrHu2Stand()) ? 2 : 1;
}

int SaveSource(StandBase& stand) {
  const int positions = stand.FilterCubePositionCount();
  return positions == 4 || (positions == 8 && stand.IsGeneration2Stand()) ? 2 : 1;
}

}  // namespace

// ---------------------------------------------------------------- CFiltercube

void CFiltercube::Load(int position) {
  if (stand == nullptr || stand->fluomodHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  FloHandle* flo = stand->fluomodHandle;
  char text[kCubeTextSize] = {};
  std::uint32_t err = 0;
  kyr.FloGetPosName(flo, LoadSource(*stand), position, text, kCubeTextSize, &err);
  stand->ReportIfFailed(err);
  name = BufferText(text, sizeof text);
  if (name == "--" || name == "-") name = "Undefined";
  hasAlias = 0;
  aliasName.clear();
  if (name == "Undefined") {
    description = "Undefined";
    return;
  }
  char alias[kAliasSize] = {};
  kyr.FloGetData(flo, name.c_str(), "AliasName", alias, kAliasSize, &err);
  if (err != 0 && !stand->IsGeneration2Stand()) stand->ReportKyrError();
  const std::string aliasText = err == 0 ? BufferText(alias, sizeof alias) : std::string();
  if (!aliasText.empty() && aliasText != "-") {
    aliasName = aliasText;
    hasAlias = 1;
  }
  std::memset(text, 0, sizeof text);
  kyr.FloGetPosDescription(flo, position, text, kCubeTextSize, &err);
  stand->ReportIfFailed(err);
  description = BufferText(text, sizeof text);
}

void CFiltercube::Save(int position) {
  if (stand == nullptr || stand->fluomodHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  FloHandle* flo = stand->fluomodHandle;
  // A position loaded as "Undefined" goes back as the stand's own mark.
  std::string written = name == "Undefined" ? std::string("-") : name;
  if (stand->IsGeneration2Stand() && written == "-") written = "--";
  plat::ProfileWriteBatch writes;
  std::uint32_t err = 0;
  kyr.FloSetPosName(flo, SaveSource(*stand), position, written.c_str(), &err);
  stand->ReportIfFailed(err);
  const std::string text = description.find("Undefined") != std::string::npos ? std::string() : description;
  kyr.FloSetPosDescription(flo, position, text.c_str(), &err);
  stand->ReportIfFailed(err);
  stand->CommitWrites(writes, qz::server::kTypeFluomod);
}

// ---------------------------------------------------------------- CFluoModule

CFluoModule::CFluoModule() = default;

void CFluoModule::Load() {
  if (stand == nullptr || stand->fluomodHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  std::uint32_t err = 0;
  hardwareMode = kyr.FloGetHardwareMode(stand->fluomodHandle, &err);
  stand->ReportIfFailed(err);
  positionCount = kyr.FloGetMaxFiltercubes(stand->fluomodHandle, &err);
  stand->ReportIfFailed(err);
  LoadCubes(cubeRecords, currentCubes);
  LoadCubes(loadedCubeRecords, loadedCubes);
}

// Positions 1..4 with four or more positions, 5..8 with exactly eight; the
// list entries of other positions have no record.
void CFluoModule::LoadCubes(std::array<CFiltercube, kMaxFilterCubes>& records, std::vector<CFiltercube*>& list) {
  list.assign(static_cast<std::size_t>(std::max(positionCount, 0)), nullptr);
  const int loaded = positionCount == 8 ? 8 : positionCount >= 4 ? 4 : 0;
  for (int i = 0; i < loaded; ++i) {
    CFiltercube& record = records[static_cast<std::size_t>(i)];
    record.stand = stand;
    record.Load(i + 1);
    list[static_cast<std::size_t>(i)] = &record;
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
  const int source = hardwareMode != 0 ? 2 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t code = 0;
    kyr.IctGetPosData(ict, source, static_cast<std::int32_t>(i + 1), &code, &err);
    codes[i] = loadedCodes[i] = static_cast<std::uint16_t>(code);
  }
}

void CICTurret::Save() { Write(codes); }

void CICTurret::RestoreOriginal() { Write(loadedCodes); }

// Every position the turret reports and the model holds a code for.
void CICTurret::Write(const std::vector<std::uint16_t>& values) {
  if (stand == nullptr || stand->icTurretHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  IctHandle* ict = stand->icTurretHandle;
  plat::ProfileWriteBatch writes;
  std::uint32_t err = 0;
  const std::int32_t positions = kyr.IctGetMaxPos(ict, &err);
  stand->ReportIfFailed(err);
  const int source = hardwareMode != 0 ? 2 : 1;
  for (std::int32_t p = 1; p <= positions && p <= static_cast<std::int32_t>(values.size()); ++p) {
    kyr.IctSetPosData(ict, source, p, values[static_cast<std::size_t>(p - 1)], &err);
    stand->ReportIfFailed(err);
  }
  stand->CommitWrites(writes, qz::server::kTypeICTurret);
}

}  // namespace sundrell
