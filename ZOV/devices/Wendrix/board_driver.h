// What lies below Wendrix: the board's driver, reached by one device-control
// request that reads or writes a 16-bit board register, and the tick count
// that times the library's waits.
#pragma once

#include <cstdint>

namespace wendrix {

// The buffer of the driver's control code, in and out.
struct PcbIoRequest {
  std::int32_t operation;  // kPcbReadWord or kPcbWriteWord
  std::int32_t reg;        // kDataRegister or kModeRegister (low 16 bits used)
  std::int32_t value;      // the word to write (low 16 bits); the word read comes back here
};
static_assert(sizeof(PcbIoRequest) == 12, "driver request layout");

constexpr std::uint32_t kPcbControlCode = 0x9C4A2800;

enum PcbOperation : std::int32_t { kPcbReadWord = 2, kPcbWriteWord = 5 };
enum PcbRegister : std::int32_t { kDataRegister = 0, kModeRegister = 2 };

// Mode words written to the mode register before a data-register transfer.
enum PcbMode : std::uint16_t {
  kModeIdentity = 0x4000,
  kModeCommand = 0x4080,  // command number and command status
  kModeData = 0x4081,     // command parameters and results
  kModeVideo = 0x4082,    // video line samples
};

class BoardDriver {
 public:
  virtual ~BoardDriver() = default;
  // Opens the driver's device (an existing one, no access rights asked);
  // false when there is none.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // One request with kPcbControlCode; false when the driver refused it.
  virtual bool Control(PcbIoRequest& request) = 0;
  // Milliseconds of a tick count that wraps at 2^32; the default is the
  // system's monotonic clock.
  virtual std::uint32_t TickCount();
};

// The environment variable naming the device node of the default driver.
constexpr char kDeviceVariable[] = "QZ_WENDRIX_DEVICE";
constexpr char kDefaultDevice[] = "/dev/WRTdev0";

// The default driver: the character device named by $QZ_WENDRIX_DEVICE
// (else /dev/WRTdev0), opened for device control only, each request one
// ioctl with kPcbControlCode.
BoardDriver& DeviceNodeDriver();

}  // namespace wendrix
