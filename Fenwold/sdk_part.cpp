// The SDK part: the kit's configuration data of this computer, read from
// its two files and through the turret, fluorescence and tube components
// opened without server (so their data files are read and written), and
// written back the same way.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Fenwold/kit_files.h"
#include "Fenwold/method_frame.h"
#include "Fenwold/sr_objects.h"
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/ini.h"
#include "platform/ini_file.h"
#include "platform/message_hook.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace fenwold {

namespace {

const char kFluorochromeFile[] = "\\MIC\\FLUOCHR.DAT";
const char kWriteFailed[] = "Write SDK Data failed !";
constexpr std::int32_t kNameRoom = 260;
constexpr std::int32_t kTextRoom = 128;
// A tube list: ten names of the longest length the library reads, each
// with its separator.
constexpr std::int32_t kLongestListName = 260;
constexpr std::int32_t kListRoom = 10 * (kLongestListName + 1) + 1;
constexpr std::int32_t kDataFile = 1;  // source: the component's data file

// The text of the library's last error.
std::string LastLibraryText() {
  ErrorRecord record{};
  KyrGetLastError(&record);
  return std::string(record.text, strnlen(record.text, sizeof record.text));
}

// The components the logical configuration enables, opened in mode 0 and
// closed again when this goes.
class SdkComponents {
 public:
  SdkComponents() {
    std::uint32_t err = 0;
    if (GetKyrServerEnabled("Turret")) {
      turret = TurOpn("Turret", 0, &err);
      if (turret == nullptr || err != 0) Fail("Open of component turret of logicial microscope failed!", "Turret");
    }
    if (GetKyrServerEnabled("Fluomod")) {
      fluorescence = FloOpn("Fluomod", 0, &err);
      if (fluorescence == nullptr || err != 0) Fail("Open of component fluorescence of logicial microscope failed!", "Fluomod");
    }
    if (GetKyrServerEnabled("Tube")) {
      tube = TubOpn("Tube", 0, &err);
      if (tube == nullptr || err != 0) Fail("Open of component tube of logicial microscope failed!", "Tube");
    }
  }
  ~SdkComponents() { Close(); }
  SdkComponents(const SdkComponents&) = delete;
  SdkComponents& operator=(const SdkComponents&) = delete;

  bool any() const { return turret != nullptr || fluorescence != nullptr || tube != nullptr; }
  void HandTo(CSdk& sdk) const {
    sdk.turret = turret;
    sdk.fluorescence = fluorescence;
    sdk.tube = tube;
  }

  TurHandle* turret = nullptr;
  FloHandle* fluorescence = nullptr;
  TubHandle* tube = nullptr;

 private:
  [[noreturn]] void Fail(const char* message, const char* component) {
    const std::string why = LastLibraryText();
    Close();
    throw CLError(message, kResultFailed, std::string("the kit's component ") + component + " cannot be opened: " + why);
  }
  void Close() {
    std::uint32_t err = 0;
    if (turret != nullptr) TurClo(turret, &err);
    if (fluorescence != nullptr) FloClo(fluorescence, &err);
    if (tube != nullptr) TubClo(tube, &err);
    turret = nullptr;
    fluorescence = nullptr;
    tube = nullptr;
  }
};

// The handles are the part's only while one read or write runs.
class LentHandles {
 public:
  LentHandles(const SdkComponents& components, CSdk& sdk) : sdk_(sdk) { components.HandTo(sdk); }
  ~LentHandles() {
    sdk_.turret = nullptr;
    sdk_.fluorescence = nullptr;
    sdk_.tube = nullptr;
  }
  LentHandles(const LentHandles&) = delete;
  LentHandles& operator=(const LentHandles&) = delete;

