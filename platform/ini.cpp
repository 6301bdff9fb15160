#include "platform/ini.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace plat::ini {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// ASCII lower case by table: lookups fold every name they compare.
constexpr std::array<char, 256> kLowerCase = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return table;
}();

char Lower(char c) { return kLowerCase[static_cast<unsigned char>(c)]; }

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// A name in lower case for lookups, folded on the stack when it is short.
class FoldedName {
 public:
  explicit FoldedName(std::string_view name) {
    if (name.size() <= sizeof small_) {
      for (std::size_t i = 0; i < name.size(); ++i) small_[i] = Lower(name[i]);
      view_ = std::string_view(small_, name.size());
    } else {
      long_ = Folded(name);
      view_ = long_;
    }
  }
  FoldedName(const FoldedName&) = delete;
  FoldedName& operator=(const FoldedName&) = delete;
  bool operator==(const std::string& folded) const { return view_ == folded; }

 private:
  char small_[64];
  std::string long_;
  std::string_view view_;
};

// One physical line of a file: its bytes without the line end, and the end.
struct RawLine {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t endLength = 0;  // 0, 1 (LF) or 2 (CRLF)
};

std::vector<RawLine> SplitLines(std::string_view text) {
  std::vector<RawLine> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    RawLine line;
    line.offset = pos;
    if (nl == std::string_view::npos) {
      line.length = text.size() - pos;
      pos = text.size();
    } else {
      const bool crlf = nl > pos && text[nl - 1] == '\r';
      line.length = nl - pos - (crlf ? 1 : 0);
      line.endLength = crlf ? 2 : 1;
      pos = nl + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

// What a line means: a section header, a key line or anything else
// (blank, comment, stray text).
struct LineMeaning {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string_view name;      // section name or key, trimmed
  std::size_t valueStart = 0; // key lines: index of the first character after '='
};

LineMeaning Classify(std::string_view line) {
  LineMeaning m;
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return m;
  if (t.front() == '[') {
    std::string_view inner = t.substr(1);
    const std::size_t close = inner.find(']');
    if (close != std::string_view::npos) inner = inner.substr(0, close);
    m.kind = LineMeaning::kSection;
    m.name = Trim(inner);
    return m;
  }
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return m;
  m.kind = LineMeaning::kKey;
  m.name = Trim(line.substr(0, eq));
  m.valueStart = eq + 1;
  return m;
}

// ---- reading and the cache -------------------------------------------------

// False for a file larger than any INI file: it is not read on.
bool ReadAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (out.size() + static_cast<std::size_t>(n) > kMaxFileSize) return false;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};

  static Stamp Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

struct CacheEntry {
  Stamp stamp;
  std::shared_ptr<const Document> doc;
  // The bytes parsed, kept while the file's time cannot yet tell a later
  // change: such a copy serves only while the file holds the same bytes.
  std::optional<std::string> unsettledText;
};

// File times advance in clock ticks, so a file changed within a tick of
// being read may change again without a new time. Such a copy is not
// trusted by its stamp alone; files whose times carry no nanoseconds get a
// margin for whole-second (or two-second) file systems.
bool StampIsSettled(const Stamp& stamp, const timespec& readTime) {
  const long long marginNs = stamp.mtime.tv_nsec == 0 ? 2'000'000'000LL : 50'000'000LL;
  const long long mtimeNs = static_cast<long long>(stamp.mtime.tv_sec) * 1'000'000'000LL + stamp.mtime.tv_nsec;
  const long long readNs = static_cast<long long>(readTime.tv_sec) * 1'000'000'000LL + readTime.tv_nsec;
  return mtimeNs + marginNs <= readNs;
}

constexpr std::size_t kMaxCachedFiles = 64;

struct PathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using CacheMap = std::unordered_map<std::string, CacheEntry, PathHash, std::equal_to<>>;

std::mutex gCacheMutex;
CacheMap& Cache() {
  static auto* cache = new CacheMap();
  return *cache;
}

bool ReadText(const std::string& path, Stamp* stamp, timespec* readTime, std::string* text) {
  // A pipe or a device is no INI file: it is neither waited for nor read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::clock_gettime(CLOCK_REALTIME, readTime);
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAll(fd, *text);
  ::close(fd);
  if (ok) *stamp = Stamp::Of(st);
  return ok;
}

// ---- writing -----------------------------------------------------------------

bool HasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool TextsAcceptable(Edit edit, std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
  if (edit == Edit::kSetKey || edit == Edit::kDeleteKey || edit == Edit::kSetElement) {
    if (HasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    // Such a line would read as a section header or a comment.
    if (!key.empty() && (key.front() == '[' || key.front() == ';')) return false;
  }
  if ((edit == Edit::kSetKey || edit == Edit::kSetElement) && HasLineBreak(value)) return false;
  return true;
}

struct EditOp {
  Edit edit;
  std::string section;  // trimmed
  std::string key;      // trimmed
  std::string value;
  int element = 0;  // kSetElement: the element's number, from 1

  bool Creates() const { return edit == Edit::kSetKey || edit == Edit::kAddSection; }
};

// A file's lines, edited one profile write at a time. Applying writes one
// after the other gives the same text as writing each to the file.
class EditableText {
 public:
  EditableText() = default;
  explicit EditableText(std::string_view text) {
    for (const RawLine& l : SplitLines(text))
      lines_.push_back(Make(std::string(text.substr(l.offset, l.length)), static_cast<std::uint8_t>(l.endLength)));
  }

  // False when an element edit found no such element (nothing changed).
  bool Apply(const EditOp& op) {
    const std::string section = Folded(op.section);
    const std::size_t begin = FirstHeader(section);
    const bool found = begin < lines_.size();
    switch (op.edit) {
      case Edit::kAddSection:
        if (!found) Append({"[" + op.section + "]"});
        break;
      case Edit::kDeleteSection:
        if (found) DeleteSections(section);
        break;
      case Edit::kDeleteKey:
        if (found) {
          hintIndex_ = kNoHint;
          const std::string key = Folded(op.key);
          const std::size_t end = SpanEnd(begin);
          std::size_t out = begin + 1;
          for (std::size_t i = begin + 1; i < end; ++i)
            if (!(lines_[i].kind == LineMeaning::kKey && lines_[i].folded == key)) Keep(i, out++);
          lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(out), lines_.begin() + static_cast<std::ptrdiff_t>(end));
        }
        break;
      case Edit::kSetKey:
        SetKey(op, found ? begin : lines_.size());
        break;
      case Edit::kSetElement:
        return found && SetElement(op, begin);
    }
    return true;
  }

  std::string Text() const {
    std::string out;
    std::size_t size = 0;
    for (const Line& l : lines_) size += l.text.size() + l.end;
    out.reserve(size);
    for (const Line& l : lines_) {
      out += l.text;
      if (l.end != 0) out += EndText(l.end);
    }
    return out;
  }

 private:
  struct Line {
    std::string text;      // without its end
    std::uint8_t end = 0;  // 0 (last line without one), 1 (LF) or 2 (CRLF)
    LineMeaning::Kind kind = LineMeaning::kOther;
    std::string folded;    // section name or key in lower case
    std::size_t valueStart = 0;
  };

  static Line Make(std::string text, std::uint8_t end) {
    Line line;
    const LineMeaning m = Classify(text);
    line.kind = m.kind;
    line.folded = Folded(m.name);
    line.valueStart = m.valueStart;
    line.text = std::move(text);
    line.end = end;
    return line;
  }

  static std::string_view EndText(std::uint8_t end) { return end == 2 ? "\r\n" : "\n"; }

  // The end of the file's first ended line, LF when none has one.
  std::uint8_t Newline() const {
    for (const Line& l : lines_)
      if (l.end != 0) return l.end;
    return 1;
  }

  // The end given to an unended last line before text goes after it. One
  // ending in CR gets CR LF, so that CR stays part of the line.
  static std::uint8_t EndFor(const Line& line, std::uint8_t newline) {
    return !line.text.empty() && line.text.back() == '\r' ? 2 : newline;
  }

  // Moves line i to place `to` (not after it) while lines are dropped.
  void Keep(std::size_t i, std::size_t to) {
    if (i != to) lines_[to] = std::move(lines_[i]);
  }

  std::size_t SpanEnd(std::size_t header) const {
    std::size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != LineMeaning::kSection) ++end;
    return end;
  }

  void Append(std::initializer_list<std::string> texts) {
    const std::uint8_t newline = Newline();
    if (!lines_.empty() && lines_.back().end == 0) lines_.back().end = EndFor(lines_.back(), newline);
    for (const std::string& t : texts) lines_.push_back(Make(t, newline));
  }

  // The first header of the section (folded), or lines_.size(). The last
  // one found is remembered: writes come section by section, and no write
  // puts a header before one that exists.
  std::size_t FirstHeader(const std::string& section) {
    if (hintIndex_ < lines_.size() && hintSection_ == section) return hintIndex_;
    std::size_t i = 0;
    while (i < lines_.size() && !(lines_[i].kind == LineMeaning::kSection && lines_[i].folded == section)) ++i;
    if (i < lines_.size()) {
      hintSection_ = section;
      hintIndex_ = i;
    }
    return i;
  }

  void DeleteSections(const std::string& section) {
    hintIndex_ = kNoHint;
    std::size_t out = 0;
    bool dropping = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].kind == LineMeaning::kSection) dropping = lines_[i].folded == section;
      if (!dropping) Keep(i, out++);
    }
    lines_.resize(out);
  }

  // header: the section's first header, or lines_.size() when it has none.
  void SetKey(const EditOp& op, std::size_t header) {
    const std::string keyLine = op.key + "=" + op.value;
    if (header == lines_.size()) {
      Append({"[" + op.section + "]", keyLine});
      return;
    }
    const std::string key = Folded(op.key);
    const std::size_t end = SpanEnd(header);
    std::size_t insertAfter = header;
    for (std::size_t i = header + 1; i < end; ++i) {
      Line& line = lines_[i];
      if (line.kind == LineMeaning::kKey && line.folded == key) {
        // Keep the key as written, the '=' and the blanks after it; a value
        // that begins with blanks of its own brings its own layout.
        std::size_t v = line.valueStart;
        const bool ownLayout = !op.value.empty() && (op.value.front() == ' ' || op.value.front() == '\t');
        while (!ownLayout && v < line.text.size() && (line.text[v] == ' ' || line.text[v] == '\t')) ++v;
        line = Make(line.text.substr(0, v) + op.value, line.end);
        return;
      }
      if (!Trim(line.text).empty()) insertAfter = i;
    }
    const std::uint8_t newline = Newline();
    Line& after = lines_[insertAfter];
    if (after.end == 0) after.end = EndFor(after, newline);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, Make(keyLine, newline));
    if (hintIndex_ != kNoHint && hintIndex_ > insertAfter) ++hintIndex_;
  }

  // The key's value as the readers see it, with element op.element
  // replaced, written as SetKey writes it. False when there is none.
  bool SetElement(const EditOp& op, std::size_t header) {
    const std::string key = Folded(op.key);
    const std::size_t end = SpanEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      const Line& line = lines_[i];
      if (line.kind != LineMeaning::kKey || line.folded != key) continue;
      const std::string value(Unquote(Trim(std::string_view(line.text).substr(line.valueStart))));
      if (value.empty() || op.element < 1) return false;
      std::size_t begin = 0;
      for (int n = 2; n <= op.element; ++n) {
        const std::size_t comma = value.find(',', begin);
        if (comma == std::string::npos) return false;
        begin = comma + 1;
      }
      const std::size_t after = value.find(',', begin);
      EditOp set{Edit::kSetKey, op.section, op.key, value.substr(0, begin) + op.value};
      if (after != std::string::npos) set.value += value.substr(after);
      SetKey(set, header);
      return true;
    }
    return false;
  }

  static constexpr std::size_t kNoHint = SIZE_MAX;
  std::vector<Line> lines_;
  std::string hintSection_;
  std::size_t hintIndex_ = kNoHint;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  const std::size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  std::string dir, base;
  SplitPath(path, &dir, &base);
  return dir.empty() ? "." : dir;
}

