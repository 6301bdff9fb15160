// A mutex shared between processes by name ("QZCOM"), released when its
// holder dies. A lock file plus flock in the per-user runtime directory
// ($QZ_LOCK_DIR, else $XDG_RUNTIME_DIR/qzkit, else /tmp/qzkit-<uid>).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class NamedMutex {
 public:
  static std::unique_ptr<NamedMutex> Create(const std::string& name);
  ~NamedMutex();
  // Waits up to timeoutMs (kInfinite waits forever); false on time-out.
  bool Lock(std::uint32_t timeoutMs);
  void Unlock();
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

 private:
  NamedMutex() = default;
  int fd_ = -1;
  std::string path_;
};

// The per-user runtime directory, created with mode 0700 on first use.
std::string RuntimeDirectory();

}  // namespace plat
