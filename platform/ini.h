// INI profile functions. Section and key names match case-insensitively
// after trimming blanks, the first occurrence wins; values are trimmed and
// lose one pair of enclosing quotes. Paths are kit paths (see paths.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

namespace ini {
struct Document;
}  // namespace ini

// Copies the value (or the default) into dst: at most size-1 characters and
// a terminator; returns the copied length. key == nullptr lists the
// section's keys, section == nullptr lists the file's sections, each
// NUL-terminated, with a final extra NUL, cut to fit.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* dst,
                                      std::uint32_t size, const char* path);

// The default only when the key is missing; otherwise atoi of the value.
std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t def, const char* path);

// The whole profile file as the reads above see it (this thread's batched
// writes included), for a reader of many keys; nullptr when there is none.
std::shared_ptr<const ini::Document> ReadProfileDocument(const char* path);

// Replaces, appends or creates; value == nullptr deletes the key, key ==
// nullptr deletes the section. Every other byte of the file stays as it
// was. A link at the path is not written through: a changed file replaces
// it, the file it named stays as it was. Returns false when the file cannot
// be written (a pipe, device or folder at the path) or a text holds CR, LF
// or NUL.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

// Sets element n (from 1; elements are separated by commas) of the key's
// value and writes the whole value as WritePrivateProfileString does, in a
// batch too. The value is read under the same lock as the write (in a
// batch: at the commit, as it then stands), so concurrent writers of other
// elements lose nothing. kNoElement when the key is missing, its value
// empty or without element n: nothing is written.
enum class ElementWrite { kWritten, kNoElement, kFailed };
ElementWrite WritePrivateProfileElement(const char* section, const char* key, int n, const char* element,
                                        const char* path);

// While a batch lives, this thread's profile writes are gathered in memory
// and each file is written once, when the batch commits: under the file's
// lock, read afresh, every gathered write applied in order (so other
// writers' keys survive), replaced atomically. The file then holds what the
// same writes one by one would have left. Profile reads of this thread see
// the gathered writes at once; other threads and processes see the file
// change at the commit. A write that a single write would refuse at once
// (forbidden text, a file or folder that cannot be written) fails at once.
// A batch made while another lives joins it; any Commit writes everything
// gathered on the thread. Destroying the outermost batch commits. A child
// process forked meanwhile starts without the batch.
class ProfileWriteBatch {
 public:
  ProfileWriteBatch();
  ~ProfileWriteBatch();
  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;

  // Writes every file gathered so far. False when one could not be
  // written: that file stays as it was, its gathered writes are dropped and
  // FailedFiles names it.
  bool Commit();
  // The files, as their first writer named them, that failed since the
  // previous Commit.
  const std::vector<std::string>& FailedFiles() const { return failed_; }
  // The files (file-system paths) that the next Commit will write, in the
  // order of their first write; they still hold what they held before.
  std::vector<std::string> PendingFiles() const;

 private:
  unsigned generation_;
  std::vector<std::string> failed_;
};

}  // namespace plat