// New files get read and write for their owner and reading for others, at
// most; the process's umask may take more away.
constexpr mode_t kNewFileMode = 0644;

// A file that replaces a link holds the text of the file the link named:
// others may read it only where they could read that one.
mode_t ModeInPlaceOfLink(const struct stat& named) { return 0600 | (named.st_mode & kNewFileMode & 0044); }

enum class Found { kFile, kMissing, kRefused };

// Reads the regular file at path, following a link. kMissing when there is
// none (a link may name nothing); a pipe, device or folder is refused, not
// waited for.
Found ReadThrough(const std::string& path, std::string* text, struct stat* st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Found::kMissing : Found::kRefused;
  const bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && ReadAll(fd, *text);
  ::close(fd);
  return ok ? Found::kFile : Found::kRefused;
}

// The file a write works on, under its lock, as it was read then.
struct LockedFile {
  enum Kind { kRegular, kLink } kind = kRegular;
  int lock = -1;        // holds the lock: the file, or for a link its folder
  bool found = false;   // a file is there (for a link: one it names)
  struct stat st {};    // that file
  std::string text;     // and its bytes

  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() {
    if (lock >= 0) ::close(lock);
  }
};

bool LockWaiting(int fd) {
  int locked;
  while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return locked == 0;
}

enum class Locked { kHeld, kMissing, kFails };

