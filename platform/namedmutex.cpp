/*
 * Builds a named lock from two layers: a busy flag for the threads sharing one object, and flock
 * on a file for everyone else. Lock takes the flag first and the file second. Unlock gives them
 * back in the reverse order, so a thread woken by the flag finds the file already released by this
 * object.
 */
#include "platform/namedmutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/safe_file.h"

namespace plat {

namespace {

// mkdir -p with mode 0700 for the directories it creates.
bool MakeDirectories(const std::string& path) {
  // For "/a/b" this makes "/a" at pos 2 and "/a/b" at pos 4; starting at 1 skips the root.
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Our own directory: a real directory owned by this user, not a symlink,
// closed to everyone else (others could replace the lock files in it).
bool IsPrivateDirectory(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  // A directory of ours that is open to others is tightened to 0700 and refused only when that
  // fails.
  return (st.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

std::string LockFileName(const std::string& name) {
  std::string file = name;
  for (char& c : file) {
    // Keeps the name a single file inside the directory; "a/b" and "a\b" therefore share one lock.
    if (c == '/' || c == '\\') c = '_';
  }
  return file + ".lock";
}

bool TryLockFile(int fd) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool LockFileBlocking(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::string RuntimeDirectoryPath() {
  std::string dir;
  if (const char* v = std::getenv("QZ_LOCK_DIR"); v && *v) {
    dir = v;
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    dir = std::string(xdg) + "/qzkit";
  } else {
    dir = "/tmp/qzkit-" + std::to_string(getuid());
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string RuntimeDirectory() {
  const std::string dir = RuntimeDirectoryPath();
  if (!MakeDirectories(dir) || !IsPrivateDirectory(dir)) return {};
  return dir;
}

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name) {
  const std::string dir = RuntimeDirectory();
  if (dir.empty() || name.empty()) return nullptr;
  std::unique_ptr<NamedMutex> mutex(new NamedMutex());
  mutex->path_ = dir + "/" + LockFileName(name);
  mutex->fd_ = OpenWithoutLinks(mutex->path_, O_RDWR, kPrivateFileMode);
  if (mutex->fd_ < 0) return nullptr;
  return mutex;
}

NamedMutex::~NamedMutex() {
  Unlock();
  if (fd_ >= 0) close(fd_);  // also drops a flock still held
}

bool NamedMutex::Lock(std::uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers both waits, so time spent on the flag is taken off the time left for the
  // file.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  {
    std::unique_lock<std::mutex> lock(busyMutex_);
    auto idle = [this] { return !busy_; };
    if (timeoutMs == kInfinite) {
      busyReleased_.wait(lock, idle);
    } else if (!busyReleased_.wait_until(lock, deadline, idle)) {
      return false;
    }
    busy_ = true;
  }
  bool locked = false;
  if (timeoutMs == kInfinite) {
    locked = LockFileBlocking(fd_);
  } else {
    // flock has no time-out, so it is polled every 2 ms. The try comes before the clock test, so a
    // timeout of 0 still makes one attempt.
    while (!(locked = TryLockFile(fd_)) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (!locked) {
    // Without this, later callers on this object would wait for a flag nobody holds.
    ReleaseBusy();
    return false;
  }
  owner_.store(std::this_thread::get_id());
  return true;
}

void NamedMutex::Unlock() {
  if (owner_.load() != std::this_thread::get_id()) return;
  // Cleared while the flag is still held; later it could wipe out the id stored by the next owner.
  owner_.store(std::thread::id());
  flock(fd_, LOCK_UN);
  ReleaseBusy();
}

void NamedMutex::ReleaseBusy() {
  {
    std::lock_guard<std::mutex> lock(busyMutex_);
    busy_ = false;
  }
  busyReleased_.notify_one();
}

}  // namespace plat
