// Binding the stand server to a logical microscope or download handle.
#include <string>
#include <vector>

#include "kyr_handle.h"

namespace kyr {

namespace {

// The stand tags in table order; the first two differ on a download handle.
std::vector<ServerTag> StandTags(StandFunctions& f, const char* openTag, const char* closeTag) {
  return {
      {openTag, kRequired, f.open},
      {closeTag, kRequired, f.close},
      {"SetManualControl", kRequired, f.setManualControl},
      {"SetAckMode", kRequired, f.setAckMode},
      {"GetAckMode", kRequired, f.getAckMode},
      {"ByPass", kRequired, f.byPass},
      {"SetTimeout", kRequired, f.setTimeout},
      {"GetTimeout", kRequired, f.getTimeout},
      {"SetStandSettings", kRequired, f.setStandSettings},
      {"GetStandSettings", kRequired, f.getStandSettings},
      {"GetStandEpromVersion", kRequired, f.getStandEpromVersion},
      {"GetSetupChanges", kRequired, f.getSetupChanges},
      {"GetStandDescription", kOptional, f.getStandDescription},
      {"GetStandManualControl", kOptional, f.getStandManualControl},
      {"InitializeStand", kOptional, f.initializeStand},
      {"BreakStand", kOptional, f.breakStand},
  };
}

void Unload(KyrHandle& handle) {
  if (handle.standModule != nullptr) plat::FreeLibrary(handle.standModule);
  handle.standModule = nullptr;
  handle.standLibrary.clear();
  handle.stand = StandFunctions{};
  handle.standBound = 0;
}

}  // namespace

// Loads library and binds the stand tags (errors 8 and 9 with module).
bool LoadStandServer(KyrHandle& handle, const char* library, const char* apiFile, bool download,
                     std::int32_t module, std::uint32_t* err) {
  handle.standModule = plat::LoadLibrary(library);
  if (handle.standModule == nullptr) {
    Fail(err, module, kErrLoadFailed, library);
    return false;
  }
  handle.standLibrary = library;
  const std::vector<ServerTag> tags =
      StandTags(handle.stand, download ? "OpenDownload" : "Open", download ? "CloseDownload" : "Close");
  for (const ServerTag& t : tags) {
    char exportName[kPathSize] = {};
    void* symbol = ResolveTag(handle.standModule, apiFile, t.tag, exportName, sizeof(exportName));
    if (symbol == nullptr && t.required) {
      Fail(err, module, kErrNoFunction, exportName, library);
      Unload(handle);
      return false;
    }
    t.assign(t.target, symbol);
  }
  return true;
}

void UnloadStandServer(KyrHandle& handle) { Unload(handle); }

bool BindStandServer(KyrHandle& handle, const char* slotName, std::uint32_t* err) {
  char apiFile[kPathSize] = {};
  char library[kPathSize] = {};
  GetZovServerApi(slotName, apiFile, sizeof(apiFile));
  if (TestNoneString(apiFile) != 0) {
    Fail(err, kTypeStand, kErrNoServerApi, slotName);
    return false;
  }
  GetZovServer(slotName, library, sizeof(library));
  if (TestNoneString(library) != 0) {
    Fail(err, kTypeStand, kErrNoServer, slotName);
    return false;
  }
  if (!LoadStandServer(handle, library, apiFile, false, kTypeStand, err)) return false;
  handle.standBound = 1;
  if (handle.stand.open(slotName, kTypeStand, err, ErrorRec()) == 0) {
    Unload(handle);
    return false;
  }
  return true;
}

void ReleaseStandServer(KyrHandle& handle, std::uint32_t* err) {
  if (handle.standBound != 1) return;
  handle.stand.close(kTypeStand, err, ErrorRec());
  Unload(handle);
}

}  // namespace kyr