// Takes the lock of the file at path and reads it. Writers lock the file
// itself; a link at path is never followed for that: its folder is locked
// instead, for as long as path stays that link. A writer that replaced the
// file while we waited leaves us holding the lock of the old one: then
// retry. With create, a missing file is created, exclusively, to hold the
// lock. kMissing when there is no file (and create is false); kFails for
// anything but a regular file or a link, and when it cannot be read.
Locked OpenLocked(const std::string& path, bool create, LockedFile* f) {
  for (;;) {
    struct stat seen {};
    int fd = -1;
    if (::lstat(path.c_str(), &seen) != 0) {
      if (errno != ENOENT) return Locked::kFails;
      if (!create) return Locked::kMissing;
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  kNewFileMode);
      if (fd < 0 && errno == EEXIST) continue;
    } else if (S_ISREG(seen.st_mode)) {
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;  // changed meanwhile
    } else if (S_ISLNK(seen.st_mode)) {
      fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
      return Locked::kFails;  // a folder, a pipe, a device
    }
    if (fd < 0) return Locked::kFails;
    struct stat held {};
    if (!LockWaiting(fd) || ::fstat(fd, &held) != 0) {
      ::close(fd);
      return Locked::kFails;
    }
    const bool link = S_ISDIR(held.st_mode);
    struct stat now {};
    const bool current =
        ::lstat(path.c_str(), &now) == 0 &&
        (link ? S_ISLNK(now.st_mode) && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino
              : S_ISREG(held.st_mode) && now.st_dev == held.st_dev && now.st_ino == held.st_ino);
    if (!current) {
      ::close(fd);
      continue;
    }
    f->lock = fd;
    if (!link) {
      f->kind = LockedFile::kRegular;
      f->found = true;
      f->st = held;
      return ReadAll(fd, f->text) ? Locked::kHeld : Locked::kFails;
    }
    f->kind = LockedFile::kLink;
    switch (ReadThrough(path, &f->text, &f->st)) {
      case Found::kFile:
        f->found = true;
        return Locked::kHeld;
      case Found::kMissing:
        return create ? Locked::kHeld : Locked::kMissing;
      case Found::kRefused:
        break;
    }
    return Locked::kFails;
  }
}

