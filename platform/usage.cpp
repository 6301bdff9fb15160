/*
 * Finds --help in any argument position and prints a help text given in parts, adding a final line
 * break when the last non-empty part lacks one.
 */
#include "platform/usage.h"

#include <cstdio>
#include <cstring>

namespace plat {

bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

int PrintHelp(std::initializer_list<const char*> parts) {
  bool lineEnded = true;
  for (const char* part : parts) {
    const std::size_t length = std::strlen(part);
    if (length == 0) continue;
    std::fputs(part, stdout);
    lineEnded = part[length - 1] == '\n';
  }
  if (!lineEnded) std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace plat
