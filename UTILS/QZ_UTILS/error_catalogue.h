// The kit's error catalogue: the error classes and every message number
// with its English text. SetError (QZ_UTILS) fills an error record from it;
// every library and server of the kit reports through these names.
#pragma once

#include <cstdint>

namespace qz {

// Class of an error record.
enum ErrorClass : std::int32_t {
  // SetError also writes this class itself: when no text is found for the number it overwrites the
  // caller's class with 0, the number with kErrNoTextAtAll and the text with an empty string, and
  // returns 0. Of what the caller passed in, only the module number then survives in the record.
  kClassNone = 0,        // a record without text (af_Control's failure)
  // The class isn't derived from the message number. SetError stores both just as they are passed,
  // so a caller has to pick the class that suits the number; nothing checks that a number from 500
  // to 525 comes with this class.
  kClassPort = 1,        // port and protocol
  // The values are stored as plain integers in the record's errClass field, so renumbering a class
  // changes what a reader of the record sees.
  kClassStand = 2,       // stand hardware
  // The readers and writers in named_data.cpp report under this class, whether the file is missing
  // (18), the entry is missing (13) or the write failed (36).
  kClassConfig = 3,      // configuration and program
};

// Every message number with its English text (0-58 general and
// configuration, 500-525 port and protocol, 800-817 stand, 60000 the text
// given for a number that has none).
#define QZ_MESSAGES(X) \
  X(kErrNone, 0, "There was no error detected.") \
  X(kErrNoMemory, 1, "Not enough memory.") \
  X(kErrOpticalPath, 2, "Optical path is not defined correctly in file kyr.ini.") \
  X(kErrNotOpen, 3, "Component %s was not yet  open.") \
  X(kErrBufferTooSmall, 4, "Result buffer was too small.") \
  X(kErrBadComponentName, 5, "%s is not a valid component name.") \
  X(kErrNoServerApi, 6, "Name of physical server API for component %s could not be found.") \
  X(kErrNoServer, 7, "Name of physical server for component %s could not be found.") \
  X(kErrLoadFailed, 8, "Could not load executable file %s.") \
  X(kErrNoFunction, 9, "Could not find function %s in executable file %s") \
  X(kErrNoDataFile, 10, "File containing data of physical server for component %s is not defined.") \
  X(kErrNoGlobalData, 11, "Global data for component %s are undefined.") \
  X(kErrNoOperData, 12, "Operational data for component %s are undefined.") \
  X(kErrNoEntry, 13, "Could not find entry %s in section %s of file %s.") \
  X(kErrTurretNotInserted, 14, "Turret is not inserted.") \
  X(kErrTurretMismatch, 15, "Turret mismatch.") \
  X(kErrLogical, 16, "Logical error.") \
  X(kErrBadParameter, 17, "Calling function has specified an invalid input parameter.") \
  X(kErrFileNotFound, 18, "File %s could not be found.") \
  X(kErrLensDatum, 19, "Could not read %s of lens %s.") \
  X(kErrNoUnits, 20, "Could not find units of %s:") \
  X(kErrNoCalibrationUnits, 21, "Could not find calibration units of %s.") \
  X(kErrNoActiveLens, 22, "The active lens name is undefined.") \
  X(kErrIndexNotFound, 23, "Index of item %s, section %s in file %s was not found.") \
  X(kErrReplaceFailed, 24, "%s could not be replaced in entry %s of file %s.") \
  X(kErrInterpolation, 25, "Interpolation error.") \
  X(kErrNoUnitText, 26, "Lamp units to be selected could not be found.") \
  X(kErrNoResource, 27, "A system resource could not be created.") \
  X(kErrNotImplemented, 28, "Function not implemented.") \
  X(kErrUnexpectedResult, 29, "An unexpected result value was obtained.") \
  X(kErrTooManyObjects, 30, "Too many objects.") \
  X(kErrObjectExists, 31, "%s exists already.") \
  X(kErrNoSuchObject, 32, "%s does not exist.") \
  X(kErrTryLater, 33, "Required function could not be executed at present. try again later.") \
  X(kErrHoleCount, 35,                                                                                    \
    "The number of holes of the revolving nosepiece of the stand and the selection done within the the "   \
    "configuration  program do not match.") \
  X(kErrWriteFailed, 36, "Could not  write data into file %s.") \
  X(kErrNotConfigured, 37, "Component %s has not been configured.") \
  X(kErrLampMismatch, 38, "Actual lamp of stand and the selection of the configuration program do not match.") \
  X(kErrServerNotInstalled, 39, "The physical server %s is not installed.") \
  X(kErrGrabberAppId, 40, "MIL App-ID allocation error") \
  X(kErrGrabberSystemType, 41, "file matroxfocus.i&i: invalid SystemType selected") \
  X(kErrGrabberSystemNumber, 42, "file matroxfocus.i&i: invalid SystemNumber selected") \
  X(kErrGrabberDecoder, 43, "MIL command decoder function not found") \
  X(kErrGrabberLibrary, 44, "Frame grabber related MIL Dll not found") \
  X(kErrGrabberSystemId, 45, "Bad MIL System ID") \
  X(kErrGrabberDigitizerNumber, 46, "file matroxfocus.i&i: invalid DigitizerNumber") \
  X(kErrGrabberDigitizerId, 47, "Bad MIL Digitizer ID") \
  X(kErrGrabberSynchChannel, 48, "file matroxfocus.i&i: invalid SynchChannel") \
  X(kErrGrabberSignalChannel, 49, "file matroxfocus.i&i: invalid SignalChannel") \
  X(kErrGrabberDisplayId, 50, "Bad MIL Display ID") \
  X(kErrGrabberBufferSize, 51, "Invalid MIL buffer size") \
  X(kErrGrabberInquire, 52, "Bad MIL MsysInquire() call") \
  X(kErrTriggerPortName, 53, "Invalid autofocus trigger port name") \
  X(kErrTriggerPortNumber, 54, "Invalid autofocus trigger port number") \
  X(kErrTriggerPortHandle, 55, "Invalid autofocus trigger port handle") \
  X(kErrTriggerChannel, 56, "Autofocus trigger channel configuration failed") \
  X(kErrTriggerTest, 57, "Autofocus trigger channel test error") \
  X(kErrTriggerCable, 58, "Autofocus trigger cable error") \
  X(kErrPortUndefined, 500, "Port of component %s is undefined.") \
  X(kErrPortOpen, 501, "Cannot open port %s.") \
  X(kErrPortError, 502, "Device %s reports port error %s.") \
  X(kErrTimeout, 503, "Device %s timed out.") \
  X(kErrNoCarriageReturn, 504, "No carriage return at the end of received string.") \
  X(kErrBadCommand, 505, "Erroneous or incomplete command.") \
  X(kErrUnknownId, 506, "ID code unknown.") \
  X(kErrNoFunctionUnit, 507, "Function unit is not available.") \
  X(kErrUnknownCommand, 508, "Command code is unknown.") \
  X(kErrIllegalParameters, 509, "Command has illegal parameters.") \
  X(kErrSentBeforeWait, 510, "Command was sent before WAIT was processed.") \
  X(kErrExecution, 511, "Execution error.") \
  X(kErrPortSettings, 512, "Port of PC could not be set to  required values.") \
  X(kErrNotConnected, 513, "Device %s is not connected with PC.") \
  X(kErrNoConnection, 514, "No connection possible with device %s.") \
  X(kErrWrongDevice, 515, "Device %s expected, but %s found.") \
  X(kErrBaudRate, 516, "Device %s does not understande baud rate %s.") \
  X(kErrPortNameUndefined, 517, "Port name is undefined for component %s.") \
  X(kErrNoExtensionCard, 518, "The hardware extension card is missing in PC.") \
  X(kErrPortNumberRange, 519, "The serial port number is outside the valid range.") \
  X(kErrBadCombination, 520, "An invalid hardware combination was found.") \
  X(kErrBadFunctionUnit, 521, "The function unit (hardware) of a microscope component is invalidate.") \
  X(kErrBadData, 523, "Erroneous data received: %s") \
  X(kErrIpcFailed, 524, "Interprocess communication failed.") \
  X(kErrProgramStart, 525, "Could not start program %s.") \
  X(kErrNoHardware, 800, "No hardware present for component %s.") \
  X(kErrTestMode, 801, "Microscope stand is in test or calibration mode.") \
  X(kErrDataSize, 802, "Microscope stand received data that were too small or too large.") \
  X(kErrStandFunction, 803, "Function error in microscope stand.") \
  X(kErrStandUnknownCommand, 804, "Unknown command received.") \
  X(kErrFocusOverload, 806, "Focus drive overload or blocked.") \
  X(kErrLowerThresholdReached, 807, "Lower threshold that is set at stand is reached.") \
  X(kErrNoLowerThreshold, 808, "Lower threshold is not set at microscope stand.") \
  X(kErrNoUpperThreshold, 809, "Upper threshold (zero position) is not set at microscope stand.") \
  X(kErrUpperEndSwitch, 810, "Upper endswitch is reached.") \
  X(kErrLowerEndSwitch, 811, "Lower endswitch is reached.") \
  X(kErrStageLowerY, 812, "Lower Y endswitch of stage reached.") \
  X(kErrStageUpperY, 813, "Upper Y endswitch of stage reached.") \
  X(kErrStageLowerX, 814, "Lower X endswitch of stage reached.") \
  X(kErrStageUpperX, 815, "Upper X endswitch of stage reached.") \
  X(kErrStageNotInitialized, 816, "Stage was not yet initialized.") \
  X(kErrPhaseRing, 817, "Phase ring is in condenser disk.") \
  X(kErrNoTextFound, 60000, "No error text found.")

// The enumerators come from the same QZ_MESSAGES list that messages_en.cpp expands into the
// English table, so a number and its text are edited in one place. The enum is unscoped with a
// 32-bit base, which lets a name be passed directly as SetError's number argument. Two list
// entries with the same number would still compile, but the table search stops at the first match,
// so the second text would never be shown.
enum ErrorNumber : std::int32_t {
// Keeps the name and number and drops the text: X(kErrTimeout, 503, "Device %s timed out.")
// becomes "kErrTimeout = 503,". The comma at the end is needed because further enumerators follow
// the expanded list.
#define QZ_MESSAGE_NUMBER_(name, number, text) name = number,
  // Every entry carries its own value, so the order of the list doesn't matter and gaps such as
  // 34, 522 and 805 shift nothing. The helper macro is undefined right after use, so its name
  // stays free for other headers.
  QZ_MESSAGES(QZ_MESSAGE_NUMBER_)
#undef QZ_MESSAGE_NUMBER_
  // Numbers without a text.
  kErrScoreServerAlreadyOpen = 100,  // the focus-score server's client is open already
  // With the English table, SetError finds no entry for 101 and falls back to the text of entry
  // 60000. The record then keeps number 101 with "No error text found.", and the call still
  // returns 1.
  kErrScoreServerOpenFailed = 101,   // "FocOpen" failed without a code of its own
  // Although 818 follows the stand numbers, it is outside the list and gets the same fallback
  // text. To give it a text of its own, move it into QZ_MESSAGES and delete it here, since the
  // same enumerator name can't be defined twice.
  kErrScanMode = 818,                // the focus-score server refused the scan mode
  // SetError stores this number (65535) when the text lookup returns nothing. That needs a table
  // holding neither the wanted number nor entry 60000. The English table has 60000, so the case
  // can arise only with a language module whose table lacks both; when a module or its table can't
  // be loaded, the English table is used instead.
  kErrNoTextAtAll = 0xFFFF,          // no message table could be read
};

}  // namespace qz
