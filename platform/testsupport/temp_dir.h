// A fresh temporary directory for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace qztest {

class TempDir {
 public:
  TempDir();   // under $TMPDIR, else /tmp; aborts the test program on failure
  ~TempDir();
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string Path(std::string_view relative) const;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

 private:
  std::string path_;
};

}  // namespace qztest
