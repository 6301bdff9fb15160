// The stand model's lists and settings: focus step, dip depth and
// magnification names, the maker's filter names, the user settings, the
// fluorochrome list file and the autofocus operational data.
#include "app_common/setup_data/stand_types.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "wizard/buffer_text.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzsetup::kStandGyv;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzsetup::kStandOska;

namespace {

constexpr std::int32_t kFilterNamesSize = 512;
constexpr std::uint32_t kListEntrySize = 255;
constexpr std::int32_t kAutofocusFileSize = 261;
constexpr std::uint32_t kAutofocusValueSize = 128;
constexpr const char* kAutofocusSection = "AutoFocusOperData";

// The three user settings of each stand user-settings code 1..4.
constexpr UserSettings kUserSettingsOfCode[] = {{1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {0, 1, 0}};

}  // namespace

// Needs the stand type and the component handles, so Init calls it after OpenMicroscope and
// DetermineStandType. A second load runs it again, which is why the dip depths are cleared first:
// they stay empty for stands other than kStandGyv.
void CStand::BuildLists() {
  BuildFocusStepNames();
  dipDepthNames.clear();
  if (standType == kStandGyv) dipDepthNames = {"0 mm", "0.5 mm", "1.0 mm", "1.5 mm"};
  BuildMagnificationList();
  if (fluomodHandle != nullptr) LoadOrviaFilterNames();
}

void CStand::BuildFocusStepNames() {
  // The three named types are tested before IsMotorizedStand, so they get the micrometre names
  // whatever that call would say of them.
  if (standType == kStandKev || standType == kStandOska || standType == kStandNewerOska)
    focusStepNames = {"S0 (0.05µm)", "S1 (0.1µm)", "S2 (0.7µm)", "S3 (1.5µm)"};
  else if (IsMotorizedStand())
    focusStepNames = {"S0 (63 - 150 x)", "S1 (40 - 50 x)", "S2 (20 - 25 x)", "S3 (10 - 16 x)", "SC (1.6 - 5 x)"};
  else
    focusStepNames = {"S1 (0.1µm)", "S2 (0.7µm)", "S3 (1.5µm)"};
}

void CStand::BuildMagnificationList() {
  struct Entry {
    double magnification;
    int flags;
  };
  // The list keeps this order, which is not ascending: 0.5, 0.63, 0.8 and 2 come after 250. Code
  // that searches it must not assume sorted values.
  static constexpr Entry kEntries[] = {{0, 3},   {1, 3},   {1.25, 1}, {1.6, 3},  {2.5, 1}, {4, 1},  {5, 1},  {10, 1},
                                       {16, 1},  {20, 1},  {25, 1},   {32, 1},   {40, 1},  {50, 1}, {63, 1}, {100, 1},
                                       {150, 1}, {250, 1}, {0.5, 2},  {0.63, 2}, {0.8, 2}, {2, 2}};
  const std::string empty = Text(text::kMagnificationEmpty);
  magnifications.clear();
  for (const Entry& e : kEntries) magnifications.emplace_back(e.magnification, e.flags, empty);
}

void CStand::LoadOrviaFilterNames() {
  std::uint32_t err = 0;
  // A failure is reported but does not end the load; the answer picks the name table, 5 for
  // advanced naming and 4 otherwise.
  const std::int32_t advanced = kyr_.FloAdvancedOrviaFilterNameHandling(fluomodHandle, &err);
  ReportIfFailed(err);
  fluoModule.advancedNaming = advanced != 0 ? 1 : 0;
  const std::int32_t table = advanced != 0 ? 5 : 4;
  char buffer[kFilterNamesSize] = {};
  const std::int32_t count = kyr_.FloGetAllOrviaNames(fluomodHandle, buffer, kFilterNamesSize, table, &err);
  ReportIfFailed(err);
  // A negative count leaves the names of an earlier load in place; a count of 0 empties the list.
  if (count < 0) return;
  // The list gets its full length before the names are filled in, so places without a token stay
  // empty strings and tokens beyond the count are dropped.
  orviaFilterNames.assign(static_cast<std::size_t>(count), std::string());
  const std::vector<std::string> tokens = SplitNames(BufferText(buffer, sizeof buffer), ", ");
  std::size_t element = 0;
  std::size_t token = 0;
  // A leading dash stands for the undefined filter and is replaced by the program's own word. With
  // a count of 3, "--, R01, R02" gives the undefined word at 0, R01 at 1 and R02 at 2; without the
  // dash the copy starts at 0.
  if (!tokens.empty() && (tokens[0] == "--" || tokens[0] == "-")) {
    if (!orviaFilterNames.empty()) orviaFilterNames[0] = Text(text::kUndefined);
    element = 1;
    token = 1;
  }
  for (; token < tokens.size() && element < orviaFilterNames.size(); ++token, ++element)
    orviaFilterNames[element] = tokens[token];
}

void CStand::LoadUserSettings() {
  std::uint32_t err = 0;
  const std::int32_t code = kyr_.KyrGetStandUserSettings(micHandle, &err);
  // Settings not read are none: no default goes back to the stand for them.
  const bool read = !ReportIfFailed(err) && code >= 1 && code <= 4;
  // Codes count from 1 and the table from 0: code 3 picks the third row, {0, 1, 1}. The range test
  // above must come first, as it guards this index.
  userSettings = read ? kUserSettingsOfCode[code - 1] : kUnreadUserSettings;
  // The second copy is what a restore goes back to; Init puts the first load's values over it
  // after a later load.
  loadedUserSettings = userSettings;
}

// Three settings allow eight combinations of 0 and 1 but only four have a code: {1, 1, 0} gives
// false, and so does kUnreadUserSettings.
bool CStand::IsUserSettingsCode(const UserSettings& settings) {
  return std::find(std::begin(kUserSettingsOfCode), std::end(kUserSettingsOfCode), settings) !=
         std::end(kUserSettingsOfCode);
}

bool CStand::SaveUserSettings() {
  for (std::int32_t code = 1; code <= 4; ++code) {
    // Finds the code by searching the table backwards from the settings: {0, 1, 0} is written as
    // code 4. Settings without a row fall through to the true at the end, with no call to the
    // stand.
    if (kUserSettingsOfCode[code - 1] != userSettings) continue;
    std::uint32_t err = 0;
    kyr_.KyrSetStandUserSettings(micHandle, code, &err);
    return !ReportIfFailed(err);
  }
  return true;
}

int CStand::FillComboFromListFile(const std::string& listName, const std::string& currentValue, qzui::ControlView& view,
                                  qzui::ControlId combo) {
  char value[kListEntrySize] = {};
  // A missing section or count reads as "0", which leaves the undefined choice as the combo's one
  // entry.
  plat::GetPrivateProfileString(listName.c_str(), "NoE", "0", value, kListEntrySize, listFile.c_str());
  const std::int32_t count = plat::ParseInt32(value);
  view.ResetContent(combo);
  int select = -1;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string key = "E" + std::to_string(i);
    // A missing key still adds a "-" line, so the entry of key E<i> keeps its place i in the
    // combo.
    plat::GetPrivateProfileString(listName.c_str(), key.c_str(), "-", value, kListEntrySize, listFile.c_str());
    const std::string entry = BufferText(value, sizeof value);
    view.AddString(combo, entry);
    // The first of several equal entries wins. The number i is already the final index: E1 is
    // added at 0 and moves to 1 when the undefined choice is inserted in front.
    if (select == -1 && entry == currentValue) select = i;
  }
  view.InsertString(combo, 0, Text(text::kUndefinedChoice));
  // Runs after the search so that an undefined word selects index 0 even if the file holds an
  // entry of the same text. The fixed words are accepted besides the string table's own.
  for (const std::string& undefined : {Text(text::kUndefinedChoice), Text(text::kUndefined), std::string("Unbekannt"),
                                       std::string("Undefined"), std::string("--"), std::string("Nicht definiert")})
    if (currentValue == undefined) select = 0;
  return select;
}

