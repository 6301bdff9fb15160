/*
 * Loads shared libraries through dlopen and looks up their exports by name or ordinal. A requested
 * path is resolved to a real file before the module mutex is taken; the handle is then recorded in
 * a table shared by the threads, one record per handle with its own count. Lookups use the
 * record's handle without locking, so a caller must keep its reference while it uses the module.
 * The address-to-path functions also tell the resolver which directory to search.
 */
#include "platform/dynload.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ordinals.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace plat {

struct LoadedModule {
  void* handle = nullptr;
  int references = 0;
};

namespace {

std::mutex g_modulesMutex;
std::map<void*, LoadedModule*> g_modules;  // by dlopen handle
// A later success does not clear this text, so it means something only right after a failed call.
thread_local std::string t_lastError;

// "X.dll" / "X.DLL" -> "X.so"; other names unchanged.
std::string WithSharedObjectEnding(std::string path) {
  if (EndsWithNoCase(path, ".dll")) path.replace(path.size() - 4, 4, ".so");
  return path;
}

std::string FileNamePart(const std::string& kitPath) {
  const std::size_t slash = kitPath.find_last_of("/\\");
  return slash == std::string::npos ? kitPath : kitPath.substr(slash + 1);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of dir named name, the exact name first, else ignoring case.
std::string FindInDirectoryNoCase(const std::string& dir, const std::string& name) {
  if (IsRegularFile(dir + "/" + name)) return dir + "/" + name;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    // Where several names differ only in case, the first one readdir returns wins, and that order
    // is not sorted.
    if (EqualsNoCase(e->d_name, name) && IsRegularFile(dir + "/" + e->d_name)) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// The kit's library directory: where this platform library lives.
std::string KitLibraryDirectory() {
  return ModuleDirectoryOf(reinterpret_cast<const void*>(&LoadLibrary));
}

// Tries the mapped path first, then the bare file name in the kit directory: "sub\Foo.DLL" becomes
// "sub\Foo.so", and if that maps to no regular file, "Foo.so" is looked up there and may match
// "foo.so".
std::string ResolveLibraryFile(const char* kitPath) {
  const std::string path = WithSharedObjectEnding(kitPath);
  const std::string mapped = MapPath(path);
  if (IsRegularFile(mapped)) return mapped;
  const std::string name = FileNamePart(path);
  if (name.empty()) return {};
  return FindInDirectoryNoCase(KitLibraryDirectory(), name);
}

}  // namespace

std::string FindLibrary(const char* path) { return path != nullptr ? ResolveLibraryFile(path) : std::string(); }

HModule LoadLibrary(const char* path) {
  if (!path || !*path) {
    t_lastError = "empty library path";
    return nullptr;
  }
  const std::string file = ResolveLibraryFile(path);
  if (file.empty()) {
    t_lastError = std::string("library not found: ") + path;
    return nullptr;
  }
  // Held from dlopen to the table insert, so two threads loading one file cannot both create a
  // record for its handle.
  std::lock_guard<std::mutex> lock(g_modulesMutex);
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    t_lastError = err ? err : ("cannot load " + file);
    return nullptr;
  }
  auto it = g_modules.find(handle);
  if (it != g_modules.end()) {
    dlclose(handle);  // the record holds one dlopen reference for all of ours
    ++it->second->references;
    return it->second;
  }
  auto* module = new LoadedModule{handle, 1};
  g_modules.emplace(handle, module);
  return module;
}

void* GetProcAddress(HModule module, const char* name) {
  if (!module || !name) {
    t_lastError = "no module or no name";
    return nullptr;
  }
  void* address = dlsym(module->handle, name);
  // dlsym also searches the libraries this one depends on; only the
  // library's own definitions are its exports.
  link_map* own = nullptr;
  link_map* holder = nullptr;
  Dl_info info{};
  // dlinfo gives the link map of the module, dladdr1 that of the object containing the address; if
  // either call fails or the maps differ, the symbol counts as not found.
  if (address && (dlinfo(module->handle, RTLD_DI_LINKMAP, &own) != 0 ||
                  !dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || holder != own)) {
    address = nullptr;
  }
  if (!address) t_lastError = std::string("symbol not found: ") + name;
  return address;
}

void* GetProcAddressByOrdinal(HModule module, std::int32_t ordinal) {
  // Ordinal 0 marks the end of the table, so it cannot name an entry.
  if (ordinal == 0) {
    t_lastError = "ordinal 0 is not an export";
    return nullptr;
  }
  const auto* table = static_cast<const QzOrdinalEntry*>(GetProcAddress(module, QZ_ORDINAL_TABLE_SYMBOL));
  if (!table) return nullptr;
  for (const QzOrdinalEntry* e = table; e->ordinal != 0; ++e) {
    if (e->ordinal == ordinal) return e->address;
  }
  t_lastError = "ordinal not found: " + std::to_string(ordinal);
  return nullptr;
}

bool FreeLibrary(HModule module) {
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_modulesMutex);
    auto it = module ? g_modules.find(module->handle) : g_modules.end();
    if (it == g_modules.end() || it->second != module) {
      t_lastError = "not a loaded module";
      return false;
    }
    // After two loads the count is 2: the first call leaves 1 and returns here, the second reaches
    // 0 and goes on to give up the single dlopen reference the record holds.
    if (--module->references > 0) return true;
    g_modules.erase(it);
    handle = module->handle;
    delete module;
  }
  // Unloading runs the library's destructors, which may free libraries it
  // loaded itself: the table is not locked any more.
  return dlclose(handle) == 0;
}

std::string LastLoadError() { return t_lastError; }

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return {};
  // The main program has an empty link-map name; the kernel knows its file.
  std::string file = map->l_name;
  if (file.empty()) file = "/proc/self/exe";
  char resolved[PATH_MAX];
  if (!realpath(file.c_str(), resolved)) return {};
  return resolved;
}

std::string ModuleDirectoryOf(const void* address) {
  const std::string file = ModulePathOf(address);
  if (file.empty()) return {};
  const std::size_t slash = file.rfind('/');
  // realpath gave an absolute path, so a slash is found: "/a/b.so" gives "/a", and "/b.so" gives
  // "/" rather than an empty string.
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace plat
