/*
 * Reads and writes single registry values under one key of the local machine, and converts the
 * window placement to and from text. Both getters go through Query, which returns a value as text
 * whatever its type, and both setters through Store. Each call opens and closes the key itself, so
 * no handle is kept between calls. The placement functions work on text alone and touch no
 * storage.
 */
#include "Fenwoldui/screen_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/registry.h"

namespace fenwoldui {

namespace reg = plat::reg;

namespace {

constexpr std::uint32_t kValueRoom = 1024;

// A DWORD comes back as signed decimal text, so 0xFFFFFFFF reads as "-1" and a negative number
// given to SetInt survives the round trip. Nothing is returned when the key or the value cannot be
// read. The type pointer must not be null, since it is read here as well.
std::optional<std::string> Query(const std::string& keyPath, const std::string& name, std::uint32_t* type) {
  reg::HKey key = nullptr;
  if (reg::OpenKey(reg::kLocalMachine, keyPath.c_str(), reg::kRead, &key) != reg::kOk) return std::nullopt;
  char value[kValueRoom] = {};
  std::uint32_t size = sizeof value;
  const std::int32_t result = reg::QueryValue(key, name.c_str(), type, value, &size);
  reg::CloseKey(key);
  if (result != reg::kOk) return std::nullopt;
  if (*type == reg::kTypeDword) {
    std::uint32_t number = 0;
    std::memcpy(&number, value, sizeof number);
    return std::to_string(static_cast<std::int32_t>(number));
  }
  return std::string(value);
}

void Store(const std::string& keyPath, const std::string& name, std::uint32_t type, const void* data, std::uint32_t size) {
  reg::HKey key = nullptr;
  if (reg::CreateKey(reg::kLocalMachine, keyPath.c_str(), &key) != reg::kOk) return;
  reg::SetValue(key, name.c_str(), type, data, size);
  reg::CloseKey(key);
}

// One decimal field of the placement; false when it is not one.
template <class T>
bool Field(const std::string& text, T* out) {
  // strtoll would stop at once on the terminator of an empty text, and the check below would then
  // accept it as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return false;
  *out = static_cast<T>(value);
  return true;
}

}  // namespace

std::int32_t RegistryScreenSettings::GetInt(const std::string& name, std::int32_t fallback) {
  std::uint32_t type = 0;
  const std::optional<std::string> value = Query(key_, name, &type);
  if (!value) return fallback;
  char* end = nullptr;
  const long number = std::strtol(value->c_str(), &end, 10);
  // Leading digits are enough: the text "12abc" gives 12, while "abc" gives the fallback.
  return end != value->c_str() ? static_cast<std::int32_t>(number) : fallback;
}

void RegistryScreenSettings::SetInt(const std::string& name, std::int32_t value) {
  const auto number = static_cast<std::uint32_t>(value);
  Store(key_, name, reg::kTypeDword, &number, sizeof number);
}

std::string RegistryScreenSettings::GetString(const std::string& name) {
  std::uint32_t type = 0;
  return Query(key_, name, &type).value_or(std::string());
}

void RegistryScreenSettings::SetString(const std::string& name, const std::string& value) {
  Store(key_, name, reg::kTypeString, value.c_str(), static_cast<std::uint32_t>(value.size() + 1));
}

bool ReadExpertMenu(ScreenSettings& settings) {
  const std::int32_t expert = settings.GetInt("ExpertMenu", 0);
  // Text that is no number also arrives here as 0 and is replaced by the number.
  if (expert == 0) settings.SetInt("ExpertMenu", 0);
  return expert != 0;
}

std::optional<WindowPlacement> ParseWindowPos(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Starting with one field, nine commas make ten. An empty field is kept and later refused by
  // Field.
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  if (fields.size() != 10) return std::nullopt;
  WindowPlacement p;
  if (!Field(fields[0], &p.flags) || !Field(fields[1], &p.showCommand) || !Field(fields[2], &p.minX) ||
      !Field(fields[3], &p.minY) || !Field(fields[4], &p.maxX) || !Field(fields[5], &p.maxY) ||
      !Field(fields[6], &p.left) || !Field(fields[7], &p.top) || !Field(fields[8], &p.right) ||
      !Field(fields[9], &p.bottom))
    return std::nullopt;
  return p;
}

std::string FormatWindowPos(const WindowPlacement& p) {
  // Ten fields of at most 11 characters and nine commas make 119, so the text fits.
  char text[160];
  std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCommand, p.minX, p.minY, p.maxX,
                p.maxY, p.left, p.top, p.right, p.bottom);
  return text;
}

}  // namespace fenwoldui
