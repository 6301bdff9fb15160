/*
 * Replaces files as a whole through a temporary file beside the target, opens others in place
 * after checking what they are, keeps size-limited logs, and copies and reads regular files. A
 * replacement runs Open, Write, Commit: the data goes to a locked temporary file that is synced
 * and then renamed over the target, and any failure or early destruction discards it. The lock on
 * that file is what separates live writers from dead ones, so the cleanup functions and
 * CreateTemporaryFor depend on each other's handling of it. Names can change hands between two
 * calls, so checks are repeated on the open descriptor, or its device and inode are compared with
 * what the name shows. Run logs sit in a process-wide map under one mutex, while each log has its
 * own mutex for appends.
 */
#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kMaxBaseInTemporaryName = 200;  // leaves room below NAME_MAX
constexpr std::string_view kTemporaryMark = ".qztmp-";
// Must equal the number of hex digits RandomTag returns, two for each of its 6 bytes; otherwise
// IsTemporaryName would not recognise the names that CreateTemporaryFor makes.
constexpr std::size_t kTagLength = 12;

// A name without a slash gives ".", "/a" gives "/" and "/etc/a" gives "/etc". Callers that append
// "/" treat the root separately to avoid a double slash.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomTag() {
  unsigned char bytes[6] = {};
  // When the random source gives fewer bytes than asked for, the process id and a counter are
  // mixed in instead. The tag need not be unique: the exclusive create in CreateTemporaryFor
  // rejects a taken name and another tag is tried.
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned mixed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    std::memcpy(bytes, &mixed, sizeof mixed);
  }
  char text[sizeof bytes * 2 + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

std::string Reason(int error) { return std::strerror(error); }

std::string WithPath(const std::string& path, const std::string& reason) { return path + ": " + reason; }

void SetError(std::string* error, const std::string& path, const std::string& reason) {
  if (error != nullptr) *error = WithPath(path, reason);
}

// The reason an open with O_NOFOLLOW failed; ELOOP there means a link.
std::string OpenFailure(const std::string& path, int error) {
  struct stat st {};
  // ELOOP can also come from links in the folders leading to path, so the last name itself is
  // looked at before it is called a link. The error is passed by value because lstat may overwrite
  // errno.
  if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return "is a symbolic link; it is not followed";
  return Reason(error);
}

std::string NotRegular(mode_t mode) {
  if (S_ISLNK(mode)) return "is a symbolic link; it is not followed";
  if (S_ISDIR(mode)) return Reason(EISDIR);
  return "is not a regular file";
}

// Continues after short writes and interruptions until nothing is left; empty input succeeds
// without a write. On false errno holds the reason, which callers read at once.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes no bytes sets no errno, so one is supplied here for the caller's
      // message.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// "." + the target's name, cut, + the mark: what a temporary file's name
// begins with.
std::string TemporaryPrefix(const std::string& target) {
  std::string base = NameOf(target);
  if (base.size() > kMaxBaseInTemporaryName) base.resize(kMaxBaseInTemporaryName);
  return "." + base + std::string(kTemporaryMark);
}

// For the target "a.ini" the prefix is ".a.ini.qztmp-" (13 characters), so only entries of 25
// characters ending in lowercase hex digits match. The exact length keeps other files that merely
// begin the same way out of the cleanup.
bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kTagLength || entry.substr(0, prefix.size()) != prefix) return false;
  for (const char c : entry.substr(prefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A temporary file's name for any target: "." + a name of at most
// kMaxBaseInTemporaryName characters + the mark + the tag.
bool IsAnyTemporaryName(std::string_view entry) {
  const std::size_t tail = kTemporaryMark.size() + kTagLength;
  // With a mark of 7 and a tag of 12 characters the tail is 19, so accepted names have 21 to 220
  // characters: the dot, 1 to 200 characters of the target's name, and the tail.
  if (entry.size() < 2 + tail || entry.size() > 1 + kMaxBaseInTemporaryName + tail || entry[0] != '.') return false;
  if (entry.substr(entry.size() - tail, kTemporaryMark.size()) != kTemporaryMark) return false;
  // The entry's own beginning serves as the prefix, so that comparison holds by construction and
  // what is left to test is the tag's digits.
  return IsTemporaryName(entry, entry.substr(0, entry.size() - kTagLength));
}

// The entries of folder whose names match, as paths.
std::vector<std::string> EntriesNamed(const std::string& folder, const std::function<bool(std::string_view)>& matches) {
  std::vector<std::string> found;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return found;
  while (const dirent* e = ::readdir(d))
    if (matches(e->d_name)) found.push_back((folder == "/" ? "" : folder) + "/" + e->d_name);
  ::closedir(d);
  return found;
}

// Removes each temporary file that no writer holds: a regular file whose
// lock is free, while its name still holds it.
void RemoveUnheld(const std::vector<std::string>& temporaries) {
  for (const std::string& path : temporaries) {
    // O_NONBLOCK keeps a pipe with a matching name from blocking the open, and O_NOFOLLOW leaves
    // links alone.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // The order matters: the lock is taken first, then the name is looked at again. Between open
    // and flock the writer may have renamed its file over the target and released it; without the
    // second look, unlink could hit a different file that has since taken the name. A busy lock
    // means a live writer, and the file stays.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// The folders below folder, levels deep, reached without a link.
void CollectFolders(const std::string& folder, int levels, std::vector<std::string>& folders) {
  folders.push_back(folder);
  if (levels <= 0) return;
  for (const std::string& path : EntriesNamed(folder, [](std::string_view name) { return name != "." && name != ".."; })) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) CollectFolders(path, levels - 1, folders);
  }
}

}  // namespace

// The caller owns the returned descriptor and must keep it open until the file is renamed or
// unlinked, since closing it drops the lock and makes the file look abandoned.
int CreateTemporaryFor(const std::string& target, mode_t mode, std::string* temporary, std::string* error) {
  if (target.empty() || target.back() == '/') {
    SetError(error, target, "no file name");
    return -1;
  }
  const std::string folder = FolderOf(target);
  const std::string prefix = (folder == "/" ? "" : folder) + "/" + TemporaryPrefix(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = prefix + RandomTag();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      SetError(error, target, Reason(errno));
      return -1;
    }
    // Until it is locked, the next writer of target may take it for one
    // left behind: then it is held by that writer, or has no name any more.
    // Another name is taken then; a lock is never waited for. Where the file
    // system has no locks, nobody can take it for one left behind either.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    struct stat st {};
    // A link count of 0 means a cleanup in another process removed the file between its creation
    // and the lock. Writing on would succeed, but there would be no name left to rename.
    if (held && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      if (temporary != nullptr) *temporary = candidate;
      return fd;
    }
    // The name is removed only while it still refers to the file created here; by now it may be
    // gone or belong to someone else.
    struct stat named {};
    if (::fstat(fd, &st) == 0 && ::lstat(candidate.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino)
      ::unlink(candidate.c_str());
    ::close(fd);
  }
  SetError(error, target, "no free temporary file name");
  return -1;
}

void RemoveAbandonedTemporaries(const std::string& target) {
  if (target.empty() || target.back() == '/') return;
  const std::string prefix = TemporaryPrefix(target);
  RemoveUnheld(EntriesNamed(FolderOf(target), [&](std::string_view name) { return IsTemporaryName(name, prefix); }));
}

void RemoveAbandonedTemporariesBelow(const std::string& folder, int levels) {
  if (folder.empty()) return;
  // The folder itself may be reached through a link (a kit's root); the
  // folders below it are not.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  std::vector<std::string> folders;
  // A trailing slash is cut so that the joined paths have single slashes: "kit/" becomes "kit",
  // while "/" stays as it is.
  CollectFolders(folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder, levels,
                 folders);
  for (const std::string& f : folders) RemoveUnheld(EntriesNamed(f, IsAnyTemporaryName));
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Fail(const std::string& reason) {
  error_ = WithPath(target_, reason);
  return false;
}

// The object can be reused: an unfinished replacement is discarded first. target_ is set before
// the checks because Fail puts it into the message. A link at the target passes both type tests
// and is later replaced by the rename.
bool ReplacingFile::Open(const std::string& target, mode_t mode) {
  Discard();
  error_.clear();
  target_ = target;
  keepMode_ = false;
  if (target.empty() || target.back() == '/') return Fail("no file name");
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(Reason(EISDIR));
    if (S_ISREG(st.st_mode)) {
      // A file that may not be written is not replaced either.
      const int probe = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (probe < 0) return Fail(OpenFailure(target, errno));
      ::close(probe);
      if (st.st_uid == ::geteuid()) {
        keepMode_ = true;
        // Only the nine permission bits are carried over, so set-user-id and similar bits are
        // dropped.
        keptMode_ = st.st_mode & 0777;
      }
    }
  } else if (errno != ENOENT) {
    return Fail(Reason(errno));
  }
  RemoveAbandonedTemporaries(target);
  fd_ = CreateTemporaryFor(target, mode, &temporary_, &error_);
  if (fd_ < 0) return false;
  // The mode given to open is reduced by the umask, so kept bits need a separate fchmod. An old
  // file with 0664 under umask 022 would otherwise come back as 0644.
  if (keepMode_ && ::fchmod(fd_, keptMode_) != 0) {
    // Saved because the unlink and close in Discard may change errno.
    const int failed = errno;
    Discard();
    return Fail(Reason(failed));
  }
  return true;
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return Fail(Reason(EBADF));
  if (!WriteAll(fd_, bytes)) return Fail(Reason(errno));
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return Fail(Reason(EBADF));
  // The lock stays until the rename: a temporary file nobody holds is
  // taken for one left behind.
  int failed = 0;
  // Syncing before the rename keeps the target's name from pointing to content that has not
  // reached the disk. If the sync fails, the rename is skipped and the old target stays.
  if (::fsync(fd_) != 0) failed = errno;
  if (failed == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) failed = errno;
  if (failed != 0) {
    Discard();
    return Fail(Reason(failed));
  }
  ::close(fd_);  // the content is on disk: fsync succeeded
  fd_ = -1;
  temporary_.clear();
  return true;
}

// Unlinks before closing, so the lock is still held while the name exists. It does nothing when no
// file is open, which lets Open, Commit and the destructor call it freely.
void ReplacingFile::Discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The text has no line end, and LimitedLog writes its stop line exactly as given, so the line end
// has to be added before it is passed there.
std::string LogLimitText(std::uint64_t limit) {
  return "Log stopped: it has reached its limit of " + std::to_string(limit) + " bytes.";
}

LimitedLog::LimitedLog(int fd, std::uint64_t limit, std::string stopLine)
    : fd_(fd), limit_(limit), stopLine_(std::move(stopLine)) {}

LimitedLog::~LimitedLog() {
  if (fd_ >= 0) ::close(fd_);
}

void LimitedLog::Append(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0 || stopped_ || bytes.empty()) return;
  // written_ never exceeds limit_, so the subtraction cannot wrap, whereas adding the sizes could.
  // With a limit of 100 and 90 written, 10 bytes still fit; 11 are dropped whole and stop the log,
  // and even a later single byte is then ignored. The stop line itself is not counted.
  if (bytes.size() > limit_ - written_) {
    stopped_ = true;
    WriteAll(fd_, stopLine_);
    return;
  }
  written_ += bytes.size();
  WriteAll(fd_, bytes);
}

