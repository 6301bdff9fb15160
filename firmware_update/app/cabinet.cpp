/*
 * Unpacks cabinet files through libmspack into private temporary folders and deletes such folders
 * again, both this process's own and those left by a process that is gone. A folder is made first,
 * then the cabinet is extracted into it, then the package is looked up among the files. The
 * TemporaryFiles record links these steps: it carries the folder, its lock and what was created,
 * and RemoveTemporaryFiles works from it alone. libmspack reaches the disk through the Safe
 * functions, which enter new files into the same record. The flock tells that a folder is in use,
 * the mark file that this program made it.
 */
#include "firmware_update/app/cabinet.h"

#include <dirent.h>
#include <fcntl.h>
#include <mspack.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app_common/ui/sorted_items.h"
#include "firmware_update/text_paths.h"

namespace jorvekt {

namespace {

constexpr char kPackageFileName[] = "firmware.dld";
// Bounds the folder name whatever the cabinet is called: 100 characters of stem, 11 of infix and 6
// of suffix make 117 at most.
constexpr std::size_t kMaxStemLength = 100;
constexpr char kFolderInfix[] = "_extracted.";
constexpr char kNotesFolderStem[] = "jorvekt-notes.";
constexpr std::size_t kFolderSuffixLength = 6;  // mkdtemp's XXXXXX
constexpr const char* kOwnerMark = kExtractionOwnerMark;
// The unpacking makes a folder for each part of a member name but the last,
// so a name of kMaxMemberName characters reaches this deep at most.
constexpr int kMaxFolderDepth = static_cast<int>(kMaxMemberName + 1) / 2;

// ---- the file access libmspack is given: reads the cabinet, creates new
// files only, and lists each file it creates.

struct SafeSystem {
  mspack_system base;  // first: libmspack passes this pointer back
  // Not owned; it has to outlive the decompressor, because SafeOpen appends to its file list.
  TemporaryFiles* temporary;
};

struct SafeFile {
  int fd;
};

// Opens the cabinet for reading or an unpacked member for writing; any other mode gives null,
// which libmspack takes as a failed open. With O_EXCL an existing name fails, so a cabinet holding
// the same member twice ends in an error and the first copy is not overwritten.
mspack_file* SafeOpen(mspack_system* self, const char* filename, int mode) {
  int fd = -1;
  if (mode == MSPACK_SYS_OPEN_READ) {
    fd = ::open(filename, O_RDONLY | O_CLOEXEC);
  } else if (mode == MSPACK_SYS_OPEN_WRITE) {
    fd = ::open(filename, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Listed as soon as it exists, before any data arrives, so that a member whose unpacking
    // breaks off is still deleted by RemoveTemporaryFiles.
    if (fd >= 0) reinterpret_cast<SafeSystem*>(self)->temporary->files.push_back(filename);
  }
  if (fd < 0) return nullptr;
  return reinterpret_cast<mspack_file*>(new SafeFile{fd});
}

void SafeClose(mspack_file* file) {
  auto* f = reinterpret_cast<SafeFile*>(file);
  ::close(f->fd);
  delete f;
}

// Hands on what read gives: a count that may be short, 0 at the end of the file, -1 on an error.
// Only a call interrupted by a signal is repeated.
int SafeRead(mspack_file* file, void* buffer, int bytes) {
  ssize_t n;
  do {
    n = ::read(reinterpret_cast<SafeFile*>(file)->fd, buffer, static_cast<std::size_t>(bytes));
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

// Gives the full count or -1, never a part. write may take less than it is offered: of 1000 bytes
// with 600 taken, the next round offers the remaining 400 from p + 600.
int SafeWrite(mspack_file* file, void* buffer, int bytes) {
  const char* p = static_cast<const char*>(buffer);
  int left = bytes;
  while (left > 0) {
    const ssize_t n = ::write(reinterpret_cast<SafeFile*>(file)->fd, p, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    p += n;
    left -= static_cast<int>(n);
  }
  return bytes;
}

int SafeSeek(mspack_file* file, off_t offset, int mode) {
  const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return ::lseek(reinterpret_cast<SafeFile*>(file)->fd, offset, whence) < 0 ? -1 : 0;
}

off_t SafeTell(mspack_file* file) { return ::lseek(reinterpret_cast<SafeFile*>(file)->fd, 0, SEEK_CUR); }

// libmspack's messages are dropped; failures reach the user through the error codes that
// CabinetErrorText puts into words.
void SafeMessage(mspack_file*, const char*, ...) {}

void* SafeAlloc(mspack_system*, std::size_t bytes) { return std::malloc(bytes); }
void SafeFree(void* p) { std::free(p); }
// libmspack passes the source first, memmove wants the destination first.
void SafeCopy(void* src, void* dest, std::size_t bytes) { std::memmove(dest, src, bytes); }

// The result keeps a pointer to temporary, and libmspack keeps a pointer to the result's base, so
// both must stay in place until the decompressor is destroyed.
SafeSystem MakeSafeSystem(TemporaryFiles& temporary) {
  SafeSystem s{};
  s.base.open = SafeOpen;
  s.base.close = SafeClose;
  s.base.read = SafeRead;
  s.base.write = SafeWrite;
  s.base.seek = SafeSeek;
  s.base.tell = SafeTell;
  s.base.message = SafeMessage;
  s.base.alloc = SafeAlloc;
  s.base.free = SafeFree;
  s.base.copy = SafeCopy;
  s.base.null_ptr = nullptr;
  s.temporary = &temporary;
  return s;
}

std::string CabinetErrorText(int code) {
  switch (code) {
    case MSPACK_ERR_OPEN: return "The file cannot be opened.";
    case MSPACK_ERR_READ: return "The cabinet cannot be read.";
    case MSPACK_ERR_WRITE: return "An unpacked file cannot be written.";
    case MSPACK_ERR_SEEK: return "The cabinet cannot be read.";
    case MSPACK_ERR_NOMEMORY: return "Not enough memory to unpack the cabinet.";
    case MSPACK_ERR_SIGNATURE: return "The file is not a cabinet.";
    case MSPACK_ERR_DATAFORMAT: return "The cabinet is damaged.";
    case MSPACK_ERR_CHECKSUM: return "A checksum of the cabinet does not match.";
    case MSPACK_ERR_DECRUNCH: return "The cabinet's data cannot be unpacked.";
    default: return "The cabinet cannot be unpacked.";
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a member name between separators.
std::vector<std::string> NameParts(const std::string& name) {
  // Starting with one empty part gives one part more than there are separators: "a/b.bin" becomes
  // "a" and "b.bin", while "a//b" has an empty part in the middle and "a/" one at the end.
  // IsSafeMemberName relies on these empty parts to refuse such names.
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (IsSeparator(c))
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

bool IsListed(const std::vector<std::string>& list, const std::string& path) {
  for (const std::string& entry : list)
    if (entry == path) return true;
  return false;
}

// The directories of a member below the folder, made as needed.
bool MakeMemberDirectories(const std::vector<std::string>& parts, TemporaryFiles& temporary, std::string& error) {
  std::string path = temporary.folder;
  // The last part is the file itself, so a name without separators makes no directory.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    path += "/" + parts[i];
    // Only directories made for this record count as present. Anything else at that path makes
    // mkdir fail, for example when a member "a" was unpacked as a file and "a/b" follows.
    if (IsListed(temporary.directories, path)) continue;
    if (::mkdir(path.c_str(), 0700) != 0) {
      error = "The folder " + parts[i] + " cannot be made: " + std::strerror(errno);
      return false;
    }
    temporary.directories.push_back(path);
  }
  return true;
}

// The folder every unpacking folder is made in.
std::string TemporaryFolder() {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  // An empty string stands for failure; the callers then give up before making or searching
  // anything.
  return ec ? std::string() : temp.string();
}

bool EndsWithFolderSuffix(const std::string& name) {
  // Without this check the subtraction below would wrap around for names shorter than six
  // characters.
  if (name.size() < kFolderSuffixLength) return false;
  for (std::size_t i = name.size() - kFolderSuffixLength; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// "<stem>_extracted.XXXXXX" or "jorvekt-notes.XXXXXX", with mkdtemp's
// letters and digits.
bool IsTemporaryFolderName(const std::string& name) {
  if (!EndsWithFolderSuffix(name)) return false;
  const std::size_t suffix = name.size() - kFolderSuffixLength;
  const std::size_t infix = std::strlen(kFolderInfix);
  // The infix must stand directly before the suffix: "fw_extracted.Ab12Cd" has 19 characters, so
  // suffix is 13 and the 11 characters from position 2 are compared. The stem before it may be
  // anything, even empty.
  if (suffix >= infix && name.compare(suffix - infix, infix, kFolderInfix) == 0) return true;
  // Here the whole front has to equal the stem, so "my-jorvekt-notes.Ab12Cd" does not match.
  return name.compare(0, suffix, kNotesFolderStem) == 0;
}

// Makes the folder of the mkdtemp pattern, locked and marked as in use by
// this process, into temporary.folder; false (and no folder) on failure.
bool MakeMarkedFolder(std::string pattern, TemporaryFiles& temporary) {
  // mkdtemp writes the chosen letters into pattern itself, which is why the parameter is a copy;
  // the folder gets mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  // The lock first, then the mark: a marked folder is always locked by its
  // owner while that lives.
  FolderLock lock(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  int mark = -1;
  if (lock.fd() >= 0 && ::flock(lock.fd(), LOCK_EX | LOCK_NB) == 0)
    mark = ::openat(lock.fd(), kOwnerMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // One test covers a failed open, a lock not obtained and a mark not created. In each case the
  // folder is still empty, so a plain rmdir is enough.
  if (mark < 0) {
    ::rmdir(pattern.c_str());
    return false;
  }
  ::close(mark);
  temporary.folder = pattern;
  // Moving keeps the descriptor open, and the flock lasts as long as it does.
  temporary.lock = std::move(lock);
  return true;
}

// Removes everything below the open folder, never following a link.
void RemoveFolderContents(int folder, int depth) {
  // Ends the recursion at a depth the unpacking cannot exceed; deeper content stays, and the
  // folders above it then stay too because they are not empty.
  if (depth > kMaxFolderDepth) return;
  // closedir closes the descriptor it was given, but folder is still needed for the calls below,
  // so the listing works on a duplicate.
  const int listing = ::dup(folder);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  // The names are collected before anything is deleted, so the directory does not change while it
  // is being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    // A symbolic link is reported as the link itself, so it takes the unlink branch and its target
    // is left alone.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below < 0) continue;
      RemoveFolderContents(below, depth + 1);
      ::close(below);
      ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

struct DecompressorDeleter {
  void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  // Without this test a move onto itself would close the descriptor and lose the lock.
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    // The source must forget the descriptor, or its destructor would close it and drop the lock
    // just taken over.
    other.fd_ = -1;
  }
  return *this;
}

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // drops the lock
  fd_ = -1;
}

void RemoveTemporaryFiles(TemporaryFiles& temporary) {
  // Goes backwards because a directory is listed before those inside it: "a/b" has to go before
  // "a", as rmdir takes only empty directories.
  for (auto it = temporary.files.rbegin(); it != temporary.files.rend(); ++it) ::unlink(it->c_str());
  for (auto it = temporary.directories.rbegin(); it != temporary.directories.rend(); ++it) ::rmdir(it->c_str());
  // The mark is not in the file list, so it is removed on its own, and before the rmdir that it
  // would otherwise block.
  if (temporary.lock.fd() >= 0) ::unlinkat(temporary.lock.fd(), kOwnerMark, 0);
  if (!temporary.folder.empty()) ::rmdir(temporary.folder.c_str());
  // Assigning an empty record closes the lock's descriptor, only after the folder was removed. A
  // second call finds nothing to do.
  temporary = TemporaryFiles{};
}

bool IsCabinetFile(const std::string& kitPath) {
  const std::string path = FileSystemPath(kitPath);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[32] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  // A failed read gives -1 and a very short file fewer than 4, so both fail here before the bytes
  // are compared.
  return n >= 4 && std::memcmp(head, "MSCF", 4) == 0;
}

bool IsSafeMemberName(const std::string& name) {
  if (name.empty() || name.size() > kMaxMemberName || IsSeparator(name.front())) return false;
  // ".." is refused anywhere, not only as a whole part, so "a..b" is turned down as well.
  if (name.find(':') != std::string::npos || name.find("..") != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  for (const std::string& part : NameParts(name))
    if (part.empty()) return false;
  return true;
}

bool MakeExtractionFolder(const std::string& cabinetKitPath, TemporaryFiles& temporary) {
  std::string name = cabinetKitPath;
  // Either separator ends the directory, and only the last extension goes: "C:\kit\fw.1.cab" gives
  // the stem "fw.1" and a folder "fw.1_extracted." plus six characters.
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  if (name.size() > kMaxStemLength) name.resize(kMaxStemLength);
  const std::string temp = TemporaryFolder();
  if (temp.empty()) return false;
  return MakeMarkedFolder((std::filesystem::path(temp) / (name + kFolderInfix + "XXXXXX")).string(), temporary);
}

bool MakeNotesFolder(TemporaryFiles& temporary) {
  const std::string temp = TemporaryFolder();
  if (temp.empty()) return false;
  return MakeMarkedFolder((std::filesystem::path(temp) / (std::string(kNotesFolderStem) + "XXXXXX")).string(),
                          temporary);
}

int RemoveStaleTemporaryFolders() {
  const std::string temp = TemporaryFolder();
  if (temp.empty()) return 0;
  DIR* dir = ::opendir(temp.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (IsTemporaryFolderName(entry->d_name)) names.push_back(entry->d_name);
  int removed = 0;
  for (const std::string& name : names) {
    FolderLock folder(::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    struct stat mark {};
    // This user's private folder, marked, and nobody holds its lock.
    if (folder.fd() < 0 || ::fstat(folder.fd(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
      continue;
    // Failure means the owner still lives. Success keeps the lock here until the folder is gone,
    // as the descriptor closes at the end of the round.
    if (::flock(folder.fd(), LOCK_EX | LOCK_NB) != 0) continue;
    // Checked under the lock; a folder without a regular mark file is left alone, even if its name
    // fits.
    if (::fstatat(folder.fd(), kOwnerMark, &mark, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(mark.st_mode)) continue;
    RemoveFolderContents(folder.fd(), 0);
    if (::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

// temporary.folder must have been made before. On failure the files unpacked so far remain on disk
// and in the record, for RemoveTemporaryFiles to delete.
bool ExtractCabinet(const std::string& cabinetKitPath, TemporaryFiles& temporary, std::string& error) {
  const std::string cabinetPath = FileSystemPath(cabinetKitPath);
  // Declared before cabd so that it is destroyed after it; the decompressor still frees its memory
  // through these functions.
  SafeSystem system = MakeSafeSystem(temporary);
  std::unique_ptr<mscab_decompressor, DecompressorDeleter> cabd(
      mspack_create_cab_decompressor(&system.base));
  if (!cabd) {
    error = CabinetErrorText(MSPACK_ERR_NOMEMORY);
    return false;
  }
  mscabd_cabinet* cabinet = cabd->open(cabd.get(), cabinetPath.c_str());
  if (cabinet == nullptr) {
    error = CabinetErrorText(cabd->last_error(cabd.get()));
    return false;
  }
  bool ok = true;
  std::uint64_t total = 0;
  // All names and the total size are checked in a pass of their own, so a refusal on the last
  // member still leaves nothing written.
  for (mscabd_file* file = cabinet->files; file != nullptr && ok; file = file->next) {
    if (!IsSafeMemberName(file->filename)) {
      error = std::string("The cabinet holds a file name that is not allowed: ") + file->filename;
      ok = false;
    }
    total += file->length;
  }
  // A total of exactly 256 MiB passes; the 64-bit sum does not overflow on the members' 32-bit
  // lengths.
  if (ok && total > kMaxCabinetBytes) {
    error = "The cabinet is too large.";
    ok = false;
  }
  for (mscabd_file* file = cabinet->files; file != nullptr && ok; file = file->next) {
    const std::vector<std::string> parts = NameParts(file->filename);
    ok = MakeMemberDirectories(parts, temporary, error);
    if (!ok) break;
    std::string target = temporary.folder;
    for (const std::string& part : parts) target += "/" + part;
    // extract opens target through SafeOpen, which is where the file enters temporary.files.
    const int result = cabd->extract(cabd.get(), file, target.c_str());
    if (result != MSPACK_ERR_OK) {
      error = CabinetErrorText(result) + " (" + file->filename + ")";
      ok = false;
    }
  }
  // Frees the member list too, so the file pointers are dead from here on; error holds copies of
  // the names.
  cabd->close(cabd.get(), cabinet);
  return ok;
}

std::string FindUnpackedPackage(const TemporaryFiles& temporary) {
  if (temporary.folder.empty()) return {};
  for (const std::string& file : temporary.files) {
    const std::size_t slash = file.find_last_of('/');
    // Only files directly in the folder count: with folder "/tmp/x" the last slash of
    // "/tmp/x/firmware.dld" is at 6, the folder's length, while "/tmp/x/sub/firmware.dld" has it
    // at 10 and is skipped.
    if (file.compare(0, slash, temporary.folder) != 0 || slash != temporary.folder.size()) continue;
    if (!qzui::EqualIgnoringCase(file.substr(slash + 1), kPackageFileName)) continue;
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return file;
  }
  return {};
}

}  // namespace jorvekt
