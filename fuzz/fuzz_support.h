// Helpers shared by the fuzz targets: a private scratch directory, file
// writing, splitting an input into its parts, and checks that abort.
//
// Inputs are text: a parameter line of fields separated by '|', then the
// file(s) the target works on; targets with several files separate them by
// a line holding only "%%".
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"

// A failed check is a finding: libFuzzer reports the abort with the input.
#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);    \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace qzfuzz {

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

inline void RemoveTree(const std::string& path) { ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// libFuzzer ends a run with _Exit, so a process cannot clean up after
// itself: scratch directories "qzfuzz.<pid>.*" of processes that are gone
// are removed by the next one.
inline void RemoveStaleScratchDirs(const std::string& base) {
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.substr(0, 7) != "qzfuzz.") continue;
    char* end = nullptr;
    const long pid = std::strtol(e->d_name + 7, &end, 10);
    if (end == e->d_name + 7 || *end != '.' || pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) RemoveTree(base + "/" + e->d_name);
  }
  ::closedir(dir);
}

// This process's scratch directory under $TMPDIR (else /tmp).
inline const std::string& ScratchDir() {
  static const std::string* const dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    RemoveStaleScratchDirs(base);
    std::string pattern = base + "/qzfuzz." + std::to_string(::getpid()) + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return new std::string(pattern);  // kept for the life of the process
  }();
  return *dir;
}

inline std::string ScratchPath(std::string_view name) { return ScratchDir() + "/" + std::string(name); }

// Writes bytes to path and gives the file a modification time of its own,
// well in the past: the profile functions may then cache it, and no two
// contents written by this process share a time.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  static std::int64_t serial = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  ++serial;
  const timespec times[2] = {{1'000'000'000 + serial, 1}, {1'000'000'000 + serial, 1}};
  FUZZ_CHECK(::futimens(fd, times) == 0);
  ::close(fd);
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// The kit of this process: no registry; the root is the scratch directory,
// the logical and physical configuration files are LOGICAL.INI and
// PHYSICAL.INI in it (written by the target).
inline void UseScratchKit() {
  ::setenv("QZ_REGISTRY", ScratchPath("registry.ini").c_str(), 1);
  FUZZ_CHECK(KVTSDKChangeRoot(ScratchDir().c_str()) == 1);
  FUZZ_CHECK(KVTSDKChangeLogConfFile("LOGICAL.INI") == 1);
  FUZZ_CHECK(KVTSDKChangePhyConfFile("PHYSICAL.INI") == 1);
}

// The first line (without its line end) and the rest.
inline std::string_view TakeLine(std::string_view& text) {
  const std::size_t nl = text.find('\n');
  std::string_view line = text.substr(0, nl);
  text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Fields of a parameter line, cut at '|' and at NUL (texts passed on as C
// strings end there); missing fields read as empty.
class Fields {
 public:
  explicit Fields(std::string_view line) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = line.find('|', start);
      std::string_view f = line.substr(start, bar == std::string_view::npos ? line.npos : bar - start);
      fields_.emplace_back(f.substr(0, f.find('\0')));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  }
  const std::string& Text(std::size_t i) const {
    static const std::string empty;
    return i < fields_.size() ? fields_[i] : empty;
  }
  // The field as a decimal number clamped to [lo, hi]; def when it holds none.
  std::int64_t Number(std::size_t i, std::int64_t lo, std::int64_t hi, std::int64_t def) const {
    const std::string& t = Text(i);
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str()) return def;
    return v < lo ? lo : v > hi ? hi : v;
  }

 private:
  std::vector<std::string> fields_;
};

// The two-character escapes \n and \r in a field stand for LF and CR.
inline std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size() && (field[i + 1] == 'n' || field[i + 1] == 'r')) {
      out += field[++i] == 'n' ? '\n' : '\r';
    } else {
      out += field[i];
    }
  }
  return out;
}

// Splits text at lines holding only "%%".
inline std::vector<std::string_view> SplitFiles(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t pos = 0;;) {
    const std::size_t sep = text.find("%%", pos);
    const bool atLine = sep != std::string_view::npos && (sep == 0 || text[sep - 1] == '\n') &&
                        (sep + 2 == text.size() || text[sep + 2] == '\n');
    if (sep == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    if (atLine) {
      parts.push_back(text.substr(start, sep - start));
      start = pos = std::min(sep + 3, text.size());
    } else {
      pos = sep + 1;
    }
  }
}

// A caller buffer of exactly size bytes (none for size <= 0): any write past
// it is caught by AddressSanitizer.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::int64_t size) : size_(size), data_(static_cast<char*>(std::malloc(size > 0 ? size : 0))) {
    if (size_ > 0) std::memset(data_, 'x', static_cast<std::size_t>(size_));
  }
  ~ExactBuffer() { std::free(data_); }
  ExactBuffer(const ExactBuffer&) = delete;
  ExactBuffer& operator=(const ExactBuffer&) = delete;
  char* data() const { return data_; }
  std::int32_t size() const { return static_cast<std::int32_t>(size_); }
  // A terminator lies within the buffer.
  bool Terminated() const { return size_ > 0 && std::memchr(data_, '\0', static_cast<std::size_t>(size_)) != nullptr; }

 private:
  std::int64_t size_;
  char* data_;
};

}  // namespace qzfuzz
