/*
 * Keeps a tree of keys in one INI file: a key's full path is a section name, and its values are
 * entries tagged "sz:" or "dword:". A handle holds just a path and access bits, so each operation
 * asks ini::Load for the document again and looks the section up by name. Writes go through
 * ini::Modify, which applies the edit under its own lock; the checks made before it rest on an
 * earlier snapshot. Handles come from OpenKey or CreateKey and are freed by CloseKey.
 */
#include "platform/registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace plat::reg {

// Holds no file data, so a handle outlives its key: once the section is gone, QueryValue through
// it gives kNotFound.
struct Key {
  std::string path;  // components joined by '\', empty for the root
  std::uint32_t access = 0;
};

namespace {

// The predefined roots are static objects, which CloseKey must not delete. The second is a
// shortcut into the first: both lead to the same file and the same section names.
Key gLocalMachine{"", kRead | kWrite};
Key gClassesRoot{"SOFTWARE\\Classes", kRead | kWrite};

constexpr std::string_view kSzPrefix = "sz:";
constexpr std::string_view kDwordPrefix = "dword:";

// "\A\\B\" becomes "A\B".
std::string NormalizeKeyPath(std::string_view raw) {
  std::string out;
  std::size_t start = 0;
  while (start <= raw.size()) {
    std::size_t end = raw.find('\\', start);
    if (end == std::string_view::npos) end = raw.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out.append(raw.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

// A null or empty subKey names the parent itself. Below gClassesRoot, "\X\" gives
// "SOFTWARE\Classes\X".
std::string ChildPath(const Key& parent, const char* subKey) {
  const std::string sub = NormalizeKeyPath(subKey ? subKey : "");
  if (parent.path.empty()) return sub;
  if (sub.empty()) return parent.path;
  return parent.path + "\\" + sub;
}

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// A key exists when its own section or a section of a key below it does.
bool KeyExists(const ini::Document& doc, const std::string& path) {
  if (path.empty()) return true;
  // The added backslash keeps "A\BC" from counting as a key below "A\B". With the single section
  // "A\B" in the file, "A" exists too, although it has no section of its own.
  const std::string below = path + "\\";
  for (const ini::Section& s : doc.sections)
    if (EqualsNoCase(s.name, path) || StartsWithIgnoringCase(s.name, below)) return true;
  return false;
}

std::string Directory(const std::string& file) {
  // "/a/x" gives "/a", "/x" gives "/" and "x" gives ".".
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// A write replaces the file: a link there is replaced too, whatever it names.
bool FileWritable(const std::string& file) {
  struct stat st;
  const bool link = ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  // access follows links, so it would judge the target instead of the link; hence the separate
  // link test. The folder must be writable as well because the new file is put in place there.
  return (link || ::access(file.c_str(), W_OK) == 0) && ::access(Directory(file).c_str(), W_OK) == 0;
}

void MakeDirectories(const std::string& dir) {
  struct stat st;
  // The recursion makes parents first and ends at the first folder that exists. Failures are not
  // reported here; they surface when the ini::Modify that follows cannot write.
  if (dir.empty() || ::stat(dir.c_str(), &st) == 0) return;
  MakeDirectories(Directory(dir));
  MakeFolder(dir);
}

// The parsed registry file; *status tells why there is none.
std::shared_ptr<const ini::Document> LoadRegistry(const std::string& file, std::int32_t* status) {
  std::shared_ptr<const ini::Document> doc = ini::Load(file);
  if (doc) {
    *status = kOk;
  } else {
    // Load gives the same nullptr for every failure, so a second look separates a missing file
    // from one that exists but cannot be read or is too large.
    struct stat st;
    *status = (::stat(file.c_str(), &st) != 0 && errno == ENOENT) ? kNotFound : kAccessDenied;
  }
  return doc;
}

// Each entry and section header takes one line, so a line break inside a name or value would start
// another one.
bool HasForbiddenCharacter(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

HKey NewHandle(std::string path, std::uint32_t access) { return new Key{std::move(path), access}; }

}  // namespace

HKey const kLocalMachine = &gLocalMachine;
HKey const kClassesRoot = &gClassesRoot;

std::string RegistryFilePath() { return RegistryFilePathFor(std::getenv("QZ_REGISTRY"), std::getenv("HOME")); }

std::string RegistryFilePathFor(const char* registryVariable, const char* home) {
  // An empty variable counts as unset, here and for home, which then falls back to the user's
  // passwd entry.
  if (registryVariable != nullptr && *registryVariable != '\0') return registryVariable;
  if (home == nullptr || *home == '\0') {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : "";
  }
  return std::string(home) + "/.config/qzkit/registry.ini";
}

std::optional<std::string> QueryStringIn(const std::string& file, std::string_view keyPath, std::string_view name) {
  std::int32_t status = kOk;
  const std::shared_ptr<const ini::Document> doc = LoadRegistry(file, &status);
  const ini::Section* section = doc ? doc->FindSection(NormalizeKeyPath(keyPath)) : nullptr;
  const ini::Entry* entry = section ? ini::Document::FindEntry(*section, std::string(name)) : nullptr;
  // A dword value counts as absent here, while an empty "sz:" value gives an empty string, not
  // nullopt.
  if (entry == nullptr || !StartsWithIgnoringCase(entry->value, kSzPrefix)) return std::nullopt;
  return entry->value.substr(kSzPrefix.size());
}

std::optional<std::string> KitRootIn(const std::string& file) {
  // The first lookup yields the version, which becomes a component of the key path for the second;
  // an empty version would collapse that component and lead to another key.
  const std::optional<std::string> version = QueryStringIn(file, kKitSdkKey, kKitVersionValue);
  if (!version || version->empty()) return std::nullopt;
  return QueryStringIn(file, std::string(kKitSdkKey) + "\\" + *version + "\\" + kKitSettingsKey, kKitRootValue);
}

std::int32_t OpenKey(HKey parent, const char* subKey, std::uint32_t access, HKey* result) {
  // Cleared first, so a failed call never leaves the caller an old handle.
  if (result != nullptr) *result = nullptr;
  // Access 0 passes this test; such a handle can neither query nor set values. The rights asked
  // for are not limited by those of the parent.
  if (parent == nullptr || result == nullptr || (access & ~(kRead | kWrite)) != 0) return kInvalid;
  const std::string path = ChildPath(*parent, subKey);
  const std::string file = RegistryFilePath();
  // The root needs no section and opens even before the file exists.
  if (!path.empty()) {
    std::int32_t status = kOk;
    const std::shared_ptr<const ini::Document> doc = LoadRegistry(file, &status);
    if (!doc) return status;
    if (!KeyExists(*doc, path)) return kNotFound;
    if ((access & kWrite) != 0 && !FileWritable(file)) return kAccessDenied;
  }
  *result = NewHandle(path, access);
  return kOk;
}

std::int32_t CreateKey(HKey parent, const char* subKey, HKey* result) {
  if (result != nullptr) *result = nullptr;
  if (parent == nullptr || result == nullptr) return kInvalid;
  const std::string path = ChildPath(*parent, subKey);
  // A section name stands between brackets on one line, so it can hold neither "]" nor a line
  // break.
  if (path.find(']') != std::string::npos || HasForbiddenCharacter(path)) return kInvalid;
  if (!path.empty()) {
    const std::string file = RegistryFilePath();
    std::int32_t status = kOk;
    const std::shared_ptr<const ini::Document> doc = LoadRegistry(file, &status);
    // kNotFound is no obstacle: the file is then created along with its first section.
    if (status == kAccessDenied) return kAccessDenied;
    if (doc && KeyExists(*doc, path)) {
      // The handle returned below carries kWrite, so an existing key must be writable too.
      if (!FileWritable(file)) return kAccessDenied;
    } else {
      MakeDirectories(Directory(file));
      if (!ini::Modify(file, ini::Edit::kAddSection, path)) return kAccessDenied;
    }
  }
  *result = NewHandle(path, kRead | kWrite);
  return kOk;
}

std::int32_t QueryValue(HKey key, const char* name, std::uint32_t* type, void* data, std::uint32_t* size) {
  if (key == nullptr || (data != nullptr && size == nullptr)) return kInvalid;
  if ((key->access & kRead) == 0) return kAccessDenied;
  std::int32_t status = kOk;
  const std::shared_ptr<const ini::Document> doc = LoadRegistry(RegistryFilePath(), &status);
  if (!doc) return status == kNotFound ? kNotFound : kAccessDenied;
  const ini::Section* section = doc->FindSection(key->path);
  const ini::Entry* entry = section ? ini::Document::FindEntry(*section, name ? name : "") : nullptr;
  if (entry == nullptr) return kNotFound;

  const std::string_view stored = entry->value;
  std::uint32_t valueType = 0;
  std::string bytes;
  if (StartsWithIgnoringCase(stored, kSzPrefix)) {
    valueType = kTypeString;
    bytes.assign(stored.substr(kSzPrefix.size()));
    // The terminating zero counts towards the size: "sz:abc" needs 4 bytes.
    bytes.push_back('\0');
  } else if (StartsWithIgnoringCase(stored, kDwordPrefix)) {
    const std::string digits(stored.substr(kDwordPrefix.size()));
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the number, so the sign is refused separately. errno
    // catches what exceeds 64 bits and the last test what exceeds 32: "dword:4294967296" is
    // invalid.
    if (digits.empty() || *end != '\0' || digits[0] == '-' || errno != 0 || v > 0xFFFFFFFFull) return kInvalid;
    valueType = kTypeDword;
    const std::uint32_t dword = static_cast<std::uint32_t>(v);
    bytes.assign(reinterpret_cast<const char*>(&dword), sizeof dword);
  } else {
    return kInvalid;
  }

  if (type != nullptr) *type = valueType;
  if (size == nullptr) return kOk;
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  // Compared before *size is overwritten. With "sz:abc" and *size 3, the caller gets kMoreData,
  // *size 4 and an untouched buffer; with null data the same call is a plain size query and gives
  // kOk.
  const bool fits = *size >= needed;
  *size = needed;
  if (data == nullptr) return kOk;
  if (!fits) return kMoreData;
  std::memcpy(data, bytes.data(), bytes.size());
  return kOk;
}

std::int32_t SetValue(HKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) {
  if (key == nullptr || (data == nullptr && size != 0)) return kInvalid;
  // The root has an empty path and so no section that could hold values.
  if ((key->access & kWrite) == 0 || key->path.empty()) return kAccessDenied;
  const std::string_view valueName = name ? name : "";
  // The first "=" on a line divides key from value, so a name cannot contain one.
  if (HasForbiddenCharacter(valueName) || valueName.find('=') != std::string_view::npos) return kInvalid;

  std::string stored;
  if (type == kTypeString) {
    const char* text = static_cast<const char*>(data);
    // Stops at the first zero or at size, so the terminator is optional and bytes after a zero are
    // dropped.
    const std::size_t length = size == 0 ? 0 : strnlen(text, size);
    const std::string_view value(text ? text : "", length);
    if (HasForbiddenCharacter(value)) return kInvalid;
    // The prefix also shields leading blanks from trimming, and a value's own quotes, since the
    // stored text does not begin with a quote.
    stored = std::string(kSzPrefix) + std::string(value);
    // Quotes keep trailing blanks, which the INI reader would trim.
    if (!value.empty() && (value.back() == ' ' || value.back() == '\t')) stored = "\"" + stored + "\"";
  } else if (type == kTypeDword) {
    // Also stops null data, which comes with size 0, before the copy. A larger buffer is accepted
    // and its first four bytes are used.
    if (size < sizeof(std::uint32_t)) return kInvalid;
    std::uint32_t v = 0;
    std::memcpy(&v, data, sizeof v);
    stored = std::string(kDwordPrefix) + std::to_string(v);
  } else {
    return kInvalid;
  }

  const std::string file = RegistryFilePath();
  MakeDirectories(Directory(file));
  return ini::Modify(file, ini::Edit::kSetKey, key->path, valueName, stored) ? kOk : kAccessDenied;
}

std::int32_t CloseKey(HKey key) {
  if (key == nullptr) return kInvalid;
  if (key != kLocalMachine && key != kClassesRoot) delete key;
  return kOk;
}

std::int32_t DeleteKeyTree(HKey parent, const char* subKey) {
  if (parent == nullptr) return kInvalid;
  if ((parent->access & kWrite) == 0) return kAccessDenied;
  const std::string path = ChildPath(*parent, subKey);
  if (path.empty() || path == gClassesRoot.path) return kInvalid;
  const std::string file = RegistryFilePath();
  std::int32_t status = kOk;
  const std::shared_ptr<const ini::Document> doc = LoadRegistry(file, &status);
  if (!doc) return status;
  // Names are copied out of the snapshot first, because each deletion below rewrites the file.
  std::vector<std::string> doomed;
  const std::string below = path + "\\";
  for (const ini::Section& s : doc->sections)
    if (EqualsNoCase(s.name, path) || StartsWithIgnoringCase(s.name, below)) doomed.push_back(s.name);
  if (doomed.empty()) return kNotFound;
  if (!FileWritable(file)) return kAccessDenied;
  // A section name that no edit takes (a damaged file: a zero byte or a CR
  // in it) would end the deletion halfway: then nothing is deleted.
  for (const std::string& name : doomed)
    if (name.find_first_of(std::string_view("\r\n\0]", 4)) != std::string::npos) return kAccessDenied;
  // Each section is a separate locked edit: when one fails, those before it stay deleted.
  for (const std::string& name : doomed)
    if (!ini::Modify(file, ini::Edit::kDeleteSection, name)) return kAccessDenied;
  return kOk;
}

}  // namespace plat::reg
