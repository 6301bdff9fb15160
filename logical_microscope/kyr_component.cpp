// The common open sequence of the components and their server binding.
#include <cstring>

#include "kyr_internal.h"

namespace kyr {

namespace {

bool IsNone(const char* text) { return TestNoneString(text) != 0; }

// A server name that names no library: empty, or the root prefix alone.
bool ServerNameEmpty(const char* path) {
  const std::size_t n = std::strlen(path);
  return n == 0 || path[n - 1] == '\\' || path[n - 1] == '/';
}

void ClearTags(std::span<const ServerTag> tags) {
  for (const ServerTag& t : tags) t.assign(t.target, nullptr);
}

void Unload(ComponentBase& rec, std::span<const ServerTag> tags) {
  ClearTags(tags);
  rec.serverOpen = nullptr;
  rec.serverClose = nullptr;
  if (rec.module != nullptr) plat::FreeLibrary(rec.module);
  rec.module = nullptr;
  rec.bound = 0;
}

}  // namespace

bool CallsForServerAnyMode(std::int32_t mode) { return mode != 0; }
bool CallsForServerModeOne(std::int32_t mode) { return mode == 1; }

void* ResolveTag(plat::HModule module, const char* apiFile, const char* tag, char* exportName,
                 std::int32_t exportNameSize) {
  char name[kPathSize] = {};
  GetNamedString("ServerApi", tag, name, sizeof(name), apiFile);
  if (exportName != nullptr) CopyText(exportName, exportNameSize, name);
  if (name[0] == '\0') return nullptr;
  return plat::GetProcAddress(module, name);
}

bool ReadComponentFiles(ComponentBase& rec, const char* name, std::int32_t mode, std::int32_t typeId,
                        std::uint32_t* err) {
  rec.mode = mode;
  rec.typeId = typeId;
  CopyText(rec.name, sizeof(rec.name), name);
  GetZovServerData(name, rec.dataFile, sizeof(rec.dataFile));
  if (IsNone(rec.dataFile)) {
    Fail(err, typeId, kErrNoDataFile, name);
    return false;
  }
  GetZovGlobalDataSection(name, rec.globalSection, sizeof(rec.globalSection));
  if (IsNone(rec.globalSection)) {
    Fail(err, typeId, kErrNoGlobalData, name);
    return false;
  }
  GetZovOperationalDataSection(name, rec.operSection, sizeof(rec.operSection));
  if (IsNone(rec.operSection)) {
    Fail(err, typeId, kErrNoOperData, name);
    return false;
  }
  return true;
}

bool BindComponentServer(ComponentBase& rec, const OpenSpec& spec, std::uint32_t* err) {
  const std::int32_t typeId = spec.typeId;
  ClearTags(spec.tags);
  GetZovServerApi(rec.name, rec.serverApiFile, sizeof(rec.serverApiFile));
  if (spec.checkServerApi && IsNone(rec.serverApiFile)) {
    Fail(err, typeId, kErrNoServerApi, rec.name);
    return false;
  }
  GetZovServer(rec.name, rec.serverLibrary, sizeof(rec.serverLibrary));
  if (IsNone(rec.serverLibrary)) {
    Fail(err, typeId, kErrNoServer, rec.name);
    return false;
  }
  if (!spec.callsForServer(rec.mode) || ServerNameEmpty(rec.serverLibrary)) {
    rec.bound = 0;
    return true;
  }
  rec.module = plat::LoadLibrary(rec.serverLibrary);
  if (rec.module == nullptr) {
    Fail(err, typeId, kErrLoadFailed, rec.serverLibrary);
    return false;
  }
  for (bool required : {true, false}) {
    for (const ServerTag& t : spec.tags) {
      if (t.required != required) continue;
      char exportName[kPathSize] = {};
      void* symbol = ResolveTag(rec.module, rec.serverApiFile, t.tag, exportName, sizeof(exportName));
      if (symbol == nullptr && required) {
        Fail(err, typeId, kErrNoFunction, exportName, rec.serverLibrary);
        Unload(rec, spec.tags);
        return false;
      }
      t.assign(t.target, symbol);
    }
  }
  rec.bound = 1;
  if (rec.serverOpen == nullptr || rec.serverOpen(rec.name, typeId, err, ErrorRec()) == 0) {
    Unload(rec, spec.tags);
    return false;
  }
  return true;
}

bool OpenComponent(ComponentBase& rec, const char* name, std::int32_t mode, const OpenSpec& spec,
                   std::uint32_t* err) {
  if (!ReadComponentFiles(rec, name, mode, spec.typeId, err)) return false;
  if (spec.readData && !spec.readData(err)) return false;
  return BindComponentServer(rec, spec, err);
}

void CloseComponentServer(ComponentBase& rec, std::uint32_t* err) {
  if (rec.bound != 1) return;
  if (rec.serverClose != nullptr) rec.serverClose(rec.typeId, err, ErrorRec());
  if (rec.module != nullptr) plat::FreeLibrary(rec.module);
  rec.module = nullptr;
  rec.serverOpen = nullptr;
  rec.serverClose = nullptr;
  rec.bound = 0;
}

}  // namespace kyr
