// The implementation classes of the module's five component classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Fenwold/archive.h"
#include "Fenwold/fenwold.h"
#include "Fenwold/info_record.h"
#include "Fenwold/kit_files.h"
#include "Fenwold/microscope.h"
#include "Fenwold/sdk_data.h"
#include "Fenwold/second_interface.h"

namespace fenwold {

using plat::com::ComPtr;
using plat::com::FreeThreadedObject;
using plat::com::ServerModule;

class CSRManager final : public FreeThreadedObjectWith<ISRManager, ISRManagerReport> {
 public:
  // A client's first object: what writers of the kit that died left (a
  // killed restore's temporary files) goes.
  explicit CSRManager(ServerModule& module);
  HRESULT GetSRObject(ISRObject** pSrObject, VARIANT* pError) override;
  HRESULT GetGlobalObjectSavePath(VARIANT* pPathName, VARIANT* pError) override;
  HRESULT GetLastFailure(VARIANT* pText, VARIANT* pError) override;
  HRESULT GetInterruptedRestore(VARIANT* pFileName, VARIANT* pStarted, VARIANT* pError) override;
  HRESULT ClearInterruptedRestore(VARIANT* pError) override;

 private:
  std::string lastFailure_;
};

class CSRInfo final : public FreeThreadedObject<ISRInfo> {
 public:
  explicit CSRInfo(ServerModule& module) : FreeThreadedObject(module) {}
  HRESULT CreateNewInfoObject(VARIANT* pError) override;
  HRESULT SetUserName(VARIANT* pUserName, VARIANT* pError) override;
  HRESULT SetUserPasswd(VARIANT* pUserPasswd, VARIANT* pOldUserPasswd, VARIANT* pError) override;
  HRESULT SetComment(VARIANT* pComment, VARIANT* pError) override;
  HRESULT GetUserName(VARIANT* pHandle, VARIANT* pUserName, VARIANT* pError) override;
  HRESULT GetComment(VARIANT* pHandle, VARIANT* pComment, VARIANT* pError) override;
  HRESULT GetHostName(VARIANT* pHandle, VARIANT* pHostName, VARIANT* pError) override;
  HRESULT GetDate(VARIANT* pHandle, VARIANT* pDate, VARIANT* pError) override;
  HRESULT GetTime(VARIANT* pHandle, VARIANT* pTime, VARIANT* pError) override;
  HRESULT GetInfoCount(VARIANT* pInfoCount, VARIANT* pError) override;
  HRESULT VerifyPasswd(VARIANT* pHandle, VARIANT* pPasswd, VARIANT* pError) override;
  HRESULT GetStorageClass(VARIANT* pHandle, VARIANT* pClass, VARIANT* pError) override;
  HRESULT GetStorageVersion(VARIANT* pHandle, VARIANT* pVersion, VARIANT* pError) override;
  HRESULT GetStorageType(VARIANT* pHandle, VARIANT* pType, VARIANT* pError) override;

  // Used by the stored object.
  void AddNewItem();  // CreateNewInfoObject
  std::int32_t InfoCount() const { return static_cast<std::int32_t>(record_.items.size()); }
  // The item at index exists and accepts the password.
  bool PasswordAccepted(std::int64_t index, std::string_view password) const;
  void SetStorageClassAll(const std::string& text);
  void SetStorageTypeAll(const std::string& text);
  // The storage class of the newest item; empty without items.
  std::string NewestStorageClass() const;
  void Serialize(Archive& ar) { record_.Serialize(ar); }

 private:
  using Field = std::string CObjectInfoItem::*;
  HRESULT GetField(VARIANT* pHandle, VARIANT* result, VARIANT* pError, Field field, const char* failure);
  HRESULT SetField(VARIANT* value, VARIANT* pError, Field field, const char* failure);

  CObjectInfoContainer record_;
};

class CSRMic final : public FreeThreadedObjectWith<ISRMic, ISRMicWriteReport> {
 public:
  explicit CSRMic(ServerModule& module) : FreeThreadedObjectWith(module) {}
  HRESULT VerifySerialNumber(VARIANT* pvarMicHandle, VARIANT* pvarNumberIsEqual, VARIANT* pError) override;
  HRESULT GetLastWrite(VARIANT* pWritten, VARIANT* pStoppedIn, VARIANT* pError) override;

