// Binding the stand server to a logical microscope or download handle.
#include <string>

#include "logical_microscope/kyr_handle.h"

namespace kyr {

namespace {

// Loads a server library into a handle, fills the handle's function table from it and takes both
// away again. BindStandServer looks up the API file and library for a slot, loads them through
// LoadStandServer, marks the handle bound and opens the server; ReleaseStandServer closes and
// unloads. Unload is the common way back to the empty state: table, library name and mark go
// together with the module, because the pointers are dead once it is freed.
void Unload(KyrHandle& handle) {
  if (handle.standModule != nullptr) plat::FreeLibrary(handle.standModule);
  handle.standModule = nullptr;
  handle.standLibrary.clear();
  handle.stand = qz::server::stand::Functions{};
  handle.standBound = 0;
}

}  // namespace

bool LoadStandServer(KyrHandle& handle, const char* library, const char* apiFile, bool download,
                     std::int32_t module, std::uint32_t* err) {
  // The download table runs parallel to the stand's: its first two rows
  // bind "OpenDownload" and "CloseDownload" into Open and Close.
  const std::span<const qz::server::Tag> tags = download ? std::span<const qz::server::Tag>(qz::server::download::kTags)
                                                         : std::span<const qz::server::Tag>(qz::server::stand::kTags);
  // Starts from an empty table, so no pointer from an earlier load survives in a row that this
  // library does not fill.
  handle.stand = qz::server::stand::Functions{};
  handle.standModule = LoadServer(library, apiFile, tags, qz::server::kAlways,
                                  [&handle](std::size_t row, void* symbol) { handle.stand.Assign(row, symbol); },
                                  ErrorSink{module, err});
  if (handle.standModule == nullptr) {
    // A failed load may already have assigned some rows; Unload empties them again.
    Unload(handle);
    return false;
  }
  // Success does not set standBound; BindStandServer does that itself.
  handle.standLibrary = library;
  return true;
}

void UnloadStandServer(KyrHandle& handle) { Unload(handle); }

bool BindStandServer(KyrHandle& handle, const char* slotName, std::uint32_t* err) {
  char apiFile[kPathSize] = {};
  char library[kPathSize] = {};
  GetZovServerApi(slotName, apiFile, sizeof(apiFile));
  // The API file is checked before the library, so a slot lacking both reports kErrNoServerApi.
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
  if (handle.stand.Open(slotName, kTypeStand, err, ErrorRec()) == 0) {
    // Open refused, so Close is not called; unloading also takes back the mark set above.
    Unload(handle);
    return false;
  }
  return true;
}

void ReleaseStandServer(KyrHandle& handle, std::uint32_t* err) {
  if (handle.standBound != 1) return;
  // Close has to run before Unload, which frees the code that Close lives in.
  handle.stand.Close(kTypeStand, err, ErrorRec());
  Unload(handle);
}

}  // namespace kyr