bool LimitedLog::stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

namespace {

// A run log and the file it was created as.
struct RunLog {
  std::shared_ptr<LimitedLog> log;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

std::mutex g_runLogsMutex;
std::map<std::string, RunLog>& RunLogs() {
  // Never destroyed, so code that still runs while the process exits can reach the map.
  static auto* logs = new std::map<std::string, RunLog>();  // lives to the process's end
  return *logs;
}

}  // namespace

std::shared_ptr<LimitedLog> OpenRunLog(const std::string& key, const std::function<std::string(int)>& names,
                                       int variants, mode_t mode, std::uint64_t limit, const std::string& stopLine) {
  // Held during the whole search, including the calls to names, so names must not call OpenRunLog
  // itself.
  std::lock_guard<std::mutex> lock(g_runLogsMutex);
  std::map<std::string, RunLog>& logs = RunLogs();
  if (const auto known = logs.find(key); known != logs.end()) {
    struct stat seen {};
    const RunLog& run = known->second;
    // Device and inode tell whether the name still holds the file this log writes to. If it was
    // deleted or replaced, the entry is dropped and a new file is created; callers that still
    // share the old log keep it open until they let go of it.
    if (::lstat(run.path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_dev == run.device &&
        seen.st_ino == run.inode)
      return run.log;
    logs.erase(known);
  }
  for (int variant = 1; variant <= variants; ++variant) {
    const std::string path = names(variant);
    if (path.empty()) return nullptr;
    const int fd = CreateNewFile(path, mode);
    if (fd >= 0) {
      struct stat made {};
      ::fstat(fd, &made);
      RunLog run{std::make_shared<LimitedLog>(fd, limit, stopLine), path, made.st_dev, made.st_ino};
      std::shared_ptr<LimitedLog> log = run.log;
      logs[key] = std::move(run);
      return log;
    }
    struct stat seen {};
    // Only a name taken by a regular file leads to the next variant. For other failures, such as a
    // missing folder, lstat fails too and the search ends at once.
    if (::lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return nullptr;
  }
  return nullptr;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, mode_t mode, std::string* error) {
  ReplacingFile file;
  // The steps stop at the first failure, and the temporary file then goes with the local object at
  // the latest. The message is copied out before that object is destroyed.
  const bool ok = file.Open(path, mode) && file.Write(bytes) && file.Commit();
  if (!ok && error != nullptr) *error = file.error();
  return ok;
}

int OpenWithoutLinks(const std::string& path, int flags, mode_t mode, std::string* error) {
  if (path.empty()) {
    SetError(error, path, "no file name");
    return -1;
  }
  // O_TRUNC is held back from the open call and applied with ftruncate after the checks, so a file
  // that turns out to be refused has not been emptied already.
  const int access = flags & (O_ACCMODE | O_APPEND);
  const bool truncate = (flags & O_TRUNC) != 0;
  // Another process may create or remove the file between the two opens. Each such change leads to
  // a fresh look at the name, and the attempt limit keeps this from going on forever.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
      SetError(error, path, NotRegular(seen.st_mode));
      return -1;
    }
    // O_NONBLOCK: a pipe put here in between must not block the open.
    int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      std::string refused;
      if (::fstat(fd, &st) != 0)
        refused = Reason(errno);
      else if (!S_ISREG(st.st_mode))
        refused = NotRegular(st.st_mode);
      else if (st.st_nlink > 1)
        refused = "has further hard links";
      else if (truncate && ::ftruncate(fd, 0) != 0)
        refused = Reason(errno);
      else if (::fcntl(fd, F_SETFL, access) != 0)
        refused = Reason(errno);
      if (refused.empty()) return fd;
      ::close(fd);
      SetError(error, path, refused);
      return -1;
    }
    if (errno != ENOENT) {
      SetError(error, path, OpenFailure(path, errno));
      return -1;
    }
    fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      SetError(error, path, Reason(errno));
      return -1;
    }
    // Made by someone else in between: look again.
  }
  SetError(error, path, "keeps changing");
  return -1;
}

