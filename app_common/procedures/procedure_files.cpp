// Procedure files (*.ver): the whole procedure table as INI text, one
// section per objective and method. Loading a file also programs the
// stand's table with the loaded values.
#include <array>
#include <cmath>
#include <ctime>
#include <optional>

#include "app_common/procedures/procedure_engine.h"
#include "platform/ini.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qz {

namespace {

// Counts the closing NUL, so a value read back keeps at most 499 characters.
constexpr std::uint32_t kValueSize = 500;
constexpr const char* kSeparator = "============================================";
constexpr const char* kFileFilter = "UJO2 Procedure (*.ver)|*.ver|";
// Indexed by method number: the blank entry 0 keeps BF at 1, and the order must follow the method
// constants. The names end up in the section names, so changing one makes existing files read as
// defaults.
constexpr const char* kMethodNames[kMethodCount + 1] = {"", "BF", "DF", "PH", "IC"};

// Save and load both build their section names here, which is what lets a saved section be found
// again; objective 1 with BF gives DataFor_OB(1)_VE(BF). m indexes the name table unchecked.
std::string SectionName(int ob, int m) {
  return "DataFor_OB(" + std::to_string(ob) + ")_VE(" + kMethodNames[m] + ")";
}

std::string LocalTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Lamp values 2500..12000 on the stand's lamp scale 1..2550; below 1 gives
// 0, above 2550 gives 2550.
int StandLampValue(double value) {
  // The line runs through (2500, 1) and (12000, 2550): a is about -669.79 and b about 0.2683. A
  // value of 6000 gives 940.1, which the floor makes 940.
  const double a = (12000.0 - 2550.0 * 2500.0) / (12000.0 - 2500.0);
  const double b = (1.0 - a) / 2500.0;
  const double scaled = std::floor(value * b + a);
  // Written as a negated comparison so that a NaN also ends at 0 instead of reaching the cast.
  if (!(scaled >= 1)) return 0;
  if (scaled > 2550) return 2550;
  return static_cast<int>(scaled);
}

// The product is formed in 64 bits, since two ints could overflow before the division by 100. The
// result is cut, not rounded: 50 percent of 255 gives 127.
int ScaledAperture(int percent, int largest) {
  return plat::SaturateToInt32(static_cast<std::int64_t>(percent) * largest / 100);
}

class ProfileWriter {
 public:
  explicit ProfileWriter(const std::string& path) : path_(path) {}
  void Put(const std::string& section, const char* key, const std::string& value) {
    plat::WritePrivateProfileString(section.c_str(), key, value.c_str(), path_.c_str());
  }
  void Put(const std::string& section, const char* key, int value) { Put(section, key, std::to_string(value)); }

 private:
  // Only a reference is kept, so the path string must outlive the writer; a temporary given to the
  // constructor would dangle.
  const std::string& path_;
};

// Reads the file once; each key then reads as the profile reader gives it
// with a buffer of kValueSize characters (cut to fit, up to a NUL).
class ProfileReader {
 public:
  explicit ProfileReader(const std::string& path) : doc_(plat::ReadProfileDocument(path.c_str())) {}
  // Without a document, section or key the default is used, and it passes through the same length
  // and NUL cuts as a stored value.
  std::string Text(const std::string& section, const char* key, const char* def) {
    const plat::ini::Section* s = doc_ != nullptr ? doc_->FindSection(section) : nullptr;
    const plat::ini::Entry* e = s != nullptr ? plat::ini::Document::FindEntry(*s, key) : nullptr;
    std::string_view value = e != nullptr ? std::string_view(e->value) : std::string_view(def);
    value = value.substr(0, kValueSize - 1);
    return std::string(value.substr(0, value.find('\0')));
  }
  int Number(const std::string& section, const char* key, const char* def) {
    return plat::ParseInt32(Text(section, key, def).c_str());
  }
  bool Flag(const std::string& section, const char* key) { return Number(section, key, "FALSE") != 0; }

 private:
  std::shared_ptr<const plat::ini::Document> doc_;
};

}  // namespace

