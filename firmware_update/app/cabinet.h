// Cabinet packages: a package that arrives packed in a cabinet file is
// unpacked into a fresh private folder (and a package's notes are written
// into one of their own, never beside the package). Member names are checked before
// anything is written: absolute names, names with "..", with a drive colon
// or with empty parts are refused; files are created new (never through a
// link or over an existing file). What was unpacked is listed so that
// exactly that is deleted again; folders left by a process that died are
// removed at the next start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jorvekt {

// The lock on an unpacking folder, held while the folder is in use. The
// folder holds the mark file ".jorvekt-owner", made once the lock is held:
// a marked folder whose lock is free belongs to a process that is gone.
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(int fd) : fd_(fd) {}
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&& other) noexcept;
  ~FolderLock() { Release(); }
  int fd() const { return fd_; }  // the folder, opened; -1 when none
  void Release();

 private:
  int fd_ = -1;
};

// Files and folders made for a document, as file-system paths, in the
// order they were made.
struct TemporaryFiles {
  std::string folder;                    // the private unpacking folder, empty when none
  std::vector<std::string> directories;  // below the folder
  std::vector<std::string> files;
  FolderLock lock;                       // the folder's lock, held until it is removed
};

// Deletes the listed files, then the listed directories, the mark and the
// folder (each only when empty), releases the lock and empties the list.
void RemoveTemporaryFiles(TemporaryFiles& temporary);

// The file begins with "MSCF".
bool IsCabinetFile(const std::string& kitPath);

// The longest member name the cabinet format has (libmspack reads no longer).
inline constexpr std::size_t kMaxMemberName = 255;

// A member name that may be unpacked below a folder.
bool IsSafeMemberName(const std::string& name);

// Cabinets whose files add up to more are refused.
inline constexpr std::uint64_t kMaxCabinetBytes = std::uint64_t{256} << 20;

// The empty file that marks an unpacking folder as made by this program.
inline constexpr char kExtractionOwnerMark[] = ".jorvekt-owner";

// Makes the private folder "<temporary folder>/<file name without
// extension>_extracted.XXXXXX" (mode 0700) for a cabinet into
// temporary.folder, locked and marked as in use by this process; false
// (and no folder) on failure.
bool MakeExtractionFolder(const std::string& cabinetKitPath, TemporaryFiles& temporary);

// Makes the private folder "<temporary folder>/jorvekt-notes.XXXXXX"
// (mode 0700) for the notes files a document writes, locked and marked as
// above; false (and no folder) on failure.
bool MakeNotesFolder(TemporaryFiles& temporary);

// Removes the unpacking and notes folders of this user in the temporary
// folder that processes left which are gone: only folders named as above,
// marked, with their lock free. Returns how many were removed.
int RemoveStaleTemporaryFolders();

// Unpacks every member of the cabinet into temporary.folder, listing each
// file and directory made. False with a message when the cabinet cannot be
// read, a name is refused, it is too large or a file cannot be written.
bool ExtractCabinet(const std::string& cabinetKitPath, TemporaryFiles& temporary, std::string& error);

// The unpacked "firmware.dld" (any letter case) at the top of the folder,
// when it is a regular file; empty otherwise.
std::string FindUnpackedPackage(const TemporaryFiles& temporary);

}  // namespace jorvekt
