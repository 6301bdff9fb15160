// The updater's texts: string ids, the English table, texts of another
// language from a language library beside the program, and a formatter for
// texts that carry "%s" and "%d" fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <variant>

#include "app_common/ui/string_tables.h"

namespace jorvekt {

enum StringId : std::int32_t {
  kIdsMic = 101,
  kIdsBoot = 400,
  kIdsColumnModule = 401,
  kIdsColumnVersion = 402,
  kIdsColumnBanks = 403,
  kIdsColumnMicVersion = 404,
  kIdsColumnStatus = 405,
  kIdsUpdating = 406,
  kIdsBank = 407,
  kIdsChecksum = 408,
  kIdsCountOf = 409,
  kIdsModules = 410,
  kIdsSucceeded = 411,
  kIdsFailed = 412,
  kIdsUpdateFinished = 413,
  kIdsUpdateFailed = 414,
  kIdsNoMicroscope = 415,
  kIdsAskUpdate = 416,
  kIdsWizardCaption = 417,
  kIdsStandNewer = 418,
  kIdsCannotLoad = 419,
  kIdsUpToDate = 420,
  kIdsReallyContinue = 421,
  kIdsUnsupportedFormat = 422,
  kIdsInvalidPackage = 423,
  kIdsPackageVersion = 424,
  kIdsNotesFileName = 425,
  kIdsNotSupported = 426,
  kIdsBankCheck = 427,
  kIdsCannotShowNote = 428,
  kIdsCannotOpenPackage = 429,
  kIdsPackageMissing = 430,
  kIdsPackageNotAFile = 431,
  kIdsPackageNotReadable = 432,
  kIdsNothingStartedUnknown = 433,
  kIdsNothingStartedExpert = 434,
  kIdsNothingStartedNoneNewer = 435,
  kIdsReuseBackup = 436,
  kIdsNoKit = 437,
  kIdsNoKitRoot = 438,
  kIdsPackageForAnotherStand = 439,
  kIdsAnotherUpdater = 440,
  kIdsRestoreInterrupted = 441,
  kIdsCannotCloseDuringUpdate = 442,
  kIdsRestoredAgain = 443,
  kIdsNotRestoredAgain = 444,
  kIdsStandNotAnswering = 445,
  kIdsWriteBackNow = 446,
  kIdsUnit20Stand = 447,
  kIdsStandListsNoModules = 448,
  kIdsNoDownloadServer = 449,
  kIdsNoPackage = 450,
  kIdsUntitled = 451,
  kIdsAskWithoutSettings = 460,
  kIdsNotStartedWithoutSettings = 461,
  kIdsUpdateFinishedSettingsNotKept = 462,
  kIdsAppTitle = 57344,
};

// The English texts built in, with a language on top (SetLanguage).
qzui::BuiltInStringTable MakeJorvektStrings();

// A field value: a text or a number.
using TextArg = std::variant<std::string, long long>;

// Fills "%s" and "%d" fields in order ("%%" is one "%"); any other "%"
// stays as it is and missing values are empty. A text from a language
// library is only ever a pattern here, never a printf format.
std::string FormatText(const std::string& pattern, std::initializer_list<TextArg> args);

// Language codes that have a language library: GER, DEU, FRE, ITA, ESP,
// JAP, CHS (English is built in).
bool IsKnownLanguageCode(const std::string& code);

// One entry of a language library's table, which ends with a null text.
struct JorvektStringEntry {
  std::int32_t id;
  const char* text;
};
inline constexpr char kLanguageTableSymbol[] = "JorvektStringTable";

// The texts of the language library "dld_<code>.dll" in the program's
// folder (loaded by its full path; the library is released again). Empty
// for an unknown code or when there is no such library.
std::map<std::int32_t, std::string> LoadLanguageStrings(const std::string& programDirectory, const std::string& code);

}  // namespace jorvekt
