/*
 * Finds, loads and binds the serial library in three steps that the caller runs in order: build
 * the path from the server's own path, turn it into a module handle, fill the function table from
 * the handle. No state is kept and no module is freed here, so a caller whose binding fails still
 * owns the handle.
 */
#include "ZOV/serial_client/qzcom_library.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace qzclient {

namespace {

// Accepts both separators; a bare file name gives an empty directory.
std::string_view DirectoryOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

// Fn is deduced from the table field, so the cast takes that field's exact signature.
template <typename Fn>
bool Bind(plat::HModule library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(plat::GetProcAddress(library, name));
  return fn != nullptr;
}

}  // namespace

std::string SerialLibraryPath(std::string_view serverModulePath, bool multiInstance) {
  const std::size_t separator = serverModulePath.find_last_of("/\\");
  if (separator == std::string_view::npos) return {};
  return std::string(serverModulePath.substr(0, separator + 1)) +
         (multiInstance ? kMultiInstanceLibrary : kSingleInstanceLibrary);
}

plat::HModule LoadSerialLibrary(const std::string& path) {
  // The file found may be spelled differently from the one asked for, such as Qzcomsng.so for
  // QZCOMSNG.DLL, so only the directories are compared.
  const std::string file = plat::FindLibrary(path.c_str());
  // The loader falls back to the kit's library directory; only the named
  // directory counts here.
  if (file.empty() || !plat::EqualsNoCase(DirectoryOf(file), DirectoryOf(plat::SlashPath(path)))) return nullptr;
  return plat::LoadLibrary(file.c_str());
}

bool BindSerialLibrary(plat::HModule library, QzComFunctionTable* t) {
  // The chain stops at the first failure and leaves later fields as they were, so a table is
  // usable only after true.
  return Bind(library, "QzComInitPort", t->initPort) && Bind(library, "QzComSetupConnection", t->setupConnection) &&
         Bind(library, "QzComCloseConnection", t->closeConnection) &&
         Bind(library, "QzComGetPortUsageCount", t->getPortUsageCount) &&
         Bind(library, "QzComGetInitialBaudrate", t->getInitialBaudrate) &&
         Bind(library, "QzComGetHandshake", t->getHandshake) &&
         Bind(library, "QzComGetOperationalBaudrate", t->getOperationalBaudrate) &&
         Bind(library, "QzComSetAck", t->setAck) && Bind(library, "QzComGetAck", t->getAck) &&
         Bind(library, "QzComSetDtr", t->setDtr) && Bind(library, "QzComTryConnection", t->tryConnection) &&
         Bind(library, "QzComWritePort", t->writePort) && Bind(library, "QzComReadPort", t->readPort) &&
         Bind(library, "QzComReadPortOneByte", t->readPortOneByte) &&
         Bind(library, "QzComIsProtocolOn", t->isProtocolOn) && Bind(library, "QzComWriteMsg", t->writeMsg) &&
         Bind(library, "QzComFlushReceiveQueue", t->flushReceiveQueue) &&
         Bind(library, "QzComSetTimeout", t->setTimeout) && Bind(library, "QzComGetTimeout", t->getTimeout) &&
         Bind(library, "QzComIsDsrOn", t->isDsrOn);
}

}  // namespace qzclient
