/*
 * Maps a kit path, reads the file whole and cuts it into lines that carry their byte offsets.
 * Rewrites go through ini::RewriteBytes, which supplies the text under its lock, so the offsets a
 * callback works with belong to the very bytes being changed. ReadLines takes no such lock, so its
 * offsets describe the file only as it was when read.
 */
#include "platform/lineio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace plat {

namespace {

void SplitIntoLines(const std::string& text, std::vector<FileLine>& lines) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    FileLine line;
    line.offset = pos;
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      line.text = text.substr(pos);
      pos = text.size();
    } else {
      // For "a\r\nb" the LF is at 2, so the text is "a", endLength is 2 and the next line starts
      // at 3. Without nl > pos, a text that begins with LF would index before its start.
      const bool crlf = nl > pos && text[nl - 1] == '\r';
      line.text = text.substr(pos, nl - pos - (crlf ? 1 : 0));
      line.endLength = crlf ? 2 : 1;
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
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
    // Tested before the append, so an oversized file fails with lines left empty.
    if (text.size() + static_cast<std::size_t>(n) > ini::kMaxFileSize) {
      ok = false;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return false;
  SplitIntoLines(text, lines);
  return true;
}

bool RewriteLines(const char* path, const LineEdit& edit) {
  const std::string mapped = MapPath(path ? path : "");
  if (mapped.empty()) return false;
  return ini::RewriteBytes(mapped, [&edit](std::string_view text, std::uint64_t* offset, std::string* bytes) {
    std::vector<FileLine> lines;
    SplitIntoLines(std::string(text), lines);
    return edit(lines, offset, bytes);
  });
}

bool OverwriteBytes(const char* path, std::uint64_t offset, std::string_view bytes) {
  return RewriteLines(path, [&](const std::vector<FileLine>&, std::uint64_t* at, std::string* written) {
    *at = offset;
    *written = bytes;
    return true;
  });
}

}  // namespace plat
