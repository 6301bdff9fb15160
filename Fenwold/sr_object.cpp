// The stored object: an ordered list of parts, filled from the system or
// a saved-state file and written to a file or back to the system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Fenwold/answer_text.h"
#include "Fenwold/method_frame.h"
#include "Fenwold/parts.h"
#include "Fenwold/restore_mark.h"
#include "Fenwold/server.h"
#include "Fenwold/sr_objects.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace fenwold {

using namespace plat::com;

namespace {

const char kWrongPassword[] = "Wrong password!";
const char kCannotOpenFile[] = "Open of file not possible!";
const char kUnknownPart[] = "Unknown iterface in list!";
const char kNoParts[] = "The file holds no saved state!";
const char kNoPartsReason[] = "the file is empty or holds no part of a saved state";
const char kDamaged[] = "the file is damaged: it ends early or its lengths do not match its contents";

bool IsPart(const std::string& classText, const CLSID& partClass) { return classText == PartTag(partClass); }

// A part object made through the module's own class objects.
ComPtr<IDispatch> CreatePart(const CLSID& partClass, const IID& iid, const char* failure, bool failureAsHresult) {
  ComPtr<IDispatch> part;
  const HRESULT hr = CreateModuleObject(partClass, iid, part.put_void());
  if (Failed(hr)) throw CLError(failure, failureAsHresult ? hr : kResultFailed);
  return part;
}

ComPtr<IDispatch> CreateInfoPart(bool failureAsHresult) {
  return CreatePart(SRInfo::kClsid, ISRInfo::kIid, "Creation of ISRInfo interface not possible!", failureAsHresult);
}
ComPtr<IDispatch> CreateMicPart(bool failureAsHresult) {
  return CreatePart(SRMic::kClsid, ISRMic::kIid, "Creation of ISRMic interface not possible!", failureAsHresult);
}
ComPtr<IDispatch> CreateSdkPart(bool failureAsHresult) {
  return CreatePart(SRSdk::kClsid, ISRSdk::kIid, "Creation of ISRSdk interface not possible!", failureAsHresult);
}

// The implementation class behind a part of this module.
template <class Impl>
Impl& ImplOf(const ComPtr<IDispatch>& part) {
  Impl* impl = dynamic_cast<Impl*>(part.get());
  if (impl == nullptr) throw CLError(kUnknownPart, kResultFailed);
  return *impl;
}

// Opens an existing saved-state file for reading and writing. Only a
// regular file: a pipe or device could block the read or never end.
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& kitPath) {
    const std::string path = plat::MapPath(kitPath);
    errno = ENOENT;
    if (!path.empty()) fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd_, F_SETFL, 0) != 0)) {
      ::close(fd_);
      fd_ = -1;
      errno = EINVAL;
    }
    if (fd_ < 0)
      throw CLError(kCannotOpenFile, kResultCannotOpenFile, (path.empty() ? kitPath : path) + ": " + std::strerror(errno));
  }
  ~OpenedFile() { ::close(fd_); }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

void CSRObject::Append(ComPtr<IDispatch> part, const CLSID& partClass) {
  parts_.push_back({std::move(part), PartTag(partClass)});
}

template <class Interface>
HRESULT CSRObject::GetPart(const CLSID& partClass, Interface** result, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] {
    if (result == nullptr) throw CLError("No result argument!", kResultFailed);
    *result = nullptr;
    for (const CPartEntry& entry : parts_) {
      if (!IsPart(entry.classText, partClass)) continue;
      if (Failed(entry.part->QueryInterface(Interface::kIid, reinterpret_cast<void**>(result))))
        throw CLError(kUnknownPart, kResultFailed);
      return;
    }
    throw CLError("No such part in the object!", kResultFailed);
  });
  return ReportCode(pError, code);
}

HRESULT CSRObject::GetSRInfo(ISRInfo** pInfo, VARIANT* pError) { return GetPart(SRInfo::kClsid, pInfo, pError); }
HRESULT CSRObject::GetSRMic(ISRMic** pSRMic, VARIANT* pError) { return GetPart(SRMic::kClsid, pSRMic, pError); }
HRESULT CSRObject::GetSRSdk(ISRSdk** pSRSdk, VARIANT* pError) { return GetPart(SRSdk::kClsid, pSRSdk, pError); }

// ---- the system ---------------------------------------------------------------------

void CSRObject::FillFromSystem(std::intptr_t handle, const std::string& systemName) {
  const bool mic = systemName == "@MIC" || systemName == "@MICANDSDK";
  const bool sdk = systemName == "@SDK" || systemName == "@MICANDSDK";
  if (!mic && !sdk) return;

  ComPtr<IDispatch> info = CreateInfoPart(true);
  ComPtr<IDispatch> micPart = mic ? CreateMicPart(true) : nullptr;
  ComPtr<IDispatch> sdkPart = sdk ? CreateSdkPart(true) : nullptr;

  CSRInfo& infoImpl = ImplOf<CSRInfo>(info);
  infoImpl.AddNewItem();
  Append(info, SRInfo::kClsid);
  if (sdkPart) {
    ImplOf<CSRSdk>(sdkPart).LoadFromSystem(handle);
    Append(sdkPart, SRSdk::kClsid);
  }
  if (micPart) {
    ImplOf<CSRMic>(micPart).LoadFromSystem(handle);
    Append(micPart, SRMic::kClsid);
  }
  infoImpl.SetStorageClassAll(!sdk ? "MIC" : !mic ? "SDK PC Site" : "SDK");
  if (micPart) infoImpl.SetStorageTypeAll(ImplOf<CSRMic>(micPart).GetStandName());
}

