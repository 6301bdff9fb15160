/*
 * Opens and closes a stand link over a serial library loaded on demand. Open chooses the library
 * by the multi-instance setting, binds it, attaches the backend and only then opens the link.
 * Handle, path and table change together, and the backend points at table_, so the port has to be
 * closed before the library is released.
 */
#include "ZOV/serial_client/serial_client.h"

#include <memory>
#include <utility>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"

namespace qzclient {

namespace {

// An address inside the library that holds this module.
void ModuleAnchor() {}

}  // namespace

SerialClient::SerialClient() : SerialClient(plat::ModulePathOf(reinterpret_cast<const void*>(&ModuleAnchor))) {}

SerialClient::SerialClient(std::string serverModulePath) : serverModulePath_(std::move(serverModulePath)) {}

SerialClient::~SerialClient() {
  // Closing calls through table_, which ReleaseLibrary clears.
  if (backend_.IsOpen()) backend_.Close();
  ReleaseLibrary();
}

std::int32_t SerialClient::Open(const std::string& serverPath, const std::string& dataFile,
                                const std::string& portName, const std::string& deviceTag,
                                const qzlink::Caller& caller) {
  auto hold = link_.Hold();
  // An unknown tag or an already open link needs no set-up. Going on would let Attach replace the
  // mutex of a port in use.
  if (qzlink::FindDeviceTag(deviceTag) == nullptr || link_.IsOpen()) {
    return link_.Open(serverPath, dataFile, portName, deviceTag, caller);
  }
  const bool multiInstance = GetKyrMultiInstances() != 0;
  std::unique_ptr<plat::NamedMutex> exchangeMutex;
  // Made before the library is touched, so a failure here keeps an earlier library loaded.
  if (multiInstance) {
    exchangeMutex = plat::NamedMutex::Create(kExchangeMutexName);
    if (exchangeMutex == nullptr) {
      caller.Fail(qz::kClassConfig, qz::kErrNoResource);
      return 0;
    }
  }
  const std::string path = SerialLibraryPath(serverModulePath_, multiInstance);
  if (path.empty()) {
    caller.Fail(qz::kClassConfig, qz::kErrLoadFailed, multiInstance ? kMultiInstanceLibrary : kSingleInstanceLibrary);
    return 0;
  }
  if (!UseLibrary(path, caller)) return 0;
  backend_.Attach(&table_, std::move(exchangeMutex));
  if (link_.Open(serverPath, dataFile, portName, deviceTag, caller) == 0) {
    // Only the mutex is given up; the library stays bound for the next attempt.
    backend_.DropExchangeMutex();
    return 0;
  }
  return 1;
}

std::int32_t SerialClient::Close(const qzlink::Caller& caller) { return link_.Close(caller); }

bool SerialClient::UseLibrary(const std::string& path, const qzlink::Caller& caller) {
  if (library_ != nullptr && path == libraryPath_) return true;
  ReleaseLibrary();
  plat::HModule library = LoadSerialLibrary(path);
  if (library == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrLoadFailed, path.c_str());
    return false;
  }
  // Bound into a local table first, so a missing entry point never leaves table_ half filled.
  QzComFunctionTable table;
  if (!BindSerialLibrary(library, &table)) {
    plat::FreeLibrary(library);
    caller.Fail(qz::kClassConfig, qz::kErrNoFunction, kMissingFunctionText, path.c_str());
    return false;
  }
  library_ = library;
  libraryPath_ = path;
  table_ = table;
  return true;
}

void SerialClient::ReleaseLibrary() {
  if (library_ != nullptr) plat::FreeLibrary(library_);
  library_ = nullptr;
  libraryPath_.clear();
  table_ = QzComFunctionTable{};
}

}  // namespace qzclient
