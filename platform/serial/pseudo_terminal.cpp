/*
 * Creates and owns a pseudo-terminal pair. Open builds the object first and stores each descriptor
 * in it as soon as it exists, so an early return leaves the closing to the destructor. The rate
 * calls work on the termios of the slave descriptor and translate speed codes with SpeedOf and
 * BaudOf from serialport.h.
 */
#include "platform/serial/pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial/serialport.h"

namespace plat::serial {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open() {
  std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return nullptr;
  pty->master_ = master;
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
    return nullptr;
  }
  pty->slavePath_ = name;
  pty->slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty->slave_ < 0) return nullptr;
  termios t{};
  if (::tcgetattr(pty->slave_, &t) != 0) return nullptr;
  ::cfmakeraw(&t);
  if (::tcsetattr(pty->slave_, TCSANOW, &t) != 0) return nullptr;
  const int flags = ::fcntl(master, F_GETFL);
  if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) return nullptr;
  return pty;
}

PseudoTerminal::~PseudoTerminal() {
  const int err = errno;  // a failed Open reports its own errno
  CloseMaster();
  if (slave_ >= 0) ::close(slave_);
  errno = err;
}

std::uint32_t PseudoTerminal::LineBaud() const {
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) return 0;
  return BaudOf(::cfgetospeed(&t));
}

bool PseudoTerminal::SetLineBaud(std::uint32_t baud) {
  speed_t speed;
  termios t{};
  if (!SpeedOf(baud, &speed) || ::tcgetattr(slave_, &t) != 0) return false;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  return ::tcsetattr(slave_, TCSANOW, &t) == 0;
}

// The exchange hands the descriptor to one caller only, so a second call, the destructor's
// included, finds -1 and closes nothing.
void PseudoTerminal::CloseMaster() {
  const int fd = master_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

}  // namespace plat::serial