HRESULT CSRObject::LoadFromSystem(VARIANT* pMicHandle, VARIANT* pSystemName, VARIANT* pError) {
  const std::int32_t code = RunMethod(
      [&] {
        const std::string systemName = Trimmed(plat::Upper(TextArgument(pSystemName)));
        const std::intptr_t handle = HandleArgument(pMicHandle);
        ClearParts();
        FillFromSystem(handle, systemName);
      },
      &lastFailure_);
  if (code != kResultOk) ClearParts();
  return ReportCode(pError, code);
}

// Every info part's oldest item must accept the password, and every part
// must be one this module knows, before anything is written.
void CSRObject::CheckPasswords(std::string_view password) const {
  for (const CPartEntry& entry : parts_) {
    if (IsPart(entry.classText, SRInfo::kClsid)) {
      const CSRInfo& info = ImplOf<CSRInfo>(entry.part);
      if (!info.PasswordAccepted(std::int64_t{info.InfoCount()} - 1, password))
        throw CLError(kWrongPassword, kResultWrongPassword, "the password is wrong");
    } else if (!IsPart(entry.classText, SRMic::kClsid) && !IsPart(entry.classText, SRSdk::kClsid)) {
      throw CLError(kUnknownPart, kResultFailed);
    }
  }
}

HRESULT CSRObject::SaveToSystem(VARIANT* pMicHandle, VARIANT* pPasswd, VARIANT* pError) {
  const std::int32_t code = RunMethod(
      [&] {
        const std::intptr_t handle = HandleArgument(pMicHandle);
        const std::string password = TextArgument(pPasswd);
        CheckPasswords(password);
        // Nothing is written of a state the kit or the stand would refuse.
        for (const CPartEntry& entry : parts_)
          if (IsPart(entry.classText, SRSdk::kClsid)) ImplOf<CSRSdk>(entry.part).CheckBeforeWriting();
        for (const CPartEntry& entry : parts_)
          if (IsPart(entry.classText, SRMic::kClsid)) ImplOf<CSRMic>(entry.part).CheckBeforeWriting(handle);
        // From the first write to the last the save folder holds the mark of
        // a restore in progress: a restore that dies on the way is told to
        // the next start.
        const RestoreInProgress running(sourceFile_);
        // A failure after a write puts every kit file written back as it
        // was; the stand keeps what was written to it.
        KitFileBackup backup;
        try {
          for (const CPartEntry& entry : parts_) {
            if (IsPart(entry.classText, SRMic::kClsid))
              ImplOf<CSRMic>(entry.part).SaveToSystem(handle);
            else if (IsPart(entry.classText, SRSdk::kClsid))
              ImplOf<CSRSdk>(entry.part).SaveToSystem(handle, backup);
          }
        } catch (...) {
          backup.PutBack();
          throw;
        }
      },
      &lastFailure_);
  return ReportCode(pError, code);
}

HRESULT CSRObject::GetLastFailure(VARIANT* pText, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] { SetTextResult(pText, lastFailure_); });
  return ReportCode(pError, code);
}

// ---- saved-state files ---------------------------------------------------------------

namespace {

// The kind a file's info part names must find its parts: "MIC" the stand,
// "SDK PC Site" the configuration, "SDK" both. A file cut right after a
// part would otherwise restore less than it says it holds.
bool HoldsWhatItsKindNames(const std::string& storageClass, bool mic, bool sdk) {
  const std::string kind = Trimmed(plat::Upper(storageClass));
  if (kind == "MIC") return mic;
  if (kind == "SDK PC SITE") return sdk;
  if (kind == "SDK") return mic && sdk;
  return true;
}

}  // namespace