 private:
  CSdk& sdk_;
};

// A logical configuration that stands in for the kit's in this process
// while it lives: written to a temporary file beside the kit's and named
// in its place; then the kit's name again and the file removed.
class StandInConfiguration {
 public:
  // Nothing stands in when the kit names no logical configuration (no
  // component is then opened) or the file cannot be written.
  explicit StandInConfiguration(const std::string& bytes) {
    char name[kNameRoom] = {};
    GetOrviaLogConfFile(name, sizeof name);
    previous_.assign(name, strnlen(name, sizeof name));
    if (previous_.empty() || previous_ == "None") {
      unnamed_ = true;
      return;
    }
    const std::string target = plat::MapPath(LogicalConfigurationPath());
    if (target.empty()) {
      error_ = "the kit has no root folder";
      return;
    }
    fd_ = plat::CreateTemporaryFor(target, plat::kPrivateFileMode, &temporary_, &error_);
    if (fd_ < 0) return;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = temporary_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
        return;
      }
      done += static_cast<std::size_t>(n);
    }
    // The same folder below the root as the kit's own file.
    const std::size_t separator = previous_.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? std::string() : previous_.substr(0, separator + 1);
    const std::size_t slash = temporary_.find_last_of('/');
    active_ = KVTSDKChangeLogConfFile((folder + temporary_.substr(slash + 1)).c_str()) != 0;
  }
  ~StandInConfiguration() {
    if (active_) KVTSDKChangeLogConfFile(previous_.c_str());
    if (fd_ >= 0) {
      ::unlink(temporary_.c_str());
      ::close(fd_);
    }
  }
  StandInConfiguration(const StandInConfiguration&) = delete;
  StandInConfiguration& operator=(const StandInConfiguration&) = delete;

  bool unnamed() const { return unnamed_; }
  bool active() const { return active_; }
  // Why it is not active: "<file>: <reason>".
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  std::string previous_;
  std::string temporary_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool active_ = false;
};

// Opens a component in mode 0 and closes it again; the library's error
// record of a failed open.
template <class Handle, class Close>
std::optional<ErrorRecord> OpenAndClose(Handle* (*open)(const char*, std::int32_t, std::uint32_t*), Close close,
                                        const char* name) {
  std::uint32_t err = 0;
  Handle* handle = open(name, 0, &err);
  std::optional<ErrorRecord> failure;
  if (handle == nullptr || err != 0) {
    ErrorRecord record{};
    KyrGetLastError(&record);
    failure = record;
  }
  std::uint32_t ignored = 0;
  if (handle != nullptr) close(handle, &ignored);
  return failure;
}

// Every component the logical configuration configures, opened as the
// logical microscope opens it (in its slot's name; the turret as its open
// parameters name it), but in mode 0: the open reads the component's entry
// of the physical configuration, its server section and its data files,
// and loads no server. Raises, naming the component, when one does not
// open.
void OpenEveryComponent() {
  using Check = std::optional<ErrorRecord> (*)(const char*);
  static const std::pair<const char*, Check> kComponents[] = {
      {"Lamp1", [](const char* n) { return OpenAndClose(LmpOpn, LmpClo, n); }},
      {"Lamp2", [](const char* n) { return OpenAndClose(LmpOpn, LmpClo, n); }},
      {"Focus", [](const char* n) { return OpenAndClose(ZdrOpn, ZdrClo, n); }},
      {"Turret", [](const char* n) { return OpenAndClose(TurOpn, TurClo, n); }},
      {"Lens", [](const char* n) { return OpenAndClose(LenOpn, LenClo, n); }},
      {"Stage", [](const char* n) { return OpenAndClose(StgOpn, StgClo, n); }},
      {"Tube", [](const char* n) { return OpenAndClose(TubOpn, TubClo, n); }},
      {"Tubeoptic", [](const char* n) { return OpenAndClose(TopOpn, TopClo, n); }},
      {"Fluomod", [](const char* n) { return OpenAndClose(FloOpn, FloClo, n); }},
      {"Trdiamod", [](const char* n) { return OpenAndClose(TrdOpn, TrdClo, n); }},
      {"Photo", [](const char* n) { return OpenAndClose(PhoOpn, PhoClo, n); }},
      {"ICTurret", [](const char* n) { return OpenAndClose(IctOpn, IctClo, n); }},
  };
  for (const auto& [slot, check] : kComponents) {
    char name[kTextRoom] = {};
    std::int32_t mode = 0;
    if (std::strcmp(slot, "Turret") == 0) {
      if (TurGetOpnParams(name, sizeof name, &mode) == 0) continue;
    } else if (GetKyrServerEnabled(slot) != 0) {
      plat::CopyText(name, sizeof name, slot);
    } else {
      continue;
    }
    if (const std::optional<ErrorRecord> failure = check(name)) {
      throw CLError(kWriteFailed, kResultFailed,
                    std::string("the saved configuration names the component ") + slot +
                        ", which cannot be opened with this kit's physical configuration: " +
                        std::string(failure->text, strnlen(failure->text, sizeof failure->text)));
    }
  }
}

// The stand of a stand entry ("KEV2 COM1": its first word); empty for none.
std::string StandOf(std::string_view entry) {
  const std::vector<std::string_view> words = plat::Tokens(entry, " \t,");
  if (words.empty() || plat::Upper(words.front()) == "NONE") return {};
  return std::string(words.front());
}

