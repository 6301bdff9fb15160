// The INI engine behind the profile functions and the registry stand-in.
// Works on file-system paths (already mapped).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"

namespace plat::ini {

struct Entry {
  std::string key;     // trimmed
  std::string folded;  // key in lower case, for lookups
  std::string value;   // trimmed, one pair of enclosing quotes removed
};

struct Section {
  std::string name;    // trimmed
  std::string folded;  // name in lower case, for lookups
  std::vector<Entry> entries;  // in file order, duplicates kept
};

struct Document {
  std::vector<Section> sections;  // in file order, duplicates kept

  // The first section of that name (ignoring case), or nullptr.
  const Section* FindSection(std::string_view name) const;
  // The first entry of that key (ignoring case) in the section, or nullptr.
  static const Entry* FindEntry(const Section& section, std::string_view key);
};

Document Parse(std::string_view text);

// No INI file is larger: a larger one is neither read (reads give the
// defaults) nor written.
inline constexpr std::size_t kMaxFileSize = 16u << 20;

// The parsed file, from the per-process cache when the file's inode, size
// and modification time are unchanged (for a file changed moments before,
// when its bytes are too). nullptr when it cannot be read.
// known: the file's stat, when the caller has just taken it.
std::shared_ptr<const Document> Load(std::string_view path, const struct ::stat* known = nullptr);
// Reads and parses the file afresh, bypassing the cache.
std::shared_ptr<const Document> LoadUncached(const std::string& path);
// Drops the cached copy of a file this process has just changed.
void Invalidate(const std::string& path);

enum class Edit { kSetKey, kDeleteKey, kDeleteSection, kAddSection, kSetElement };

// Writes what this thread's profile write batch holds for the file now, so
// that access other than the profile functions finds it. True when it wrote.
bool WriteBatched(const std::string& mappedPath);

// Applies one edit under an exclusive lock and replaces the file atomically:
// a link at the path is replaced by a regular file holding the edited text
// of the file it named (none when it names nothing), which stays as it
// was. False when a text holds a forbidden character or the file cannot be
// written (a folder, a pipe or a device at the path); the file then stays
// as it was.
bool Modify(const std::string& path, Edit edit, std::string_view section, std::string_view key = {},
            std::string_view value = {});

// Sets element n (from 1, separated by commas) of the key's value, the
// value as read under the same lock as the write; the rest as Modify.
// kNoElement when the key is missing, its value empty or without element
// n: the file then stays as it was.
ElementWrite ModifyElement(const std::string& path, std::string_view section, std::string_view key, int n,
                             std::string_view element);

// Overwrites bytes without changing the file's length, holding the file's
// lock from the read to the write: edit gets the file's text as it is then
// and sets the offset and the bytes, or returns false to leave it. A
// regular file with one name is written in place; a link, or a file with
// further names, is replaced as Modify replaces it, the file it named stays.
// False when the file is missing, cannot be written, edit declines or the
// range passes the end.
using ByteEdit = std::function<bool(std::string_view text, std::uint64_t* offset, std::string* bytes)>;
bool RewriteBytes(const std::string& path, const ByteEdit& edit);

}  // namespace plat::ini
