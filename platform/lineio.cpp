#include "platform/lineio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace plat {

namespace {

// A regular file with one name is written in place. A link, or a file with
// further names, is not written through: a new file replaces it, as the
// profile writer replaces it. A missing file is not made, a pipe or a
// device not written.
enum class Way { kInPlace, kReplace, kNone };

Way WayToWrite(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Way::kNone;
  if (S_ISLNK(st.st_mode)) return Way::kReplace;
  if (!S_ISREG(st.st_mode)) return Way::kNone;
  return st.st_nlink > 1 ? Way::kReplace : Way::kInPlace;
}

}  // namespace

bool ReadLines(const char* path, std::vector<FileLine>& lines) {
  lines.clear();
  const std::string mapped = MapPath(path ? path : "");
  if (mapped.empty()) return false;
  ini::WriteBatched(mapped);
  // A pipe or a device has no lines: it is neither waited for nor read.
  const int fd = ::open(mapped.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string text;
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return false;

  std::size_t pos = 0;
  while (pos < text.size()) {
    FileLine line;
    line.offset = pos;
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      line.text = text.substr(pos);
      pos = text.size();
    } else {
      const bool crlf = nl > pos && text[nl - 1] == '\r';
      line.text = text.substr(pos, nl - pos - (crlf ? 1 : 0));
      line.endLength = crlf ? 2 : 1;
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
  return true;
}

bool OverwriteBytes(const char* path, std::uint64_t offset, std::string_view bytes) {
  const std::string mapped = MapPath(path ? path : "");
  if (mapped.empty()) return false;
  ini::WriteBatched(mapped);
  switch (WayToWrite(mapped)) {
    case Way::kNone:
      return false;
    case Way::kReplace:
      return ini::ReplaceBytes(mapped, offset, bytes);
    case Way::kInPlace:
      break;
  }
  const int fd = OpenWithoutLinks(mapped, O_WRONLY, kSharedFileMode);
  // A link or a second name put there meanwhile is refused: replace it.
  if (fd < 0) return WayToWrite(mapped) == Way::kReplace && ini::ReplaceBytes(mapped, offset, bytes);
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && offset <= static_cast<std::uint64_t>(st.st_size) &&
            bytes.size() <= static_cast<std::uint64_t>(st.st_size) - offset;
  std::uint64_t at = offset;
  while (ok && !bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
  }
  ok = (::close(fd) == 0) && ok;
  // Same length and possibly the same file time: drop this process's cached copy.
  ini::Invalidate(mapped);
  return ok;
}

}  // namespace plat
