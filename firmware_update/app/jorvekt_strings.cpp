#include "firmware_update/app/jorvekt_strings.h"

#include <algorithm>
#include <iterator>

#include "platform/dynload.h"
#include "platform/paths.h"

namespace jorvekt {

qzui::BuiltInStringTable MakeJorvektStrings() {
  return qzui::BuiltInStringTable{
      {kIdsMic, "Mic."},
      {kIdsBoot, "Boot"},
      {kIdsColumnModule, "Module"},
      {kIdsColumnVersion, "Version"},
      {kIdsColumnBanks, "Banks"},
      {kIdsColumnMicVersion, "Mic. Version"},
      {kIdsColumnStatus, "Status"},
      {kIdsUpdating, "updating"},
      {kIdsBank, "bank"},
      {kIdsChecksum, "checksum"},
      {kIdsCountOf, "%d of %d "},
      {kIdsModules, "modules"},
      {kIdsSucceeded, "succeeded"},
      {kIdsFailed, "failed"},
      {kIdsUpdateFinished, "Firmware Update finished successfully!"},
      {kIdsUpdateFailed, "Error: Firmware Update failed!"},
      {kIdsNoMicroscope, "There is no Microscope connected to the PC!"},
      {kIdsAskUpdate,
       "The Orvia Microscope Firmware Update Wizard has detected,\r\nthat not all firmware modules are up to "
       "date!\r\n\r\nDo you want to update your Orvia Microscope?"},
      {kIdsWizardCaption, "Firmware Update Wizard"},
      {kIdsStandNewer, "The Microscope already has a newer Version of %s."},
      {kIdsCannotLoad, "%s can not be loaded to the Microscope!"},
      {kIdsUpToDate, "%s is up to date on the Microscope!"},
      {kIdsReallyContinue, "\r\n\r\nDO YOU REALLY WANT TO CONTINUE?"},
      {kIdsUnsupportedFormat,
       "The file format of this firmware package is not supported\r\n\r\nPlease contact your Orvia technical service!"},
      {kIdsInvalidPackage, "invalid firmware package file!"},
      {kIdsPackageVersion, "Package: %s"},
      {kIdsNotesFileName, "Firmware Notes.txt"},
      {kIdsNotSupported, "The selected microscope does not support Firmware Update!"},
      {kIdsBankCheck, "bank check"},
      {kIdsCannotShowNote, "cannot show note"},
      {kIdsCannotOpenPackage, "The firmware package cannot be opened:\r\n%s\r\n\r\n%s"},
      {kIdsPackageMissing, "There is no such file."},
      {kIdsPackageNotAFile, "It is a folder or a device, not a file."},
      {kIdsPackageNotReadable, "You have no permission to read it."},
      {kIdsNothingStartedUnknown,
       "Nothing was started: the state of the microscope's modules is not known, so none of them was "
       "chosen. The microscope may be held in its loader.\r\n\r\nModules of unknown state can be loaded only in "
       "the expert mode: start the Firmware Update with the switch /plenx, select the modules in the list and "
       "choose \"Selected modules\"."},
      {kIdsNothingStartedExpert,
       "Nothing was started: the state of the microscope's modules is not known, so none of them was "
       "chosen.\r\n\r\nSelect the modules to load in the list and choose \"Selected modules\"."},
      {kIdsReuseBackup,
       "An earlier update of this microscope did not end, and the settings it saved were not written back:"
       "\r\n\r\n%s\r\nsaved %s\r\n\r\nYes: write these saved settings back after the update.\r\nNo: save the "
       "microscope's present settings now and write those back.\r\nCancel: start nothing."},
      {kIdsNoKit,
       "No microscope kit is configured on this computer: no kit root folder is registered.\r\n\r\nNothing is "
       "written into a kit folder and the updates are not journalled."},
      {kIdsNoKitRoot,
       "No microscope kit is configured on this computer: the kit root folder\r\n%s\r\ndoes not exist.\r\n\r\n"
       "Nothing is written into a kit folder and the updates are not journalled."},
      {kIdsNothingStartedNoneNewer,
       "Nothing was started: no module of the package is newer than the one on the microscope."},
      {kIdsPackageForAnotherStand,
       "Nothing was started: this firmware package is for the %s, and the microscope connected is a %s.\r\n\r\n"
       "Open the firmware package made for the %s."},
      {kIdsStandNotAnswering, "The microscope does not answer on its port: %s"},
      {kIdsAnotherUpdater,
       "Another Orvia Firmware Update is running and holds the microscope, so this one cannot reach "
       "it.\r\n\r\nLet the update there end and close that window, then start the update here."},
      {kIdsRestoreInterrupted,
       "Writing saved settings back to the microscope did not end: the program doing it stopped on the way, "
       "so the microscope may hold some of the saved settings and some of its own.\r\n\r\n%s\r\nbegun %s\r\n\r\n"
       "Yes: write these saved settings to the microscope again now.\r\nNo: leave the microscope as it is."},
      {kIdsCannotCloseDuringUpdate,
       "The firmware update is running and cannot be stopped: a module left in the middle of its download would "
       "keep no working firmware.\r\n\r\nThe window can be closed once the update has ended; its progress is "
       "shown in the list and in the title."},
      {kIdsWriteBackNow,
       "An earlier update of this microscope saved its settings and ended before it wrote them back, so the "
       "microscope may hold the settings its new firmware started with:\r\n\r\n%s\r\nsaved %s\r\n\r\nNo module "
       "of the package is newer than the microscope's: no firmware needs to be loaded.\r\n\r\nYes: write these "
       "saved settings back to the microscope now, without loading any firmware.\r\nNo: leave the microscope as it "
       "is; they are offered again at the next start and the next update."},
      {kIdsUnit20Stand,
       "The microscope answers, but the Firmware Update cannot update it: it is a stand that answers as unit 20 "
       "(\"%s\"), and such a stand does not list its modules and their versions, which an update needs to compare "
       "them with the package and to load them.\r\n\r\nNo firmware is loaded into it with this program; please "
       "contact your Orvia technical service."},
      {kIdsStandListsNoModules,
       "The microscope answers, but its unit %d lists no modules (%s), so the Firmware Update can neither compare "
       "nor load any of them.\r\n\r\nThe package names unit %d as the stand's master: open the firmware package "
       "made for this microscope."},
      {kIdsNoDownloadServer,
       "The kit names no server for the firmware download of its stand: its physical configuration (phys.ini) has "
       "no download section for the stand (\"S\" followed by the stand's name, with Server and ServerApi). Only the "
       "current stands' server loads firmware; the firmware of this stand is not updated with this program."},
      {kIdsNoPackage,
       "No firmware package is open: the default package\r\n%s\r\ncannot be read. %s\r\n\r\nThe firmware packages "
       "of a microscope (.dld files, or cabinet files holding one) come from the Orvia technical service. Open one "
       "with File > Open (Ctrl+O), drop it on this window, or name it on the command line: jorvekt <package.dld>."},
      {kIdsUntitled, "Untitled"},
      {kIdsAskWithoutSettings,
       "The microscope's settings could not be saved before the update:\r\n%s.\r\n\r\nIf the update goes on, "
       "they are not kept: the updated modules start with the settings of their new firmware, and none are "
       "written back after the update.\r\n\r\nUpdate the microscope without keeping its settings?"},
      {kIdsNotStartedWithoutSettings,
       "Nothing was loaded into the microscope: its settings could not be saved before the update (%s), and the "
       "update was not to go on without them."},
      {kIdsUpdateFinishedSettingsNotKept, "Firmware Update finished, but the microscope's settings were not kept."},
      {kIdsRestoredAgain, "The saved settings\r\n%s\r\nwere written back to the microscope."},
      {kIdsNotRestoredAgain, "The saved settings\r\n%s\r\ncould not be written back to the microscope: %s"},
      {kIdsAppTitle, "Orvia Firmware Update"},
  };
}

namespace {

std::string ArgText(const TextArg* arg) {
  if (arg == nullptr) return {};
  if (const auto* text = std::get_if<std::string>(arg)) return *text;
  return std::to_string(std::get<long long>(*arg));
}

std::string ArgNumber(const TextArg* arg) {
  if (arg == nullptr) return {};
  if (const auto* number = std::get_if<long long>(arg)) return std::to_string(*number);
  return std::get<std::string>(*arg);
}

}  // namespace

std::string FormatText(const std::string& pattern, std::initializer_list<TextArg> args) {
  std::string out;
  auto next = args.begin();
  auto take = [&]() -> const TextArg* { return next == args.end() ? nullptr : &*next++; };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char field = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '%' && field == 's') {
      out += ArgText(take());
      ++i;
    } else if (c == '%' && field == 'd') {
      out += ArgNumber(take());
      ++i;
    } else if (c == '%' && field == '%') {
      out += '%';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsKnownLanguageCode(const std::string& code) {
  static const char* const kCodes[] = {"GER", "DEU", "FRE", "ITA", "ESP", "JAP", "CHS"};
  return std::any_of(std::begin(kCodes), std::end(kCodes), [&](const char* known) { return code == known; });
}

std::map<std::int32_t, std::string> LoadLanguageStrings(const std::string& programDirectory, const std::string& code) {
  std::map<std::int32_t, std::string> texts;
  if (!IsKnownLanguageCode(code) || programDirectory.empty()) return texts;
  const std::string stem = programDirectory + "/dld_" + code;
  if (!plat::FileReadable(stem + ".so")) return texts;
  plat::HModule module = plat::LoadLibrary((stem + ".dll").c_str());
  if (module == nullptr) return texts;
  const auto* table = static_cast<const JorvektStringEntry*>(plat::GetProcAddress(module, kLanguageTableSymbol));
  for (const JorvektStringEntry* e = table; e != nullptr && e->text != nullptr; ++e) texts.emplace(e->id, e->text);
  plat::FreeLibrary(module);
  return texts;
}

}  // namespace jorvekt
