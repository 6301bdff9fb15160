// File-backed stand-in for the machine-wide registry keys the kit uses.
// The file is named by $QZ_REGISTRY, else ~/.config/qzkit/registry.ini.
// Each key is a section whose name is the full key path below the root
// ("SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK"); each value a line
// name=sz:<text> or name=dword:<decimal>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::reg {

enum : std::uint32_t { kRead = 1, kWrite = 2 };
enum : std::uint32_t { kTypeString = 1, kTypeDword = 4 };

// Result codes: 0 success, else one of these.
enum : std::int32_t { kOk = 0, kNotFound = 2, kAccessDenied = 5, kMoreData = 234, kInvalid = 87 };

struct Key;                  // opaque open key
using HKey = Key*;
extern HKey const kLocalMachine;  // the predefined root
// The classes root of component registrations: the key
// "SOFTWARE\Classes" below kLocalMachine, in the same file.
extern HKey const kClassesRoot;

std::int32_t OpenKey(HKey parent, const char* subKey, std::uint32_t access, HKey* result);
std::int32_t CreateKey(HKey parent, const char* subKey, HKey* result);  // opens with read and write
// size in: the buffer's size; out: the bytes the value needs (a string with
// its terminator). A buffer too small fails with kMoreData and copies nothing.
std::int32_t QueryValue(HKey key, const char* name, std::uint32_t* type, void* data, std::uint32_t* size);
// Strings are stored up to their first NUL within size.
std::int32_t SetValue(HKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size);
std::int32_t CloseKey(HKey key);
// Deletes the key below parent with its values and every key below it.
// kNotFound when there is no such key; a predefined root cannot be deleted.
std::int32_t DeleteKeyTree(HKey parent, const char* subKey);

// Where the registry file lives for this process.
std::string RegistryFilePath();
// Where it lives for a process of this user with these values of
// $QZ_REGISTRY and $HOME (nullptr: not set), such as another program.
std::string RegistryFilePathFor(const char* registryVariable, const char* home);
// A string value in the registry file at `file` (another process's): the
// value of key `keyPath` (the full path below the root), nothing when the
// file, the key or the value is missing or the value is no string.
std::optional<std::string> QueryStringIn(const std::string& file, std::string_view keyPath, std::string_view name);

// Where the kit keeps its settings: the SDK key, its value naming the
// version in force, the key below that version and its kit root value.
inline constexpr const char* kKitSdkKey = "SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK";
inline constexpr const char* kKitVersionValue = "CurrentVersion";
inline constexpr const char* kKitSettingsKey = "Ini";
inline constexpr const char* kKitRootValue = "OrviaRoot";
// The kit root the registry file at `file` names, as written; nothing when
// it names none.
std::optional<std::string> KitRootIn(const std::string& file);

}  // namespace plat::reg
