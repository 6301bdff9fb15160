// Resource ids of the save-and-restore window and its English texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app_common/ui/string_tables.h"

namespace fenwoldui {

// The numbers are the keys by which StringTable::Text finds a text, so a new id needs both an
// unused number here and an entry in MakeFenwolduiStrings. The underlying type is the std::int32_t
// that callers such as CFenwoldList::Text take.
enum StringId : std::int32_t {
  // The same number as kFrameNormal, as kIdsExpertFrameTitle has that of kFrameExpert; ChooseFrame
  // still picks the frame and its title separately, so both choices must follow the same mode.
  kIdsFrameTitle = 128,
  kIdsOleInitFailed = 129,
  kIdsColumnSystem = 130,
  kIdsColumnHostName = 131,
  kIdsColumnUser = 132,
  kIdsColumnPassword = 133,
  kIdsColumnDate = 134,
  kIdsColumnFileName = 135,
  kIdsColumnComment = 136,
  kIdsColumnType = 137,
  kIdsColumnVersion = 138,
  kIdsDelete = 139,
  kIdsRestore = 140,
  kIdsColumnStatus = 141,
  kIdsRestoreSuccessful = 142,
  kIdsRestoreFailed = 143,
  kIdsLoadFromFileFailed = 144,
  kIdsSaveToSystemFailed = 145,
  kIdsWrongPassword = 146,
  kIdsColumnTime = 147,
  kIdsPasswordChanged = 148,
  // The numbering is not continuous: 149 and 155 have no id, so a text must not be looked up by
  // counting on from a neighbour.
  kIdsInternalError = 150,
  kIdsSaveToFileFailed = 151,
  kIdsPassword = 152,
  kIdsImport = 153,
  kIdsSerialNumberDiffers = 154,
  kIdsRestoreCancelled = 156,
  kIdsExpertFrameTitle = 157,
  kIdsDamagedFile = 158,
  kIdsRestoreOfDamagedFile = 159,
  kIdsDamagedFilesIntro = 160,
  kIdsFileEmpty = 161,
  kIdsFileCannotBeOpened = 162,
  kIdsFileNotASavedState = 163,
  kIdsFileDamagedButListed = 164,
  kIdsFileNotRead = 165,
  kIdsRestoreFailedPartWay = 166,
  kIdsRestorePartWay = 167,
  kIdsWrittenModules = 168,
  kIdsStoppedInModule = 169,
  kIdsOtherModulesNotWritten = 170,
  kIdsConfigurationPutBack = 171,
  kIdsRestoreAgain = 172,
  kIdsDeleteQuestion = 173,
  kIdsDeleteWrongPassword = 174,
  kIdsImportRefused = 175,
  kIdsImportEmpty = 176,
  kIdsImportCannotBeOpened = 177,
  kIdsImportNotASavedState = 178,
  kIdsImportNotRead = 179,
  kIdsImportNotCopied = 180,
  kIdsImportNoSaveFolder = 181,
  kIdsNotRegistered = 182,
  kIdsRestoreQuestion = 183,
  kIdsRestoreWrongPassword = 184,
  kIdsRestoreNotDone = 185,
  kIdsRestoreNotRead = 186,
  kIdsSaveNotDone = 187,
  kIdsSaveStateNotRead = 188,
  kIdsSaveFolderUnavailable = 189,
  kIdsStatusSavingOff = 190,
  kIdsStatusUnreachable = 191,
  kIdsSaveFolderReadOnly = 192,
  kIdsRestoreInterrupted = 193,
  kIdsInterruptedFileGone = 194,
  kIdsRestoreNotAvailable = 195,
  kIdsNoReason = 196,
  kIdsUnnamedRestoreInterrupted = 197,
  kIdsSerialNumberUnread = 198,
  kIdsStatusNoDownloadLink = 199,
  kIdsStoppedBecause = 200,
  // These four ids have the values of kCmdRestore, kCmdDelete, kCmdPassword and kCmdImport, so a
  // command's number is also the id of its text. Change them only together with the Command enum.
  kIdsCmdRestore = 32775,
  kIdsCmdDelete = 32777,
  kIdsCmdPassword = 32778,
  kIdsCmdImport = 32781,
  kIdsAppName = 57344,
  kIdsReady = 57345,
};

// Builds a new table by value on each call; the caller owns it.
qzui::BuiltInStringTable MakeFenwolduiStrings();

// The text with its "%s" replaced by the value.
std::string WithValue(const std::string& pattern, const std::string& value);
// The text with its "%s" replaced by the values in turn.
std::string WithValues(const std::string& pattern, std::initializer_list<std::string> values);

}  // namespace fenwoldui
