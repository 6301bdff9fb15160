// Internal services shared by the sources of QZ_UTILS (not exported).
#pragma once

#include <cstdint>

namespace qzu {

// Registry value of the "Ini" key: copies def into dst, then the value when
// it can be read with a buffer of len bytes. 1 when the value was read.
std::int32_t RegistryRead(const char* name, const char* def, char* dst, std::int32_t len);
// Sets a string value of the "Ini" key. 1 on success.
std::int32_t RegistryWrite(const char* name, const char* text);

// The root for prefixing: the override, else registry OrviaRoot (default
// "None"), unchanged.
void RootDirectory(char* dst, std::int32_t len);
// Full path of the logical configuration file; "0" when root or file name
// is not set.
void LogicalConfigPath(char* dst, std::int32_t len);
// Full path of the physical configuration file; "None\None" when unset.
void PhysicalConfigPath(char* dst, std::int32_t len);

}  // namespace qzu
