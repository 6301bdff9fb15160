// Writing files without following links.
//
// A file that is rewritten as a whole goes to a new file beside it that is
// renamed over its name once complete: a link at that name is replaced,
// never followed, and readers see the old content or the new one. A file
// that is written in place (logs, lock files) is opened only when it is a
// regular file with a single name, reached without a link; a missing one is
// created exclusively. Modes are permission bits as given to open(2), so
// the umask still applies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

inline constexpr mode_t kSharedFileMode = 0644;   // logs, kit data
inline constexpr mode_t kPrivateFileMode = 0600;  // a user's own settings, lock files
inline constexpr mode_t kSharedFolderMode = 0755;
inline constexpr mode_t kPrivateFolderMode = 0700;

// Creates the folder at path (one level: its parent must exist) with mode
// (kSharedFolderMode or kPrivateFolderMode; the umask may take more). True
// when it was made now or a folder is there already.
bool MakeFolder(const std::string& path, mode_t mode = kSharedFolderMode);

// A whole file written beside its target and renamed over it by Commit.
// Nothing is written through a link: a link at the target is replaced.
// Open removes temporary files that writers of the target left when they
// died (see CreateTemporaryFor).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes a temporary file that was not committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file in the target's folder. The new file gets
  // mode; when it replaces a regular file of this user, that file's
  // permission bits are kept. False, with error(), when the target is a
  // folder, an existing regular file that may not be written, or the
  // temporary file cannot be created.
  bool Open(const std::string& target, mode_t mode);
  int fd() const { return fd_; }
  // Writes all bytes; false with error() when that failed.
  bool Write(std::string_view bytes);
  // Writes the file to disk and renames it over the target. On failure,
  // with error(), the temporary file is removed and the target keeps what
  // it had.
  bool Commit();
  // Removes the temporary file; the target keeps what it had.
  void Discard();
  // "<target>: <reason>" after a failure.
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& reason);
  int fd_ = -1;
  mode_t keptMode_ = 0;
  bool keepMode_ = false;
  std::string target_;
  std::string temporary_;
  std::string error_;
};

// Replaces the file at path with bytes (ReplacingFile). False with *error
// ("<path>: <reason>") when it could not; path then keeps what it had.
bool WriteWholeFile(const std::string& path, std::string_view bytes, mode_t mode, std::string* error = nullptr);

// Opens path for writing in place without following a link. flags: the
// access mode (O_WRONLY or O_RDWR) with O_APPEND and O_TRUNC as wanted; the
// descriptor is close-on-exec. An existing regular file with one name is
// opened (and emptied with O_TRUNC); a missing one is created exclusively
// with mode. A link, a folder, a device, a pipe or a file with further hard
// links is refused. -1 with *error when it could not be opened.
int OpenWithoutLinks(const std::string& path, int flags, mode_t mode, std::string* error = nullptr);

// ---- logs written in place, up to a size limit

// The size every traffic log of the kit's serial layers grows to at most.
inline constexpr std::uint64_t kTrafficLogLimit = std::uint64_t{16} << 20;

// The text of a log's last line once it has reached its limit.
std::string LogLimitText(std::uint64_t limit);

// A log file written in place that grows to limit bytes at most: bytes
// that would take it past the limit are not written, the stop line is
// written in their place, once, and nothing after it. Appends from several
// threads are serialised; write failures are ignored.
class LimitedLog {
 public:
  // Takes the open descriptor; the stop line comes with its line end.
  LimitedLog(int fd, std::uint64_t limit, std::string stopLine);
  ~LimitedLog();
  LimitedLog(const LimitedLog&) = delete;
  LimitedLog& operator=(const LimitedLog&) = delete;

  void Append(std::string_view bytes);
  bool stopped() const;

 private:
  mutable std::mutex mutex_;
  int fd_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
  std::string stopLine_;
  bool stopped_ = false;
};

// The log of one program run: one file that a process writes to for a key
// (one device's traffic log in one folder) across all the opens it makes,
// however often it opens and closes what it logs. The first open creates
// the first of names(1) .. names(variants) that no file has, exclusively
// (a name a regular file has is passed over; at a name that anything else
// has, a link included, the search ends); later opens
// get the same log while its file is still there under its name (the same
// regular file, not replaced), and a new file as the first open otherwise.
// The log stays open while the process lives and its limit counts over
// every open. nullptr when no file could be created.
std::shared_ptr<LimitedLog> OpenRunLog(const std::string& key, const std::function<std::string(int)>& names,
                                       int variants, mode_t mode, std::uint64_t limit, const std::string& stopLine);

// Temporary files of the kit's writers stand beside the file they are to
// replace, named "." + its name (cut to 200 characters) + ".qztmp-" +
// twelve hex digits. A writer holds a lock (flock) on its temporary file
// from its creation until it is renamed over the file or removed, so one
// that nobody holds was left by a writer that died.

// Creates such a temporary file for target, exclusively, for writing
// (close-on-exec), with mode (the umask applies), and locked while the
// descriptor stays open; *temporary gets its path. -1 with *error
// ("<target>: <reason>") when it could not.
int CreateTemporaryFor(const std::string& target, mode_t mode, std::string* temporary, std::string* error = nullptr);

// Removes the temporary files of target that no writer holds. Other
// files, links and temporary files of live writers stay.
void RemoveAbandonedTemporaries(const std::string& target);

// The same for every target in folder (which may be reached through a
// link) and in the folders below it, levels deep (0: the folder alone),
// reached without a link: what writers that died left there. Only files of
// the temporary files' naming are removed.
void RemoveAbandonedTemporariesBelow(const std::string& folder, int levels);

// Reading a kit or user file of a fixed name: only a regular file is read
// (a pipe or a device there is neither waited for nor read), and at most
// the size its format can need.
enum class FileRead { kRead, kMissing, kNotAFile, kTooLarge, kFailed };

// Opens path for reading (close-on-exec, blocking reads) when it is a
// regular file, following a link, of at most limit bytes; -1 with *why
// otherwise. *size gets its size.
int OpenRegularFile(const std::string& path, std::uint64_t limit, FileRead* why = nullptr,
                    std::uint64_t* size = nullptr);
// The bytes of such a file; *bytes is left alone unless kRead.
FileRead ReadRegularFile(const std::string& path, std::uint64_t limit, std::string* bytes);
// The rest of an open file, at most limit bytes (kTooLarge when there are
// more: a file that grows while it is read is not read on); the descriptor
// stays open. *bytes is left alone unless kRead.
FileRead ReadOpenFile(int fd, std::uint64_t limit, std::string* bytes);
// "<path>: <what>" for a read that failed.
std::string FileReadError(const std::string& path, FileRead why);

// Creates path as a new file for writing (close-on-exec); -1 with *error
// when anything, a link included, is already there.
int CreateNewFile(const std::string& path, mode_t mode, std::string* error = nullptr);

// Copies the regular file from onto to: with replace, to is replaced as by
// WriteWholeFile (a file of this user there keeps its permissions);
// without, to is created new as by CreateNewFile. A new copy gets mode, or
// with kSourceMode the source's read and write bits for the owner and
// reading for others, at most kSharedFileMode. False with *error; to then
// keeps what it had.
inline constexpr mode_t kSourceMode = static_cast<mode_t>(-1);
bool CopyFile(const std::string& from, const std::string& to, bool replace, mode_t mode,
              std::string* error = nullptr);

}  // namespace plat
