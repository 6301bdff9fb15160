// Path and text helpers: joining a file name to a base file's directory,
// directories and free file names, splitting stand answers into words and
// reading version numbers. Paths are kit paths (backslashes, mapped to the
// file system only when touched); on this platform a leading "/" is a root
// like a leading backslash and "/" separates like a backslash. Results are
// limited to kPathSize - 1 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jorvekt {

inline constexpr std::size_t kPathSize = 260;

// Begins with a backslash (or "/"), or is a drive path ("C:\...").
bool IsAbsolutePath(const char* text);

// The full path of name relative to the directory of base (the current
// directory when base is not absolute). An absolute name is taken as it is.
// False when no directory can be found or the result does not fit size.
bool MakePath(std::string& result, const char* name, const char* base, std::size_t size = kPathSize);

// The file-system path of a kit path; a bare name lies in the current
// directory.
std::string FileSystemPath(const std::string& kitPath);

bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);  // a file or a directory
bool IsRegularFile(const std::string& path);  // not a directory, device or pipe

// Makes the directory and every missing one above it.
bool CreateDirectoryPath(const char* path);

// The first of name, name(1) ... name(99) (the number before the extension,
// which starts at the last ".") that does not exist. False for a name of
// size - 5 or more characters or when all exist.
bool MakeUniqueFileName(std::string& result, const char* name, std::size_t size = kPathSize);

// The next word of a text separated by blanks, tabs, CR and LF; the
// delimiter after it becomes a zero byte and the cursor moves behind it.
// Null at the end (the cursor stays).
char* NextWord(char*& cursor);

// The number after a leading "V" or "v" (decimal, as atof reads it); 0 for
// any other text.
double VersionNumber(const char* text);

// Decimal readers with the C library's atoi/atof rules (leading blanks,
// sign, digits up to the first other character; atof also a fraction and
// an exponent). No hexadecimal or infinite values; atoi saturates.
std::int32_t AtoiDecimal(const char* text);
double AtofDecimal(const char* text);

// Blanks, tabs, CR and LF removed from both ends.
std::string TrimBlanks(const std::string& text);

}  // namespace jorvekt
