// The stand model: opening, identifying the stand, loading the components.
#include "wizard/stand_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_common/setup_data/stand_types.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "wizard/buffer_text.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzsetup::kStandGyv;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzsetup::kStandNone;

namespace {

constexpr std::int32_t kRootSize = 256;
constexpr std::int32_t kStandNameSize = 255;
constexpr std::int32_t kFirmwareSize = 50;
constexpr std::int32_t kStageVersionSize = 255;
constexpr std::int32_t kDataFileSize = 512;

// The components whose data files a restore puts back, with their module.
struct KeptSlot {
  const char* slot;
  std::int32_t module;
};
// The order matters where two slots name the same file: KeepDataFiles keeps it under the slot that
// comes first here. The module chooses the caption of the messages about the file.
constexpr KeptSlot kKeptSlots[] = {
    {"Lamp1", qz::server::kTypeLamp},         {"Lamp2", qz::server::kTypeLamp},
    {"Focus", qz::server::kTypeFocus},        {"Turret", qz::server::kTypeTurret},
    {"Lens", qz::server::kTypeLens},          {"Stage", qz::server::kTypeStage},
    {"Tube", qz::server::kTypeTube},          {"Tubeoptic", qz::server::kTypeTubeoptic},
    {"Fluomod", qz::server::kTypeFluomod},    {"Trdiamod", qz::server::kTypeTrdiamod},
    {"Photo", qz::server::kTypePhoto},        {"ICTurret", qz::server::kTypeICTurret},
    {"Autofocus", qz::server::kTypeAutofocus}};

// kNoFile also covers a file that cannot be opened or read. KeepDataFiles passes over it silently
// and shows a message only for kTooLarge.
enum class Read { kDone, kNoFile, kTooLarge };

// The bytes of a regular file of at most the size a data file of the kit
// can have (the INI layer's limit); nothing else is read.
Read ReadBytes(const std::string& path, std::string* bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return Read::kNoFile;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Read::kNoFile;
  if (size > plat::ini::kMaxFileSize) return Read::kTooLarge;
  std::ifstream in(path, std::ios::binary);
  if (!in) return Read::kNoFile;
  // One byte more than the limit is asked for, so a file that grew after the size check shows
  // itself: a full buffer is longer than the limit and is refused below.
  std::string text(plat::ini::kMaxFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail bits, which is the normal case here; only
  // the bad bit means that reading itself went wrong.
  if (in.bad()) return Read::kNoFile;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > plat::ini::kMaxFileSize) return Read::kTooLarge;  // it grew meanwhile
  *bytes = std::move(text);
  return Read::kDone;
}

}  // namespace

CStand::CStand(qz::KyrApi& kyr, qzui::Services& ui) : StandBase(kyr, ui) {}

// The firmware version comes as a function, so the stand is asked for it only if the
// classification calls it.
int CStand::StandTypeCode(const std::string& standName, const std::function<std::string()>& firmware) {
  return qzsetup::ClassifyStandName(standName, qzsetup::kSundrellStandNames, firmware);
}

void CStand::ShowProgress(std::int32_t stringId, int percent) {
  if (mainDialog != nullptr && mainDialog->IsVisible()) mainDialog->ShowProgress(Text(stringId), percent);
}