std::string CStand::AutofocusDataFile() {
  char path[kAutofocusFileSize] = {};
  // Three cases count as no data file: the call returns 0, the path is empty, or the library takes
  // it for its word for none. The callers then get an empty string and do nothing.
  if (kyr_.GetZovServerData("Autofocus", path, kAutofocusFileSize) == 0) return {};
  const std::string file = BufferText(path, sizeof path);
  if (file.empty() || kyr_.TestNoneString(file.c_str()) != 0) return {};
  return file;
}

bool CStand::ReadAutofocusOperData() {
  const std::string file = AutofocusDataFile();
  if (file.empty()) return false;
  char value[kAutofocusValueSize] = {};
  for (auto [key, target] : {std::pair{"SystemType", &afSystemType}, std::pair{"DigitizerNumber", &afDigitizerNumber},
                             std::pair{"VideoFormat", &afVideoFormat}}) {
    // A key that is missing from the file turns its member into an empty string. The initial "-1"
    // survives only when there is no data file.
    plat::GetPrivateProfileString(kAutofocusSection, key, "", value, kAutofocusValueSize, file.c_str());
    *target = BufferText(value, sizeof value);
  }
  return true;
}

bool CStand::WriteAutofocusOperData() {
  const std::string file = AutofocusDataFile();
  if (file.empty()) return false;
  // The batch is opened before the first write, and its Commit decides below whether the values
  // count as written.
  SaveBatch save(*this, qz::server::kTypeAutofocus);
  plat::WritePrivateProfileString(kAutofocusSection, "SystemType", afSystemType.c_str(), file.c_str());
  plat::WritePrivateProfileString(kAutofocusSection, "DigitizerNumber", afDigitizerNumber.c_str(), file.c_str());
  plat::WritePrivateProfileString(kAutofocusSection, "SystemNumber", afDigitizerNumber.c_str(), file.c_str());
  plat::WritePrivateProfileString(kAutofocusSection, "VideoFormat", afVideoFormat.c_str(), file.c_str());
  // The return value tells only that there was a data file; whether the write succeeded is in
  // autofocusWriteFailed. A later failure does not clear autofocusWritten, since the earlier
  // success still has to be restored.
  autofocusWriteFailed = !save.Commit();
  if (!autofocusWriteFailed) autofocusWritten = true;
  return true;
}

}  // namespace sundrell
