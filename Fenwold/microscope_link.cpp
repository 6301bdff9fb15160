/*
 * Carries the calls of the link interface to the QZ_KYR exports, turning the library's handle
 * pointer into an integer on the way out and back into a pointer on the way in. A caller opens a
 * download handle, passes that same integer to ByPass, and hands it to DownloadClose at the end.
 * DownloadLinkMissing opens nothing: it judges from the configuration file alone whether the stand
 * has a link.
 */
#include "Fenwold/microscope_link.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "logical_microscope/qz_kyr.h"

namespace fenwold {

namespace {

KyrHandle* AsHandle(std::intptr_t handle) { return reinterpret_cast<KyrHandle*>(handle); }
std::intptr_t AsInteger(KyrHandle* handle) { return reinterpret_cast<std::intptr_t>(handle); }

class Kyr final : public MicroscopeLink {
 public:
  std::intptr_t DownloadOpen(std::uint32_t* err) override { return AsInteger(KyrDownloadOpen(err)); }
  std::int32_t DownloadClose(std::intptr_t handle, std::uint32_t* err) override {
    return KyrDownloadClose(AsHandle(handle), err);
  }
  std::int32_t ByPass(std::intptr_t handle, const char* command, const char* params, char* answer, std::int32_t size,
                      std::uint32_t* err) override {
    return KyrByPassEx(AsHandle(handle), command, params, answer, size, err);
  }
  std::int32_t GetLastError(ErrorRecord* record) override { return KyrGetLastError(record); }
  void Pause(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // The download section is read as the library's download open reads it.
  std::string DownloadLinkMissing() override {
    char stand[30] = {};
    GetKyrStand(stand, sizeof stand);
    char root[260] = {};
    char physical[260] = {};
    GetOrviaRootDir(root, sizeof root);
    GetOrviaPhyConfFile(physical, sizeof physical);
    // The section is "S" followed by the stand's text, so a stand reported as "12" is looked up
    // under [S12].
    const std::string section = std::string("S") + stand;
    char server[260] = {};
    const std::string file = std::string(root) + "\\" + physical;
    // Both tests must pass, a non-null result and 0 from TestNoneString, for the empty answer that
    // means a link exists. Any other outcome falls through to the message.
    if (GetNamedString(section.c_str(), "Server", server, sizeof server, file.c_str()) != nullptr &&
        TestNoneString(server) == 0)
      return {};
    return "this kit's stand " + std::string(stand) +
           " has no download link, through which the settings of a stand are saved and restored: " + physical +
           " names no server in its section [" + section + "], and only the current stands (served by Qzh2) have one";
  }
};

}  // namespace

// The object is built on the first call and shared by all callers, so the reference must not be
// deleted.
MicroscopeLink& KyrLink() {
  static Kyr link;
  return link;
}

}  // namespace fenwold
