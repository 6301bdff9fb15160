/*
 * Holds the window's English wording by id and fills values into it. A caller fetches a pattern
 * from the string table by its id, then passes it with file names, folders or reasons to one of
 * the two substitution functions, which change a copy and leave the pattern as it was. Some texts
 * are whole sentences, others are fragments made to fill the %s of another text, so a message may
 * be built in two steps, the inner one first. The functions share no state.
 */
#include "Fenwoldui/fenwoldui_strings.h"

namespace fenwoldui {

// Each id of StringId has one entry here. The %s marks of a text must agree in number and order
// with the values its caller passes: kIdsRestoreInterrupted takes the file name, then the starting
// time. Texts that begin in lower case carry no full stop, because the text around them ends the
// sentence. With the reason "disk full", kIdsSaveFolderUnavailable gives "the save folder is not
// available (disk full)", and kIdsSaveNotDone makes of it "Nothing was saved: the save folder is
// not available (disk full)."
qzui::BuiltInStringTable MakeFenwolduiStrings() {
  return qzui::BuiltInStringTable{
      {kIdsFrameTitle, "Save & Restore"},
      {kIdsOleInitFailed, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
      {kIdsColumnSystem, "System"},
      {kIdsColumnHostName, "Host Name"},
      {kIdsColumnUser, "User"},
      {kIdsColumnPassword, "Password"},
      {kIdsColumnDate, "Date"},
      {kIdsColumnFileName, "File Name"},
      {kIdsColumnComment, "Comment"},
      {kIdsColumnType, "Type"},
      {kIdsColumnVersion, "Version"},
      {kIdsDelete, "Delete"},
      {kIdsRestore, "Restore"},
      {kIdsColumnStatus, "Status"},
      {kIdsRestoreSuccessful, "Restore successful"},
      {kIdsRestoreFailed, "Restore failed"},
      {kIdsLoadFromFileFailed, "Load from file failed"},
      {kIdsSaveToSystemFailed, "Save to system failed"},
      {kIdsWrongPassword, "Wrong password"},
      {kIdsColumnTime, "Time"},
      {kIdsPasswordChanged, "Password change successful"},
      {kIdsInternalError, "Internal error"},
      {kIdsSaveToFileFailed, "Save to file failed"},
      {kIdsPassword, "Password"},
      {kIdsImport, "Import"},
      {kIdsSerialNumberDiffers, "Microscope serial number is different.\nContinue restore?"},
      {kIdsRestoreCancelled, "Restore cancelled"},
      {kIdsExpertFrameTitle, "Save & Restore Expert Mode"},
      {kIdsDamagedFile, "Damaged file"},
      {kIdsRestoreOfDamagedFile,
       "The saved state %s is damaged: the file ends early or its lengths do not match its contents.\n\n"
       "Nothing was restored."},
      {kIdsDamagedFilesIntro, "Some files in the save folder %s are damaged:"},
      {kIdsFileEmpty, "%s: the file is empty. It is not listed."},
      {kIdsFileCannotBeOpened, "%s: the file cannot be opened. It is not listed."},
      {kIdsFileNotASavedState, "%s: the file is damaged or is not a saved state. It is not listed."},
      {kIdsFileDamagedButListed,
       "%s: the file ends early or its lengths do not match its contents. It is listed, but it cannot be restored."},
      {kIdsFileNotRead, "%s: the save-and-restore module could not read the file. It is not listed."},
      {kIdsRestoreFailedPartWay, "Restore failed part-way"},
      {kIdsRestorePartWay,
       "The restore of %s failed part-way: the stand stopped answering or refused a command while its modules "
       "were written."},
      {kIdsWrittenModules, "Written to the stand: modules %s."},
      {kIdsStoppedInModule, "Stopped in: module %s (its values may be written in part)."},
      {kIdsStoppedBecause, "What stopped it: %s."},
      {kIdsOtherModulesNotWritten, "The saved state's other modules were not written."},
      {kIdsConfigurationPutBack, "The configuration files of this PC were put back as they were."},
      {kIdsRestoreAgain, "Restore the saved state again once the stand answers."},
      {kIdsDeleteQuestion, "Delete the saved state %s?\n\nIts file is removed from the save folder."},
      {kIdsDeleteWrongPassword, "The password is wrong. The saved state %s was not deleted."},
      {kIdsImportRefused, "The file %s was not imported: %s."},
      {kIdsImportEmpty, "the file is empty"},
      {kIdsImportCannotBeOpened, "the file cannot be opened"},
      {kIdsImportNotASavedState, "the file is damaged or is not a saved state"},
      {kIdsImportNotRead, "the save-and-restore module could not read the file"},
      {kIdsImportNotCopied, "it could not be copied into the save folder %s (%s)"},
      {kIdsImportNoSaveFolder, "the save folder is not available"},
      {kIdsNotRegistered,
       "FenwoldLib::SRManager is not registered! Please use the command '%s %s' for registration!"},
      {kIdsRestoreQuestion,
       "Restore the saved state %s?\n\nThe kit's configuration files and the microscope's settings are replaced "
       "by the saved ones."},
      {kIdsRestoreWrongPassword, "The password is wrong. The saved state %s was not restored."},
      {kIdsRestoreNotDone, "The saved state %s was not restored: %s."},
      {kIdsRestoreNotRead, "The saved state %s could not be read: %s."},
      {kIdsSaveNotDone, "Nothing was saved: %s."},
      {kIdsSaveStateNotRead, "Nothing was saved: the state could not be read (%s)."},
      {kIdsSaveFolderUnavailable, "the save folder is not available (%s)"},
      {kIdsStatusSavingOff, "Saving is off: %s."},
      {kIdsStatusUnreachable, "Saving and Restore are off: the microscope cannot be reached (%s)."},
      {kIdsStatusNoDownloadLink, "Saving and Restore are off: %s."},
      {kIdsSaveFolderReadOnly, "the save folder %s cannot be written"},
      {kIdsRestoreInterrupted,
       "The restore of the saved state %s (begun %s) did not end: the program doing it stopped on the way. The "
       "kit's configuration files and the microscope may hold some of the saved values and some others.\n\n"
       "Restore it again now?"},
      {kIdsInterruptedFileGone,
       "A restore of the saved state %s did not end, and that file is no longer in the save folder: it cannot be "
       "restored again. The kit's configuration files and the microscope may hold some of its values."},
      {kIdsRestoreNotAvailable, "Restore is not available now: %s."},
      {kIdsNoReason, "the save-and-restore module gave no reason"},
      {kIdsUnnamedRestoreInterrupted,
       "A restore did not end: the program doing it stopped on the way, and which saved state it restored is not "
       "known. The kit's configuration files and the microscope may hold some saved values and some others."},
      {kIdsSerialNumberUnread,
       "The microscope's serial number could not be read: the microscope did not answer on its port. It is not "
       "known whether this saved state was saved from this microscope.\nContinue restore?"},
      {kIdsCmdRestore, "Restore current system\nRestore"},
      {kIdsCmdDelete, "Delete selected object\nDelete"},
      {kIdsCmdPassword, "Change Password\nPassword"},
      {kIdsCmdImport, "Import an existing file\nImport"},
      {kIdsAppName, "Orvia Save & Restore"},
      {kIdsReady, "Ready"},
  };
}

// Fills the first %s only; a second one stays in the text as it is, so patterns with two marks
// need WithValues. The value is not searched, so a file name that itself contains %s comes out
// unchanged.
std::string WithValue(const std::string& pattern, const std::string& value) {
  std::string text = pattern;
  const std::size_t at = text.find("%s");
  // A pattern without a mark is returned as it stands and the value is dropped. The 2 is the
  // length of "%s".
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Works from left to right, one mark for each value. With the pattern "%s %s" and the values "a%s"
// and "b", the first step gives "a%s %s" and the search goes on from position 3, so the result is
// "a%s b".
std::string WithValues(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string text = pattern;
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t at = text.find("%s", from);
    // With more values than marks the surplus values are dropped; with fewer, the remaining marks
    // stay visible in the text.
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    // Continuing behind the inserted value keeps a %s inside it from being taken for the pattern's
    // next mark.
    from = at + value.size();
  }
  return text;
}

}  // namespace fenwoldui
