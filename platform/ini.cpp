#include "ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "ini_file.h"
#include "paths.h"
#include "text.h"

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

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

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
};

// File times advance in clock ticks, so a file changed within a tick of
// being read may change again without a new time. Such a copy is not kept;
// files whose times carry no nanoseconds get a margin for whole-second
// (or two-second) file systems.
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

std::shared_ptr<const Document> ReadAndParse(const std::string& path, Stamp* stamp, timespec* readTime) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  ::clock_gettime(CLOCK_REALTIME, readTime);
  struct stat st;
  std::string text;
  const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && ReadAll(fd, text);
  ::close(fd);
  if (!ok) return nullptr;
  *stamp = Stamp::Of(st);
  return std::make_shared<const Document>(Parse(text));
}

// ---- writing -----------------------------------------------------------------

bool HasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool TextsAcceptable(Edit edit, std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
  if (edit == Edit::kSetKey || edit == Edit::kDeleteKey) {
    if (HasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    // Such a line would read as a section header or a comment.
    if (!key.empty() && (key.front() == '[' || key.front() == ';')) return false;
  }
  if (edit == Edit::kSetKey && HasLineBreak(value)) return false;
  return true;
}

// The new file content after the edit, or the old one when nothing changes.
std::string ApplyEdit(const std::string& text, Edit edit, std::string_view section, std::string_view key,
                      std::string_view value) {
  const std::vector<RawLine> lines = SplitLines(text);
  std::string newline = "\n";
  for (const RawLine& l : lines) {
    if (l.endLength > 0) {
      newline = l.endLength == 2 ? "\r\n" : "\n";
      break;
    }
  }
  auto lineText = [&](std::size_t i) { return std::string_view(text).substr(lines[i].offset, lines[i].length); };
  // The end given to an unterminated last line before text goes after it.
  // One ending in CR gets CR LF, so that CR stays part of the line.
  auto endFor = [&](std::string_view line) -> std::string {
    return !line.empty() && line.back() == '\r' ? "\r\n" : newline;
  };

  std::vector<LineMeaning> meaning(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) meaning[i] = Classify(lineText(i));

  // Lines [begin, end) of every section of that name, the header included.
  struct Span {
    std::size_t begin, end;
  };
  std::vector<Span> spans;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (meaning[i].kind != LineMeaning::kSection || !EqualsNoCase(meaning[i].name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && meaning[end].kind != LineMeaning::kSection) ++end;
    spans.push_back({i, end});
  }

  std::vector<bool> drop(lines.size(), false);
  std::size_t replaceAt = SIZE_MAX;
  std::string replacement;
  std::size_t insertAfter = SIZE_MAX;  // SIZE_MAX with a non-empty insertion: at the end of the file
  std::string insertion;

  switch (edit) {
    case Edit::kAddSection:
      if (!spans.empty()) return text;
      insertion = "[" + std::string(section) + "]" + newline;
      break;
    case Edit::kDeleteSection:
      for (const Span& s : spans)
        for (std::size_t i = s.begin; i < s.end; ++i) drop[i] = true;
      break;
    case Edit::kDeleteKey:
      if (spans.empty()) return text;
      for (std::size_t i = spans[0].begin + 1; i < spans[0].end; ++i)
        if (meaning[i].kind == LineMeaning::kKey && EqualsNoCase(meaning[i].name, key)) drop[i] = true;
      break;
    case Edit::kSetKey: {
      const std::string keyLine = std::string(key) + "=" + std::string(value);
      if (spans.empty()) {
        insertion = "[" + std::string(section) + "]" + newline + keyLine + newline;
        break;
      }
      const Span s = spans[0];
      for (std::size_t i = s.begin + 1; i < s.end && replaceAt == SIZE_MAX; ++i) {
        if (meaning[i].kind != LineMeaning::kKey || !EqualsNoCase(meaning[i].name, key)) continue;
        // Keep the key as written, the '=' and the blanks after it; a value
        // that begins with blanks of its own brings its own layout.
        const std::string_view line = lineText(i);
        std::size_t v = meaning[i].valueStart;
        const bool ownLayout = !value.empty() && (value.front() == ' ' || value.front() == '\t');
        while (!ownLayout && v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
        replaceAt = i;
        replacement = std::string(line.substr(0, v)) + std::string(value);
      }
      if (replaceAt == SIZE_MAX) {
        insertAfter = s.begin;
        for (std::size_t i = s.begin + 1; i < s.end; ++i)
          if (!Trim(lineText(i)).empty()) insertAfter = i;
        insertion = keyLine + newline;
      }
      break;
    }
  }

  std::string out;
  out.reserve(text.size() + insertion.size() + replacement.size() + 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (drop[i]) continue;
    const RawLine& l = lines[i];
    if (i == replaceAt) {
      out += replacement;
      out.append(text, l.offset + l.length, l.endLength);
    } else {
      out.append(text, l.offset, l.length + l.endLength);
    }
    if (i == insertAfter) {
      if (l.endLength == 0) out += endFor(lineText(i));
      out += insertion;
    }
  }
  if (insertAfter == SIZE_MAX && !insertion.empty()) {
    if (!out.empty() && out.back() != '\n') out += endFor(out);
    out += insertion;
  }
  return out;
}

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

// Writes a temporary file beside path and renames it over path, so readers
// see either the old or the new content, never a partial one.
bool ReplaceFile(const std::string& path, const struct stat& old, std::string_view content) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content) && ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok && ::geteuid() == 0) {
    // Root keeps the owner too; should that fail, the new file is still valid.
    const int chowned = ::fchown(fd, old.st_uid, old.st_gid);
    (void)chowned;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Opens path and takes its exclusive lock. A writer that replaced the file
// while we waited leaves us holding the lock of the old inode; then retry.
// Returns -1 when the file does not exist (and create is false) or cannot be
// opened.
int OpenLocked(const std::string& path, bool create, struct stat* st) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat byPath;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0 || ::fstat(fd, st) != 0) {
      ::close(fd);
      return -1;
    }
    if (::stat(path.c_str(), &byPath) == 0 && byPath.st_dev == st->st_dev && byPath.st_ino == st->st_ino) return fd;
    ::close(fd);
  }
}