// The order of the steps is fixed: opening supplies the handles, the stand type comes from the
// microscope handle, and the lists, user settings and components depend on both. A later call
// reloads the same model but keeps what the first load read as the state to restore.
bool CStand::Init() {
  const bool first = firstLoad != 0;
  // Counting is off while the load runs and goes on again at its end, because loading itself sends
  // settings to the stand, such as the acknowledge mode and the nosepiece's operating mode.
  if (writeJournal != nullptr) writeJournal->CountChanges(false);
  // Both the old handles and the first load's values must be taken before OpenMicroscope and
  // LoadComponents overwrite them.
  const std::array<void*, 12> before = Handles();
  const FirstLoad kept = first ? FirstLoad{} : TakeFirstLoad();
  BuildPaths();
  if (!OpenMicroscope()) {
    if (mainDialog != nullptr) mainDialog->CloseMainWindow();
    return false;
  }
  if (writeJournal != nullptr) {
    const std::array<void*, 12> now = Handles();
    std::vector<StandWriteJournal::Reopened> reopened;
    // Pairs each old handle with the new one of the same place, so that the journal's earlier
    // entries can follow the reopened units. Places that had no handle before are left out; the
    // new handle may be null.
    for (std::size_t i = 0; i < now.size(); ++i)
      if (before[i] != nullptr) reopened.emplace_back(before[i], now[i]);
    writeJournal->Rebind(reopened);
    // The slots the handles stand for, in the order of Handles().
    static const char* const kSlots[] = {"",     "Turret",    "Focus",    "Stage",   "Lamp1",   "Lamp2",
                                         "Lens", "Tube",      "Tubeoptic", "Trdiamod", "Fluomod", "ICTurret"};
    std::vector<std::pair<const void*, std::string>> units;
    // Handle and name are matched by index alone, so a handle added to Handles() needs its name at
    // the same place in kSlots. The microscope itself has the empty name.
    for (std::size_t i = 0; i < now.size(); ++i) units.emplace_back(now[i], kSlots[i]);
    writeJournal->NameUnits(units);
  }
  DetermineStandType();
  BuildLists();
  if (standType == kStandKev || standType == kStandNewerOska || IsGeneration2Stand()) LoadUserSettings();
  // Only the first load does this; a reload after a factory reset would otherwise replace the kept
  // bytes with the reset ones.
  if (first) KeepDataFiles();
  LoadComponents();
  // The changes of the run so far survive a later load.
  if (first) {
    // Also drops flags raised while the components loaded, so that the run starts without changes.
    changeFlags.fill(0);
  } else {
    KeepFirstLoad(kept);
  }
  PrepareNosepiece();
  // Depends on extendedAutofocus, which OpenMicroscope sets.
  if (extendedAutofocus != 0) ReadAutofocusOperData();
  ShowProgress(text::kInitializingCompleted, 100);
  // Cleared only here, because LoadComponents still reads it to decide about the tube. If opening
  // fails it stays 1, and a new attempt counts as the first load again.
  firstLoad = 0;
  if (writeJournal != nullptr) writeJournal->CountChanges(true);
  return true;
}

// The places are part of the contract: Init compares two of these arrays index by index and names
// the entries from a list in the same order.
std::array<void*, 12> CStand::Handles() const {
  return {micHandle,  turretHandle,     focusHandle,    stageHandle,   lamp1Handle,   lamp2Handle,
          lensHandle, tubeHandle,       tubeOpticHandle, trdiamodHandle, fluomodHandle, icTurretHandle};
}

// Counterpart of KeepFirstLoad: a value added to one must be added to the other, or a reload
// replaces it with the newer reading.
CStand::FirstLoad CStand::TakeFirstLoad() const {
  FirstLoad first;
  first.userSettings = loadedUserSettings;
  first.lowerThreshold = fDrive.lowerThreshold;
  first.upperThreshold = fDrive.upperThreshold;
  first.lowerRead = fDrive.lowerRead;
  first.upperRead = fDrive.upperRead;
  first.objectives = turret.loadedObjectives;
  first.cubes = fluoModule.loadedCubeRecords;
  first.icCodes = icTurret.loadedCodes;
  first.icCodesRead = icTurret.loadedRead;
  return first;
}

// Runs after LoadComponents, which has just filled these members with the values of the later
// load.
void CStand::KeepFirstLoad(const FirstLoad& first) {
  loadedUserSettings = first.userSettings;
  fDrive.lowerThreshold = first.lowerThreshold;
  fDrive.upperThreshold = first.upperThreshold;
  fDrive.lowerRead = first.lowerRead;
  fDrive.upperRead = first.upperRead;
  turret.loadedObjectives = first.objectives;
  fluoModule.loadedCubeRecords = first.cubes;
  icTurret.loadedCodes = first.icCodes;
  icTurret.loadedRead = first.icCodesRead;
}

