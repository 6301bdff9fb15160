// Whole files of the kit's configuration below its root directory, read in
// one piece and replaced as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

enum class WriteOutcome { kWritten, kCannotOpen, kWriteFailed };
// Writes the bytes beside the file and renames them over it once complete,
// so a failure leaves the file as it was. On kWriteFailed, systemError gets
// the system's text for the failure.
WriteOutcome ReplaceWholeFile(const std::string& kitPath, std::string_view bytes, std::string* systemError);

}  // namespace fenwold
