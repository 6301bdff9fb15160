// Fenwold: the save-and-restore module, an in-process component server.
//
// Clients create SRManager by its class id (ComPtr::CreateInstance, com.h)
// and work through the five interfaces below. Every method takes its
// result code in the last argument pError (VT_I4) and returns the same
// number as its HRESULT: 0 success, 1 failure, 27 a part tag that is no
// class id, 86 a wrong password, 110 a file that cannot be opened, and a
// negative HRESULT when a part object cannot be created. Codes 1, 27, 86
// and 110 are success HRESULTs: test pError, or the returned value, for 0.
// Text arguments are taken as text (other variant types converted, empty
// as ""); handles and indexes as 32-bit integers (empty as 0). Result
// variants are cleared before they are written; result interfaces carry
// one reference for the caller.
//
// The objects are free-threaded: the module starts no thread and takes no
// lock; a caller must not use one object from two threads at a time.
//
// A stored object (SRObject) is an ordered list of parts: the info record
// (SRInfo), the stand modules (SRMic) and the kit's configuration data
// (SRSdk). It is filled from the system (system names "@MIC", "@SDK",
// "@MICANDSDK") or from a saved-state file (".QZS"), and written to a file
// or back to the system. The info record's password digest is an advisory
// lock against restoring by mistake, not a security control.
#pragma once

#include <cstdint>

#include "platform/com/com.h"
#include "platform/qzdefs.h"

namespace fenwold {

using plat::com::CLSID;
using plat::com::Guid;
using plat::com::HRESULT;
using plat::com::IID;
using plat::com::VARIANT;
using plat::com::MakeGuid;

// The type library the classes belong to, version 1.0, locale 0x409.
inline constexpr Guid kLibId = MakeGuid("{01135696-BFAA-4C40-B4CA-FE4103F8EF18}");

// Result codes (pError).
enum : std::int32_t {
  kResultOk = 0,
  kResultFailed = 1,
  kResultWrongFileSchema = 27,
  kResultWrongPassword = 86,
  kResultCannotOpenFile = 110,
};

struct ISRObject;
struct ISRInfo;
struct ISRMic;
struct ISRSdk;

struct ISRManager : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{12A21FBF-7E4E-4CDD-9045-00ACE961A951}");
  // A new, empty stored object.
  virtual HRESULT GetSRObject(ISRObject** pSrObject, VARIANT* pError) = 0;
  // The folder of the saved-state files ("Data" below the kit's root),
  // created when missing.
  virtual HRESULT GetGlobalObjectSavePath(VARIANT* pPathName, VARIANT* pError) = 0;

 protected:
  ~ISRManager() = default;
};

// The manager's second interface: why its last method failed, and a
// restore of the system that did not end. A restore (SaveToSystem) marks
// itself in progress in the save folder before its first write and clears
// the mark after its last, whatever its outcome; a mark that is still there
// was left by a program that ended on the way, and the kit's files and the
// stand may hold some saved and some present values.
struct ISRManagerReport : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{17CB41E1-E0FC-46BC-99EB-5CCAF8D4EAB6}");
  // pText as ISRObjectReport gives it, for the manager's last method.
  virtual HRESULT GetLastFailure(VARIANT* pText, VARIANT* pError) = 0;
  // pFileName: the saved-state file of the restore that did not end (empty
  // when the restored object came from no file; VT_EMPTY when no restore
  // was left unfinished); pStarted: when it began, "%Y-%m-%d %H:%M" local.
  virtual HRESULT GetInterruptedRestore(VARIANT* pFileName, VARIANT* pStarted, VARIANT* pError) = 0;
  // Removes the mark.
  virtual HRESULT ClearInterruptedRestore(VARIANT* pError) = 0;

 protected:
  ~ISRManagerReport() = default;
};

