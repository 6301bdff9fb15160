/*
 * Replaces a file by writing a temporary one in the same folder and renaming it over the target.
 * Open settles the target and creates the temporary file, the caller writes through the
 * descriptor, and Commit syncs, closes and renames. Discard, also run by the destructor, removes
 * what was not committed.
 */
#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace fenwold {

namespace {

std::atomic<unsigned> g_serial{0};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open(const std::string& target) {
  if (target.empty() || target.back() == '/') return false;
  target_ = target;
  struct stat st {};
  bool exists = ::lstat(target.c_str(), &st) == 0;
  // A link is resolved first, so the rename replaces the file it points to and the link stays.
  if (exists && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) != nullptr) target_ = resolved;
    exists = ::stat(target_.c_str(), &st) == 0;
  }
  if (exists) {
    if (S_ISDIR(st.st_mode)) return false;
    // Tests write permission on the file itself, which a rename would not check; without O_TRUNC
    // the content stays.
    const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) return false;
    ::close(probe);
  }
  const std::string prefix = FolderOf(target_) + "/." + NameOf(target_) + "." + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string candidate = prefix + std::to_string(g_serial.fetch_add(1)) + ".tmp";
    // O_EXCL refuses a taken name with EEXIST, and the loop tries the next serial.
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0)
      temporary_ = candidate;
    else if (errno != EEXIST)
      return false;
  }
  if (fd_ < 0) return false;
  // Unlike the mode given to open, fchmod is not cut by the umask.
  if (exists) ::fchmod(fd_, st.st_mode & 07777);
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  const bool written = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!written || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  // An empty name keeps a later Discard from unlinking anything.
  temporary_.clear();
  return true;
}

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace fenwold
