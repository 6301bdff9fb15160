// The serial port library as the serial-client module uses it: where it is
// (beside the server library), its entry points bound by name, and loading
// it from exactly that place.
#pragma once

#include <string>
#include <string_view>

#include "ZOV/serial/qzcomsng.h"
#include "platform/dynload.h"

namespace qzclient {

// The entry points the module calls, bound by name in this order; the
// first one missing stops the binding.
struct QzComFunctionTable {
  decltype(&::QzComInitPort) initPort = nullptr;
  decltype(&::QzComSetupConnection) setupConnection = nullptr;
  decltype(&::QzComCloseConnection) closeConnection = nullptr;
  decltype(&::QzComGetPortUsageCount) getPortUsageCount = nullptr;
  decltype(&::QzComGetInitialBaudrate) getInitialBaudrate = nullptr;
  decltype(&::QzComGetHandshake) getHandshake = nullptr;
  decltype(&::QzComGetOperationalBaudrate) getOperationalBaudrate = nullptr;
  decltype(&::QzComSetAck) setAck = nullptr;
  decltype(&::QzComGetAck) getAck = nullptr;
  decltype(&::QzComSetDtr) setDtr = nullptr;
  decltype(&::QzComTryConnection) tryConnection = nullptr;
  decltype(&::QzComWritePort) writePort = nullptr;
  decltype(&::QzComReadPort) readPort = nullptr;
  decltype(&::QzComReadPortOneByte) readPortOneByte = nullptr;
  decltype(&::QzComIsProtocolOn) isProtocolOn = nullptr;
  decltype(&::QzComWriteMsg) writeMsg = nullptr;
  decltype(&::QzComFlushReceiveQueue) flushReceiveQueue = nullptr;
  decltype(&::QzComSetTimeout) setTimeout = nullptr;
  decltype(&::QzComGetTimeout) getTimeout = nullptr;
  decltype(&::QzComIsDsrOn) isDsrOn = nullptr;
};

// The file names of the single-instance library and of the multi-instance
// one (not part of the kit), as the configuration's servers name them.
inline constexpr char kSingleInstanceLibrary[] = "QZCOMSNG.DLL";
inline constexpr char kMultiInstanceLibrary[] = "QZCOMMUL.DLL";
// What the binding error names for any missing entry point.
inline constexpr char kMissingFunctionText[] = "QzComXXX";

// The serial library in the directory of the server library's file, joined
// with the path's own separator: "<dir>/QZCOMSNG.DLL", or
// "<dir>/QZCOMMUL.DLL" for several instances. Empty when the path has no
// directory.
std::string SerialLibraryPath(std::string_view serverModulePath, bool multiInstance);

// Loads the library at that path (its name matched ignoring case, ".dll"
// as ".so", as kit paths are), never one found elsewhere; nullptr when
// that directory holds none or it does not load.
plat::HModule LoadSerialLibrary(const std::string& path);

// Binds every entry point; false at the first one missing.
bool BindSerialLibrary(plat::HModule library, QzComFunctionTable* table);

}  // namespace qzclient