struct ISRObject : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{7F38DCFE-C377-450B-A73E-EC597EEF721B}");
  // The first part of that kind in the list; code 1 and null without one.
  virtual HRESULT GetSRInfo(ISRInfo** pInfo, VARIANT* pError) = 0;
  virtual HRESULT GetSRMic(ISRMic** pSRMic, VARIANT* pError) = 0;
  // Fills the list from a saved-state file; every info part's oldest item
  // must accept the password. The file is read whole before anything is
  // kept: one whose data end inside a part, whose lengths do not fit the
  // bytes that follow them, or that holds no part gives code 1. On any
  // failure the list is left empty.
  virtual HRESULT LoadFromFile(VARIANT* pFileName, VARIANT* pPasswd, VARIANT* pError) = 0;
  // Writes the list to a saved-state file; an existing file is replaced
  // only when the whole file was written.
  virtual HRESULT SaveToFile(VARIANT* pFileName, VARIANT* pError) = 0;
  // Fills the list from the system; pMicHandle is the caller's download
  // handle of the logical microscope as an integer (VT_I4, or VT_I8 where
  // pointers are 64 bits wide), 0 or empty for none.
  virtual HRESULT LoadFromSystem(VARIANT* pMicHandle, VARIANT* pSystemName, VARIANT* pError) = 0;
  // Checks the password of every info part, then writes the other parts
  // back to the system.
  virtual HRESULT SaveToSystem(VARIANT* pMicHandle, VARIANT* pPasswd, VARIANT* pError) = 0;
  // Fills the list with the file's first part when it is an info part; an
  // empty file, or one whose data end inside that part, gives code 1.
  virtual HRESULT LoadHeaderFromFile(VARIANT* pFileName, VARIANT* pError) = 0;
  virtual HRESULT GetSRSdk(ISRSdk** pSRSdk, VARIANT* pError) = 0;

 protected:
  ~ISRObject() = default;
};

// Why the stored object's last method failed, in words for the user: the
// stored object's second interface.
struct ISRObjectReport : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{78A41B45-7F46-4A8E-9DC5-AEEA5D623A0E}");
  // pText: what failed and why, such as the component of a saved
  // configuration that this kit cannot open, a value the kit refused, the
  // file that could not be written and the system's reason, or that the
  // stand runs its firmware loader; empty after a method that succeeded,
  // and where the module has nothing to add to the result code.
  virtual HRESULT GetLastFailure(VARIANT* pText, VARIANT* pError) = 0;

 protected:
  ~ISRObjectReport() = default;
};

// The info record: items newest first. The setters change item 0; the
// getters take the item's index in pHandle.
struct ISRInfo : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{1B0F5964-6AD5-4A5A-86DD-FD76629E8FD7}");
  virtual HRESULT CreateNewInfoObject(VARIANT* pError) = 0;
  virtual HRESULT SetUserName(VARIANT* pUserName, VARIANT* pError) = 0;
  virtual HRESULT SetUserPasswd(VARIANT* pUserPasswd, VARIANT* pOldUserPasswd, VARIANT* pError) = 0;
  virtual HRESULT SetComment(VARIANT* pComment, VARIANT* pError) = 0;
  virtual HRESULT GetUserName(VARIANT* pHandle, VARIANT* pUserName, VARIANT* pError) = 0;
  virtual HRESULT GetComment(VARIANT* pHandle, VARIANT* pComment, VARIANT* pError) = 0;
  virtual HRESULT GetHostName(VARIANT* pHandle, VARIANT* pHostName, VARIANT* pError) = 0;
  virtual HRESULT GetDate(VARIANT* pHandle, VARIANT* pDate, VARIANT* pError) = 0;
  virtual HRESULT GetTime(VARIANT* pHandle, VARIANT* pTime, VARIANT* pError) = 0;
  virtual HRESULT GetInfoCount(VARIANT* pInfoCount, VARIANT* pError) = 0;
  virtual HRESULT VerifyPasswd(VARIANT* pHandle, VARIANT* pPasswd, VARIANT* pError) = 0;
  virtual HRESULT GetStorageClass(VARIANT* pHandle, VARIANT* pClass, VARIANT* pError) = 0;
  virtual HRESULT GetStorageVersion(VARIANT* pHandle, VARIANT* pVersion, VARIANT* pError) = 0;
  virtual HRESULT GetStorageType(VARIANT* pHandle, VARIANT* pType, VARIANT* pError) = 0;

 protected:
  ~ISRInfo() = default;
};

