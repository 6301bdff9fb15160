// A copy of a kit library in a directory of the test's own, loaded: every
// copy starts with fresh static state, as a server library does in a new
// process. Companions (the serial library beside a server) are copied
// along but not loaded.
#pragma once

#include <string>
#include <vector>

#include "platform/dynload.h"

namespace qztest {

class LibraryCopy {
 public:
  // Copies name and each companion from the kit's library directory into
  // directory (created when missing) and loads the copy of name.
  LibraryCopy(const std::string& directory, const std::string& name, const std::vector<std::string>& companions = {});
  ~LibraryCopy();
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // Why the copy did not load (empty when it did).
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // An export of the copy typed as Fn; nullptr when it has none.
  template <typename Fn>
  Fn* Export(const char* name) const {
    return reinterpret_cast<Fn*>(module_ != nullptr ? plat::GetProcAddress(module_, name) : nullptr);
  }

 private:
  std::string path_;
  std::string error_;
  plat::HModule module_ = nullptr;
};

// The directory the kit's libraries are built into.
std::string KitLibraryDirectory();

}  // namespace qztest
