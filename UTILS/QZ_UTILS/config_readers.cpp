// Readers of the logical and the physical configuration file.
//
// Values are read with at most 259 characters and split into tokens at
// blanks only (tabs do not separate). "None" (exact case) and the empty
// text both mean "not set" for a value's first token.

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/qz_utils_internal.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kValueSize = 260;          // 259 characters and a terminator
constexpr std::uint32_t kKeyListSize = 1000;       // 999 characters of key names
constexpr std::uint32_t kOpticalPathSize = 80;     // 79 characters of an image path
constexpr std::int32_t kPathSize = 1024;           // root, backslash and a file name
constexpr const char* kNone = "None";

enum class ConfigFile { Logical, Physical };

std::string ConfigPath(ConfigFile file) {
  char path[kPathSize];
  if (file == ConfigFile::Logical) {
    qzu::LogicalConfigPath(path, sizeof path);
  } else {
    qzu::PhysicalConfigPath(path, sizeof path);
  }
  return path;
}

std::string ReadValue(ConfigFile file, const char* section, const char* key, const char* def,
                      std::uint32_t size = kValueSize) {
  if (section == nullptr || key == nullptr) return def;
  std::string path = ConfigPath(file);
  std::vector<char> value(size, '\0');
  std::uint32_t length = plat::GetPrivateProfileString(section, key, def, value.data(), size, path.c_str());
  return std::string(value.data(), length);
}

// The n-th blank-separated token (from 1); empty when missing.
std::string BlankToken(std::string_view text, int n) { return std::string(plat::NthToken(text, n, " ").value_or("")); }

bool IsSet(const std::string& token) { return !token.empty() && token != kNone; }

std::int32_t Copy(char* dst, std::int32_t len, const std::string& text) {
  if (dst != nullptr && len >= 1) plat::CopyText(dst, len, text);
  return 1;
}

std::string RootPrefixed(const std::string& relative) {
  char root[kPathSize];
  qzu::RootDirectory(root, sizeof root);
  return std::string(root) + "\\" + relative;
}

// Configuration/comp of the logical file: device, port, mode.
std::string ComponentEntry(const char* comp) {
  return ReadValue(ConfigFile::Logical, "Configuration", comp, kNone);
}

// Token 1 of the component's entry: its device.
std::string ConfiguredDevice(const char* comp) { return BlankToken(ComponentEntry(comp), 1); }

// The device's entry in the component's section of the physical file.
std::string DeviceEntry(const char* comp, const std::string& device) {
  return ReadValue(ConfigFile::Physical, comp, device.c_str(), kNone);
}

enum class Prefix { Root, None };

// A key of a server section of the physical file: "None" stays "None",
// everything else is root-prefixed when asked.
std::string ServerSectionValue(const char* section, const char* key, Prefix prefix) {
  std::string value = ReadValue(ConfigFile::Physical, section, key, kNone);
  if (value == kNone || prefix == Prefix::None) return value;
  return RootPrefixed(value);
}

// Component lookup: device in the logical file, its server section (token
// 4 of the device entry), then the key of that section.
std::string ComponentServerValue(const char* comp, const char* key, Prefix prefix) {
  std::string device = ConfiguredDevice(comp);
  if (!IsSet(device)) return kNone;
  std::string serverSection = BlankToken(DeviceEntry(comp, device), 4);
  if (serverSection.empty() || serverSection == "NO") return kNone;
  return ServerSectionValue(serverSection.c_str(), key, prefix);
}

// Token n of the component's device entry; "None" when the component is
// not configured.
std::string DeviceEntryToken(const char* comp, int n) {
  std::string device = ConfiguredDevice(comp);
  if (!IsSet(device)) return kNone;
  return BlankToken(DeviceEntry(comp, device), n);
}

// A file key of a section of the logical file: root-prefixed token 1.
std::int32_t LogicalServerFile(const char* section, const char* key, char* dst, std::int32_t len) {
  std::string file = BlankToken(ReadValue(ConfigFile::Logical, section, key, kNone), 1);
  return Copy(dst, len, IsSet(file) ? RootPrefixed(file) : std::string(kNone));
}

std::string StandEntry() { return ReadValue(ConfigFile::Logical, "MicStand", "Stand", kNone); }

