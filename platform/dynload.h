// Loading kit libraries at run time.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct LoadedModule;  // opaque, reference counted per file
using HModule = LoadedModule*;

// Loads a library by kit path (mapped as in paths.h; a final ".dll" in any
// case becomes ".so"; a name without directory is looked up in the kit's
// output directory, i.e. beside the calling library). Loading one file
// twice gives the same instance. Immediate binding. nullptr on failure.
HModule LoadLibrary(const char* path);
void* GetProcAddress(HModule module, const char* name);
// Resolves an export by its ordinal through the library's QzOrdinalTable.
void* GetProcAddressByOrdinal(HModule module, std::int32_t ordinal);
// Unloads after the last release.
bool FreeLibrary(HModule module);
// Text of the last loader failure, for messages and tests.
std::string LastLoadError();
// Directory (file-system path) of the library or program holding address.
std::string ModuleDirectoryOf(const void* address);

}  // namespace plat
