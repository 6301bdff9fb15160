// The firmware-download link: the stand link opened from the stand's own
// section of the physical configuration, without the identity check (the
// stand may be in its loader), and without unit check or event silencing.
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/qzh2.h"
#include "ZOV/current_stand/qzh2_server.h"

namespace qzh2 {

namespace {

constexpr std::int32_t kValueSize = 260;  // at most 259 characters
// The stand name as the logical microscope reads it for the same section.
constexpr std::int32_t kStandNameSize = 30;
constexpr std::int32_t kPortNameSize = 30;

std::string RootDirectory() {
  char root[kValueSize] = {};
  GetOrviaRootDir(root, sizeof root);
  return std::string(root) + "\\";
}

// A key of the download section, "" when missing or "None".
std::string DownloadKey(const std::string& section, const char* key, const std::string& physFile) {
  char value[kValueSize] = {};
  if (GetNamedString(section.c_str(), key, value, sizeof value, physFile.c_str()) == nullptr) return {};
  return TestNoneString(value) != 0 ? std::string() : std::string(value);
}

}  // namespace

}  // namespace qzh2

std::int32_t Qzh2DownloadOpen(const char* name, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const char* insert = name != nullptr ? name : "";
  const std::string root = qzh2::RootDirectory();
  char physName[qzh2::kValueSize] = {};
  GetOrviaPhyConfFile(physName, sizeof physName);
  const std::string physFile = root + physName;
  char stand[qzh2::kStandNameSize] = {};
  GetKyrStand(stand, sizeof stand);
  const std::string section = std::string("S") + stand;

  const std::string data = qzh2::DownloadKey(section, "ServerData", physFile);
  if (data.empty()) {
    caller.Fail(qz::kClassConfig, qz::kErrNoDataFile, insert);
    return 0;
  }
  char port[qzh2::kPortNameSize] = {};
  GetKyrStandPort(port, sizeof port);
  const std::string library = qzh2::DownloadKey(section, "Server", physFile);
  if (library.empty()) {
    caller.Fail(qz::kClassConfig, qz::kErrNoServer, insert);
    return 0;
  }
  const qzh2::StandType standType = qzh2::StandTypeOf(root + data);
  qzh2::ServerState& server = qzh2::Server();
  const auto hold = server.link.Hold();
  if (server.link.Open(root + library, root + data, port, std::string(standType.deviceTag), caller) == 0) return 0;
  server.standType = standType.index;
  return 1;
}

std::int32_t Qzh2DownloadClose(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Qzh2Close(typeId, err, rec);
}
