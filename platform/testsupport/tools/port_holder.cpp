// qz_test_port_holder COM<n>: holds a serial port as a program of the kit
// does (its open locks the device), for tests of what the programs say of
// a port another program holds; a copy under another file name is a holder
// of that name. Says "held" (or "not opened") on its standard output and
// keeps the port until its standard input ends.
#include <unistd.h>

#include <cstdio>

#include "platform/serial/serialport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qz_test_port_holder COM<n>\n");
    return 2;
  }
  const auto port = plat::serial::SerialPort::Open(argv[1]);
  std::printf("%s\n", port != nullptr ? "held" : "not opened");
  std::fflush(stdout);
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return port != nullptr ? 0 : 1;
}
