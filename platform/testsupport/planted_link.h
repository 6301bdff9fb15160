// A symbolic link planted where a program writes a file, naming a file that
// must stay as it was, for tests of writers that must not follow links.
#pragma once

#include <sys/types.h>

#include <string>

namespace qztest {

class PlantedLink {
 public:
  enum class Target { kExisting, kMissing };
  // Plants a link at linkPath naming targetPath; with kExisting the target
  // is first written with a fixed text and mode 0644. ok() tells whether
  // everything was made.
  PlantedLink(std::string linkPath, std::string targetPath, Target target = Target::kExisting);
  bool ok() const { return ok_; }
  // The target is as planted: the same file, text and mode, or still
  // missing.
  bool TargetUntouched() const;
  // The link is still there, naming the target.
  bool LinkKept() const;
  // A regular file stands where the link was.
  bool ReplacedByFile() const;
  const std::string& linkPath() const { return linkPath_; }
  const std::string& targetPath() const { return targetPath_; }

 private:
  std::string linkPath_;
  std::string targetPath_;
  Target target_;
  bool ok_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Sets the process's umask until destruction.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// The permission bits of the file at path (a link is not followed), or -1.
int PermissionsOf(const std::string& path);

}  // namespace qztest
