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
#include "platform/usage.h"

namespace {

constexpr const char* kHelp = R"(qzregsvr - registers the classes of an in-process server library

Usage: qzregsvr <library>      registers them (the library's DllRegisterServer)
       qzregsvr /u <library>   removes them (its DllUnregisterServer)
       qzregsvr --help

The save-and-restore module is registered so for fenwoldui and jorvekt:
  qzregsvr build/bin/Fenwold.so

Files:
  the registry stand-in, below SOFTWARE\Classes ($QZ_REGISTRY, else
  ~/.config/qzkit/registry.ini; "qzreg file" prints which)

Exit status: 0; 1 when the library cannot be loaded, lacks the entry or the
entry fails; 2 for wrong arguments.
)";

// Returns the exit status for wrong arguments, so main can return the call directly.
int Usage() {
  std::fprintf(stderr, "usage: qzregsvr [/u] <library> (qzregsvr --help tells more)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the argument count, or "--help" would be taken for a library name.
  if (plat::AsksForHelp(argc, argv)) return plat::PrintHelp({kHelp});
  // The switch counts only when exactly one argument follows it; other three-argument forms end in
  // Usage.
  const bool unregister = argc == 3 && (std::strcmp(argv[1], "/u") == 0 || std::strcmp(argv[1], "/U") == 0);
  if (argc != 2 && !unregister) return Usage();
  // The library is last in both forms: argv[1] alone, or argv[2] after the switch.
  const char* library = argv[argc - 1];
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";

  plat::HModule module = plat::LoadLibrary(library);
  if (module == nullptr) {
    std::fprintf(stderr, "qzregsvr: cannot load %s\n", library);
    return 1;
  }
  // Both entries take no arguments and return an HRESULT, so one function type serves for either.
  const auto function = reinterpret_cast<plat::com::HRESULT (*)()>(plat::GetProcAddress(module, entry));
  if (function == nullptr) {
    std::fprintf(stderr, "qzregsvr: %s has no %s\n", library, entry);
    plat::FreeLibrary(module);
    return 1;
  }
  const plat::com::HRESULT result = function();
  // The entry's code lives in the module, so the module is freed only after the call has returned.
  plat::FreeLibrary(module);
  // Only negative codes are failures; S_FALSE still exits with 0.
  if (result < 0) {
    std::fprintf(stderr, "qzregsvr: %s of %s failed (0x%08X)\n", entry, library, static_cast<unsigned>(result));
    return 1;
  }
  std::printf("qzregsvr: %s of %s succeeded\n", entry, library);
  return 0;
}
