/*
 * Serves focus scores from statistics the camera computes itself. CorvOpen finds the port, starts
 * the library and has StartStatistics switch the algorithm on and verify the parameter block;
 * CorvReadScore then divides the sum by the count. The calls share g_open: scores and the version
 * need an open server, while CorvIsEnabled asks the camera either way.
 */
#include "ZOV/devices/Corvatt/corvatt.h"

#include <cstdio>
#include <cstring>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "ZOV/devices/Corvatt/camera_library.h"
#include "logical_microscope/server_contract.h"
#include "platform/message_hook.h"

// Each export has the type of the tag it serves.
extern "C" {
QZ_SERVER_EXPORT qz::server::focus_score::FocOpen CorvOpen;
QZ_SERVER_EXPORT qz::server::focus_score::FocClose CorvClose;
QZ_SERVER_EXPORT qz::server::focus_score::FocReadScore CorvReadScore;
QZ_SERVER_EXPORT qz::server::focus_score::FocIsEnabled CorvIsEnabled;
}

using corvatt::Camera;
using corvatt::CameraLibrary;

namespace {

// The statistics parameter block: written at open, read back for
// comparison, passed with every score request.
constexpr std::uint8_t kStatisticsBlock[kDid32BlockSize] = {
    0xFF, 0x0A, 0xFF, 0xFF, 0xFF, 0xDC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x96, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x03, 0x00, 0x03,
};

constexpr std::int32_t kBaud = 9600;
constexpr std::int32_t kInitFlags = 0x05000000;
// Index 1 is COM2.
constexpr std::int32_t kDefaultPortIndex = 1;
constexpr std::int32_t kPortSize = 20;
constexpr std::int32_t kVersionSize = 120;
constexpr char kCaption[] = "Corvatt";

// True only after an open that returned 1. Camera() has then kept its module, so the calls guarded
// by this flag use its pointer without a null check.
bool g_open = false;

// "COM1" to "COM8" exactly give 0 to 7; anything else the default.
std::int32_t PortIndex(const char* port) {
  static const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
  // The whole name is compared, case included: "com3" and "COM33" both fall to the default.
  for (std::int32_t i = 0; i < 8; ++i)
    if (std::strcmp(port, kPorts[i]) == 0) return i;
  return kDefaultPortIndex;
}

std::int32_t AutofocusPortIndex() {
  // "None" matches no port, so a buffer left as it is gives the default index.
  char port[kPortSize] = "None";
  GetKyrPort("Autofocus", port, sizeof port);
  port[kPortSize - 1] = '\0';
  return PortIndex(port);
}

// Little-endian fields of the statistics result.
std::uint32_t ResultField(const std::uint8_t* results, std::int32_t offset, std::int32_t bytes) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: the bytes E8 03 give 0x03E8, which is 1000.
  for (std::int32_t i = bytes - 1; i >= 0; --i) value = value << 8 | results[offset + i];
  return value;
}

// Switches the external algorithm on and checks the parameter block;
// 1, or -2 / -3 with the library ended.
std::int32_t StartStatistics(const CameraLibrary& camera) {
  camera.setAlgoState(1);
  if (camera.getAlgoState() != 1) {
    camera.end();
    return -2;
  }
  camera.setStatistics(kStatisticsBlock);
  std::uint8_t readBack[kDid32BlockSize] = {};
  camera.getStatistics(readBack);
  // A block that reads back different would mean scores computed with other parameters, so the
  // open fails.
  if (std::memcmp(readBack, kStatisticsBlock, sizeof readBack) != 0) {
    camera.end();
    return -3;
  }
  return 1;
}

}  // namespace

QZ_EXPORT std::int32_t QZCDECL CorvOpen(std::int32_t) {
  if (g_open) return 1;
  const std::int32_t port = AutofocusPortIndex();
  const CameraLibrary* camera = Camera();
  // A failed init returns without end(), as there is nothing started to end.
  if (camera == nullptr || camera->init(port, kBaud, kInitFlags, -1, -1) != 0) return -1;
  const std::int32_t result = StartStatistics(*camera);
  // On -2 and -3 the library is already ended; the flag stays false so that CorvClose does not end
  // it again.
  g_open = result == 1;
  return result;
}

QZ_EXPORT std::int32_t QZCDECL CorvClose() {
  if (g_open) Camera()->end();
  g_open = false;
  return 1;
}

QZ_EXPORT std::int32_t QZCDECL CorvReadScore(double* score, std::int32_t) {
  if (score == nullptr) return -1;
  *score = 0;
  if (!g_open) return -1;
  std::uint8_t results[kDid32ResultSize] = {};
  Camera()->obtainResults(kStatisticsBlock, results);
  const std::uint32_t count = ResultField(results, kDid32CountOffset, 2);
  // Guards the division below, which is in whole numbers: a sum of 1000 over 3 samples gives 333.
  if (count == 0) return -1;
  *score = ResultField(results, kDid32SumOffset, 4) / count;
  return 1;
}

QZ_EXPORT std::int32_t QZCDECL CorvIsEnabled() {
  const CameraLibrary* camera = Camera();
  return camera != nullptr && camera->getStatus() == 0 ? 1 : -1;
}

QZ_EXPORT std::int32_t QZCDECL CorvGetVersion() {
  if (!g_open) return 1;
  const CameraLibrary& camera = *Camera();
  char version[kVersionSize] = {};
  camera.getSoftwareVersion(version, kVersionSize);
  version[kVersionSize - 1] = '\0';
  plat::ShowMessage(kCaption, version);
  const std::uint16_t status = camera.getStatus();
  if (status != 0) {
    // The status has 16 bits, so the longest text is "Status = 65535", well within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "Status = %d", status);
    plat::ShowMessage(kCaption, text);
  }
  return 1;
}