void CUJO2VerfahrensUmschaltung::SaveProcedureToFile(const std::string& path) {
  if (path.empty()) return;
  // localtime_r is not required to read the time zone setting by itself, so this is done once
  // before the time stamps are made.
  tzset();
  // Every key as a profile write, the file written once at the end.
  plat::ProfileWriteBatch batch;
  ProfileWriter file(path);
  const std::string general = "GeneralData";
  file.Put(general, "Description", "Orvia REVAR2 Verfahrensumschaltung");
  file.Put(general, "Time File generated", LocalTimeText("%H:%M:%S"));
  file.Put(general, "Date File generated", LocalTimeText("%m/%d/%y"));
  file.Put(general, "What means OB in DataFor_OB(1)_VE(1)",
           "Means the objective revolver hole where the actual objective is located!");
  file.Put(general, "What means VE in DataFor_OB(1)_VE(1)",
           "Means the procedure! BF = Brightfield; DF = Darkfield; PH = Phase Contrast; IC = Interference Contrast");
  file.Put(general, ">", kSeparator);
  for (int ob = 1; ob <= kObjectiveCount; ++ob) {
    const ProcedureData& record = records_[ob];
    for (int m = kMethodBF; m <= kMethodIC; ++m) {
      const MethodData& d = record.methods[m];
      const std::string section = SectionName(ob, m);
      file.Put(section, "LochNumber", record.objectiveNumber);
      file.Put(section, "Description", record.description);
      file.Put(section, "VerfahrenErlaubt", d.allowed ? "1" : "0");
      file.Put(section, "VerfahrenSelected", d.preferred ? "1" : "0");
      file.Put(section, "CondensorDisc_Description", d.condensorDiscDescription);
      file.Put(section, "CondensorDisc_LochNumber", d.condensorDiscHole);
      file.Put(section, "CondensorDisc_AperturDiaphragm", d.apertureValue);
      file.Put(section, "CondensorDisc_PolFilterPosition", d.polarisator);
      file.Put(section, "FluoQube_Description", d.filterCubeDescription);
      file.Put(section, "FluoQube_LochNumber", d.filterCubeHole);
      file.Put(section, "ICDisc_Description", d.icDiscDescription);
      file.Put(section, "ICDisc_LochNumber", d.icDiscHole);
      file.Put(section, "ICDisc_FeinEinstellung", d.icDiscFinePos);
      file.Put(section, "LampBrightness", d.lampValue);
      file.Put(section, "CondensorHead", d.condensorHead);
      file.Put(section, ">", kSeparator);
    }
  }
}

// Fills the records of all objectives first and programs the stand from them afterwards. Nothing
// is merged: a key the file lacks puts its default into the record, and that default then goes to
// the stand like a loaded value.
void CUJO2VerfahrensUmschaltung::LoadProcedureFromFile(const std::string& path) {
  if (path.empty()) return;
  ProfileReader file(path);
  for (int ob = 1; ob <= kObjectiveCount; ++ob) {
    ProcedureData& record = records_[ob];
    for (int m = kMethodBF; m <= kMethodIC; ++m) {
      MethodData& d = record.methods[m];
      const std::string section = SectionName(ob, m);
      // The hole number and the description belong to the objective but stand in each method
      // section, so the IC section, read last, decides when the sections disagree.
      record.objectiveNumber = file.Number(section, "LochNumber", "1");
      record.description = file.Text(section, "Description", "-?-");
      d.allowed = file.Flag(section, "VerfahrenErlaubt");
      d.preferred = file.Flag(section, "VerfahrenSelected");
      d.condensorDiscDescription = file.Text(section, "CondensorDisc_Description", "-?-");
      d.condensorDiscHole = file.Number(section, "CondensorDisc_LochNumber", "1");
      d.apertureValue = file.Number(section, "CondensorDisc_AperturDiaphragm", "50");
      d.polarisator = file.Number(section, "CondensorDisc_PolFilterPosition", "0");
      d.filterCubeDescription = file.Text(section, "FluoQube_Description", "-?-");
      d.filterCubeHole = file.Number(section, "FluoQube_LochNumber", "1");
      d.icDiscDescription = file.Text(section, "ICDisc_Description", "-?-");
      d.icDiscHole = file.Number(section, "ICDisc_LochNumber", "1");
      d.icDiscFinePos = file.Number(section, "ICDisc_FeinEinstellung", "0");
      // The number is kept as the file has it, per-mille or lamp value; FileLampToStand tells the
      // two apart on the way to the stand. The default 6000 is a lamp value.
      d.lampValue = file.Number(section, "LampBrightness", "6000");
      d.condensorHead = file.Text(section, "CondensorHead", "-?-");
    }
  }
  // The file's values are the user's choice now.
  MarkAllTableItems(true);
  // Empty until a per-mille lamp value turns up, then filled and reused for the remaining
  // objectives, so the lamp is asked for its limits at most once per load.
  std::optional<std::pair<int, int>> lampLimits;
  for (int ob = 1; ob <= kObjectiveCount; ++ob) ProgramStandTable(ob, lampLimits);
}

