#include "Fenwold/microscope_link.h"

#include <chrono>
#include <thread>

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
};

}  // namespace

MicroscopeLink& KyrLink() {
  static Kyr link;
  return link;
}

}  // namespace fenwold
