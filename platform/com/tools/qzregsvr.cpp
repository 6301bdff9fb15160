// qzregsvr: registers the classes of an in-process server library in the
// registry stand-in, or removes them, by calling its DllRegisterServer or
// DllUnregisterServer.
//
//   qzregsvr <library>        e.g. qzregsvr build/bin/Fenwold.so
//   qzregsvr /u <library>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com.h"
#include "platform/dynload.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qzregsvr [/u] <library>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool unregister = argc == 3 && (std::strcmp(argv[1], "/u") == 0 || std::strcmp(argv[1], "/U") == 0);
  if (argc != 2 && !unregister) return Usage();
  const char* library = argv[argc - 1];
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";

  plat::HModule module = plat::LoadLibrary(library);
  if (module == nullptr) {
    std::fprintf(stderr, "qzregsvr: cannot load %s\n", library);
    return 1;
  }
  const auto function = reinterpret_cast<plat::com::HRESULT (*)()>(plat::GetProcAddress(module, entry));
  if (function == nullptr) {
    std::fprintf(stderr, "qzregsvr: %s has no %s\n", library, entry);
    plat::FreeLibrary(module);
    return 1;
  }
  const plat::com::HRESULT result = function();
  plat::FreeLibrary(module);
  if (result < 0) {
    std::fprintf(stderr, "qzregsvr: %s of %s failed (0x%08X)\n", entry, library, static_cast<unsigned>(result));
    return 1;
  }
  std::printf("qzregsvr: %s of %s succeeded\n", entry, library);
  return 0;
}
