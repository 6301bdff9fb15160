/*
 * Finds configuration files below the kit's root and moves them between disk and memory as whole
 * files. Kit paths pass through plat::MapPath first, while the host-path functions and
 * KitFileBackup use the path as given. An empty path stands for a root that could not be obtained,
 * and reading, replacing and keeping all refuse it. A caller of KitFileBackup calls Keep before it
 * writes a file, and PutBack if a later step fails.
 */
#include "Fenwold/kit_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace fenwold {

namespace {

constexpr std::int32_t kPathRoom = 260;
const char kDefaultLogicalConfiguration[] = "\\MIC\\KYR.INI";

// Relative paths begin with a backslash, so one left at the end of the root would double the
// separator.
std::string WithoutTrailingBackslashes(std::string text) {
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

}  // namespace

std::string KitPath(std::string_view relative) {
  char root[kPathRoom] = {};
  if (GetOrviaRootDir(root, sizeof root) == 0) return {};
  return WithoutTrailingBackslashes(std::string(root, strnlen(root, sizeof root))) + std::string(relative);
}

std::string LogicalConfigurationPath() {
  char name[kPathRoom] = {};
  GetOrviaLogConfFile(name, sizeof name);
  std::string file(name, strnlen(name, sizeof name));
  // An empty name and the word "None" both count as no configured file.
  if (file.empty() || file == "None") return KitPath(kDefaultLogicalConfiguration);
  while (!file.empty() && file.front() == '\\') file.erase(0, 1);
  return KitPath("\\" + file);
}

// As large as an INI file may be.
constexpr std::uint64_t kMaxKitFileSize = 16u << 20;

std::optional<std::string> ReadWholeFile(const std::string& kitPath) {
  if (kitPath.empty()) return std::nullopt;
  return ReadWholeHostFile(plat::MapPath(kitPath));
}

std::optional<std::string> ReadWholeHostFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // A regular file only, of a size a kit file can have: a pipe or device
  // could block or never end, a huge file exhaust the memory.
  std::string bytes;
  if (plat::ReadRegularFile(path, kMaxKitFileSize, &bytes) != plat::FileRead::kRead) return std::nullopt;
  return bytes;
}

WriteOutcome ReplaceWholeFile(const std::string& kitPath, std::string_view bytes, std::string* systemError) {
  if (kitPath.empty()) return WriteOutcome::kCannotOpen;
  plat::ReplacingFile file;
  if (!file.Open(plat::MapPath(kitPath), plat::kSharedFileMode)) return WriteOutcome::kCannotOpen;
  std::size_t done = 0;
  // One write may take only part of the bytes, so the loop goes on from the count already done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so the text for a full disk is given.
      if (systemError != nullptr) *systemError = std::strerror(n < 0 ? errno : ENOSPC);
      return WriteOutcome::kWriteFailed;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!file.Commit()) {
    if (systemError != nullptr) *systemError = std::strerror(errno);
    return WriteOutcome::kWriteFailed;
  }
  return WriteOutcome::kWritten;
}

bool KitFileBackup::Keep(const std::string& path) {
  if (path.empty()) return false;
  // Keeping a path twice would replace the original bytes with those already written by the
  // restore.
  for (const Kept& k : kept_)
    if (k.path == path) return true;
  struct stat st {};
  // lstat does not follow links, so a link with a missing target is not recorded as a missing
  // file.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    kept_.push_back({path, std::nullopt});
    return true;
  }
  std::optional<std::string> bytes = ReadWholeHostFile(path);
  if (!bytes) return false;
  kept_.push_back({path, std::move(bytes)});
  return true;
}

bool KitFileBackup::PutBack() {
  bool all = true;
  for (auto k = kept_.rbegin(); k != kept_.rend(); ++k) {
    if (k->bytes) {
      // The write stands left of &&, so it runs even after an earlier file failed.
      all = plat::WriteWholeFile(k->path, *k->bytes, plat::kSharedFileMode) && all;
    } else if (::unlink(k->path.c_str()) != 0 && errno != ENOENT) {
      all = false;
    }
  }
  // The copies are dropped even after a failure; a second call does nothing and returns true.
  kept_.clear();
  return all;
}

}  // namespace fenwold
