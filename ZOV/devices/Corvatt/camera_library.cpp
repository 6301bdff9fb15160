/*
 * Loads DID32 at run time and hands out its calls as a table of function pointers. Camera() looks
 * in its own library's directory, binds the nine names and only then keeps the module; until that
 * succeeds, each call tries again. The table is static, so callers borrow the pointer and free
 * nothing.
 */
#include "ZOV/devices/Corvatt/camera_library.h"

#include <string>

#include "platform/dynload.h"

namespace corvatt {

namespace {

template <typename Fn>
bool Resolve(plat::HModule module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(plat::GetProcAddress(module, name));
  return fn != nullptr;
}

// Stops at the first name not found, leaving later pointers unset; Camera() then withholds the
// table.
bool Bind(plat::HModule module, CameraLibrary& c) {
  return Resolve(module, "RclInit", c.init) && Resolve(module, "RclSetExtAlgoState", c.setAlgoState) &&
         Resolve(module, "RclGetExtAlgoState", c.getAlgoState) &&
         Resolve(module, "RclSetExtAlgoStatistics", c.setStatistics) &&
         Resolve(module, "RclGetExtAlgoStatistics", c.getStatistics) &&
         Resolve(module, "RclObtainExtAlgoResults", c.obtainResults) &&
         Resolve(module, "RclGetStatus", c.getStatus) &&
         Resolve(module, "RclGetSoftwareVersion", c.getSoftwareVersion) && Resolve(module, "RclEnd", c.end);
}

// The library while it is loaded; released when this server is unloaded.
struct LoadedCamera {
  plat::HModule module = nullptr;
  CameraLibrary calls{};
  ~LoadedCamera() {
    if (module != nullptr) plat::FreeLibrary(module);
  }
};

}  // namespace

const CameraLibrary* Camera() {
  static LoadedCamera loaded;
  if (loaded.module != nullptr) return &loaded.calls;
  // The directory of the library this function is compiled into.
  const std::string dir = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&Camera));
  if (dir.empty()) return nullptr;
  plat::HModule module = plat::LoadLibrary((dir + "/" + kDid32Library).c_str());
  if (module == nullptr) return nullptr;
  if (!Bind(module, loaded.calls)) {
    plat::FreeLibrary(module);
    return nullptr;
  }
  // Set last, because a non-null module tells later calls that the table is complete.
  loaded.module = module;
  return &loaded.calls;
}

}  // namespace corvatt