// A file at path may be written: a regular file needs write permission; a
// link is replaced, so what it names does not count.
bool MayReplace(const std::string& path, const LockedFile& f) {
  return f.kind == LockedFile::kLink || ::access(path.c_str(), W_OK) == 0;
}

// Writes content to a temporary file beside path and renames it over path,
// so readers see either the old or the new content, never a partial one. A
// regular file keeps its mode (and, for root, its owner); a link is
// replaced by a new file (ModeInPlaceOfLink), the file it named stays.
bool ReplaceFile(const std::string& path, const LockedFile& f, std::string_view content) {
  const bool keep = f.kind == LockedFile::kRegular;
  const mode_t mode = keep ? 0600 : f.found ? ModeInPlaceOfLink(f.st) : kNewFileMode;
  std::string tmp;
  const int fd = CreateTemporaryFor(path, mode, &tmp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content) && (!keep || ::fchmod(fd, f.st.st_mode & 07777) == 0);
  if (ok && keep && ::geteuid() == 0) {
    // Root keeps the owner too; should that fail, the new file is still valid.
    const int chowned = ::fchown(fd, f.st.st_uid, f.st.st_gid);
    (void)chowned;
  }
  // The content is on disk before the rename; the lock goes with the close.
  ok = ok && ::fsync(fd) == 0 && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  ::close(fd);
  return ok;
}

// Applies the edits to the file under its lock, after reading it afresh,
// and replaces it once. False when the file cannot be written; it then
// stays as it was. *allApplied: whether every element edit found its element.
bool WriteEdits(const std::string& path, const std::vector<EditOp>& ops, const std::string* readBefore = nullptr,
                const EditableText* applied = nullptr, bool* allApplied = nullptr) {
  bool creates = false;
  for (const EditOp& op : ops) creates = creates || op.Creates();
  LockedFile f;
  const Locked locked = OpenLocked(path, creates, &f);
  if (allApplied != nullptr) *allApplied = locked != Locked::kMissing;
  if (locked == Locked::kMissing) return true;  // nothing to delete
  bool ok = false;
  if (locked == Locked::kHeld && MayReplace(path, f)) {
    // Under the file's lock, a temporary file nobody holds is left over.
    RemoveAbandonedTemporaries(path);
    std::string updated;
    if (applied != nullptr && *readBefore == f.text) {
      updated = applied->Text();  // nobody wrote meanwhile: the edits are applied already
    } else {
      EditableText edited(f.text);
      bool all = true;
      for (const EditOp& op : ops) all = edited.Apply(op) && all;
      if (allApplied != nullptr) *allApplied = all;
      updated = edited.Text();
    }
    ok = updated == f.text || ReplaceFile(path, f, updated);
  }
  Invalidate(path);
  return ok;
}

// ---- the write batch -----------------------------------------------------------

