/*
 * Turns backslash kit paths into file-system calls and picks words and numbers out of C strings.
 * Each stat and each folder creation goes through FileSystemPath first, so the mapping sits in one
 * place and an empty path fails before the system is asked. MakePath and MakeUniqueFileName write
 * their result only on success; on false the caller's string keeps its old value. The number
 * readers give 0 for null or unreadable text and report no error. No state is kept between calls,
 * but NextWord changes the buffer it walks.
 */
#include "firmware_update/text_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/paths.h"
#include "platform/safe_file.h"

namespace jorvekt {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string CurrentDirectory() {
  std::string dir(4096, '\0');
  // A path that does not fit makes getcwd fail; the empty result then makes MakePath return false.
  if (::getcwd(dir.data(), dir.size()) == nullptr) return {};
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

bool MakeOneDirectory(const std::string& path) {
  if (IsDirectory(path)) return true;
  const std::string fsPath = FileSystemPath(path);
  if (fsPath.empty()) return false;
  return plat::MakeFolder(fsPath);
}

}  // namespace

bool IsAbsolutePath(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  if (IsSeparator(text[0])) return true;
  // Each character is read only after the one before it matched, so a one-character name is not
  // read past its zero byte. "C:/x" does not count as absolute.
  return text[1] == ':' && text[2] == '\\';
}

bool MakePath(std::string& result, const char* name, const char* base, std::size_t size) {
  if (name == nullptr) name = "";
  if (IsAbsolutePath(name)) {
    if (std::strlen(name) + 1 > size) return false;
    result = name;
    return true;
  }
  std::string dir;
  if (IsAbsolutePath(base)) {
    const std::string b = base;
    // An absolute base holds a separator, so cut is a real position: "C:\kit\a.txt" gives
    // "C:\kit".
    const std::size_t cut = b.find_last_of("\\/");
    if (cut == 0) return false;  // a file in the root of the current drive
    dir = b.substr(0, cut);
  } else {
    dir = CurrentDirectory();
    if (dir.empty()) return false;
  }
  // The 1 is the joining backslash and >= leaves room for the zero byte: with size 260, a
  // directory of 200 characters takes a name of 58, not 59.
  if (dir.size() + std::strlen(name) + 1 >= size) return false;
  result = dir + "\\" + name;
  return true;
}

std::string FileSystemPath(const std::string& kitPath) {
  if (kitPath.empty()) return {};
  if (kitPath.find_first_of("\\/") == std::string::npos) return "./" + kitPath;
  return plat::MapPath(kitPath);
}

bool IsDirectory(const std::string& path) {
  const std::string fsPath = FileSystemPath(path);
  struct stat st;
  return !fsPath.empty() && ::stat(fsPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  const std::string fsPath = FileSystemPath(path);
  struct stat st;
  return !fsPath.empty() && ::stat(fsPath.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  const std::string fsPath = FileSystemPath(path);
  struct stat st;
  return !fsPath.empty() && ::stat(fsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDirectoryPath(const char* path) {
  if (path == nullptr) return false;
  const std::string p = path;
  if (p.empty()) return false;
  if (IsDirectory(p)) return true;
  std::size_t start = 0;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    // A network share: the walk begins after the server name.
    const std::size_t server = p.find_first_of("\\/", 2);
    if (server == std::string::npos) return false;
    start = server + 1;
  }
  for (std::size_t i = start; i < p.size(); ++i) {
    // A leading separator is the root and is not created. For "\a\b" the walk makes "\a\" and the
    // call after the loop makes "\a\b".
    if (!IsSeparator(p[i]) || i == 0) continue;
    if (!MakeOneDirectory(p.substr(0, i + 1))) return false;
  }
  return MakeOneDirectory(p);
}

bool MakeUniqueFileName(std::string& result, const char* name, std::size_t size) {
  // Keeps room for the longest suffix, "(99)", and the zero byte, so no candidate needs a length
  // check of its own.
  if (name == nullptr || name[0] == '\0' || std::strlen(name) + 5 >= size) return false;
  const std::string n = name;
  const std::size_t dot = n.rfind('.');
  const std::string stem = dot == std::string::npos ? n : n.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : n.substr(dot);
  for (int i = 0; i < 100; ++i) {
    // "log.txt" is tried first, then "log(1).txt", "log(2).txt" and so on.
    const std::string candidate = i == 0 ? n : stem + "(" + std::to_string(i) + ")" + extension;
    if (!FileExists(candidate)) {
      result = candidate;
      return true;
    }
  }
  return false;
}

char* NextWord(char*& cursor) {
  if (cursor == nullptr) return nullptr;
  // The returned word points into the caller's buffer, so it lives only as long as that buffer.
  char* p = cursor;
  while (*p != '\0' && IsBlank(*p)) ++p;
  if (*p == '\0') return nullptr;
  char* word = p;
  while (*p != '\0' && !IsBlank(*p)) ++p;
  if (*p == '\0') {
    cursor = p;
  } else {
    *p = '\0';
    cursor = p + 1;
  }
  return word;
}

double VersionNumber(const char* text) {
  if (text == nullptr || (text[0] != 'V' && text[0] != 'v')) return 0.0;
  return AtofDecimal(text + 1);
}

std::int32_t AtoiDecimal(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Checked after each digit, so the 64-bit value cannot overflow. "-2147483648" also leaves
    // here, with the minimum as its exact value.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

double AtofDecimal(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p;
  }
  // A sign or a point without any digit is no number; "5." and ".5" pass.
  if (p == digits || (p == digits + 1 && *digits == '.')) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // An exponent counts only with a digit behind it: "1e+" reads as 1.
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  // from_chars reads without regard to the locale; it takes no "+".
  const bool negative = *start == '-';
  if (*start == '+' || *start == '-') ++start;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(start, p, value);
  // A value out of range, such as "1e999", gives 0 and not infinity.
  if (ec != std::errc() || end == start || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace jorvekt
