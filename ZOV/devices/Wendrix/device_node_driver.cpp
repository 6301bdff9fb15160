/*
 * Reaches the board through a character device: Open takes a descriptor, Control sends a register
 * request over it as one ioctl, and Close gives it back. Callers of DeviceNodeDriver share one
 * driver object and so one descriptor. The default millisecond clock for drivers without their own
 * is here too.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "ZOV/devices/Wendrix/board_driver.h"

namespace wendrix {

std::uint32_t BoardDriver::TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; users must take
  // differences in unsigned arithmetic.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

namespace {

// Access mode 3 asks for neither reading nor writing: the descriptor serves
// device-control requests only.
constexpr int kControlOnly = O_ACCMODE;

class DeviceNode final : public BoardDriver {
 public:
  bool Open() override {
    // Dropping an earlier descriptor first means a failed open leaves none behind.
    Close();
    const char* named = std::getenv(kDeviceVariable);
    const char* path = named != nullptr && *named != '\0' ? named : kDefaultDevice;
    const int fd = ::open(path, kControlOnly | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool Control(PcbIoRequest& request) override {
    return fd_ >= 0 && ::ioctl(fd_, static_cast<unsigned long>(kPcbControlCode), &request) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace

BoardDriver& DeviceNodeDriver() {
  static DeviceNode driver;
  return driver;
}

}  // namespace wendrix