// A file the batch has written to.
struct PendingFile {
  std::string kitPath;  // as its first writer named it
  std::string mapped;   // file-system path as mapped
  std::string path;     // the same
  bool created = false;       // missing when the batch first wrote to it
  bool dirWritable = true;    // a changed file can replace the old one
  std::vector<EditOp> ops;    // to apply to the file as it is when written
  std::string readText;       // the file as first read
  EditableText text;          // the same with ops applied
  std::shared_ptr<const Document> doc;  // parse of text; null after a change
};

struct BatchState {
  int depth = 0;
  unsigned generation = 0;  // a forked child starts a new one
  std::vector<PendingFile> files;  // in the order of their first write
  // Kit paths the batch has met, by the index of their file: one kit path
  // names one file for as long as the batch holds it.
  std::unordered_map<std::string, std::size_t> byKitPath;
  std::vector<std::string> failed;
};

thread_local BatchState tBatch;

// A child forked while a batch lives starts without it: what the parent
// gathered is the parent's to write.
void ForgetBatchInChild() {
  tBatch.depth = 0;
  ++tBatch.generation;
  tBatch.files.clear();
  tBatch.byKitPath.clear();
  tBatch.failed.clear();
}

[[maybe_unused]] const int gForkHandler = ::pthread_atfork(nullptr, nullptr, ForgetBatchInChild);

PendingFile* FindPending(const std::string& path) {
  for (PendingFile& f : tBatch.files)
    if (f.path == path) return &f;
  // A file the batch creates is reached by any letter case of its name,
  // as the path mapping finds it once it exists.
  std::string dir, base;
  SplitPath(path, &dir, &base);
  for (PendingFile& f : tBatch.files) {
    if (!f.created) continue;
    std::string fileDir, fileBase;
    SplitPath(f.path, &fileDir, &fileBase);
    if (fileDir == dir && EqualsNoCase(fileBase, base)) return &f;
  }
  return nullptr;
}

enum class Prepared { kReady, kNothingToDo, kFails };

// What a first write of the batch to a file needs: the file's text, and the
// checks by which a single write fails at once.
Prepared Prepare(const std::string& path, const EditOp& op, PendingFile* f) {
  const std::string dir = DirectoryOf(path);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Prepared::kFails;
    if (!op.Creates()) return Prepared::kNothingToDo;  // nothing to delete
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return Prepared::kFails;
    f->created = true;
    return Prepared::kReady;
  }
  // As the commit will find it: a regular file to replace, or a link that
  // a new file replaces, holding the text of the file it names, if any.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return Prepared::kFails;
  if (S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) return Prepared::kFails;
  std::string text;
  switch (ReadThrough(path, &text, &st)) {
    case Found::kFile:
      break;
    case Found::kMissing:
      if (!op.Creates()) return Prepared::kNothingToDo;
      break;
    case Found::kRefused:
      return Prepared::kFails;
  }
  f->text = EditableText(text);
  f->readText = std::move(text);
  f->dirWritable = ::access(dir.c_str(), W_OK | X_OK) == 0;
  return Prepared::kReady;
}

bool WritePending(PendingFile& f) {
  if (f.ops.empty()) return true;
  const bool ok = WriteEdits(f.path, f.ops, &f.readText, &f.text);
  Invalidate(f.mapped);
  if (!ok) tBatch.failed.push_back(f.kitPath);
  return ok;
}

bool WriteAllPending() {
  std::vector<PendingFile> files = std::move(tBatch.files);
  tBatch.files.clear();
  tBatch.byKitPath.clear();
  bool ok = true;
  for (PendingFile& f : files) ok = WritePending(f) && ok;
  return ok;
}

// Writes what the batch holds for the file now. True when it wrote.
bool WritePendingOf(const std::string& mappedPath) {
  if (tBatch.files.empty() || mappedPath.empty()) return false;
  PendingFile* f = FindPending(mappedPath);
  if (f == nullptr) return false;
  PendingFile taken = std::move(*f);
  tBatch.files.erase(tBatch.files.begin() + (f - tBatch.files.data()));
  tBatch.byKitPath.clear();
  WritePending(taken);
  return !taken.ops.empty();
}

PendingFile* PendingOfKitPath(const char* kitPath) {
  const auto it = tBatch.byKitPath.find(kitPath);
  return it != tBatch.byKitPath.end() ? &tBatch.files[it->second] : nullptr;
}

void Remember(const char* kitPath, const PendingFile* f) {
  tBatch.byKitPath.emplace(kitPath, static_cast<std::size_t>(f - tBatch.files.data()));
}

