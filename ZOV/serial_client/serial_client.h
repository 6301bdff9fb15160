// The serial-client module of the older stand servers and the serial device
// servers: the stand link (stand_link.h) over the serial port library,
// which it loads from the server library's own directory - QZCOMSNG, or
// with several instances configured the multi-instance QZCOMMUL, whose
// exchanges it then serialises across processes with the per-user named
// mutex "QZCOM" (qzcom_backend.h).
//
// One SerialClient per server library instance; every component of the
// server opens and closes it once. Exchanges go through link().
#pragma once

#include <cstdint>
#include <string>

#include "ZOV/serial_client/qzcom_backend.h"
#include "ZOV/serial_client/qzcom_library.h"
#include "ZOV/stand_link/stand_link.h"
#include "platform/dynload.h"

namespace qzclient {

class SerialClient {
 public:
  // For the server library that holds this module.
  SerialClient();
  // For a server library at that file-system path (tests).
  explicit SerialClient(std::string serverModulePath);
  ~SerialClient();  // closes a port still open (nothing is sent)
  SerialClient(const SerialClient&) = delete;
  SerialClient& operator=(const SerialClient&) = delete;

  // The first open loads and binds the serial library beside the server
  // library (3/8 with its path when it is not there, 3/9 with "QzComXXX"
  // and the path when an entry point is missing, 3/27 when the named mutex
  // cannot be made), opens the port and identifies the device unless the
  // port has other users; later opens count. 1, or 0 with the error set.
  std::int32_t Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                    const std::string& deviceTag, const qzlink::Caller& caller);
  // The last close switches the device back (when the port has no other
  // users) and ends this user's use of the port. The library stays loaded.
  std::int32_t Close(const qzlink::Caller& caller);

  qzlink::StandLink& link() { return link_; }
  const qzlink::StandLink& link() const { return link_; }
  const std::string& libraryPath() const { return libraryPath_; }

 private:
  // The library at path, loaded and bound (kept from an earlier open when
  // it is the same); false with the error set.
  bool UseLibrary(const std::string& path, const qzlink::Caller& caller);
  void ReleaseLibrary();

  std::string serverModulePath_;
  plat::HModule library_ = nullptr;
  std::string libraryPath_;
  QzComFunctionTable table_;
  QzComPortBackend backend_;
  qzlink::StandLink link_{backend_};
};

}  // namespace qzclient