// The stand a logical configuration names ([MicStand] Stand).
std::string StandIn(const std::string& logicalConfiguration) {
  const plat::ini::Document document = plat::ini::Parse(logicalConfiguration);
  const plat::ini::Section* section = document.FindSection("MicStand");
  const plat::ini::Entry* entry = section == nullptr ? nullptr : plat::ini::Document::FindEntry(*section, "Stand");
  return entry == nullptr ? std::string() : StandOf(entry->value);
}

// A text the library reads into a buffer of kTextRoom; empty on failure.
template <class Read>
std::string ReadText(Read&& read) {
  char buffer[kTextRoom] = {};
  std::uint32_t err = 0;
  read(buffer, kTextRoom, &err);
  return err == 0 ? std::string(buffer, strnlen(buffer, sizeof buffer)) : std::string();
}

// The names of a tube list, at most count of them, empty ones passed over;
// nothing when the list cannot be read.
template <class List>
std::optional<std::vector<std::string>> ReadNames(List&& list) {
  std::vector<char> buffer(kListRoom, '\0');
  std::uint32_t err = 0;
  const std::int32_t count = list(buffer.data(), kListRoom, &err);
  if (err != 0) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string_view name : plat::Tokens(buffer.data(), ",")) {
    if (static_cast<std::int32_t>(names.size()) >= count) break;
    names.emplace_back(name);
  }
  return names;
}

bool ReadTurret(TurHandle* turret, ObjectArray<CSdkTurretObj>& records) {
  std::uint32_t err = 0;
  const std::int32_t positions = TurGetUpperLimit(turret, &err);
  if (err != 0) return false;
  for (std::int32_t position = 1; position <= positions; ++position) {
    auto record = std::make_unique<CSdkTurretObj>();
    for (std::size_t k = 0; k < CSdkTurretObj::kKeys.size(); ++k) {
      std::int32_t value = 0;
      TurGetLensPosData(turret, kDataFile, position, CSdkTurretObj::kKeys[k], &value, &err);
      record->values[k] = err == 0 ? value : 0;
    }
    records.push_back(std::move(record));
  }
  return true;
}

void ReadFluorescence(FloHandle* flo, ObjectArray<CSdkFloObj>& records) {
  std::uint32_t err = 0;
  const std::int32_t positions = FloGetMaxFiltercubes(flo, &err);
  for (std::int32_t position = 1; position <= positions; ++position) {
    auto record = std::make_unique<CSdkFloObj>();
    record->name = ReadText([&](char* b, std::int32_t n, std::uint32_t* e) {
      FloGetPosName(flo, kDataFile, position, b, n, e);
    });
    record->description =
        ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { FloGetPosDescription(flo, position, b, n, e); });
    records.push_back(std::move(record));
  }
}

bool ReadTube(TubHandle* tube, CSdk& sdk) {
  const auto exits = ReadNames([&](char* b, std::int32_t n, std::uint32_t* e) { return TubGetAllExits(tube, b, n, e); });
  if (!exits) return false;
  for (const std::string& name : *exits) {
    auto record = std::make_unique<CSdkTubeExitObj>();
    record->name = name;
    const auto field = [&](const char* key) {
      return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { TubGetExitData(tube, name.c_str(), key, b, n, e); });
    };
    record->tubeExitType = field("TubeExitType");
    record->topType = field("TopType");
    record->adapterType = field("AdapterType");
    record->magnification = field("Magnification");
    record->constantAdapterName = field("ConstantAdapterName");
    record->tvCameraChipName = field("TVCameraChipName");
    sdk.tubeExitRecords.push_back(std::move(record));
  }
  const auto adapters =
      ReadNames([&](char* b, std::int32_t n, std::uint32_t* e) { return TubGetAllConstAdapters(tube, b, n, e); });
  if (!adapters) return false;
  for (const std::string& name : *adapters) {
    auto record = std::make_unique<CSdkTubeAdapterObj>();
    record->name = name;
    record->constAdapterMag = ReadText([&](char* b, std::int32_t n, std::uint32_t* e) {
      TubGetConstAdapterData(tube, name.c_str(), "ConstAdapterMag", b, n, e);
    });
    sdk.adapterRecords.push_back(std::move(record));
  }
  const auto chips = ReadNames([&](char* b, std::int32_t n, std::uint32_t* e) { return TubGetAllChips(tube, b, n, e); });
  if (!chips) return false;
  for (const std::string& name : *chips) {
    auto record = std::make_unique<CSdkTubeChipObj>();
    record->name = name;
    const auto field = [&](const char* key) {
      return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { TubGetChipData(tube, name.c_str(), key, b, n, e); });
    };
    record->chipXSize = field("ChipXSize");
    record->chipYSize = field("ChipYSize");
    sdk.chipRecords.push_back(std::move(record));
  }
  return true;
}

