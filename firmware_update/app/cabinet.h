// Cabinet packages: a package that arrives packed in a cabinet file is
// unpacked into a fresh private folder. Member names are checked before
// anything is written: absolute names, names with "..", with a drive colon
// or with empty parts are refused; files are created new (never through a
// link or over an existing file). What was unpacked is listed so that
// exactly that is deleted again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jorvekt {

// Files and folders made for a document, as file-system paths, in the
// order they were made.
struct TemporaryFiles {
  std::string folder;                    // the private unpacking folder, empty when none
  std::vector<std::string> directories;  // below the folder
  std::vector<std::string> files;
};

// Deletes the listed files, then the listed directories and the folder
// (each only when empty), and empties the list.
void RemoveTemporaryFiles(TemporaryFiles& temporary);

// The file begins with "MSCF".
bool IsCabinetFile(const std::string& kitPath);

// A member name that may be unpacked below a folder.
bool IsSafeMemberName(const std::string& name);

// Cabinets whose files add up to more are refused.
inline constexpr std::uint64_t kMaxCabinetBytes = std::uint64_t{256} << 20;

// Makes the private folder "<temporary folder>/<file name without
// extension>_extracted.XXXXXX" (mode 0700) for a cabinet; empty on failure.
std::string MakeExtractionFolder(const std::string& cabinetKitPath);

// Unpacks every member of the cabinet into temporary.folder, listing each
// file and directory made. False with a message when the cabinet cannot be
// read, a name is refused, it is too large or a file cannot be written.
bool ExtractCabinet(const std::string& cabinetKitPath, TemporaryFiles& temporary, std::string& error);

// The unpacked "firmware.dld" (any letter case) at the top of the folder,
// when it is a regular file; empty otherwise.
std::string FindUnpackedPackage(const TemporaryFiles& temporary);

}  // namespace jorvekt
