// The updater's download link over the applications' facade of the
// logical microscope: each member is the export of the same name.
#pragma once

#include "app_common/kyr_api/kyr_api.h"
#include "firmware_update/stand_access.h"

namespace jorvekt {

class KyrStandLink : public StandLink {
 public:
  explicit KyrStandLink(qz::KyrApi& kyr) : kyr_(kyr) {}

  KyrDownloadHandle* DownloadOpen(std::uint32_t* err) override;
  KyrDownloadHandle* PrivateDownloadOpen(const char* root, const char* logConfFile, const char* phyConfFile,
                                         const char* lang, std::uint32_t* err) override;
  std::int32_t DownloadClose(KyrDownloadHandle* handle, std::uint32_t* err) override;
  std::int32_t ByPass(KyrDownloadHandle* handle, const char* command, const char* params, char* answer,
                      std::uint32_t* err) override;
  std::int32_t GetStandTimeout(KyrDownloadHandle* handle, std::uint32_t* err) override;
  std::int32_t SetStandTimeout(KyrDownloadHandle* handle, std::int32_t timeout, std::uint32_t* err) override;
  std::int32_t GetLastError(ErrorRecord* record) override;

 private:
  qz::KyrApi& kyr_;
};

}  // namespace jorvekt
