// Line access for in-place rewrites of text files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct FileLine {
  std::uint64_t offset = 0;  // byte offset of the line's first character
  std::string text;          // the line without its line end
  std::size_t endLength = 0; // 0 (last line without newline), 1 (LF) or 2 (CRLF)
};

// Reads every line of a kit path, of any length. False when the file
// cannot be opened or is no regular file (a pipe is not waited for).
bool ReadLines(const char* path, std::vector<FileLine>& lines);

// Overwrites bytes at offset without changing the file's length: in place
// in a regular file with one name; a link (or a file with further names)
// is replaced by a new file holding the bytes of the file it named with the
// range overwritten, as the profile writer replaces it. Written under the
// lock the profile writers take. False when the file is missing, cannot be
// written or the range passes its end.
bool OverwriteBytes(const char* path, std::uint64_t offset, std::string_view bytes);

// As OverwriteBytes, with the file's lock held from the read to the write:
// edit gets the file's lines as they are then and sets the offset and the
// bytes to write, or returns false to leave the file (RewriteLines is then
// false).
using LineEdit = std::function<bool(const std::vector<FileLine>& lines, std::uint64_t* offset, std::string* bytes)>;
bool RewriteLines(const char* path, const LineEdit& edit);

}  // namespace plat
