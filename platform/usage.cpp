#include "platform/usage.h"

#include <cstdio>
#include <cstring>

namespace plat {

bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

int PrintHelp(const char* text) {
  const std::size_t length = std::strlen(text);
  std::fputs(text, stdout);
  if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace plat
