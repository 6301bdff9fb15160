/*
 * Opens the folder read-only and puts a non-blocking flock on the descriptor, which the object
 * then owns; closing that descriptor is what ends the lock.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

FolderLock::Taken FolderLock::Take(const std::string& path, Kind kind, std::string* error) {
  // The old lock goes first, so a failed call leaves this object holding nothing.
  Release();
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = path.empty() ? std::string("no folder") : path + ": " + std::strerror(errno);
    return Taken::kNoFolder;
  }
  const int how = (kind == Kind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int result;
  while ((result = ::flock(fd, how)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    ::close(fd);
    return Taken::kBusy;
  }
  fd_ = fd;
  return Taken::kHeld;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace plat
