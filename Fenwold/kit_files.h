// Whole files of the kit's configuration below its root directory, read in
// one piece and replaced as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwold {

// The kit path of a file below the root (relative: "\MIC\FLUOCHR.DAT");
// empty when the root cannot be obtained.
std::string KitPath(std::string_view relative);
// The logical configuration file the kit is configured with, below the
// root; "\MIC\KYR.INI" when none is configured.
std::string LogicalConfigurationPath();

// The bytes of a regular file; nothing when it cannot be opened or read
// whole.
std::optional<std::string> ReadWholeFile(const std::string& kitPath);
// The same for a file-system path.
std::optional<std::string> ReadWholeHostFile(const std::string& path);

enum class WriteOutcome { kWritten, kCannotOpen, kWriteFailed };
// Writes the bytes beside the file and renames them over it once complete,
// so a failure leaves the file as it was. On kWriteFailed, systemError gets
// the system's text for the failure.
WriteOutcome ReplaceWholeFile(const std::string& kitPath, std::string_view bytes, std::string* systemError);

// Copies of the kit files a restore is about to write, to put them back
// when the restore fails after writing.
class KitFileBackup {
 public:
  // Keeps what the file (a file-system path) holds now, or that it is
  // missing; a file already kept stays as first kept. False when it exists
  // but cannot be read whole: it must then not be written.
  bool Keep(const std::string& path);
  // Puts every kept file back as it was, the last kept first: the kept
  // bytes written beside it and renamed over it, a file that was missing
  // removed. False when one could not be put back.
  bool PutBack();

 private:
  struct Kept {
    std::string path;
    std::optional<std::string> bytes;  // nothing: the file was missing
  };
  std::vector<Kept> kept_;
};

}  // namespace fenwold