// *applied: whether an element edit found its element.
bool Defer(const char* kitPath, Edit edit, std::string_view section, std::string_view key, std::string_view value,
           int element = 0, bool* applied = nullptr) {
  if (applied != nullptr) *applied = false;
  PendingFile* f = PendingOfKitPath(kitPath);
  std::string mappedPath;
  if (f == nullptr) {
    mappedPath = MapPath(kitPath);
    if (mappedPath.empty()) return false;
  }
  section = Trim(section);
  key = Trim(key);
  if (!TextsAcceptable(edit, section, key, value)) return false;
  EditOp op{edit, std::string(section), std::string(key), std::string(value), element};
  if (f == nullptr) {
    const std::string& path = mappedPath;
    f = FindPending(path);
    if (f == nullptr) {
      PendingFile fresh;
      switch (Prepare(path, op, &fresh)) {
        case Prepared::kFails:
          return false;
        case Prepared::kNothingToDo:
          return true;
        case Prepared::kReady:
          break;
      }
      fresh.kitPath = kitPath;
      fresh.mapped = mappedPath;
      fresh.path = path;
      f = &tBatch.files.emplace_back(std::move(fresh));
    }
    Remember(kitPath, f);
  }
  if (!f->dirWritable) {
    // Only a write that changes nothing can succeed.
    const std::string before = f->text.Text();
    const bool done = f->text.Apply(op);
    if (f->text.Text() == before) {
      if (applied != nullptr) *applied = done;
      return true;
    }
    f->text = EditableText(before);
    return false;
  }
  const bool done = f->text.Apply(op);
  if (applied != nullptr) *applied = done;
  if (!done) return true;
  f->ops.push_back(std::move(op));
  f->doc.reset();
  return true;
}

// The file as this thread's batch has written it, or nullptr when the
// batch holds nothing for it.
std::shared_ptr<const Document> BatchedDocument(const char* kitPath) {
  if (tBatch.files.empty() || kitPath == nullptr) return nullptr;
  PendingFile* f = PendingOfKitPath(kitPath);
  if (f == nullptr) {
    const std::string mapped = MapPath(kitPath);
    if (mapped.empty()) return nullptr;
    f = FindPending(mapped);
    if (f == nullptr) return nullptr;
    Remember(kitPath, f);
  }
  if (f->doc == nullptr) f->doc = std::make_shared<const Document>(Parse(f->text.Text()));
  return f->doc;
}

}  // namespace

const Section* Document::FindSection(std::string_view name) const {
  const FoldedName folded(Trim(name));
  for (const Section& s : sections)
    if (folded == s.folded) return &s;
  return nullptr;
}

const Entry* Document::FindEntry(const Section& section, std::string_view key) {
  const FoldedName folded(Trim(key));
  for (const Entry& e : section.entries)
    if (folded == e.folded) return &e;
  return nullptr;
}

Document Parse(std::string_view text) {
  Document doc;
  Section* current = nullptr;
  for (const RawLine& l : SplitLines(text)) {
    const std::string_view line = text.substr(l.offset, l.length);
    const LineMeaning m = Classify(line);
    if (m.kind == LineMeaning::kSection) {
      current = &doc.sections.emplace_back();
      current->name = m.name;
      current->folded = Folded(m.name);
    } else if (m.kind == LineMeaning::kKey && current != nullptr) {
      current->entries.push_back(
          {std::string(m.name), Folded(m.name), std::string(Unquote(Trim(line.substr(m.valueStart))))});
    }
  }
  return doc;
}

std::shared_ptr<const Document> LoadUncached(const std::string& path) {
  Stamp stamp;
  timespec readTime{};
  std::string text;
  if (!ReadText(path, &stamp, &readTime, &text)) return nullptr;
  return std::make_shared<const Document>(Parse(text));
}

std::shared_ptr<const Document> Load(std::string_view pathView, const struct stat* known) {
  if (known != nullptr) {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const auto it = Cache().find(pathView);
    if (it != Cache().end() && !it->second.unsettledText && it->second.stamp == Stamp::Of(*known))
      return it->second.doc;
  }
  const std::string path(pathView);
  struct stat st;
  if (known == nullptr) {
    if (::stat(path.c_str(), &st) != 0) {
      Invalidate(path);
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const auto it = Cache().find(path);
    if (it != Cache().end() && !it->second.unsettledText && it->second.stamp == Stamp::Of(st)) return it->second.doc;
  }
  Stamp stamp;
  timespec readTime{};
  std::string text;
  if (!ReadText(path, &stamp, &readTime, &text)) {
    Invalidate(path);
    return nullptr;
  }
  const bool settled = StampIsSettled(stamp, readTime);
  {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const auto it = Cache().find(path);
    if (it != Cache().end() && it->second.stamp == stamp && it->second.unsettledText == text) {
      if (settled) it->second.unsettledText.reset();
      return it->second.doc;
    }
  }
  auto doc = std::make_shared<const Document>(Parse(text));
  std::lock_guard<std::mutex> lock(gCacheMutex);
  if (Cache().size() >= kMaxCachedFiles) Cache().clear();
  CacheEntry& entry = Cache()[path];
  entry.stamp = stamp;
  entry.doc = doc;
  entry.unsettledText.reset();
  if (!settled) entry.unsettledText = std::move(text);
  return doc;
}

void Invalidate(const std::string& path) {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  Cache().erase(path);
}

bool Modify(const std::string& mappedPath, Edit edit, std::string_view section, std::string_view key,
            std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!TextsAcceptable(edit, section, key, value)) return false;
  WritePendingOf(mappedPath);
  const bool ok = WriteEdits(mappedPath, {EditOp{edit, std::string(section), std::string(key), std::string(value)}});
  Invalidate(mappedPath);
  return ok;
}