// The names of all keys of a section, in file order.
std::vector<std::string> SectionKeys(ConfigFile file, const char* section) {
  std::string path = ConfigPath(file);
  std::vector<char> list(kKeyListSize, '\0');
  std::uint32_t length = plat::GetPrivateProfileString(section, nullptr, "", list.data(), kKeyListSize, path.c_str());
  std::vector<std::string> keys;
  for (std::size_t pos = 0; pos < length && list[pos] != '\0';) {
    keys.emplace_back(list.data() + pos);
    pos += keys.back().size() + 1;
  }
  return keys;
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI GetKyrStand(char* dst, std::int32_t len) {
  std::string standId = BlankToken(StandEntry(), 1);
  if (!IsSet(standId)) return 0;
  std::string name = BlankToken(ReadValue(ConfigFile::Physical, "Stand", standId.c_str(), kNone), 1);
  return Copy(dst, len, IsSet(name) ? name : std::string(kNone));
}

QZ_EXPORT std::int32_t QZAPI GetKyrStandPort(char* dst, std::int32_t len) {
  std::string entry = StandEntry();
  if (!IsSet(BlankToken(entry, 1))) return 0;
  std::string port = BlankToken(entry, 2);
  return Copy(dst, len, port.empty() ? std::string(kNone) : port);
}

QZ_EXPORT std::int32_t QZAPI GetKyrStandComp(const char* comp) {
  std::string device = ConfiguredDevice(comp);
  if (!IsSet(device)) return 0;
  return BlankToken(DeviceEntry(comp, device), 3) == "M" ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI GetKyrServerEnabled(const char* comp) { return IsSet(ConfiguredDevice(comp)) ? 1 : 0; }

QZ_EXPORT std::int32_t QZAPI GetKyrServer(const char* section, char* dst, std::int32_t len) {
  return LogicalServerFile(section, "Server", dst, len);
}

QZ_EXPORT std::int32_t QZAPI GetKyrServerApi(const char* section, char* dst, std::int32_t len) {
  return LogicalServerFile(section, "ServerApi", dst, len);
}

QZ_EXPORT std::int32_t QZAPI GetKyrMode(const char* comp) {
  std::string entry = ComponentEntry(comp);
  if (!IsSet(BlankToken(entry, 1))) return -1;
  return plat::ParseInt32(BlankToken(entry, 3).c_str());
}

QZ_EXPORT std::int32_t QZAPI GetKyrPort(const char* comp, char* dst, std::int32_t len) {
  std::string entry = ComponentEntry(comp);
  if (!IsSet(BlankToken(entry, 1))) return Copy(dst, len, kNone);
  return Copy(dst, len, BlankToken(entry, 2));
}

QZ_EXPORT std::int32_t QZAPI GetKyrImagePathCount() {
  return plat::ParseInt32(ReadValue(ConfigFile::Logical, "OpticalPath", "ImagePathCount", "").c_str());
}

QZ_EXPORT std::int32_t QZAPI GetKyrImagePathDeviceCount() {
  return plat::ParseInt32(ReadValue(ConfigFile::Logical, "OpticalPath", "ImagePathDeviceCount", "").c_str());
}

QZ_EXPORT std::int32_t QZAPI GetKyrMultiInstances() {
  std::string value = ReadValue(ConfigFile::Logical, "GeneralSettings", "MultipleInstances", kNone);
  return IsSet(BlankToken(value, 1)) ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI GetKyrOpticalPath(std::int32_t n, char* dst, std::int32_t len) {
  // Path n is the (n + 2)-th key: the two count keys come first.
  std::vector<std::string> keys = SectionKeys(ConfigFile::Logical, "OpticalPath");
  if (n < 0 || static_cast<std::size_t>(n) + 1 >= keys.size()) return Copy(dst, len, kNone);
  const std::string& key = keys[static_cast<std::size_t>(n) + 1];
  std::string value = ReadValue(ConfigFile::Logical, "OpticalPath", key.c_str(), "", kOpticalPathSize);
  return Copy(dst, len, value.empty() ? std::string(kNone) : value);
}

QZ_EXPORT std::int32_t QZAPI GetZovServer(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, ComponentServerValue(comp, "Server", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovServerApi(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, ComponentServerValue(comp, "ServerApi", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovServerData(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, ComponentServerValue(comp, "ServerData", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovGlobalData(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, ComponentServerValue(comp, "GlobalData", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovOperData(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, ComponentServerValue(comp, "OperData", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovNextLayer(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, ComponentServerValue(comp, "NextLayer", Prefix::None));
}

QZ_EXPORT std::int32_t QZAPI GetZovGlobalDataSection(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, DeviceEntryToken(comp, 5));
}

QZ_EXPORT std::int32_t QZAPI GetZovOperationalDataSection(const char* comp, char* dst, std::int32_t len) {
  return Copy(dst, len, DeviceEntryToken(comp, 6));
}

QZ_EXPORT std::int32_t QZAPI GetZovNextLayerServer(const char* section, char* dst, std::int32_t len) {
  return Copy(dst, len, ServerSectionValue(section, "Server", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovNextLayerServerApi(const char* section, char* dst, std::int32_t len) {
  return Copy(dst, len, ServerSectionValue(section, "ServerApi", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovNextLayerServerData(const char* section, char* dst, std::int32_t len) {
  return Copy(dst, len, ServerSectionValue(section, "ServerData", Prefix::Root));
}

QZ_EXPORT std::int32_t QZAPI GetZovNextLayerGlobalDataSection(const char* section, char* dst, std::int32_t len) {
  return Copy(dst, len, ServerSectionValue(section, "GlobalData", Prefix::None));
}

QZ_EXPORT std::int32_t QZAPI GetZovNextLayerOperationalDataSection(const char* section, char* dst,
                                                                   std::int32_t len) {
  return Copy(dst, len, ServerSectionValue(section, "OperData", Prefix::None));
}