// The first saved value of a restore that did not reach the kit: what was
// written and the library's reason. A write the library refuses counts only
// when the kit does not hold the saved value afterwards: a value that a
// kit of this stand has no place for was read as nothing when it was saved
// and is still nothing now. Every write is tried, so that the data files
// hold what could be written until the restore is undone.
class RefusedWrites {
 public:
  // One single write and how to read its value back (as a read while
  // saving gives it: empty or 0 when the read fails); expected names an
  // error that is no refusal.
  template <class WriteCall, class ReadBack>
  void Write(const std::string& what, const std::string& saved, WriteCall&& write, ReadBack&& readBack,
             std::int32_t expected = -1) {
    std::uint32_t err = 0;
    const std::int32_t result = write(&err);
    if (err == 0 && result > 0) return;
    ErrorRecord record{};
    if (err != 0) KyrGetLastError(&record);
    if (err != 0 && record.number == expected) return;
    if (!first_.empty() || readBack() == saved) return;
    first_ = what + ": " +
             (err != 0 ? std::string(record.text, strnlen(record.text, sizeof record.text)) : "it was not taken");
  }
  const std::string& first() const { return first_; }

 private:
  std::string first_;
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// "1" when the list holds the name, "" otherwise (as for a created entry).
template <class List>
std::string Listed(List&& list, const std::string& name) {
  const std::optional<std::vector<std::string>> names = ReadNames(list);
  return names && std::find(names->begin(), names->end(), name) != names->end() ? "1" : "";
}

void WriteTurret(TurHandle* turret, const ObjectArray<CSdkTurretObj>& records, RefusedWrites& refused) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int32_t position = static_cast<std::int32_t>(i + 1);
    for (std::size_t k = 0; k < CSdkTurretObj::kKeys.size(); ++k) {
      const char* key = CSdkTurretObj::kKeys[k];
      const std::int32_t value = records[i]->values[k];
      refused.Write(
          "the nosepiece position " + std::to_string(position) + " (" + key + ")", std::to_string(value),
          [&](std::uint32_t* e) { return TurSetLensPosData(turret, kDataFile, position, key, value, e); },
          [&] {
            std::int32_t present = 0;
            std::uint32_t err = 0;
            TurGetLensPosData(turret, kDataFile, position, key, &present, &err);
            return std::to_string(err == 0 ? present : 0);
          });
    }
  }
}

void WriteFluorescence(FloHandle* flo, const ObjectArray<CSdkFloObj>& records, RefusedWrites& refused) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int32_t position = static_cast<std::int32_t>(i + 1);
    const std::string what = "the filter cube position " + std::to_string(position);
    const CSdkFloObj& record = *records[i];
    refused.Write(
        what + " (name)", record.name,
        [&](std::uint32_t* e) { return FloSetPosName(flo, kDataFile, position, record.name.c_str(), e); },
        [&] { return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { FloGetPosName(flo, kDataFile, position, b, n, e); }); });
    refused.Write(
        what + " (description)", record.description,
        [&](std::uint32_t* e) { return FloSetPosDescription(flo, position, record.description.c_str(), e); },
        [&] { return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { FloGetPosDescription(flo, position, b, n, e); }); });
  }
}

