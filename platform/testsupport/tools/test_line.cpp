// qz_test_line: a silent serial line for a test session of the shell (the
// Xvfb harness, control/qt/tests/xvfb_session.sh): opens a pseudo-terminal
// pair, prints the device a port is mapped to (its slave) on a line of its
// own and holds the far end, reading and dropping what comes, until it is
// ended (SIGTERM).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/serial/pseudo_terminal.h"

int main() {
  const auto line = plat::serial::PseudoTerminal::Open();
  if (line == nullptr) {
    std::perror("qz_test_line: no pseudo-terminal");
    return 1;
  }
  std::printf("%s\n", line->slavePath().c_str());
  std::fflush(stdout);
  pollfd far{line->master(), POLLIN, 0};
  char bytes[512];
  for (;;) {
    if (::poll(&far, 1, -1) < 0 && errno != EINTR) return 1;
    if (::read(line->master(), bytes, sizeof bytes) < 0 && errno != EAGAIN && errno != EINTR) ::usleep(100000);
  }
}