// A saved-state file is taken whole or not at all: its parts must end
// exactly where the data ends, every length must fit the bytes that follow
// it, it must hold at least one part of this module and every part its kind
// names. Nothing of a file
// that fails is kept, so nothing of it can be written to the system.
std::vector<CSRObject::CPartEntry> CSRObject::ReadParts(Archive& ar, bool headerOnly) {
  std::vector<CPartEntry> parts;
  if (ar.AtEnd()) throw CLError(kNoParts, kResultFailed, kNoPartsReason);
  do {
    CClassId tag;
    tag.Serialize(ar);
    if (!HasClassIdShape(tag.classText))
      throw CLError("Wrong file shema!", kResultWrongFileSchema,
                    "the file is no saved state: one of its parts is not named by a class id");
    if (IsPart(tag.classText, SRInfo::kClsid)) {
      ComPtr<IDispatch> part = CreateInfoPart(false);
      ImplOf<CSRInfo>(part).Serialize(ar);
      parts.push_back({std::move(part), PartTag(SRInfo::kClsid)});
    } else if (headerOnly) {
      return parts;
    } else if (IsPart(tag.classText, SRMic::kClsid)) {
      ComPtr<IDispatch> part = CreateMicPart(false);
      ImplOf<CSRMic>(part).Serialize(ar);
      parts.push_back({std::move(part), PartTag(SRMic::kClsid)});
    } else if (IsPart(tag.classText, SRSdk::kClsid)) {
      ComPtr<IDispatch> part = CreateSdkPart(false);
      ImplOf<CSRSdk>(part).Serialize(ar);
      parts.push_back({std::move(part), PartTag(SRSdk::kClsid)});
    }
    // A tag of any other class has no data of its own: the next tag follows.
  } while (!headerOnly && !ar.AtEnd());
  if (parts.empty()) throw CLError(kNoParts, kResultFailed, kNoPartsReason);
  if (headerOnly) return parts;
  const auto holds = [&](const CLSID& partClass) {
    return std::any_of(parts.begin(), parts.end(), [&](const CPartEntry& e) { return IsPart(e.classText, partClass); });
  };
  for (const CPartEntry& entry : parts) {
    if (!IsPart(entry.classText, SRInfo::kClsid)) continue;
    if (!HoldsWhatItsKindNames(ImplOf<CSRInfo>(entry.part).NewestStorageClass(), holds(SRMic::kClsid),
                               holds(SRSdk::kClsid)))
      throw CLError(kNoParts, kResultFailed, "the file ends before a part its kind holds");
    break;
  }
  return parts;
}

HRESULT CSRObject::LoadFromFile(VARIANT* pFileName, VARIANT* pPasswd, VARIANT* pError) {
  sourceFile_.clear();
  const std::int32_t code = RunMethod(
      [&] {
        const std::string fileName = TextArgument(pFileName);
        const std::string password = TextArgument(pPasswd);
        ClearParts();
        {
          OpenedFile file(fileName);
          FileSource source(file.fd());
          Archive ar(source, ArchiveClasses());
          try {
            parts_ = ReadParts(ar, false);
          } catch (const ArchiveError&) {
            throw CLError("Read of file failed!", kResultFailed, kDamaged);
          }
        }
        CheckPasswords(password);
        sourceFile_ = fileName;
      },
      &lastFailure_);
  if (code != kResultOk) ClearParts();
  return ReportCode(pError, code);
}

// Only the first part is read; when it is an info part it must be whole.
HRESULT CSRObject::LoadHeaderFromFile(VARIANT* pFileName, VARIANT* pError) {
  sourceFile_.clear();
  const std::int32_t code = RunMethod(
      [&] {
        const std::string fileName = TextArgument(pFileName);
        ClearParts();
        OpenedFile file(fileName);
        FileSource source(file.fd());
        Archive ar(source, ArchiveClasses());
        try {
          parts_ = ReadParts(ar, true);
        } catch (const ArchiveError&) {
          throw CLError("Read of file failed!", kResultFailed, kDamaged);
        }
      },
      &lastFailure_);
  if (code != kResultOk) ClearParts();
  return ReportCode(pError, code);
}

void CSRObject::WriteParts(Archive& ar) const {
  for (const CPartEntry& entry : parts_) {
    CClassId tag(plat::Upper(entry.classText));
    tag.Serialize(ar);
    if (IsPart(entry.classText, SRInfo::kClsid))
      ImplOf<CSRInfo>(entry.part).Serialize(ar);
    else if (IsPart(entry.classText, SRMic::kClsid))
      ImplOf<CSRMic>(entry.part).Serialize(ar);
    else if (IsPart(entry.classText, SRSdk::kClsid))
      ImplOf<CSRSdk>(entry.part).Serialize(ar);
    else
      throw CLError(kUnknownPart, kResultFailed);
  }
}

HRESULT CSRObject::SaveToFile(VARIANT* pFileName, VARIANT* pError) {
  const std::int32_t code = RunMethod(
      [&] {
        const std::string fileName = TextArgument(pFileName);
        if (parts_.empty())
          throw CLError("There are no objects for storeing!", kResultFailed, "the state holds nothing to save");
        const std::string path = plat::MapPath(fileName);
        plat::ReplacingFile file;
        if (!file.Open(path, plat::kSharedFileMode))
          throw CLError(kCannotOpenFile, kResultCannotOpenFile, file.error());
        FileSink sink(file.fd());
        try {
          Archive ar(sink);
          WriteParts(ar);
          ar.Flush();
        } catch (const ArchiveError&) {
          throw CLError("Write of file failed!", kResultFailed, path + ": " + std::strerror(sink.error()));
        }
        if (!file.Commit()) throw CLError("Write of file failed!", kResultFailed, file.error());
      },
      &lastFailure_);
  return ReportCode(pError, code);
}

}  // namespace fenwold