int CreateNewFile(const std::string& path, mode_t mode, std::string* error) {
  if (path.empty()) {
    SetError(error, path, "no file name");
    return -1;
  }
  // With O_CREAT and O_EXCL a link at the name fails with EEXIST even when it points nowhere, so
  // nothing is created through it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) SetError(error, path, Reason(errno));
  return fd;
}

bool CopyFile(const std::string& from, const std::string& to, bool replace, mode_t mode, std::string* error) {
  // The source may be reached through a link, as O_NOFOLLOW is absent. O_NONBLOCK keeps a pipe
  // from blocking before the type check refuses it.
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) {
    SetError(error, from, Reason(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, from, "is not a regular file");
    ::close(in);
    return false;
  }
  // Never more than a new file of the kit gets, whatever the source allows.
  const mode_t wanted = mode == kSourceMode ? (st.st_mode & kSharedFileMode) : mode;
  ReplacingFile replacing;
  int out = -1;
  if (replace) {
    if (replacing.Open(to, wanted)) out = replacing.fd();
    else if (error != nullptr) *error = replacing.error();
  } else {
    out = CreateNewFile(to, wanted, error);
  }
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A failed read skips WriteAll, so errno still belongs to the read and the message names the
    // source; otherwise it names the destination. At the end of the file WriteAll gets an empty
    // view and succeeds, and the loop then ends below.
    if (got < 0 || !WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got < 0 ? 0 : got)))) {
      SetError(error, got < 0 ? from : to, Reason(errno));
      ok = false;
      break;
    }
    if (got == 0) break;
  }
  ::close(in);
  if (replace) {
    if (ok && !replacing.Commit()) {
      if (error != nullptr) *error = replacing.error();
      ok = false;
    }
    return ok;  // an uncommitted file goes with replacing
  }
  struct stat made {};
  // Taken while the descriptor is open, because the file's identity is needed after the close to
  // decide whether the name may be removed.
  const bool known = ::fstat(out, &made) == 0;
  // Some file systems report a failed write only at close, so its result counts towards the copy.
  if (::close(out) != 0 && ok) {
    SetError(error, to, Reason(errno));
    ok = false;
  }
  // A failed copy goes again, but only while the name still holds it.
  struct stat now {};
  if (!ok && known && ::lstat(to.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    ::unlink(to.c_str());
  return ok;
}

bool MakeFolder(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  // The mask removes write permission for group and others, whatever mode asks for.
  if (::mkdir(path.c_str(), mode & kSharedFolderMode) == 0) return true;
  struct stat st {};
  // errno is tested before stat can change it. Because stat follows links, a link to a folder
  // counts as a folder.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenRegularFile(const std::string& path, std::uint64_t limit, FileRead* why, std::uint64_t* size) {
  FileRead result = FileRead::kFailed;
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    // ENOTDIR arises when a part of the path that should be a folder is a file; nothing can exist
    // below it, so this counts as missing, as does an empty path.
    result = errno == ENOENT || errno == ENOTDIR || path.empty() ? FileRead::kMissing : FileRead::kFailed;
  } else if (::fstat(fd, &st) != 0) {
    result = FileRead::kFailed;
  } else if (!S_ISREG(st.st_mode)) {
    result = FileRead::kNotAFile;
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    result = FileRead::kTooLarge;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed only to open without waiting; it is cleared so that the caller gets
    // ordinary blocking reads.
    if (flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
      if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
      if (why != nullptr) *why = FileRead::kRead;
      return fd;
    }
  }
  if (fd >= 0) ::close(fd);
  if (why != nullptr) *why = result;
  return -1;
}

FileRead ReadRegularFile(const std::string& path, std::uint64_t limit, std::string* bytes) {
  FileRead why = FileRead::kFailed;
  const int fd = OpenRegularFile(path, limit, &why);
  if (fd < 0) return why;
  // The limit is applied a second time while reading, because the file can grow after its size was
  // checked.
  why = ReadOpenFile(fd, limit, bytes);
  ::close(fd);
  return why;
}

FileRead ReadOpenFile(int fd, std::uint64_t limit, std::string* bytes) {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileRead::kFailed;
    if (got == 0) break;
    // Checked before the block is appended, so content never holds more than limit bytes. A file
    // of exactly limit bytes is accepted.
    if (content.size() + static_cast<std::size_t>(got) > limit) return FileRead::kTooLarge;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  *bytes = std::move(content);
  return FileRead::kRead;
}

std::string FileReadError(const std::string& path, FileRead why) {
  switch (why) {
    case FileRead::kRead:
      return {};
    case FileRead::kMissing:
      return path + ": no such file";
    case FileRead::kNotAFile:
      return path + ": not a regular file";
    case FileRead::kTooLarge:
      return path + ": too large";
    case FileRead::kFailed:
      break;
  }
  return path + ": cannot be read";
}

}  // namespace plat
