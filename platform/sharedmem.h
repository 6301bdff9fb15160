// A block of memory shared by every process of this user that opens it by
// name. The first opener initialises it under a lock; it is removed when
// the last process using it goes, and it survives users that crashed.
//
// The block is plain memory mapped into every process: access it by whole,
// naturally aligned words through atomics (std::atomic_ref), which is the
// caller's business. Lock files live in RuntimeDirectory() (namedmutex.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace plat {

class SharedBlock {
 public:
  using Initialiser = void (*)(void* data, std::size_t size);
  // name: a short token; the real object is per user ("/qz-<name>-<uid>")
  // unless $QZ_SHM_PREFIX overrides the prefix (tests). nullptr on failure,
  // also when the existing block is smaller than size. init runs once, in
  // the first user, on zero-filled memory, before any other user maps it.
  // *problem (when given) names what made the block unusable when another
  // user holds it: the object of that name, or the runtime directory, and
  // its owner ("/dev/shm/qz-X-1000 of user bob (uid 1001)"); empty for
  // other failures.
  static std::unique_ptr<SharedBlock> Open(const std::string& name, std::size_t size, Initialiser init,
                                           std::string* problem = nullptr);
  ~SharedBlock();
  // Ends this process's use of the block: it is removed when no other
  // process uses it, while this process's mapping stays valid until the
  // object goes (for threads that still finish their work).
  void Leave();
  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool createdHere() const { return created_; }
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

 private:
  SharedBlock() = default;
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool created_ = false;
  int lockFd_ = -1;
  int owner_ = -1;         // process that opened it
  std::string shmName_;
  std::string lockPath_;   // held shared while this user lives
  std::string guardPath_;  // held exclusively while opening and removing
};

}  // namespace plat
