// A file written beside the file it replaces and renamed over it only
// once it is complete, so a failed write leaves the old file as it was.
#pragma once

#include <string>

namespace fenwold {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes a temporary file not committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file in the target's folder (a link is followed
  // to the file it names). False when an existing target cannot be opened
  // for writing or the temporary file cannot be created.
  bool Open(const std::string& target);
  int fd() const { return fd_; }
  // Writes the file to disk and renames it over the target; on failure the
  // temporary file is removed and the target stays as it was.
  bool Commit();

 private:
  void Discard();
  int fd_ = -1;
  std::string target_;
  std::string temporary_;
};

}  // namespace fenwold