// An entry of the same name is refused by the library (that refusal is
// expected); its fields are then written over those of the existing one.
void WriteTube(TubHandle* tube, const CSdk& sdk, RefusedWrites& refused) {
  const auto exits = [&](char* b, std::int32_t n, std::uint32_t* e) { return TubGetAllExits(tube, b, n, e); };
  const auto adapters = [&](char* b, std::int32_t n, std::uint32_t* e) { return TubGetAllConstAdapters(tube, b, n, e); };
  const auto chips = [&](char* b, std::int32_t n, std::uint32_t* e) { return TubGetAllChips(tube, b, n, e); };
  for (const std::unique_ptr<CSdkTubeExitObj>& exit : sdk.tubeExitRecords) {
    const char* name = exit->name.c_str();
    const std::string what = "the tube exit " + Quoted(exit->name);
    refused.Write(
        what, "1", [&](std::uint32_t* e) { return TubCreateNewExit(tube, name, e); },
        [&] { return Listed(exits, exit->name); }, qz::kErrObjectExists);
    const std::pair<const char*, const std::string*> fields[] = {
        {"TubeExitType", &exit->tubeExitType},        {"TopType", &exit->topType},
        {"AdapterType", &exit->adapterType},          {"Magnification", &exit->magnification},
        {"ConstantAdapterName", &exit->constantAdapterName}, {"TVCameraChipName", &exit->tvCameraChipName}};
    for (const auto& field : fields) {
      const char* key = field.first;
      const std::string* value = field.second;
      refused.Write(
          what + " (" + key + ")", *value,
          [&](std::uint32_t* e) { return TubSetExitData(tube, name, key, value->c_str(), e); },
          [&] { return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { TubGetExitData(tube, name, key, b, n, e); }); });
    }
  }
  for (const std::unique_ptr<CSdkTubeAdapterObj>& adapter : sdk.adapterRecords) {
    const char* name = adapter->name.c_str();
    const std::string what = "the constant adapter " + Quoted(adapter->name);
    refused.Write(
        what, "1", [&](std::uint32_t* e) { return TubCreateNewConstAdapter(tube, name, e); },
        [&] { return Listed(adapters, adapter->name); }, qz::kErrObjectExists);
    refused.Write(
        what + " (ConstAdapterMag)", adapter->constAdapterMag,
        [&](std::uint32_t* e) { return TubSetConstAdapterData(tube, name, "ConstAdapterMag", adapter->constAdapterMag.c_str(), e); },
        [&] {
          return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { TubGetConstAdapterData(tube, name, "ConstAdapterMag", b, n, e); });
        });
  }
  for (const std::unique_ptr<CSdkTubeChipObj>& chip : sdk.chipRecords) {
    const char* name = chip->name.c_str();
    const std::string what = "the camera chip " + Quoted(chip->name);
    refused.Write(
        what, "1", [&](std::uint32_t* e) { return TubCreateNewChip(tube, name, e); },
        [&] { return Listed(chips, chip->name); }, qz::kErrObjectExists);
    const std::pair<const char*, const std::string*> fields[] = {{"ChipXSize", &chip->chipXSize},
                                                                 {"ChipYSize", &chip->chipYSize}};
    for (const auto& field : fields) {
      const char* key = field.first;
      const std::string* value = field.second;
      refused.Write(
          what + " (" + key + ")", *value,
          [&](std::uint32_t* e) { return TubSetChipData(tube, name, key, value->c_str(), e); },
          [&] { return ReadText([&](char* b, std::int32_t n, std::uint32_t* e) { TubGetChipData(tube, name, key, b, n, e); }); });
    }
  }
}

}  // namespace

// ---- CSdk ------------------------------------------------------------------------------------

bool CSdk::ReadFromSystem(std::string* why) {
  const auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  const auto unreadable = [](const std::string& kitPath) {
    const std::string mapped = plat::MapPath(kitPath);
    return "the file " + (mapped.empty() ? kitPath : mapped) + " cannot be read";
  };
  const std::string logicalFile = LogicalConfigurationPath();
  std::optional<std::string> logical = ReadWholeFile(logicalFile);
  if (!logical) return fail(unreadable(logicalFile));
  const std::string fluorochromeFile = KitPath(kFluorochromeFile);
  std::optional<std::string> fluorochromeList = ReadWholeFile(fluorochromeFile);
  if (!fluorochromeList) return fail(unreadable(fluorochromeFile));
  logicalConfiguration = std::move(*logical);
  fluorochromes = std::move(*fluorochromeList);
  if (turret != nullptr && !ReadTurret(turret, turretRecords))
    return fail("the number of the nosepiece's positions cannot be read: " + LastLibraryText());
  if (fluorescence != nullptr) ReadFluorescence(fluorescence, fluorescenceRecords);
  if (tube != nullptr && !ReadTube(tube, *this)) return fail("the tube's lists cannot be read: " + LastLibraryText());
  return true;
}

