/*
 * Makes a uniquely named directory with mkdtemp and removes its tree on destruction, ignoring
 * errors there.
 */
#include "platform/testsupport/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qztest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the final name into this string.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qztest-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(std::string_view relative) const { return path_ + "/" + std::string(relative); }

}  // namespace qztest
