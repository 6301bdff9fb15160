// The firmware-download handle: a handle without slots whose stand server
// is bound from the stand's download section and opened in download mode.
#include <string>

#include "logical_microscope/kyr_handle.h"

using namespace kyr;

namespace {

constexpr std::int32_t kStandNameSize = 30;

// Value of key in the download section, "None" when missing.
std::string DownloadKey(const std::string& section, const char* key, const std::string& physFile) {
  char value[kPathSize] = {};
  if (GetNamedString(section.c_str(), key, value, sizeof(value), physFile.c_str()) == nullptr) return "None";
  return value;
}

}  // namespace

// A handle is returned only when the stand server is loaded, its open gave a nonzero result and no
// error is flagged; each other way out deletes the record first.
QZ_EXPORT KyrDownloadHandle* QZAPI KyrDownloadOpen(std::uint32_t* err) {
  ClearFlag(err);
  auto* handle = NewRecord<KyrHandle>(kTypeDownload, err);
  if (handle == nullptr) return nullptr;
  handle->eventServer.marker = kKyrEvtServerMarker;
  if (!LogicalConfigurationReadable(kTypeDownload, err)) {
    DeleteRecord(handle);
    return nullptr;
  }

  char root[kPathSize] = {};
  char physName[kPathSize] = {};
  GetOrviaRootDir(root, sizeof(root));
  GetOrviaPhyConfFile(physName, sizeof(physName));
  const std::string physFile = std::string(root) + "\\" + physName;
  char stand[kStandNameSize] = {};
  GetKyrStand(stand, sizeof(stand));
  // The section name is the letter S followed by the stand name, so stand "7" is looked up in
  // "S7".
  const std::string section = std::string("S") + stand;

  const std::string serverValue = DownloadKey(section, "Server", physFile);
  const std::string library = std::string(root) + "\\" + serverValue;
  const std::string apiFile = std::string(root) + "\\" + DownloadKey(section, "ServerApi", physFile);
  // The bare value is tested because the joined path has the root in front and would no longer
  // read as "None". The path is built beforehand so that the error can name it.
  if (TestNoneString(serverValue.c_str()) != 0) {
    Fail(err, kTypeDownload, kErrLoadFailed, library.c_str());
    DeleteRecord(handle);
    return nullptr;
  }
  if (!LoadStandServer(*handle, library.c_str(), apiFile.c_str(), true, kTypeDownload, err)) {
    DeleteRecord(handle);
    return nullptr;
  }
  handle->standBound = 1;
  if (handle->stand.Open("Download", kTypeDownload, err, ErrorRec()) == 0) UnloadStandServer(*handle);
  // The stand can return nonzero and still flag an error. It is then closed before its library is
  // unloaded, since the close function lives in that library.
  if (Failed(err)) {
    if (handle->standBound == 1) {
      // Close is given the process error record and may overwrite it, so the error of the open is
      // saved here and put back afterwards.
      const ErrorRecord kept = *ErrorRec();
      std::uint32_t ignored = 0;
      handle->stand.Close(kTypeDownload, &ignored, ErrorRec());
      UnloadStandServer(*handle);
      *ErrorRec() = kept;
    }
    DeleteRecord(handle);
    return nullptr;
  }
  if (handle->standBound == 1) return handle;
  DeleteRecord(handle);
  return nullptr;
}

// The overrides must be in place before the open, which reads the root and the file names. A null
// argument leaves its setting as it is.
QZ_EXPORT KyrDownloadHandle* QZAPI KyrPrivateDownloadOpen(const char* root, const char* logConfFile,
                                                          const char* phyConfFile, const char* lang,
                                                          std::uint32_t* err) {
  ClearFlag(err);
  if (!ApplyOverrides(root, logConfFile, phyConfFile, lang, err)) return nullptr;
  return KyrDownloadOpen(err);
}

// The result is 0 in every case, so err alone tells whether the close worked. Events go first
// because detaching them calls into the stand server library that is unloaded below.
QZ_EXPORT std::int32_t QZAPI KyrDownloadClose(KyrDownloadHandle* handle, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(handle, kTypeDownload, err)) return 0;
  CloseEventObject(*handle, err);
  ClearFlag(err);
  if (handle->standBound == 1) {
    handle->stand.Close(kTypeDownload, err, ErrorRec());
    UnloadStandServer(*handle);
  }
  DeleteRecord(handle);
  return 0;
}
