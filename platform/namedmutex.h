// A mutex shared between processes by name ("QZCOM"), released when its
// holder dies. A lock file plus flock in the per-user runtime directory
// ($QZ_LOCK_DIR, else $XDG_RUNTIME_DIR/qzkit, else /tmp/qzkit-<uid>).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat {

class NamedMutex {
 public:
  static std::unique_ptr<NamedMutex> Create(const std::string& name);
  ~NamedMutex();
  // Waits up to timeoutMs (kInfinite waits forever); false on time-out.
  // Excludes other processes, other objects of the same name and other
  // threads using this object; not recursive.
  bool Lock(std::uint32_t timeoutMs);
  // Only the locking thread unlocks; a call from another thread is ignored.
  void Unlock();
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

 private:
  NamedMutex() = default;
  void ReleaseBusy();
  int fd_ = -1;
  std::string path_;
  // Excludes the threads that share this object; flock cannot, as they
  // share its open file.
  std::mutex busyMutex_;
  std::condition_variable busyReleased_;
  bool busy_ = false;
  std::atomic<std::thread::id> owner_;
};

// The per-user runtime directory, created with mode 0700 on first use;
// empty when it cannot be (one there is not this user's own).
std::string RuntimeDirectory();
// Its path, whether or not it can be used.
std::string RuntimeDirectoryPath();

}  // namespace plat
