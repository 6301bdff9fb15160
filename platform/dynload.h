// Loading kit libraries at run time.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct LoadedModule;  // opaque, reference counted per file
using HModule = LoadedModule*;

// Loads a library by kit path (mapped as in paths.h; a final ".dll" in any
// case becomes ".so"). When that names no file (a bare name, or a path that
// does not exist here), the file name is looked up, ignoring case, in the
// kit's library directory: the directory of the platform library, where
// every kit library is built. Loading one file twice gives the same
// instance. Immediate binding. nullptr on failure.
HModule LoadLibrary(const char* path);
// The file LoadLibrary would load for path; empty when there is none.
std::string FindLibrary(const char* path);
void* GetProcAddress(HModule module, const char* name);
// Resolves an export by its ordinal through the library's QzOrdinalTable.
void* GetProcAddressByOrdinal(HModule module, std::int32_t ordinal);
// Unloads after the last release.
bool FreeLibrary(HModule module);
// Text of the calling thread's last loader failure, for messages and tests.
std::string LastLoadError();
// Directory (file-system path) of the library or program holding address.
std::string ModuleDirectoryOf(const void* address);
// Full file-system path of the library or program holding address, links
// resolved; empty when address lies in none.
std::string ModulePathOf(const void* address);

}  // namespace plat
