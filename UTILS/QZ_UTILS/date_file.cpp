// Current date and file copy.
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace {

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI GetDate(std::int16_t* day, std::int16_t* month, std::int16_t* year) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) return 0;
  if (day != nullptr) *day = static_cast<std::int16_t>(utc.tm_mday);
  if (month != nullptr) *month = static_cast<std::int16_t>(utc.tm_mon + 1);
  if (year != nullptr) *year = static_cast<std::int16_t>(utc.tm_year + 1900);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI DoubleFile(const char* target, const char* source, std::int32_t failIfExists) {
  if (target == nullptr || source == nullptr) return 0;
  const std::string from = plat::MapPath(source);
  const std::string to = plat::MapPath(target);
  if (from.empty() || to.empty()) return 0;

  // Only a regular file is a source (a pipe there is never waited on).
  struct stat sourceStat {};
  if (::stat(from.c_str(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) return 0;
  // Copying a file onto itself would truncate it first.
  if (SameFile(sourceStat, to)) return 0;

  // Never through a link at the target: with the flag the copy is a new
  // file, without it a new file renamed over the old one.
  return plat::CopyFile(from, to, failIfExists == 0, plat::kSourceMode) ? 1 : 0;
}
