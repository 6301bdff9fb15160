// A file written beside the file it replaces and renamed over it only
// once it is complete, so a failed write leaves the old file as it was.
#pragma once

#include <string>

#include "platform/safe_file.h"

namespace fenwold {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() = default;  // removes a temporary file not committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file in the target's folder (0644, or the mode of
  // the user's own file it replaces). A link at the target is replaced, not
  // followed. False when an existing target cannot be opened for writing or
  // the temporary file cannot be created.
  bool Open(const std::string& target) { return file_.Open(target, plat::kSharedFileMode); }
  int fd() const { return file_.fd(); }
  // Writes the file to disk and renames it over the target; on failure the
  // temporary file is removed and the target stays as it was.
  bool Commit() { return file_.Commit(); }

 private:
  plat::ReplacingFile file_;
};

}  // namespace fenwold
