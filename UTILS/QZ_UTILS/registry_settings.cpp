// Kit registry settings, the process overrides and the two configuration
// path builders.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/qz_utils_internal.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

namespace reg = plat::reg;

using reg::kKitVersionValue;
constexpr const char* kNone = "None";
constexpr std::uint32_t kPathBufferSize = 260;  // 259 characters and a terminator

// A process-local override: the text replaces the registry value once set.
template <std::size_t Capacity>
struct Override {
  char text[Capacity + 1] = {};
  bool set = false;

  // Refuses (false) a NULL text or one longer than the capacity.
  bool Assign(const char* value) {
    if (value == nullptr || std::strlen(value) > Capacity) return false;
    std::memcpy(text, value, std::strlen(value) + 1);
    set = true;
    return true;
  }
};

Override<259> g_rootOverride;
Override<259> g_logConfOverride;
Override<259> g_phyConfOverride;
Override<19> g_langOverride;

bool IsUnset(const std::string& text) { return text.empty() || text == kNone; }

// Closes the key when it goes out of scope.
class OpenedKey {
 public:
  OpenedKey() = default;
  ~OpenedKey() {
    if (key_ != nullptr) reg::CloseKey(key_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  reg::HKey* out() { return &key_; }
  reg::HKey get() const { return key_; }

 private:
  reg::HKey key_ = nullptr;
};

// A string value of key read with a buffer of bufferSize bytes; nothing when
// the value is missing, not a string or does not fit.
std::optional<std::string> QueryString(reg::HKey key, const char* name, std::uint32_t bufferSize) {
  if (bufferSize == 0) return std::nullopt;
  std::vector<char> buffer(bufferSize + 1, '\0');
  std::uint32_t type = 0;
  std::uint32_t size = bufferSize;
  if (reg::QueryValue(key, name, &type, buffer.data(), &size) != reg::kOk || type != reg::kTypeString) {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

bool OpenSdkKey(OpenedKey& sdk) { return reg::OpenKey(reg::kLocalMachine, reg::kKitSdkKey, reg::kRead, sdk.out()) == reg::kOk; }

// Opens <SDK key>\<CurrentVersion>\Ini with the given access; the
// intermediate keys are opened for reading only.
bool OpenIniKey(std::uint32_t access, OpenedKey& ini) {
  OpenedKey sdk;
  if (!OpenSdkKey(sdk)) return false;
  const std::optional<std::string> version = QueryString(sdk.get(), kKitVersionValue, kPathBufferSize);
  if (!version || version->empty()) return false;
  OpenedKey versionKey;
  return reg::OpenKey(sdk.get(), version->c_str(), reg::kRead, versionKey.out()) == reg::kOk &&
         reg::OpenKey(versionKey.get(), reg::kKitSettingsKey, access, ini.out()) == reg::kOk;
}

std::optional<std::string> ReadIniValue(const char* name, std::uint32_t bufferSize) {
  OpenedKey ini;
  if (!OpenIniKey(reg::kRead, ini)) return std::nullopt;
  return QueryString(ini.get(), name, bufferSize);
}

// The registry value, or def when it cannot be read with bufferSize bytes.
std::string ReadIniValueOr(const char* name, const char* def, std::int32_t bufferSize) {
  const std::optional<std::string> value =
      bufferSize > 0 ? ReadIniValue(name, static_cast<std::uint32_t>(bufferSize)) : std::nullopt;
  return value ? *value : std::string(def);
}

std::string RootText(std::uint32_t bufferSize) {
  if (g_rootOverride.set) return g_rootOverride.text;
  return ReadIniValueOr(reg::kKitRootValue, kNone, static_cast<std::int32_t>(bufferSize));
}

template <std::size_t Capacity>
std::string OverrideOrIniValue(const Override<Capacity>& override, const char* name, std::int32_t bufferSize) {
  if (override.set) return override.text;
  return ReadIniValueOr(name, kNone, bufferSize);
}

// Copies text, giving replacement for "None" and the empty text.
void CopyMappingUnset(char* dst, std::int32_t len, const std::string& text, const char* replacement) {
  plat::CopyText(dst, len, IsUnset(text) ? replacement : text.c_str());
}

}  // namespace

namespace qzu {

std::int32_t RegistryRead(const char* name, const char* def, char* dst, std::int32_t len) {
  const std::optional<std::string> value =
      (name != nullptr && len > 0) ? ReadIniValue(name, static_cast<std::uint32_t>(len)) : std::nullopt;
  plat::CopyText(dst, len, value ? value->c_str() : def);
  return value ? 1 : 0;
}

std::int32_t RegistryWrite(const char* name, const char* text) {
  if (name == nullptr || text == nullptr) return 0;
  OpenedKey ini;
  if (!OpenIniKey(reg::kWrite, ini)) return 0;
  const auto size = static_cast<std::uint32_t>(std::strlen(text) + 1);
  return reg::SetValue(ini.get(), name, reg::kTypeString, text, size) == reg::kOk ? 1 : 0;
}

void RootDirectory(char* dst, std::int32_t len) { plat::CopyText(dst, len, RootText(kPathBufferSize).c_str()); }

void LogicalConfigPath(char* dst, std::int32_t len) {
  const std::string root = RootText(kPathBufferSize);
  if (IsUnset(root)) {
    plat::CopyText(dst, len, "0");
    return;
  }
  const std::string file = OverrideOrIniValue(g_logConfOverride, "LogConfFile", kPathBufferSize);
  plat::CopyText(dst, len, IsUnset(file) ? "0" : (root + "\\" + file).c_str());
}

void PhysicalConfigPath(char* dst, std::int32_t len) {
  std::string path = RootText(kPathBufferSize) + "\\";
  if (path.size() > kPathBufferSize - 1) path.resize(kPathBufferSize - 1);
  // The file name gets what is left of 259 characters: an override is cut
  // to it, a registry value that does not fit reads as the default.
  const std::size_t room = kPathBufferSize - 1 - path.size();
  const std::string file =
      OverrideOrIniValue(g_phyConfOverride, "PhyConfFile", static_cast<std::int32_t>(room + 1));
  path += file.substr(0, room);
  plat::CopyText(dst, len, path.c_str());
}

}  // namespace qzu

QZ_EXPORT std::int32_t QZAPI GetOrviaRootDir(char* dst, std::int32_t len) {
  CopyMappingUnset(dst, len, RootText(len > 0 ? static_cast<std::uint32_t>(len) : 0), "0");
  return 1;
}

QZ_EXPORT std::int32_t QZAPI GetOrviaSDKVersion(char* dst, std::int32_t len) {
  plat::CopyText(dst, len, "");
  OpenedKey sdk;
  if (len < 1 || !OpenSdkKey(sdk)) return 0;
  const std::optional<std::string> version = QueryString(sdk.get(), kKitVersionValue, static_cast<std::uint32_t>(len));
  if (!version) return 0;
  plat::CopyText(dst, len, version->c_str());
  return 1;
}

QZ_EXPORT std::int32_t QZAPI GetOrviaLang(char* dst, std::int32_t len) {
  CopyMappingUnset(dst, len, OverrideOrIniValue(g_langOverride, "Lang", len), "0");
  return 1;
}

QZ_EXPORT std::int32_t QZAPI SetOrviaLang(const char* lang) {
  qzu::RegistryWrite("Lang", lang);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI GetOrviaFirstSetup(char* dst, std::int32_t len) {
  CopyMappingUnset(dst, len, ReadIniValueOr("FirstSetup", kNone, len), "FALSE");
  return 1;
}

QZ_EXPORT std::int32_t QZAPI SetOrviaFirstSetup(const char* marker) {
  qzu::RegistryWrite("FirstSetup", marker);
  return 1;
}

// The file-name getters query the registry with one byte less than the
// caller's buffer and do not map "None".
QZ_EXPORT std::int32_t QZAPI GetOrviaLogConfFile(char* dst, std::int32_t len) {
  plat::CopyText(dst, len, OverrideOrIniValue(g_logConfOverride, "LogConfFile", len - 1).c_str());
  return 1;
}

QZ_EXPORT std::int32_t QZAPI GetOrviaPhyConfFile(char* dst, std::int32_t len) {
  plat::CopyText(dst, len, OverrideOrIniValue(g_phyConfOverride, "PhyConfFile", len - 1).c_str());
  return 1;
}

QZ_EXPORT std::int32_t QZAPI KVTSDKChangeRoot(const char* root) { return g_rootOverride.Assign(root) ? 1 : 0; }

QZ_EXPORT std::int32_t QZAPI KVTSDKChangeLogConfFile(const char* name) {
  return g_logConfOverride.Assign(name) ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI KVTSDKChangePhyConfFile(const char* name) {
  return g_phyConfOverride.Assign(name) ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI KVTSDKChangeLang(const char* lang) {
  if (lang == nullptr || (std::strcmp(lang, "ENG") != 0 && std::strcmp(lang, "GER") != 0)) return 0;
  return g_langOverride.Assign(lang) ? 1 : 0;
}