bool WriteBatched(const std::string& mappedPath) { return WritePendingOf(mappedPath); }

ElementWrite ModifyElement(const std::string& mappedPath, std::string_view section, std::string_view key, int n,
                           std::string_view element) {
  section = Trim(section);
  key = Trim(key);
  if (!TextsAcceptable(Edit::kSetElement, section, key, element)) return ElementWrite::kFailed;
  WritePendingOf(mappedPath);
  bool applied = false;
  const bool ok = WriteEdits(mappedPath, {EditOp{Edit::kSetElement, std::string(section), std::string(key),
                                                 std::string(element), n}},
                             nullptr, nullptr, &applied);
  Invalidate(mappedPath);
  if (!ok) return ElementWrite::kFailed;
  return applied ? ElementWrite::kWritten : ElementWrite::kNoElement;
}

bool RewriteBytes(const std::string& mappedPath, const ByteEdit& edit) {
  WritePendingOf(mappedPath);
  LockedFile f;
  bool ok = false;
  std::uint64_t offset = 0;
  std::string bytes;
  if (OpenLocked(mappedPath, false, &f) == Locked::kHeld && f.found && edit(f.text, &offset, &bytes) &&
      offset <= f.text.size() && bytes.size() <= f.text.size() - offset) {
    if (f.kind == LockedFile::kRegular && f.st.st_nlink == 1) {
      // The file we hold the lock of, written where it is.
      const int fd = ::open(mappedPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st {};
      ok = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == f.st.st_dev && st.st_ino == f.st.st_ino;
      std::string_view rest = bytes;
      auto at = static_cast<off_t>(offset);
      while (ok && !rest.empty()) {
        const ssize_t n = ::pwrite(fd, rest.data(), rest.size(), at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
          rest.remove_prefix(static_cast<std::size_t>(n));
          at += n;
        }
      }
      if (fd >= 0) ok = ::close(fd) == 0 && ok;
    } else if (MayReplace(mappedPath, f)) {
      // A link or a file with further names is not written through.
      RemoveAbandonedTemporaries(mappedPath);
      std::string updated = f.text;
      updated.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
      ok = updated == f.text || ReplaceFile(mappedPath, f, updated);
    }
  }
  // Same length and possibly the same file time: drop the cached copy.
  Invalidate(mappedPath);
  return ok;
}

}  // namespace plat::ini

