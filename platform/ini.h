// INI profile functions. Section and key names match case-insensitively
// after trimming blanks, the first occurrence wins; values are trimmed and
// lose one pair of enclosing quotes. Paths are kit paths (see paths.h).
#pragma once

#include <cstdint>

namespace plat {

// Copies the value (or the default) into dst: at most size-1 characters and
// a terminator; returns the copied length. key == nullptr lists the
// section's keys, section == nullptr lists the file's sections, each
// NUL-terminated, with a final extra NUL, cut to fit.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* dst,
                                      std::uint32_t size, const char* path);

// The default only when the key is missing; otherwise atoi of the value.
std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t def, const char* path);

// Replaces, appends or creates; value == nullptr deletes the key, key ==
// nullptr deletes the section. Every other byte of the file stays as it
// was. Returns false when the file cannot be written or a text holds CR,
// LF or NUL.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

}  // namespace plat
