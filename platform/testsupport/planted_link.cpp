/*
 * Plants a symbolic link where a writer will write, and afterwards tells what the writer did to
 * link and target. The constructor records the target's device and inode, and the checks compare
 * the disk with that record. They look with lstat, so a link is judged as a link and not as the
 * file it names.
 */
#include "platform/testsupport/planted_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace qztest {

namespace {

constexpr char kTargetText[] = "planted target: must stay as it is\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

PlantedLink::PlantedLink(std::string linkPath, std::string targetPath, Target target)
    : linkPath_(std::move(linkPath)), targetPath_(std::move(targetPath)), target_(target) {
  if (target_ == Target::kExisting) {
    {
      std::ofstream out(targetPath_, std::ios::binary | std::ios::trunc);
      out << kTargetText;
      if (!out) return;
    }
    struct stat st {};
    // The mode is set outright because the umask trims that of a new file: 077 would leave 0600,
    // and TargetUntouched expects 0644.
    if (::chmod(targetPath_.c_str(), 0644) != 0 || ::stat(targetPath_.c_str(), &st) != 0) return;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  ok_ = ::symlink(targetPath_.c_str(), linkPath_.c_str()) == 0;
}

bool PlantedLink::TargetUntouched() const {
  struct stat st {};
  if (target_ == Target::kMissing) return ::lstat(targetPath_.c_str(), &st) != 0;
  // The inode tells a target replaced by an equal file from one left alone.
  return ::lstat(targetPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ &&
         st.st_ino == inode_ && (st.st_mode & 07777) == 0644 && ReadAll(targetPath_) == kTargetText;
}

bool PlantedLink::LinkKept() const {
  struct stat st {};
  if (::lstat(linkPath_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char named[4096];
  const ssize_t n = ::readlink(linkPath_.c_str(), named, sizeof named);
  // readlink adds no NUL, so its count ends the text.
  return n > 0 && std::string(named, static_cast<std::size_t>(n)) == targetPath_;
}

bool PlantedLink::ReplacedByFile() const {
  struct stat st {};
  return ::lstat(linkPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(previous_); }

int PermissionsOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace qztest
