#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace plat {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring ASCII case; the
// alphabetically first when several do. Empty when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    if (!EqualsNoCase(e->d_name, name)) continue;
    if (best.empty() || best > e->d_name) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string SlashPath(std::string_view kitPath) {
  std::string path(kitPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  // A name without any directory part names no file.
  if (path.find('/') == std::string::npos) return {};
  // A drive prefix is dropped: "C:\x" becomes "/x", "C:x" becomes "x".
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') path.erase(0, 2);
  return path;
}

std::string MapPath(std::string_view kitPath) {
  const std::string path = SlashPath(kitPath);
  if (path.empty() || Exists(path)) return path;

  const bool absolute = path[0] == '/';
  std::string result = absolute ? "/" : "";
  bool resolving = true;  // false once a component is missing: the rest is kept as written
  for (const std::string& part : SplitComponents(path)) {
    const std::string dir = result;
    if (!result.empty() && result.back() != '/') result += '/';
    std::string name = part;
    if (resolving && part != "." && part != "..") {
      if (!Exists(result + part)) {
        const std::string match = FindIgnoringCase(dir, part);
        if (match.empty())
          resolving = false;
        else
          name = match;
      }
    }
    result += name;
  }
  return result;
}

bool FileReadable(std::string_view kitPath) {
  std::string path = MapPath(kitPath);
  if (path.empty()) return false;
  // Non-blocking: a pipe at the path must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A file this thread's profile write batch creates exists once written.
  if (fd < 0 && errno == ENOENT && ini::WriteBatched(path)) {
    path = MapPath(kitPath);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) return false;
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

std::string ShownPath(std::string_view kitPath) {
  std::string shown;
  shown.reserve(kitPath.size());
  for (char c : kitPath) {
    if (c == '\\') c = '/';
    if (c == '/' && !shown.empty() && shown.back() == '/') continue;
    shown += c;
  }
  return shown;
}

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' && text[i] != '/') {
      shown += text[i++];
      continue;
    }
    const std::size_t end = text.find_first_not_of("\\/", i);
    const std::string_view run = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (run.find('\\') != std::string_view::npos) {
      shown += '/';
    } else {
      shown += run;  // slashes alone, such as in "http://", stay
    }
    i += run.size();
  }
  return shown;
}

std::string JoinKitPath(std::string_view directory, std::string_view name) {
  while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) directory.remove_suffix(1);
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  std::string path(directory);
  path += '\\';
  path += name;
  return path;
}

bool MakeDirectory(std::string_view kitPath) {
  const std::string path = MapPath(kitPath);
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return MakeFolder(path);
}

void RemoveAbandonedKitTemporaries(std::string_view kitRoot) {
  // The root, its folders and theirs (a saved state's folder in Data).
  constexpr int kKitFolderLevels = 2;
  if (kitRoot.empty()) return;
  RemoveAbandonedTemporariesBelow(MapPath(kitRoot), kKitFolderLevels);
}

}  // namespace plat
