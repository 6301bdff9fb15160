#include "platform/sharedmem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/namedmutex.h"
#include "platform/safe_file.h"

// Two lock files per block in the runtime directory:
//  - "<name>.guard" is held exclusively while a process opens, initialises or
//    decides to remove the block, so those steps never interleave;
//  - "<name>.users" is held shared by every user for its lifetime. When an
//    exclusive try on it succeeds nobody else uses the block. A crashed
//    user's lock goes with its process.
// The lock files themselves stay; removing them would reopen the races.

namespace plat {

namespace {

std::string ShmName(const std::string& name) {
  std::string prefix = "/qz-";
  if (const char* p = std::getenv("QZ_SHM_PREFIX"); p && *p) prefix = p;
  if (prefix[0] != '/') prefix.insert(0, "/");
  return prefix + name + "-" + std::to_string(getuid());
}

int OpenLockFile(const std::string& path) {
  return OpenWithoutLinks(path, O_RDWR, kPrivateFileMode);
}

bool Flock(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// "<path> of user <name> (uid <n>)" when another user owns what is at
// path, else empty.
std::string OwnedByAnother(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return {};
  std::string owner = "uid " + std::to_string(st.st_uid);
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    owner = std::string(found->pw_name) + " (" + owner + ")";
  return path + " of user " + owner;
}

// Where the system shows a shared memory object.
std::string ShmPath(const std::string& shmName) { return "/dev/shm" + shmName; }

// Closes a descriptor when the scope ends.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& name, std::size_t size, Initialiser init,
                                               std::string* problem) {
  if (problem != nullptr) problem->clear();
  if (name.empty() || size == 0 || name.find('/') != std::string::npos) return nullptr;
  const std::string dir = RuntimeDirectory();
  if (dir.empty()) {
    if (problem != nullptr) *problem = OwnedByAnother(RuntimeDirectoryPath());
    return nullptr;
  }
  std::unique_ptr<SharedBlock> block(new SharedBlock());
  block->shmName_ = ShmName(name);
  const std::string base = dir + "/shm" + block->shmName_.substr(1);
  block->lockPath_ = base + ".users";
  block->guardPath_ = base + ".guard";

  FdCloser guard{OpenLockFile(block->guardPath_)};
  if (guard.fd < 0 || !Flock(guard.fd, LOCK_EX)) return nullptr;
  block->lockFd_ = OpenLockFile(block->lockPath_);
  if (block->lockFd_ < 0) return nullptr;
  block->owner_ = getpid();

  // Nobody else holds the users lock: any block of that name is a leftover
  // of users that all crashed (or of a creator that died initialising it).
  const bool firstUser = flock(block->lockFd_, LOCK_EX | LOCK_NB) == 0;
  if (firstUser) shm_unlink(block->shmName_.c_str());
  if (!Flock(block->lockFd_, LOCK_SH)) return nullptr;

  const int flags = firstUser ? (O_RDWR | O_CREAT | O_EXCL) : O_RDWR;
  FdCloser shm{shm_open(block->shmName_.c_str(), flags | O_CLOEXEC, 0600)};
  // A block of that name that another user made is not ours to use or remove.
  struct stat owner {};
  if (shm.fd < 0 || fstat(shm.fd, &owner) != 0 || owner.st_uid != geteuid()) {
    if (problem != nullptr) *problem = OwnedByAnother(ShmPath(block->shmName_));
    return nullptr;
  }
  if (firstUser) {
    if (ftruncate(shm.fd, static_cast<off_t>(size)) != 0) {
      shm_unlink(block->shmName_.c_str());
      return nullptr;
    }
  } else {
    struct stat st {};
    if (fstat(shm.fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size) return nullptr;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, shm.fd, 0);
  if (data == MAP_FAILED) {
    if (firstUser) shm_unlink(block->shmName_.c_str());
    return nullptr;
  }
  block->data_ = data;
  block->size_ = size;
  block->created_ = firstUser;
  if (firstUser && init) init(data, size);  // fresh memory is zero-filled
  return block;
}

SharedBlock::~SharedBlock() {
  Leave();
  if (data_) munmap(data_, size_);
}

void SharedBlock::Leave() {
  if (lockFd_ < 0) return;
  // A forked child shares the parent's lock: it must neither take it over
  // nor remove the block.
  if (owner_ != getpid()) {
    close(lockFd_);
    lockFd_ = -1;
    return;
  }
  FdCloser guard{OpenLockFile(guardPath_)};
  const bool guarded = guard.fd >= 0 && Flock(guard.fd, LOCK_EX);
  // Without the guard a new user might be opening right now: keep the block.
  if (guarded && data_ && flock(lockFd_, LOCK_EX | LOCK_NB) == 0) shm_unlink(shmName_.c_str());
  close(lockFd_);
  lockFd_ = -1;
}

}  // namespace plat