namespace plat {

namespace {

// Names, each NUL-terminated, then one more NUL; cut to fit with both
// terminators kept. Returns the characters copied before the final NUL.
std::uint32_t CopyNameList(const std::vector<std::string_view>& names, char* dst, std::uint32_t size) {
  std::string list;
  for (std::string_view n : names) {
    list.append(n);
    list.push_back('\0');
  }
  if (size == 1) {
    dst[0] = '\0';
    return 0;
  }
  if (list.size() + 1 <= size) {
    std::memcpy(dst, list.data(), list.size());
    dst[list.size()] = '\0';
    if (list.empty()) dst[1] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  std::memcpy(dst, list.data(), size - 2);
  dst[size - 2] = '\0';
  dst[size - 1] = '\0';
  return size - 2;
}

std::vector<std::string_view> DistinctNames(const std::vector<std::string_view>& all) {
  std::vector<std::string_view> names;
  for (std::string_view n : all) {
    bool seen = false;
    for (std::string_view m : names) seen = seen || EqualsNoCase(n, m);
    if (!seen) names.push_back(n);
  }
  return names;
}

std::shared_ptr<const ini::Document> LoadKitFile(const char* path) {
  if (path == nullptr) return nullptr;
  if (std::shared_ptr<const ini::Document> batched = ini::BatchedDocument(path)) return batched;
  // A path that exists as written needs no mapping: one stat serves both.
  struct stat st;
  if (std::strchr(path, '\\') == nullptr && std::strchr(path, ':') == nullptr && std::strchr(path, '/') != nullptr) {
    if (::stat(path, &st) == 0) return ini::Load(path, &st);
  } else if (const std::string direct = SlashPath(path); !direct.empty() && ::stat(direct.c_str(), &st) == 0) {
    return ini::Load(direct, &st);
  }
  const std::string mapped = MapPath(path);
  return mapped.empty() ? nullptr : ini::Load(mapped);
}

}  // namespace

std::shared_ptr<const ini::Document> ReadProfileDocument(const char* path) { return LoadKitFile(path); }

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* dst,
                                      std::uint32_t size, const char* path) {
  if (dst == nullptr || size == 0) return 0;
  const std::shared_ptr<const ini::Document> doc = LoadKitFile(path);
  if (section == nullptr) {
    std::vector<std::string_view> all;
    if (doc)
      for (const ini::Section& s : doc->sections) all.push_back(s.name);
    return CopyNameList(DistinctNames(all), dst, size);
  }
  const ini::Section* sec = doc ? doc->FindSection(section) : nullptr;
  if (key == nullptr) {
    std::vector<std::string_view> all;
    if (sec)
      for (const ini::Entry& e : sec->entries) all.push_back(e.key);
    return CopyNameList(DistinctNames(all), dst, size);
  }
  const ini::Entry* entry = sec ? ini::Document::FindEntry(*sec, key) : nullptr;
  const std::string_view value = entry != nullptr ? std::string_view(entry->value) : std::string_view(def ? def : "");
  const auto room = static_cast<std::int32_t>(std::min<std::uint32_t>(size, INT32_MAX));
  return static_cast<std::uint32_t>(CopyText(dst, room, value));
}

std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t def, const char* path) {
  if (section == nullptr || key == nullptr) return def;
  const std::shared_ptr<const ini::Document> doc = LoadKitFile(path);
  const ini::Section* sec = doc ? doc->FindSection(section) : nullptr;
  const ini::Entry* entry = sec ? ini::Document::FindEntry(*sec, key) : nullptr;
  if (entry == nullptr) return def;
  // atoi: optional sign, then leading digits; anything else reads 0.
  const std::string& v = entry->value;
  std::size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
    if (n < (1LL << 40)) n = n * 10 + (v[i] - '0');
  return static_cast<std::int32_t>(negative ? -n : n);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
  if (section == nullptr || path == nullptr) return false;
  const ini::Edit edit = key == nullptr     ? ini::Edit::kDeleteSection
                         : value == nullptr ? ini::Edit::kDeleteKey
                                            : ini::Edit::kSetKey;
  const std::string_view keyText = key != nullptr ? key : "";
  const std::string_view valueText = value != nullptr ? value : "";
  if (ini::tBatch.depth > 0) return ini::Defer(path, edit, section, keyText, valueText);
  const std::string mapped = MapPath(path);
  if (mapped.empty()) return false;
  return ini::Modify(mapped, edit, section, keyText, valueText);
}

ElementWrite WritePrivateProfileElement(const char* section, const char* key, int n, const char* element,
                                        const char* path) {
  if (section == nullptr || key == nullptr || element == nullptr || path == nullptr) return ElementWrite::kFailed;
  if (ini::tBatch.depth > 0) {
    bool applied = false;
    if (!ini::Defer(path, ini::Edit::kSetElement, section, key, element, n, &applied)) return ElementWrite::kFailed;
    return applied ? ElementWrite::kWritten : ElementWrite::kNoElement;
  }
  const std::string mapped = MapPath(path);
  if (mapped.empty()) return ElementWrite::kFailed;
  return ini::ModifyElement(mapped, section, key, n, element);
}

ProfileWriteBatch::ProfileWriteBatch() : generation_(ini::tBatch.generation) { ++ini::tBatch.depth; }

ProfileWriteBatch::~ProfileWriteBatch() {
  if (generation_ != ini::tBatch.generation) return;  // made before a fork, in the parent
  if (ini::tBatch.depth == 1) Commit();
  --ini::tBatch.depth;
}

std::vector<std::string> ProfileWriteBatch::PendingFiles() const {
  std::vector<std::string> paths;
  for (const ini::PendingFile& f : ini::tBatch.files)
    if (!f.ops.empty()) paths.push_back(f.path);
  return paths;
}

bool ProfileWriteBatch::Commit() {
  ini::WriteAllPending();
  failed_ = std::move(ini::tBatch.failed);
  ini::tBatch.failed.clear();
  return failed_.empty();
}

}  // namespace plat