bool CSdk::WriteToSystem(KitFileBackup& backup, std::string* why) const {
  const auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  const std::string fluorochromeFile = KitPath(kFluorochromeFile);
  std::string systemError;
  switch (ReplaceWholeFile(fluorochromeFile, fluorochromes, &systemError)) {
    case WriteOutcome::kWritten:
      break;
    case WriteOutcome::kCannotOpen:
      return fail("the file " + plat::MapPath(fluorochromeFile) + " cannot be written");
    case WriteOutcome::kWriteFailed:
      plat::ShowMessage("Fenwold", systemError.c_str());
      return fail("the file " + plat::MapPath(fluorochromeFile) + " could not be written: " + systemError);
  }
  // Each component's data file is written once, when every value is in.
  RefusedWrites refused;
  plat::ProfileWriteBatch writes;
  if (turret != nullptr) WriteTurret(turret, turretRecords, refused);
  if (fluorescence != nullptr) WriteFluorescence(fluorescence, fluorescenceRecords, refused);
  if (tube != nullptr) WriteTube(tube, *this, refused);
  bool kept = true;
  for (const std::string& file : writes.PendingFiles()) kept = backup.Keep(file) && kept;
  if (!writes.Commit()) {
    const std::vector<std::string>& failed = writes.FailedFiles();
    return fail("the data file " + (failed.empty() ? std::string() : plat::MapPath(failed.front()) + " ") +
                "could not be written");
  }
  if (!kept) return fail("a data file could not be kept to be put back");
  if (!refused.first().empty()) return fail("the kit refused " + refused.first());
  return true;
}

// ---- CSRSdk -----------------------------------------------------------------------------------

void CSRSdk::LoadFromSystem(std::intptr_t) {
  sdk_.reset();
  SdkComponents components;
  try {
    sdk_ = std::make_unique<CSdk>();
  } catch (const std::bad_alloc&) {
    throw CLError("Not enough memory available !", kResultFailed, "there was not enough memory");
  }
  bool read = false;
  std::string why;
  {
    LentHandles lent(components, *sdk_);
    read = sdk_->ReadFromSystem(&why);
  }
  if (!read) throw CLError("Read SDK Data failed !", kResultFailed, why);
}

void CSRSdk::CheckBeforeWriting() const {
  if (!sdk_) throw CLError("No SDK object available!", kResultFailed, "the saved state holds no configuration");
  // A configuration saved on a kit of another stand would make this kit
  // that stand's.
  const std::optional<std::string> kitConfiguration = ReadWholeFile(LogicalConfigurationPath());
  const std::string ours = kitConfiguration ? StandIn(*kitConfiguration) : std::string();
  const std::string theirs = StandIn(sdk_->logicalConfiguration);
  if (!ours.empty() && !theirs.empty() && plat::Upper(ours) != plat::Upper(theirs))
    throw CLError(kWriteFailed, kResultFailed,
                  "the saved state was saved from a kit of the stand " + theirs + ", and this kit's stand is " + ours);
  const StandInConfiguration saved(sdk_->logicalConfiguration);
  if (saved.unnamed()) return;
  if (!saved.active())
    throw CLError(kWriteFailed, kResultFailed,
                  "the kit's configuration cannot be written (" +
                      (saved.error().empty() ? std::string("its name could not be changed") : saved.error()) + ")");
  OpenEveryComponent();
}

void CSRSdk::SaveToSystem(std::intptr_t, KitFileBackup& backup) {
  if (!sdk_) throw CLError("No SDK object available!", kResultFailed, "the saved state holds no configuration");
  // Nothing is written that could not be put back.
  const std::string logical = LogicalConfigurationPath();
  for (const std::string& file : {plat::MapPath(logical), plat::MapPath(KitPath(kFluorochromeFile))})
    if (!backup.Keep(file))
      throw CLError(kWriteFailed, kResultFailed, "the file " + file + " could not be read to be put back on a failure");
  // The logical configuration goes first: it decides which components the
  // rest of the write reaches.
  std::string systemError;
  if (ReplaceWholeFile(logical, sdk_->logicalConfiguration, &systemError) != WriteOutcome::kWritten)
    throw CLError(kWriteFailed, kResultFailed,
                  "the file " + plat::MapPath(logical) + " could not be written" +
                      (systemError.empty() ? std::string() : ": " + systemError));
  bool written = true;
  std::string why;
  {
    SdkComponents components;
    if (components.any()) {
      LentHandles lent(components, *sdk_);
      written = sdk_->WriteToSystem(backup, &why);
    }
  }
  if (!written) throw CLError(kWriteFailed, kResultFailed, why);
}

void CSRSdk::Serialize(Archive& ar) {
  if (ar.IsLoading() && !sdk_) sdk_ = std::make_unique<CSdk>();
  if (!sdk_) throw CLError("No SDK object available!", kResultFailed, "the saved state holds no configuration");
  sdk_->Serialize(ar);
}

}  // namespace fenwold