// The stand's modules, read and written through raw stand commands.
struct ISRMic : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{523D693E-50FF-48C2-8F06-8604D2CE39D7}");
  // Compares the serial number stored in the master module with the
  // connected stand's; pvarNumberIsEqual becomes a boolean (false when no
  // master module is stored). pvarMicHandle is a logical microscope handle
  // (VT_I4 or VT_I8); any other variant opens one for the call.
  virtual HRESULT VerifySerialNumber(VARIANT* pvarMicHandle, VARIANT* pvarNumberIsEqual, VARIANT* pError) = 0;

 protected:
  ~ISRMic() = default;
};

// What the last restore wrote of a microscope part to the stand, asked
// for after a restore that failed part-way; the microscope part's second
// interface.
struct ISRMicWriteReport : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{6E0C2A51-3B7D-4F1E-9C84-2D5A7B90E3C6}");
  // pWritten: the numbers (70 to 96) of the modules written whole, in the
  // order written, separated by blanks; pStoppedIn: the module whose write
  // failed, 0 when none did. Both empty (0) before any write.
  virtual HRESULT GetLastWrite(VARIANT* pWritten, VARIANT* pStoppedIn, VARIANT* pError) = 0;

 protected:
  ~ISRMicWriteReport() = default;
};

// The kit's configuration data: the logical configuration file (the one
// the kit is configured with), "\MIC\FLUOCHR.DAT", and the turret,
// filter-cube and tube data of the components' data files.
struct ISRSdk : plat::com::IDispatch {
  static constexpr IID kIid = MakeGuid("{A262C19D-F234-4367-8265-7477572F166F}");

 protected:
  ~ISRSdk() = default;
};

// The creatable classes; kClsid as __uuidof would give it.
struct SRManager {
  static constexpr CLSID kClsid = MakeGuid("{07B6CFCB-3161-4755-9499-AE26367AF0AF}");
};
struct SRObject {
  static constexpr CLSID kClsid = MakeGuid("{B76E49CC-542B-44D0-9F6D-066587214D96}");
};
struct SRInfo {
  static constexpr CLSID kClsid = MakeGuid("{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}");
};
struct SRMic {
  static constexpr CLSID kClsid = MakeGuid("{B45ECD83-88D5-4E7F-9A90-A0C5E3E96F6A}");
};
struct SRSdk {
  static constexpr CLSID kClsid = MakeGuid("{DB7A9485-55DF-4B69-9941-162993361C71}");
};

}  // namespace fenwold

// Exports of Fenwold.so.
QZ_EXPORT plat::com::HRESULT QZAPI DllCanUnloadNow();
QZ_EXPORT plat::com::HRESULT QZAPI DllGetClassObject(const plat::com::CLSID& clsid, const plat::com::IID& iid,
                                                     void** object);
QZ_EXPORT plat::com::HRESULT QZAPI DllRegisterServer();
QZ_EXPORT plat::com::HRESULT QZAPI DllUnregisterServer();

// Saves the kit's configuration data of this PC ("@SDK") into a saved-state
// file. Restores a saved-state file without a password to the system. Both
// return 0, or the negative number of the failing step, which they also
// write to "FenwoldCMD.ERR" in the per-user runtime directory (the file is
// removed again when nothing failed): -1 the manager cannot be created,
// -2 no stored object, -3 loading failed, -4 saving failed, -5 (restore)
// no such file. Classes not registered before the call are registered for
// it and unregistered after it.
QZ_EXPORT int QZAPI SaveSDKSystemToFile(const char* fileName);
QZ_EXPORT int QZAPI SaveFileToSystem(const char* fileName);
