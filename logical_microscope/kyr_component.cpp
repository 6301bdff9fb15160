// The one binder of server tags, and the common open sequence of the
// components built on it.
#include "logical_microscope/kyr_internal.h"

namespace kyr {

namespace {

bool IsNone(const char* text) { return TestNoneString(text) != 0; }

}  // namespace

// The tag is a key in the "ServerApi" section of apiFile and its value is the name of the library
// export. The name is copied to exportName even when no symbol is found, so the caller can put it
// into an error. An empty name returns nullptr without asking the library.
void* ResolveTag(plat::HModule module, const char* apiFile, const char* tag, char* exportName,
                 std::int32_t exportNameSize) {
  char name[kPathSize] = {};
  GetNamedString("ServerApi", tag, name, sizeof(name), apiFile);
  if (exportName != nullptr) plat::CopyText(exportName, exportNameSize, name);
  if (name[0] == '\0') return nullptr;
  return plat::GetProcAddress(module, name);
}

// The table is walked twice, required tags first, so a missing required export ends the binding
// before any optional tag is assigned. The row given to assign is the position in the full table,
// not a count of bound tags, so skipped rows leave gaps.
bool BindTags(plat::HModule module, const char* apiFile, std::span<const qz::server::Tag> tags,
              qz::server::Conditions holding, const AssignTag& assign, std::string& missingExport) {
  for (const qz::server::Need need : {qz::server::Need::Required, qz::server::Need::Optional}) {
    for (std::size_t row = 0; row < tags.size(); ++row) {
      const qz::server::Tag& tag = tags[row];
      if (tag.need != need || !qz::server::BoundUnder(tag, holding)) continue;
      char exportName[kPathSize] = {};
      void* symbol = ResolveTag(module, apiFile, tag.name, exportName, sizeof(exportName));
      if (symbol == nullptr && need == qz::server::Need::Required) {
        missingExport = exportName;
        return false;
      }
      // An optional tag without an export is still assigned, with nullptr; whoever calls that
      // function must test the pointer first.
      assign(row, symbol);
    }
  }
  return true;
}

// On success the caller owns the returned module. On failure the library is freed again, so
// pointers that assign received before the failing tag must not be called.
plat::HModule LoadServer(const char* library, const char* apiFile, std::span<const qz::server::Tag> tags,
                         qz::server::Conditions holding, const AssignTag& assign, const ErrorSink& sink) {
  plat::HModule module = plat::LoadLibrary(library);
  if (module == nullptr) {
    sink.Fail(kErrLoadFailed, library);
    return nullptr;
  }
  std::string missing;
  if (!BindTags(module, apiFile, tags, holding, assign, missing)) {
    sink.Fail(kErrNoFunction, missing.c_str(), library);
    plat::FreeLibrary(module);
    return nullptr;
  }
  return module;
}

// The two rules differ for modes other than 0 and 1: mode 2 calls for a server under the first and
// not under the second.
bool CallsForServerAnyMode(std::int32_t mode) { return mode != 0; }
bool CallsForServerModeOne(std::int32_t mode) { return mode == 1; }

// A path that ends in a separator counts as having no name, as when a folder is joined with an
// empty file name: "kit\" is empty, "kit\a" is not. The path must not be null.
bool ServerNameEmpty(const char* path) {
  const std::string_view name = path;
  return name.empty() || name.back() == '\\' || name.back() == '/';
}

// Stops at the first missing entry, so one error is reported and the later fields keep their
// former content. component selects the configuration; errorName only appears in the message.
bool ReadDataSections(ComponentBase& rec, const char* component, const char* errorName, const ErrorSink& sink) {
  GetZovServerData(component, rec.dataFile, sizeof(rec.dataFile));
  if (IsNone(rec.dataFile)) {
    sink.Fail(kErrNoDataFile, errorName);
    return false;
  }
  GetZovGlobalDataSection(component, rec.globalSection, sizeof(rec.globalSection));
  if (IsNone(rec.globalSection)) {
    sink.Fail(kErrNoGlobalData, errorName);
    return false;
  }
  GetZovOperationalDataSection(component, rec.operSection, sizeof(rec.operSection));
  if (IsNone(rec.operSection)) {
    sink.Fail(kErrNoOperData, errorName);
    return false;
  }
  return true;
}

bool ReadComponentFiles(ComponentBase& rec, const char* name, std::int32_t mode, std::int32_t typeId,
                        const ErrorSink& sink) {
  rec.mode = mode;
  rec.typeId = typeId;
  plat::CopyText(rec.name, sizeof(rec.name), name);
  return ReadDataSections(rec, name, name, sink);
}

bool ReadComponentFiles(ComponentBase& rec, const char* name, std::int32_t mode, std::int32_t typeId,
                        std::uint32_t* err) {
  return ReadComponentFiles(rec, name, mode, typeId, ErrorSink{typeId, err});
}

// The API file name is read in either case; checkServerApi only decides whether a missing one is
// an error.
bool ReadServerNames(ComponentBase& rec, const char* component, bool checkServerApi, const char* errorName,
                     const ErrorSink& sink) {
  GetZovServerApi(component, rec.serverApiFile, sizeof(rec.serverApiFile));
  if (checkServerApi && IsNone(rec.serverApiFile)) {
    sink.Fail(kErrNoServerApi, errorName);
    return false;
  }
  GetZovServer(component, rec.serverLibrary, sizeof(rec.serverLibrary));
  if (IsNone(rec.serverLibrary)) {
    sink.Fail(kErrNoServer, errorName);
    return false;
  }
  return true;
}

bool ReadServerNames(ComponentBase& rec, bool checkServerApi, const ErrorSink& sink) {
  return ReadServerNames(rec, rec.name, checkServerApi, rec.name, sink);
}

// Expects rec.name and rec.mode to be set already, as ReadComponentFiles does. True does not mean
// that a server is loaded: a mode that needs none, or an empty library name, also succeeds and
// leaves bound at 0.
bool LoadComponentServer(ComponentBase& rec, const BindingRules& rules, std::span<const qz::server::Tag> tags,
                         const AssignTag& assign, std::uint32_t* err) {
  const ErrorSink sink{rules.typeId, err};
  rec.bound = 0;
  if (!ReadServerNames(rec, rules.checkServerApi, sink)) return false;
  // This test comes after the names are read, so a missing server entry is an error even in a mode
  // that would not load the library.
  if (!rules.callsForServer(rec.mode) || ServerNameEmpty(rec.serverLibrary)) return true;
  rec.module = LoadServer(rec.serverLibrary, rec.serverApiFile, tags, rules.conditions, assign, sink);
  if (rec.module == nullptr) return false;
  rec.bound = 1;
  return true;
}

// Clearing the module pointer makes a second call do nothing instead of freeing the library twice.
void UnloadComponentServer(ComponentBase& rec) {
  if (rec.module != nullptr) plat::FreeLibrary(rec.module);
  rec.module = nullptr;
  rec.bound = 0;
}

}  // namespace kyr
