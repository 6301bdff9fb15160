// A lock on a folder between processes: flock on the folder itself, so it
// leaves no file in it, taken without waiting and let go when its holder
// ends or dies.
#pragma once

#include <string>

namespace plat {

class FolderLock {
 public:
  enum class Kind { kShared, kExclusive };
  enum class Taken {
    kHeld,      // this object holds the lock now
    kBusy,      // another holder's kind excludes it
    kNoFolder,  // the folder could not be opened
  };

  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on the folder at path (a file-system path), letting go
  // of one held before. kNoFolder with *error ("<path>: <reason>").
  Taken Take(const std::string& path, Kind kind, std::string* error = nullptr);
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace plat