// Looks at the six named flags, then at the writes that have no flag: the factory reset, the
// autofocus data and the journal's entries.
bool CStand::HasRestorableChanges() const {
  for (int flag : {kChangedUserSettings, kChangedObjectives, kChangedFocusThresholds, kChangedFilterCubes,
                   kChangedTubeExits, kChangedIcTurret})
    if (changeFlags[static_cast<std::size_t>(flag)] != 0) return true;
  return factoryReset || autofocusWritten || (writeJournal != nullptr && writeJournal->HasChanges());
}

// Raises the same flags the pages use, so the reset parts count as changed even if no page wrote
// them. A false argument leaves an earlier flag as it is, and the later load in Init does not
// clear them.
void CStand::NoteFactoryReset(bool focus, bool nosepiece, bool fluorescence) {
  factoryReset = true;
  if (focus) changeFlags[kChangedFocusThresholds] = 1;
  if (nosepiece) changeFlags[kChangedObjectives] = 1;
  if (fluorescence) changeFlags[kChangedFilterCubes] = 1;
}

void CStand::KeepDataFiles() {
  keptDataFiles.clear();
  for (const KeptSlot& slot : kKeptSlots) {
    char file[kDataFileSize] = {};
    // A slot without a data file is passed over.
    if (kyr_.GetZovServerData(slot.slot, file, kDataFileSize) <= 0) continue;
    const std::string path = plat::MapPath(BufferText(file, sizeof file));
    if (path.empty()) continue;
    // Slots may share a file. It is kept once, under the first slot, so a restore does not handle
    // the same path twice.
    const bool known = std::any_of(keptDataFiles.begin(), keptDataFiles.end(),
                                   [&path](const KeptDataFile& f) { return f.path == path; });
    if (known) continue;
    KeptDataFile kept{slot.slot, path, {}};
    const Read read = ReadBytes(path, &kept.bytes);
    if (read == Read::kDone) keptDataFiles.push_back(std::move(kept));
    if (read == Read::kTooLarge) ReportTooLargeFile(path, slot.module);
  }
}

void CStand::ReportTooLargeFile(const std::string& path, std::int32_t module) {
  qzui::MessageRequest box;
  box.caption = Text(ModuleCaptionId(module));
  // The shift by 20 turns bytes into whole megabytes, rounding down: 4194304 would read as 4.
  box.text = path + "\n\nThe file is larger than " + std::to_string(plat::ini::kMaxFileSize >> 20) +
             " MB, more than the data of a component can need: it is not read, and a restore cannot put it back. "
             "Replace it with the component's data file.";
  box.icon = qzui::MessageIcon::Warning;
  ui_.messages.Show(box);
}

// Goes on after a failed file, so one locked file does not keep the others from being restored;
// the result is false if at least one failed.
bool CStand::PutBackDataFiles() {
  bool written = true;
  for (const KeptDataFile& kept : keptDataFiles) {
    // The kept entry holds only its slot name, so the module for the message caption is looked up
    // again; the stand's module is the fallback.
    std::int32_t module = qz::server::kTypeStand;
    for (const KeptSlot& slot : kKeptSlots)
      if (kept.slot == slot.slot) module = slot.module;
    if (!PutBackDataFile(kept.slot.c_str(), module)) written = false;
  }
  return written;
}

// There is at most one kept entry for a slot. A slot without one needs no work and gives true.
bool CStand::PutBackDataFile(const char* slot, std::int32_t module) {
  bool written = true;
  for (const KeptDataFile& kept : keptDataFiles) {
    if (kept.slot != slot) continue;
    std::string now;
    // A file that still holds the kept bytes is not rewritten. One that is now missing, unreadable
    // or too large does not read as kDone and is therefore written.
    if (ReadBytes(kept.path, &now) == Read::kDone && now == kept.bytes) continue;
    if (!plat::WriteWholeFile(kept.path, kept.bytes, plat::kSharedFileMode)) {
      ReportWriteFailure(kept.path, module);
      written = false;
    }
  }
  return written;
}

