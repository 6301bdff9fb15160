// What the control program's line benchmarks share: the operating rate of
// a simulated stand's kit and the bytes its transcript file gains.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ini.h"
#include "simulator/transcript.h"

namespace pelvoran::bench {

// The bytes the simulated stand's transcript file gained since the last look.
class TranscriptTail {
 public:
  explicit TranscriptTail(std::string path) : reader_(std::move(path)) {}
  std::size_t TakeBytes() {
    std::size_t bytes = 0;
    for (const qzsim::TranscriptEntry& entry : reader_.Take()) bytes += entry.bytes.size();
    return bytes;
  }

 private:
  qzsim::TranscriptFileReader reader_;
};

// Sets the operating rate in every data file of the kit that has one.
inline void SetOperatingRate(const std::string& kit, std::uint32_t baud) {
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(kit) / "mic")) {
    const std::string path = entry.path().string();
    char value[32] = {};
    if (plat::GetPrivateProfileString("InputOutputOperData", "ServerOprBaudrate", "", value, sizeof value,
                                      path.c_str()) == 0)
      continue;
    plat::WritePrivateProfileString("InputOutputOperData", "ServerOprBaudrate", std::to_string(baud).c_str(),
                                    path.c_str());
  }
}

// The operating rate the kit's data files give ("9600" when none does).
inline std::string OperatingRate(const std::string& kit) {
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(kit) / "mic")) {
    char value[32] = {};
    if (plat::GetPrivateProfileString("InputOutputOperData", "ServerOprBaudrate", "", value, sizeof value,
                                      entry.path().string().c_str()) > 0)
      return value;
  }
  return "9600";
}

}  // namespace pelvoran::bench
