// Class and type-library entries below the classes root of the registry
// stand-in.
#include <cstdio>

#include "platform/com/com.h"
#include "platform/registry.h"

namespace plat::com {

namespace {

// Creates the key and sets its value name (empty: the default value).
bool SetText(const std::string& key, const char* name, const std::string& text) {
  // handle stays null until CreateKey succeeds, so both early returns leave nothing to close.
  reg::HKey handle = nullptr;
  if (reg::CreateKey(reg::kClassesRoot, key.c_str(), &handle) != reg::kOk) return false;
  // The size counts the terminating zero: the text "0" is stored as 2 bytes.
  const bool ok = reg::SetValue(handle, name, reg::kTypeString, text.c_str(),
                                static_cast<std::uint32_t>(text.size() + 1)) == reg::kOk;
  reg::CloseKey(handle);
  return ok;
}

// Leaves the default value unset, so a reader finds the key but no text in it. RegisterClassKeys
// uses it for Programmable, where presence is the whole message.
bool CreateEmptyKey(const std::string& key) {
  reg::HKey handle = nullptr;
  if (reg::CreateKey(reg::kClassesRoot, key.c_str(), &handle) != reg::kOk) return false;
  reg::CloseKey(handle);
  return true;
}

// Any failure to open counts as absent, not just a missing key.
bool KeyExists(const std::string& key) {
  reg::HKey handle = nullptr;
  if (reg::OpenKey(reg::kClassesRoot, key.c_str(), reg::kRead, &handle) != reg::kOk) return false;
  reg::CloseKey(handle);
  return true;
}

// A missing key counts as deleted.
bool DeleteTree(const std::string& key) {
  const std::int32_t status = reg::DeleteKeyTree(reg::kClassesRoot, key.c_str());
  return status == reg::kOk || status == reg::kNotFound;
}

// Registering, removing and looking up go through this one spelling, so they meet at the same key.
std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + GuidToString(clsid); }

// Both numbers are written in hexadecimal: major 1, minor 10 gives "1.a". The longest text,
// "ffff.ffff", takes 10 bytes with its zero.
std::string TypeLibVersionKey(const Guid& libId, std::uint16_t major, std::uint16_t minor) {
  char version[16];
  std::snprintf(version, sizeof version, "%x.%x", major, minor);
  return "TypeLib\\" + GuidToString(libId) + "\\" + version;
}

}  // namespace

// The writes stop at the first failure, and the keys written before it stay.
HRESULT RegisterClassKeys(const ClassRegistration& r) {
  const std::string id = GuidToString(r.clsid);
  const std::string classKey = ClassKey(r.clsid);
  const bool ok = SetText(r.progId, "", r.description) && SetText(r.progId + "\\CLSID", "", id) &&
                  SetText(r.versionIndependentProgId, "", r.description) &&
                  SetText(r.versionIndependentProgId + "\\CLSID", "", id) &&
                  SetText(r.versionIndependentProgId + "\\CurVer", "", r.progId) &&
                  SetText(classKey, "", r.description) && SetText(classKey + "\\ProgID", "", r.progId) &&
                  SetText(classKey + "\\VersionIndependentProgID", "", r.versionIndependentProgId) &&
                  CreateEmptyKey(classKey + "\\Programmable") &&
                  SetText(classKey + "\\InprocServer32", "", r.serverPath) &&
                  SetText(classKey + "\\InprocServer32", "ThreadingModel", r.threadingModel) &&
                  SetText(classKey + "\\TypeLib", "", GuidToString(r.typeLib));
  return ok ? S_OK : SELFREG_E_CLASS;
}

// Since a missing key counts as deleted, a second call also returns S_OK. The class key goes last:
// if a program id cannot be deleted, IsClassRegistered still answers true.
HRESULT UnregisterClassKeys(const ClassRegistration& r) {
  const bool ok = DeleteTree(r.progId) && DeleteTree(r.versionIndependentProgId) && DeleteTree(ClassKey(r.clsid));
  return ok ? S_OK : SELFREG_E_CLASS;
}

// The class key alone is not enough; the server path must be there too.
bool IsClassRegistered(const CLSID& clsid) {
  reg::HKey handle = nullptr;
  const std::string key = ClassKey(clsid) + "\\InprocServer32";
  if (reg::OpenKey(reg::kClassesRoot, key.c_str(), reg::kRead, &handle) != reg::kOk) return false;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // With no data buffer the query fetches just type and size. The path itself is not read, so a
  // library missing on disk still counts as registered.
  const bool found = reg::QueryValue(handle, "", &type, nullptr, &size) == reg::kOk && type == reg::kTypeString;
  reg::CloseKey(handle);
  return found;
}

HRESULT RegisterTypeLibKeys(const TypeLibRegistration& r) {
  const std::string key = TypeLibVersionKey(r.libId, r.major, r.minor);
  char locale[16];
  // Hexadecimal without prefix or padding: 0x409 becomes the key "409".
  std::snprintf(locale, sizeof locale, "%x", r.locale);
  const bool ok = SetText(key, "", r.helpString) && SetText(key + "\\FLAGS", "", "0") &&
                  SetText(key + "\\HELPDIR", "", r.helpDir) &&
                  SetText(key + "\\" + locale + "\\win32", "", r.path);
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

// Removes one version's subtree; other versions of the same library keep theirs.
HRESULT UnregisterTypeLibKeys(const Guid& libId, std::uint16_t major, std::uint16_t minor) {
  return DeleteTree(TypeLibVersionKey(libId, major, minor)) ? S_OK : SELFREG_E_TYPELIB;
}

// Unlike IsClassRegistered, this reads no value below the key.
bool IsTypeLibRegistered(const Guid& libId, std::uint16_t major, std::uint16_t minor) {
  return KeyExists(TypeLibVersionKey(libId, major, minor));
}

}  // namespace plat::com