// Must run before BuildLists and the pages use the paths. For a root R, the list file becomes
// R\mic\fluochr.dat.
void CStand::BuildPaths() {
  char root[kRootSize] = {};
  kyr_.GetOrviaRootDir(root, kRootSize);
  micFolder = plat::JoinKitPath(BufferText(root, sizeof root), "mic");
  listFile = plat::JoinKitPath(micFolder, "fluochr.dat");
}

template <class Handle>
Handle* CStand::ComponentHandle(const char* slot) {
  // The library hands out untyped pointers and the cast checks nothing, so the template argument
  // has to fit the slot name. A failure is reported, and a null result means that the stand goes
  // without this component.
  std::uint32_t err = 0;
  void* handle = kyr_.KyrGetComponentHandle(micHandle, slot, &err);
  ReportIfFailed(err);
  return static_cast<Handle*>(handle);
}

bool CStand::OpenMicroscope() {
  ShowProgress(text::kInitializingServer, 10);
  // A model opened before is closed first: its stand link is opened anew.
  Close();
  std::uint32_t err = 0;
  micHandle = kyr_.KyrOpn(&err);
  // An error alone does not end the opening; only a missing microscope handle does.
  if (err != 0) ReportFailedOpen();
  if (micHandle == nullptr) return false;
  turretHandle = ComponentHandle<TurHandle>("Turret");
  focusHandle = ComponentHandle<ZdrHandle>("Focus");
  stageHandle = ComponentHandle<StgHandle>("Stage");
  lamp1Handle = ComponentHandle<LmpHandle>("Lamp1");
  lamp2Handle = ComponentHandle<LmpHandle>("Lamp2");
  lensHandle = ComponentHandle<LenHandle>("Lens");
  tubeHandle = ComponentHandle<TubHandle>("Tube");
  tubeOpticHandle = ComponentHandle<TopHandle>("Tubeoptic");
  trdiamodHandle = ComponentHandle<TrdHandle>("Trdiamod");
  fluomodHandle = ComponentHandle<FloHandle>("Fluomod");
  icTurretHandle = ComponentHandle<IctHandle>("ICTurret");
  // The stage has to answer a version query as well. If that fails its handle is dropped, and the
  // rest of the model treats the stage as absent.
  if (stageHandle != nullptr) {
    char version[kStageVersionSize] = {};
    kyr_.StgGetVersion(stageHandle, version, kStageVersionSize, &err);
    if (ReportIfFailed(err)) stageHandle = nullptr;
  }
  if (kyr_.GetKyrServerEnabled("Autofocus") != 0) extendedAutofocus = kyr_.af_IsExtended() != 0 ? 1 : 0;

  // One of these ten handles is enough for the start to succeed. The lens handle is not among
  // them, so a stand with nothing but lens data counts as having no usable component.
  for (const void* handle : {static_cast<const void*>(turretHandle), static_cast<const void*>(focusHandle),
                             static_cast<const void*>(stageHandle), static_cast<const void*>(lamp1Handle),
                             static_cast<const void*>(lamp2Handle), static_cast<const void*>(tubeHandle),
                             static_cast<const void*>(tubeOpticHandle), static_cast<const void*>(trdiamodHandle),
                             static_cast<const void*>(fluomodHandle), static_cast<const void*>(icTurretHandle)})
    if (handle != nullptr) return true;
  CloseAfterFailedOpen();
  return false;
}

// A microscope without a usable component is closed again, so that the
// failed start leaves no stand link open.
void CStand::CloseAfterFailedOpen() {
  // Close resets only the microscope's handle; the component handles belong to the closed link and
  // are cleared here one by one.
  Close();
  turretHandle = nullptr;
  focusHandle = nullptr;
  stageHandle = nullptr;
  lamp1Handle = nullptr;
  lamp2Handle = nullptr;
  lensHandle = nullptr;
  tubeHandle = nullptr;
  tubeOpticHandle = nullptr;
  trdiamodHandle = nullptr;
  fluomodHandle = nullptr;
  icTurretHandle = nullptr;
}

