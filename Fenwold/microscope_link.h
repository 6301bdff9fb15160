// The logical microscope as the microscope part reaches it: one member per
// export of QZ_KYR it uses, and the pause of the modules' waits. Handles
// are the library's opaque handles carried as integers.
#pragma once

#include <cstdint>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"

namespace fenwold {

class MicroscopeLink {
 public:
  virtual ~MicroscopeLink() = default;
  virtual std::intptr_t DownloadOpen(std::uint32_t* err) = 0;        // KyrDownloadOpen
  virtual std::int32_t DownloadClose(std::intptr_t handle, std::uint32_t* err) = 0;
  // KyrByPassEx: answer (may be null) holds size characters.
  virtual std::int32_t ByPass(std::intptr_t handle, const char* command, const char* params, char* answer,
                              std::int32_t size, std::uint32_t* err) = 0;
  virtual std::int32_t GetLastError(ErrorRecord* record) = 0;  // KyrGetLastError
  virtual void Pause(std::uint32_t ms) = 0;
  // Why no download handle can ever open on this kit, in words for the
  // user: its stand's download section names no server (the older stands
  // and the stereo line have none). Empty when it names one.
  virtual std::string DownloadLinkMissing() { return {}; }
};

// The logical microscope library of this process, and the system clock.
MicroscopeLink& KyrLink();

}  // namespace fenwold