  // Used by the stored object; failures are CLErrors. Without a handle
  // (0) a download handle is opened for the call.
  void LoadFromSystem(std::intptr_t handle);
  // What a write can be checked for before anything is written: the stand
  // is the one saved and no stored value lies outside what the read takes
  // (CQZMicrosope::CheckBeforeWriting).
  void CheckBeforeWriting(std::intptr_t handle);
  void SaveToSystem(std::intptr_t handle);
  void Serialize(Archive& ar);
  std::string GetStandName() const;
  // The logical microscope the part reaches (the library's by default).
  void SetLink(MicroscopeLink& link);
  const CQZMicrosope* microscope() const { return microscope_.get(); }

 private:
  MicroscopeLink* link_ = &KyrLink();
  std::unique_ptr<CQZMicrosope> microscope_;
};

class CSRSdk final : public FreeThreadedObject<ISRSdk> {
 public:
  explicit CSRSdk(ServerModule& module) : FreeThreadedObject(module) {}

  // Used by the stored object; failures are CLErrors. The handle is not
  // used: the components are opened without server.
  void LoadFromSystem(std::intptr_t handle);
  // What a write can be checked for before anything is written: every
  // component the stored configuration configures opens with the kit's
  // physical configuration as it is (in mode 0, as the write opens the
  // turret, fluorescence and tube), so the kit opens after the write.
  void CheckBeforeWriting() const;
  // Every kit file is kept in the backup before it is written.
  void SaveToSystem(std::intptr_t handle, KitFileBackup& backup);
  void Serialize(Archive& ar);
  const CSdk* sdk() const { return sdk_.get(); }

 private:
  std::unique_ptr<CSdk> sdk_;
};

class CSRObject final : public FreeThreadedObjectWith<ISRObject, ISRObjectReport> {
 public:
  explicit CSRObject(ServerModule& module) : FreeThreadedObjectWith(module) {}
  HRESULT GetSRInfo(ISRInfo** pInfo, VARIANT* pError) override;
  HRESULT GetSRMic(ISRMic** pSRMic, VARIANT* pError) override;
  HRESULT LoadFromFile(VARIANT* pFileName, VARIANT* pPasswd, VARIANT* pError) override;
  HRESULT SaveToFile(VARIANT* pFileName, VARIANT* pError) override;
  HRESULT LoadFromSystem(VARIANT* pMicHandle, VARIANT* pSystemName, VARIANT* pError) override;
  HRESULT SaveToSystem(VARIANT* pMicHandle, VARIANT* pPasswd, VARIANT* pError) override;
  HRESULT LoadHeaderFromFile(VARIANT* pFileName, VARIANT* pError) override;
  HRESULT GetSRSdk(ISRSdk** pSRSdk, VARIANT* pError) override;
  HRESULT GetLastFailure(VARIANT* pText, VARIANT* pError) override;

 private:
  // One part: the list holds one reference; the class text (the upper-case
  // class id of the part's class) decides what is done with it.
  struct CPartEntry {
    ComPtr<plat::com::IDispatch> part;
    std::string classText;
  };

  template <class Interface>
  HRESULT GetPart(const CLSID& partClass, Interface** result, VARIANT* pError);
  void Append(ComPtr<plat::com::IDispatch> part, const CLSID& partClass);
  void ClearParts() { parts_.clear(); }
  void FillFromSystem(std::intptr_t handle, const std::string& systemName);
  void CheckPasswords(std::string_view password) const;
  // The parts of a whole file (CLError or ArchiveError when it is not
  // whole); with headerOnly the first tag and, when it is the info part's,
  // that part.
  std::vector<CPartEntry> ReadParts(Archive& ar, bool headerOnly);
  void WriteParts(Archive& ar) const;

  std::vector<CPartEntry> parts_;
  std::string sourceFile_;   // the file of the last load from a file, empty otherwise
  std::string lastFailure_;  // the reason of the last failed method
};

}  // namespace fenwold