void CStand::Close() {
  // Makes a repeated call, or one after a failed opening, do nothing. The handle is cleared below
  // even if closing reports an error, so the same link is not closed twice.
  if (micHandle == nullptr) return;
  std::uint32_t err = 0;
  kyr_.KyrClo(micHandle, &err);
  ReportIfFailed(err);
  micHandle = nullptr;
}

void CStand::DetermineStandType() {
  std::uint32_t err = 0;
  if (micHandle != nullptr) {
    char name[kStandNameSize] = {};
    kyr_.KyrGetStandName(micHandle, name, kStandNameSize, &err);
    ReportIfFailed(err);
    standName = BufferText(name, sizeof name);
    standType = kStandNone;
    // The version query has its own error variable and reports its own failure, so it does not
    // disturb the err of the surrounding method.
    standType = StandTypeCode(standName, [&] {
      char version[kFirmwareSize] = {};
      std::uint32_t versionErr = 0;
      kyr_.KyrGetStandEpromVersion(micHandle, version, kFirmwareSize, &versionErr);
      ReportIfFailed(versionErr);
      return BufferText(version, sizeof version);
    });
    if (mainDialog != nullptr && mainDialog->IsVisible())
      mainDialog->SetMicroscopeText(Text(text::kMicroscope) + " QZ " + standName);
    if (IsOskaStand()) {
      kyr_.KyrSetStandAckMode(micHandle, 1, &err);
      ReportIfFailed(err);
    }
  }
  // The units are selected before LoadComponents runs, so the focus drive's values are read with
  // microns already in force.
  if (IsMotorizedStand() && focusHandle != nullptr) {
    kyr_.ZdrSelectUnits(focusHandle, "Microns", &err);
    ReportIfFailed(err);
  }
}

void CStand::LoadComponents() {
  // The back pointers are set before the first Load, since the component models reach the stand
  // through them.
  turret.stand = this;
  fDrive.stand = this;
  fluoModule.stand = this;
  lamp.stand = this;
  top.stand = this;
  tube.stand = this;
  stage.stand = this;
  icTurret.stand = this;

  ShowProgress(text::kInitializingNosepiece, 20);
  if (turretHandle != nullptr) turret.Load();
  ShowProgress(text::kInitializingFluorescence, 30);
  if (fluomodHandle != nullptr) fluoModule.Load();
  ShowProgress(text::kInitializingTubeOptic, 40);
  if (tubeOpticHandle != nullptr && !IsXjSeriesStand()) top.Load();
  // The tube is loaded once per run; a reload leaves its model as the first load filled it. A tube
  // that fails to load is reported, and its handle is dropped so that it counts as absent.
  if (firstLoad != 0) {
    ShowProgress(text::kInitializingTube, 50);
    if (tubeHandle != nullptr && !tube.Load()) {
      qzui::MessageRequest box;
      box.text = Text(text::kTubeFailure);
      box.modality = qzui::MessageModality::System;
      ui_.messages.Show(box);
      tubeHandle = nullptr;
    }
  }
  ShowProgress(text::kInitializingFocus, 60);
  if (focusHandle != nullptr) fDrive.Load();
  ShowProgress(text::kInitializingStage, 70);
  if (stageHandle != nullptr) stage.Load();
  if (icTurretHandle != nullptr) icTurret.Load();
}

void CStand::PrepareNosepiece() {
  // Stands that are not motorized, or have no nosepiece, are left untouched. In the branches below
  // a failed call is reported and the next one is still made.
  if (!IsMotorizedStand() || turretHandle == nullptr) return;
  std::uint32_t err = 0;
  if (standType == kStandGyv) {
    kyr_.TurSetOperMode(turretHandle, 2, &err);
    ReportIfFailed(err);
    kyr_.TurSetImmDryMode(turretHandle, 0, &err);
    ReportIfFailed(err);
  } else {
    kyr_.TurSetOperMode(turretHandle, 0, &err);
    ReportIfFailed(err);
  }
}

}  // namespace sundrell