std::string ResolveLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

}  // namespace

const Section* Document::FindSection(std::string_view name) const {
  const std::string folded = Folded(Trim(name));
  for (const Section& s : sections)
    if (s.folded == folded) return &s;
  return nullptr;
}

const Entry* Document::FindEntry(const Section& section, std::string_view key) {
  const std::string folded = Folded(Trim(key));
  for (const Entry& e : section.entries)
    if (e.folded == folded) return &e;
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
  return ReadAndParse(path, &stamp, &readTime);
}

std::shared_ptr<const Document> Load(std::string_view pathView, const struct stat* known) {
  if (known != nullptr) {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const auto it = Cache().find(pathView);
    if (it != Cache().end() && it->second.stamp == Stamp::Of(*known)) return it->second.doc;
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
    if (it != Cache().end() && it->second.stamp == Stamp::Of(st)) return it->second.doc;
  }
  Stamp stamp;
  timespec readTime{};
  std::shared_ptr<const Document> doc = ReadAndParse(path, &stamp, &readTime);
  std::lock_guard<std::mutex> lock(gCacheMutex);
  if (doc == nullptr || !StampIsSettled(stamp, readTime)) {
    Cache().erase(path);
  } else {
    if (Cache().size() >= kMaxCachedFiles) Cache().clear();
    Cache()[path] = {stamp, doc};
  }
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
  const std::string path = ResolveLink(mappedPath);
  const bool creates = edit == Edit::kSetKey || edit == Edit::kAddSection;
  struct stat st;
  const int fd = OpenLocked(path, creates, &st);
  if (fd < 0) return !creates && errno == ENOENT;  // nothing to delete
  bool ok = false;
  std::string text;
  if (::access(path.c_str(), W_OK) == 0 && ReadAll(fd, text)) {
    const std::string updated = ApplyEdit(text, edit, section, key, value);
    ok = updated == text || ReplaceFile(path, st, updated);
  }
  Invalidate(mappedPath);
  Invalidate(path);
  ::close(fd);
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
  const std::string mapped = MapPath(path);
  if (mapped.empty()) return false;
  if (key == nullptr) return ini::Modify(mapped, ini::Edit::kDeleteSection, section);
  if (value == nullptr) return ini::Modify(mapped, ini::Edit::kDeleteKey, section, key);
  return ini::Modify(mapped, ini::Edit::kSetKey, section, key, value);
}

}  // namespace plat