// A lamp value of the file on the stand's lamp scale. Values 0..1000 are
// per-mille of the lamp's range, as the engine keeps what it read from the
// stand; larger values are lamp values as such.
int CUJO2VerfahrensUmschaltung::FileLampToStand(int value, std::optional<std::pair<int, int>>& lampLimits) {
  // The scales meet at 1000: 1000 means the full range, while 1001 is a lamp value and, lying
  // below 2500, gives 0. Negative numbers also end at 0.
  if (value < 0 || value > 1000) return StandLampValue(value);
  if (!lampLimits) lampLimits = LampLimits();
  // Only the width of the range counts, just as ReadLampValues divides by the width alone. With
  // limits 0 and 12000 a value of 500 becomes 6000, which is 940 on the stand's scale.
  const double range = static_cast<double>(lampLimits->second) - lampLimits->first;
  return StandLampValue(value * range / 1000.0);
}

// The lamp's lower and upper limit; 0 and 12000 without a lamp or when they
// cannot be read.
std::pair<int, int> CUJO2VerfahrensUmschaltung::LampLimits() {
  const std::pair<int, int> fallback{0, 12000};
  if (owner_ == nullptr || owner_->Lamp1() == nullptr) return fallback;
  std::uint32_t err = 0;
  const int lower = Kyr().LmpGetLowLimit(owner_->Lamp1(), &err);
  if (err != 0) {
    Report();
    return fallback;
  }
  const int upper = Kyr().LmpGetUpperLimit(owner_->Lamp1(), &err);
  if (err != 0) {
    Report();
    // The lower limit already read is dropped, so a limit from the lamp is never paired with an
    // assumed one.
    return fallback;
  }
  return {lower, upper};
}

// Programs one objective's table on the stand from the records.
void CUJO2VerfahrensUmschaltung::ProgramStandTable(int ob, std::optional<std::pair<int, int>>& lampLimits) {
  // Fetches one value per method into an array indexed by method number, with slot 0 as filler.
  // The order of the initializer must match the method constants.
  auto values = [&](auto get) {
    return std::array<int, kMethodCount + 1>{0, get(kMethodBF), get(kMethodDF), get(kMethodPH), get(kMethodIC)};
  };
  auto send = [&](TableWrite write, const std::array<int, kMethodCount + 1>& v) {
    (link_.*write)(ob, v[kMethodBF], v[kMethodDF], v[kMethodPH], v[kMethodIC]);
  };
  link_.MicSetMethods(ob, IsMethodAllowed(ob, kMethodBF), IsMethodAllowed(ob, kMethodDF),
                      IsMethodAllowed(ob, kMethodPH), IsMethodAllowed(ob, kMethodIC));
  // The records hold the aperture in percent while the stand takes positions, so the largest
  // position is needed before the four values can be scaled.
  const int largest = MicGetApertureDiaMaxPos();
  send(&CUJO2DirectRemote::MicSetApertureDiameter,
       values([&](int m) { return ScaledAperture(GetApertureValue(ob, m), largest); }));
  send(&CUJO2DirectRemote::MicSetCondensor, values([&](int m) { return GetCondensorDiscHole(ob, m); }));
  send(&CUJO2DirectRemote::MicSetICTurret, values([&](int m) { return GetICDiscHole(ob, m); }));
  send(&CUJO2DirectRemote::MicSetICTurretFine, values([&](int m) { return GetICDiscFinePos(ob, m); }));
  const auto cubes = values([&](int m) { return GetFilterCubeHole(ob, m); });
  if (owner_ != nullptr && owner_->Turret() != nullptr) {
    std::uint32_t err = 0;
    // This call takes the methods in the order BF, PH, DF, IC, unlike the link's BF, DF, PH, IC.
    // Using the link's order here would exchange the cubes of darkfield and phase contrast.
    Kyr().TurSetLensPosDataCM(owner_->Turret(), DataSet(), ob, "FluoPos", cubes[kMethodBF], cubes[kMethodPH],
                              cubes[kMethodDF], cubes[kMethodIC], 0, &err);
  }
  send(&CUJO2DirectRemote::MicSetFluoCube, cubes);
  send(&CUJO2DirectRemote::MicSetPolarisator, values([&](int m) { return GetPolarisator(ob, m); }));
  send(&CUJO2DirectRemote::MicSetLampIntensity,
       values([&](int m) { return FileLampToStand(GetLampValue(ob, m), lampLimits); }));
}

std::string CUJO2VerfahrensUmschaltung::AskSaveFileName(const std::string& title) {
  // Without file dialogs the name is empty, which SaveProcedureToFile takes as nothing to do.
  if (ui_.fileDialogs == nullptr) return {};
  FileDialogRequest request;
  request.save = true;
  request.title = title;
  request.filter = kFileFilter;
  request.defaultExtension = "ver";
  return ui_.fileDialogs->Ask(request);
}

std::string CUJO2VerfahrensUmschaltung::AskLoadFileName(const std::string& title) {
  if (ui_.fileDialogs == nullptr) return {};
  FileDialogRequest request;
  request.title = title;
  request.filter = kFileFilter;
  request.defaultExtension = "ver";
  return ui_.fileDialogs->Ask(request);
}

}  // namespace qz
