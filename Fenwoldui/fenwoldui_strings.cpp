#include "fenwoldui_strings.h"

namespace fenwoldui {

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
      {kIdsCmdRestore, "Restore current system\nRestore"},
      {kIdsCmdDelete, "Delete selected object\nDelete"},
      {kIdsCmdPassword, "Change Password\nPassword"},
      {kIdsCmdImport, "Import an existing file\nImport"},
      {kIdsAppName, "Orvia Save & Restore"},
      {kIdsReady, "Ready"},
  };
}

}  // namespace fenwoldui
