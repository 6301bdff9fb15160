/*
 * Forwards each download-link call to the facade with its arguments unchanged and hands back the
 * result. Nothing is checked, converted or kept here, so failures reach the caller just as the
 * facade reports them, and closing an opened handle is left to the caller.
 */
#include "firmware_update/links/kyr_stand_link.h"

namespace jorvekt {

KyrDownloadHandle* KyrStandLink::DownloadOpen(std::uint32_t* err) { return kyr_.KyrDownloadOpen(err); }

KyrDownloadHandle* KyrStandLink::PrivateDownloadOpen(const char* root, const char* logConfFile,
                                                     const char* phyConfFile, const char* lang, std::uint32_t* err) {
  return kyr_.KyrPrivateDownloadOpen(root, logConfFile, phyConfFile, lang, err);
}

std::int32_t KyrStandLink::DownloadClose(KyrDownloadHandle* handle, std::uint32_t* err) {
  return kyr_.KyrDownloadClose(handle, err);
}

// The answer buffer travels without its size, so the caller must provide enough room. Null params
// are handed on as null.
std::int32_t KyrStandLink::ByPass(KyrDownloadHandle* handle, const char* command, const char* params, char* answer,
                                  std::uint32_t* err) {
  return kyr_.KyrByPass(handle, command, params, answer, err);
}

std::int32_t KyrStandLink::GetStandTimeout(KyrDownloadHandle* handle, std::uint32_t* err) {
  return kyr_.KyrGetStandTimeout(handle, err);
}

std::int32_t KyrStandLink::SetStandTimeout(KyrDownloadHandle* handle, std::int32_t timeout, std::uint32_t* err) {
  return kyr_.KyrSetStandTimeout(handle, timeout, err);
}

std::int32_t KyrStandLink::GetLastError(ErrorRecord* record) { return kyr_.KyrGetLastError(record); }

}  // namespace jorvekt
